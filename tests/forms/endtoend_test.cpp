// The document-form root end to end: appserver with the demo database and
// razorodesk with the forms' test program as DIZO27C.so, as processes on
// loopback, with a client folder (INI file, language packages, language
// library) in each interface language. The window opens connected, named
// and translated, is pictured, and closes; both programs stop cleanly.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "standins/appserver/Storage.h"
#include "tests/standins/razorodesk/Workplace.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;

class FormsEndToEnd : public e2e::Workplace {
 protected:
  void SetUp() override {
    StartWorkplace("forms-e2e",
                   std::string("\r\n[HKEY_CLASSES_ROOT\\RazoroDesk.Manager]\r\n\"InprocServer32\"=\"") +
                       RAZORODESK_MANAGER_LIBRARY + "\"\r\n");
    // The GB/Big5 code table of a converting interface.
    LinkClientFiles({"MultiLanguage", "Rizavadozo.dll", "Language"});
  }
  void WriteClientIni(const std::string& uiCodePage) {
    std::ofstream(ClientDir() / "ZaradaC.ini")
        << "[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << uiCodePage
        << "\r\nDBCodePage=936\r\n[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n";
  }
  std::vector<std::string> Environment() const { return HostEnvironment(); }
  // The host with the test program of a work folder under testplugins/.
  std::unique_ptr<Child> Host(const std::string& folder = "radical/") {
    return std::make_unique<Child>(HostArguments(std::string(TEST_PLUGINS_DIR) + folder),
                                   (dir_ / "razorodesk.log").string(), Environment());
  }
};

TEST_F(FormsEndToEnd, TheWindowOpensConnectedAndTranslatedInEachLanguageAndCloses) {
  for (const auto& [language, codePage] : {std::pair{"CHS", "936"}, std::pair{"ENG", "437"}}) {
    SCOPED_TRACE(language);
    WriteClientIni(codePage);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog();
    EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x100"));
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x110"));
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    const std::string shot = std::string(TEST_BINARY_DIR) + "/radical-window-" + language + ".png";
    fs::remove(shot);
    host->Send("screenshot " + shot + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << host->Lines.back() << HostLog();
    EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x140"));
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x130"));
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

// The document window's tool bar, status bar and menus, pictured in each
// language (the pictures are looked at by a person).
TEST_F(FormsEndToEnd, TheDocumentWindowsBarsAndMenusArePicturedInEachLanguage) {
  for (const auto& [language, codePage] : {std::pair{"CHS", "936"}, std::pair{"ENG", "437"}}) {
    SCOPED_TRACE(language);
    WriteClientIni(codePage);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog();
    for (const char* item : {"miData", "miFunction"}) {
      const std::string shot = std::string(TEST_BINARY_DIR) + "/base-menu-" + item + "-" + language + ".png";
      fs::remove(shot);
      host->Send("menu " + shot + " DIZO27C " + item);
      ASSERT_TRUE(host->WaitFor("event menu")) << host->Lines.back() << HostLog();
      EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG") << item;
    }
    host->Send("menu /dev/null DIZO27C noSuchItem");
    EXPECT_TRUE(host->WaitFor("event error no menu")) << host->Lines.back();
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

TEST_F(FormsEndToEnd, TheStandAloneProgramLogsInWithThePasswordOnItsInputAndOpens) {
  WriteClientIni("936");
  const std::string shot = std::string(TEST_BINARY_DIR) + "/radical-standalone-CHS.png";
  fs::remove(shot);
  for (const auto& [password, status] : {std::pair{"wrong", 1}, std::pair{"admin", 0}}) {
    SCOPED_TRACE(password);
    Child program({STANDALONE_EXE, "--screenshot", shot}, (dir_ / "standalone.log").string(), Environment());
    program.Send(password);
    program.CloseInput();
    EXPECT_EQ(program.Wait(), status) << e2e::ReadFile((dir_ / "standalone.log").string());
    program.WaitFor("never", 100);
    ASSERT_FALSE(program.Lines.empty()) << e2e::ReadFile((dir_ / "standalone.log").string());
    const char8_t* opened = u8"opened 工程变更单录入作业[示范]";
    EXPECT_EQ(program.Lines[0], status == 0 ? reinterpret_cast<const char*>(opened) : "start failed");
  }
  EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
}

// The single-table window in razorodesk against appserver: opened in mode
// 1 (a new document), a head typed in and saved with F12; the row is read
// back from the server's database; then opened in browse mode with a
// condition, its browse page pictured.
TEST_F(FormsEndToEnd, ASingleTableDocumentIsEnteredInModeOneSavedAndReadBack) {
  for (const auto& [language, codePage] :
       {std::pair{"CHS", "936"}, std::pair{"CHT", "950"}, std::pair{"ENG", "437"}}) {
    SCOPED_TRACE(language);
    WriteClientIni(codePage);
    auto host = Host("single/");
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 1");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog();
    ASSERT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    // The host types GB text; a Big5 interface gets a plain one.
    const std::string reason =
        std::string(codePage == std::string("950") ? "saved end to end"
                                                   : reinterpret_cast<const char*>(u8"端到端保存的变更单")) +
        " " + language;
    // The focus is on the document type after the add.
    for (const std::string& command :
         {std::string("type DIZO27C EC01"), std::string("key DIZO27C Tab"), std::string("key DIZO27C Tab"),
          std::string("key DIZO27C Tab"), std::string("type DIZO27C 1"), std::string("key DIZO27C Tab"),
          "type DIZO27C " + reason}) {
      host->Send(command);
      ASSERT_TRUE(host->WaitFor("event ")) << command << HostLog();
      ASSERT_EQ(host->Lines.back().rfind("event error", 0), std::string::npos) << host->Lines.back();
    }
    const std::string head = std::string(TEST_BINARY_DIR) + "/single-head-" + language + ".png";
    fs::remove(head);
    host->Send("screenshot " + head + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
    host->Send("key DIZO27C F12");
    ASSERT_TRUE(host->WaitFor("event key")) << HostLog();
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    {
      appserver::Database db(dir_ / "data" / "DEMO.db", false);
      auto rows = db.Query("SELECT TA001, TA002, TA003, TA004 FROM BOMTA WHERE TA005 = ?",
                           {vcl::Utf8ToAnsi(reason, 936)});
      ASSERT_EQ(rows.size(), 1u);
      const std::string today = vcl::FormatDateTime("yyyymmdd", vcl::Date());
      EXPECT_EQ(vcl::VarToStr(rows[0][0]), "EC01");
      const std::string number = vcl::VarToStr(rows[0][1]);
      EXPECT_EQ(number.substr(0, 8), today);  // the validator's next number of the day
      EXPECT_EQ(number.size(), 11u);
      EXPECT_EQ(vcl::VarToStr(rows[0][2]), today);
      EXPECT_EQ(vcl::VarToStr(rows[0][3]), "1");
    }
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    // Browse mode with the host's condition; Ctrl+Shift+Tab wraps to the
    // browse page.
    host->Send("open DIZO27C 2 TA001='EC01'");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog();
    host->Send("key DIZO27C Ctrl+Shift+Tab");
    ASSERT_TRUE(host->WaitFor("event key")) << HostLog();
    const std::string browse = std::string(TEST_BINARY_DIR) + "/single-browse-" + language + ".png";
    fs::remove(browse);
    host->Send("screenshot " + browse + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(browse).substr(1, 3), "PNG");
    // The window's own menus (the menu pictures draw GB and English texts).
    for (const char* item : {"miData", "mnExport", "mnBatch", "mnTools"}) {
      if (codePage == std::string("950")) break;
      const std::string shot =
          std::string(TEST_BINARY_DIR) + "/single-menu-" + item + "-" + language + ".png";
      fs::remove(shot);
      host->Send("menu " + shot + " DIZO27C " + item);
      ASSERT_TRUE(host->WaitFor("event menu")) << host->Lines.back() << HostLog();
      EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG") << item;
    }
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

}  // namespace
