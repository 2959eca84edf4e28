// A workstation for the benchmarks that run the program in the host
// (razorodesk's own objects, the built plug-in): a temporary root with its
// drives and registry, the demo database, the client folder as the host's
// workstation has it (the build's client files and the INI file naming the
// server), and the host's settings. The root is removed with the object.
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/db/DataSet.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/Storage.h"
#include "standins/razorodesk/HostApplication.h"

namespace bench {

class THostWorkplace {
 public:
  // Made with the demo database; false from Ok() when the root could not be made.
  explicit THostWorkplace(const char* prefix) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return;
    root_ = pattern;
    storage_ = std::make_unique<appserver::Storage>(root_ / "data");
    appserver::InitDemo(*storage_, appserver::HashStrength::Minimal);
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    vcl::WriteFileAtomic((root_ / "registry.reg").string(),
                         "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
                         "\\\\Zarada\\\\Client\\\\\"\r\n\r\n");
    client_ = root_ / "drives" / "c" / "Zarada" / "Client";
    fs::create_directories(client_);
    for (const auto& entry : fs::directory_iterator(ZARADA_CLIENT_DIR))
      fs::create_symlink(entry.path(), client_ / entry.path().filename());
    vcl::Application->SetExeName(RAZORODESK_EXE);
  }
  ~THostWorkplace() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  THostWorkplace(const THostWorkplace&) = delete;
  THostWorkplace& operator=(const THostWorkplace&) = delete;

  bool Ok() const { return storage_ != nullptr; }
  const appserver::Storage& Storage() const { return *storage_; }
  // The INI file of the client folder: the language and the server's port.
  void WriteClientIni(int port, const char* language = "CHS") const {
    vcl::WriteFileAtomic((client_ / "ZaradaC.ini").string(),
                         std::string("[Client Components]\r\nLangType=") + language +
                             "\r\n[Server Information]\r\nComputerName=localhost\r\nServerPort=" +
                             std::to_string(port) + "\r\n[CodePage]\r\nUICodePage=936\r\nDBCodePage=936\r\n");
  }
  razorodesk::THostSettings Settings(int port) const {
    razorodesk::THostSettings settings;
    settings.ServerHost = "localhost";
    settings.ServerPort = port;
    settings.WorkFolder = PLUGINS_DIR;
    settings.ClientFolder = client_.string() + "/";
    return settings;
  }

 private:
  std::filesystem::path root_, client_;
  std::unique_ptr<appserver::Storage> storage_;
};

// Logs the host in as the demo's administrator and shows its main window;
// false, with the reason on standard error, when it cannot log in.
inline bool LogInAsTheAdministrator(razorodesk::THostApplication& host) {
  vcl::AnsiString message;
  if (!host.LogIn("admin", "admin", appserver::kDemoCompany, appserver::kDemoDatabase, message)) {
    std::fprintf(stderr, "the host could not log in: %s\n", message.c_str());
    return false;
  }
  host.CreateMainWindow()->Show();
  return true;
}

// The program's window in the host (nullptr when it is not open).
inline vcl::TCustomForm* ProgramForm(razorodesk::THostApplication& host, const vcl::AnsiString& program) {
  razorodesk::TProgramHost* p = host.FindProgram(program);
  if (p == nullptr || p->Controller() == nullptr) return nullptr;
  return vcl::As<vcl::TCustomForm>(vcl::FindControl(p->Controller()->GetHandle()));
}

// A component of the window or of a component it owns (its data module).
inline vcl::TComponent* FindInWindow(vcl::TComponent* form, const vcl::AnsiString& name) {
  if (form == nullptr) return nullptr;
  if (vcl::TComponent* c = form->FindComponent(name)) return c;
  for (int i = 0; i < form->ComponentCount(); ++i)
    if (vcl::TComponent* owned = form->Components(i))
      if (vcl::TComponent* c = owned->FindComponent(name)) return c;
  return nullptr;
}

}  // namespace bench
