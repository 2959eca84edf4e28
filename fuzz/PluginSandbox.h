// The configuration sandbox of the plug-in's readers: a drives root and a
// registry file in the scratch folder (ClientPath C:\Zarada\Client\), and a
// small window of named components with a dataset for readers that apply
// what they read to components.
#pragma once

#include <memory>

#include "fuzz/FuzzSupport.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/FileUtils.h"

namespace fuzz {

inline constexpr const char* kClientFolder = "C:\\Zarada\\Client\\";

inline void InstallSandbox() {
  static const bool done = [] {
    setenv("DRIVES_ROOT", (ScratchDir() / "drives").c_str(), 1);
    const std::string registry = (ScratchDir() / "registry.reg").string();
    setenv("REGISTRY_FILE", registry.c_str(), 1);
    vcl::WriteFileAtomic(registry,
                         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                         "\"ClientPath\"=\"C:\\\\Zarada\\\\Client\\\\\"\r\n");
    vcl::ForceDirectories(kClientFolder);
    return true;
  }();
  (void)done;
}

// A window "frmDIZO27" owning the head dataset "cdsMain" (TA001, TA002,
// TA010) and the body dataset "cdsBody1".
struct FuzzWindow {
  std::unique_ptr<vcl::TComponent> form = std::make_unique<vcl::TComponent>(nullptr);
  vcl::TClientDataSet* head = new vcl::TClientDataSet(form.get());
  vcl::TClientDataSet* body = new vcl::TClientDataSet(form.get());
  FuzzWindow() {
    using namespace vcl;
    form->SetName("frmDIZO27");
    head->SetName("cdsMain");
    head->FieldDefs().Add("TA001", ftString, 4);
    head->FieldDefs().Add("TA002", ftString, 11);
    head->FieldDefs().Add("TA010", ftFloat, 0);
    head->CreateDataSet();
    body->SetName("cdsBody1");
    body->FieldDefs().Add("TB003", ftString, 20);
    body->FieldDefs().Add("TB004", ftInteger, 0);
    body->CreateDataSet();
  }
};

}  // namespace fuzz
