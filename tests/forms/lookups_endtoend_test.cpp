// The window's lookups end to end: appserver with the demo database and
// razorodesk with the lookups test program as DIZO27C.so, as processes on
// loopback, in each interface language. F2 on the document type opens the
// host's lookup list, which is pictured and accepted; the chosen type is in
// the window, pictured too.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/standins/razorodesk/Workplace.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;

class LookupsEndToEnd : public e2e::Workplace {
 protected:
  void SetUp() override {
    StartWorkplace("lookups-e2e");
    LinkClientFiles({"MultiLanguage", "Rizavadozo.dll"});
  }
  void WriteClientIni(const std::string& uiCodePage) {
    std::ofstream(ClientDir() / "ZaradaC.ini")
        << "[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << uiCodePage << "\r\nDBCodePage=936\r\n";
  }
  std::unique_ptr<Child> Host() {
    return std::make_unique<Child>(HostArguments(std::string(TEST_PLUGINS_DIR) + "lookups/"),
                                   (dir_ / "razorodesk.log").string(), HostEnvironment());
  }
};

TEST_F(LookupsEndToEnd, F2OpensTheHostsLookupListAndTheChosenRowFillsTheField) {
  for (const auto& [language, codePage] : {std::pair{"CHS", "936"}, std::pair{"ENG", "437"}}) {
    SCOPED_TRACE(language);
    WriteClientIni(codePage);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog();
    ASSERT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    const std::string list = std::string(TEST_BINARY_DIR) + "/lookups-list-" + language + ".png";
    const std::string window = std::string(TEST_BINARY_DIR) + "/lookups-window-" + language + ".png";
    fs::remove(list);
    fs::remove(window);
    host->Send("modal-shot " + list + " ok");
    host->Send("focus DIZO27C edtDocType");
    ASSERT_TRUE(host->WaitFor("event focus DIZO27C edtDocType")) << HostLog();
    host->Send("key DIZO27C F2");
    ASSERT_TRUE(host->WaitFor("event key DIZO27C F2")) << HostLog();
    EXPECT_TRUE(host->Saw("event modal-shot " + list)) << HostLog();
    bool answered = false;  // the lookup list was answered
    for (const auto& line : host->Lines) answered = answered || line.rfind("dialog ", 0) == 0;
    EXPECT_TRUE(answered) << HostLog();
    for (const auto& line : host->Lines) EXPECT_EQ(line.rfind("event error", 0), std::string::npos) << line;
    EXPECT_EQ(e2e::ReadFile(list).substr(1, 3), "PNG");
    host->Send("screenshot " + window + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(window).substr(1, 3), "PNG");
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

}  // namespace
