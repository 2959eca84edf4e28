// The forms tests' world: the in-process application server on a copy of
// the demo database (tests/datamodules/AppServerFixture.h), a fake host
// manager whose services answer from that database, a client folder with
// the client INI file (code pages, the stand-alone login) and the shipped
// language packages, and the executable's name the windows see.
//
// A test program includes this header once (it defines DmTestMakeServer).
#pragma once

#include <filesystem>
#include <map>

#include "platform/rtl/Strings.h"
#include "tests/datamodules/AppServerFixture.h"
#include "tests/forms/plugin/frmRadicalTest.h"

namespace dizo::test {

// The host's executable name, the plug-in's file and the login of a start.
inline constexpr const char* kHostExe = "/opt/zarada/razorodesk";
inline constexpr const char* kPluginFile = "C:\\Erp\\Programs\\9.0\\DIZO27C.so";

class TFormsWorld {
 public:
  explicit TFormsWorld(const AnsiString& uiCodePage = "936") {
    env.host->Validator->Handlers["CheckValue"] = [this](std::vector<Variant>& args) {
      auto row = env.services->CheckValue(VarToStr(args[0]), VarToStr(args[1]), args[3]);
      if (row) args[4] = *row;
      return Variant(row.has_value());
    };
    env.host->Counter->Handlers["GetSysInfo"] = [this](std::vector<Variant>&) {
      Variant info = env.services->GetSysInfo();
      for (int c = info.LowBound(2); c <= info.HighBound(2); ++c) {
        auto it = SysOverrides.find(VarToStr(info.GetElement({0, c})));
        if (it != SysOverrides.end()) info.PutElement({1, c}, it->second);
      }
      return info;
    };
    WriteClientIni(uiCodePage);
    CopyLanguagePackages();
    // The language library the converter loads for a converting interface.
    vcl::WriteFileAtomic("C:\\Erp\\Rizavadozo.dll", vcl::ReadFileBytes(ZARADA_CLIENT_DIR "/Rizavadozo.dll"));
    // The GB/Big5 table an interface of code page 950 converts with.
    vcl::WriteFileAtomic("C:\\Erp\\Language", vcl::ReadFileBytes(ZARADA_CLIENT_DIR "/Language"));
    vcl::Application->SetExeName(kHostExe);
  }
  ~TFormsWorld() { vcl::Application->SetExeName(""); }

  // The client INI file: the in-process server, the code pages and the
  // stand-alone login's ids.
  void WriteClientIni(const AnsiString& uiCodePage, const AnsiString& loginUser = "admin") {
    vcl::ForceDirectories("C:\\Erp");
    vcl::WriteFileAtomic("C:\\Erp\\ZaradaC.ini",
                         "[Server Information]\r\nComputerName=127.0.0.1\r\nServerPort=211\r\n"
                         "[CodePage]\r\nUICodePage=" +
                             uiCodePage + "\r\nDBCodePage=936\r\n[Login]\r\nUser=" + loginUser +
                             "\r\nCompany=01\r\nDatabase=DEMO\r\n");
  }
  // The packages the build ships, as the client folder holds them.
  void CopyLanguagePackages() {
    for (const char* language : {"CHS", "CHT", "ENG"}) {
      const std::string from = std::string(LANGUAGE_PACKAGES_DIR) + language;
      const AnsiString to = AnsiString("C:\\Erp\\MultiLanguage\\") + language + "\\";
      vcl::ForceDirectories(to);
      for (const auto& entry : std::filesystem::directory_iterator(from))
        vcl::WriteFileAtomic(to + entry.path().filename().string(),
                             vcl::ReadFileBytes(entry.path().string()));
    }
  }
  // A package of one language in the client folder.
  void WritePackage(const char* language, const AnsiString& package, const AnsiString& xml) {
    vcl::WriteFileAtomic(AnsiString("C:\\Erp\\MultiLanguage\\") + language + "\\" + package + ".Lng", xml);
  }
  void RemovePackage(const char* language, const AnsiString& package) {
    std::filesystem::remove(
        vcl::MapPath(AnsiString("C:\\Erp\\MultiLanguage\\") + language + "\\" + package + ".Lng"));
  }

  // A window as the controller makes it: created, its program file stored,
  // the host manager given to its broker.
  TfrmRadicalTest* NewWindow() {
    auto* form = static_cast<TfrmRadicalTest*>(vcl::CreateForm(TfrmRadicalTest::StaticClass(), nullptr));
    form->SetProgramFile(kPluginFile);
    form->Broker->WorkManager = vcl::OleObject(env.host);
    return form;
  }
  // The controller's start-up parameters of the demo's administrator.
  static Variant HostParams(vcl::HWND hostWindow = 0) {
    return vcl::VarArrayOf({"admin", "01", "DEMO", Integer(hostWindow), AnsiString("9.0")});
  }

  std::map<AnsiString, AnsiString> SysOverrides;
  AppServerEnvironment env;
};

// Frees a window at the end of a test.
struct TWindowDeleter {
  void operator()(vcl::TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TWindowPtr = std::unique_ptr<TfrmRadicalTest, TWindowDeleter>;

}  // namespace dizo::test
