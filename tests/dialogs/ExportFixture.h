// The exports' test world: a scratch folder holding the registry file that
// names the Excel stand-in (or not) and the drives of Windows paths, the
// desktop's opener recorded instead of started, the export components
// registered, and the files read back by xlrd.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "dialogs/ExportDialogs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/ShellAPI.h"
#include "tests/platform/report/XlsReadBack.h"

namespace dizo::test {

using namespace vcl;

inline std::string Utf8(const AnsiString& Text, UINT CodePage = 936) { return AnsiToUtf8(Text, CodePage); }

class ExportWorld {
 public:
  explicit ExportWorld(bool WithExcel = true) {
    setenv("DRIVES_ROOT", folder.File("drives").c_str(), 1);
    WriteRegistry(WithExcel);
    setenv("REGISTRY_FILE", folder.File("registry.reg").c_str(), 1);
    previousHook = SetShellExecuteHook([this](const TShellCall& call) {
      Opened.push_back(call.File);
      return true;
    });
    RegisterExportComponents();
  }
  ~ExportWorld() {
    SetShellExecuteHook(previousHook);
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
  }
  ExportWorld(const ExportWorld&) = delete;
  ExportWorld& operator=(const ExportWorld&) = delete;

  void WriteRegistry(bool WithExcel) {
    std::ofstream reg(folder.File("registry.reg"), std::ios::binary);
    reg << "REGEDIT4\r\n";
    if (WithExcel)
      reg << "\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\"" << EXCEL_SERVER_LIBRARY
          << "\"\r\n";
  }
  // A file named by a Windows path, as xlrd reads it.
  xlstest::Book Read(const AnsiString& FileName) { return xlstest::ReadXls(MapPath(FileName)); }

  xlstest::ScratchFolder folder;
  std::vector<AnsiString> Opened;  // files handed to the desktop's opener
  TShellExecuteHook previousHook;
};

}  // namespace dizo::test
