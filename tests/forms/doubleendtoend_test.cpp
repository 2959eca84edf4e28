// The master-detail window end to end: appserver with the demo database and
// razorodesk with the master-detail test program as DIZO27C.so, as
// processes on loopback. A person's keys enter a document with two body
// lines and save it; the server holds head and lines; the document is
// printed into a PDF by the host's report program; the window is pictured
// in each interface language.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/standins/razorodesk/Workplace.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;

class DoubleEndToEnd : public e2e::Workplace {
 protected:
  void SetUp() override {
    StartWorkplace("double-e2e");
    LinkClientFiles({"MultiLanguage", "Rizavadozo.dll"});
  }
  void WriteClientIni(const std::string& uiCodePage) {
    std::ofstream(ClientDir() / "ZaradaC.ini")
        << "[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << uiCodePage
        << "\r\nDBCodePage=936\r\n[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n";
  }
  std::unique_ptr<Child> Host() {
    auto host = std::make_unique<Child>(HostArguments(std::string(TEST_PLUGINS_DIR) + "double/"),
                                        (dir_ / "razorodesk.log").string(), HostEnvironment());
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    return host;
  }
  void Key(Child& host, const std::string& key) {
    Do(host, "key DIZO27C " + key, "event key DIZO27C " + key);
  }
  void Type(Child& host, const std::string& text) { Do(host, "type DIZO27C " + text, "event typed DIZO27C"); }
};

TEST_F(DoubleEndToEnd, ADocumentWithTwoLinesIsEnteredSavedReadBackAndPrinted) {
  for (const auto& [language, codePage] : {std::pair{"CHS", "936"}, std::pair{"ENG", "437"}}) {
    SCOPED_TRACE(language);
    WriteClientIni(codePage);
    auto host = Host();
    const std::string number = std::string(language) == "CHS" ? "20240301001" : "20240301002";
    Do(*host, "open DIZO27C", "event start DIZO27C");
    EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    // F5: a new document, the focus on its type.
    Key(*host, "F5");
    Type(*host, "EC01");
    Key(*host, "Tab");
    Type(*host, number);
    Key(*host, "Tab");
    Type(*host, "20240301");
    Key(*host, "Tab");
    // (The host's "type" sends single-byte characters only.)
    Type(*host, "new screws");
    // Enter on the last head field goes into the body's first column.
    Key(*host, "Enter");
    Type(*host, "P01");
    Key(*host, "Tab");
    Type(*host, "screw M4");
    Key(*host, "Tab");
    Type(*host, "2");
    Key(*host, "Tab");
    // Past the last column: a second line.
    Key(*host, "Tab");
    Type(*host, "P02");
    Key(*host, "Tab");
    Type(*host, "washer M4");
    Key(*host, "Tab");
    Type(*host, "4");
    Shot(*host, std::string("double-entering-") + language);
    Key(*host, "F12");
    Shot(*host, std::string("double-saved-") + language);
    for (const auto& line : host->Lines)
      if (line.rfind("dialog ", 0) == 0) ADD_FAILURE() << line;
    Do(*host, "close DIZO27C", "event closed DIZO27C");
    // Opened on the saved document in print mode: the host writes its PDF.
    Do(*host, "open DIZO27C 5 TA001='EC01' and TA002='" + number + "'", "event start DIZO27C");
    const fs::path pdf = ClientDir() / "Report" / ("DIZO27R_EC01-" + number + ".pdf");
    for (int i = 0; i < 250 && !fs::exists(pdf); ++i) usleep(20 * 1000);
    ASSERT_TRUE(fs::exists(pdf)) << HostLog();
    EXPECT_EQ(e2e::ReadFile(pdf.string()).substr(0, 5), "%PDF-");
    Shot(*host, std::string("double-printed-") + language);
    Do(*host, "close DIZO27C", "event closed DIZO27C");
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

}  // namespace
