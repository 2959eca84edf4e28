// Edition 5.0 end to end: appserver with the demo database and razorodesk
// with "--edition 5.0" and the edition 5.0 test program as DIZO27C.so, as
// processes on loopback, with a client folder holding the local data
// dictionary. For the CHS and the ENG dictionary the window opens, is
// pictured, queries by a key filter, adds a body line in its detail window,
// saves a new document (and starts the next one), and closes; both programs
// stop cleanly. The stand-alone DIZO27C.exe opens against the same server.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/Storage.h"
#include "tests/standins/razorodesk/Workplace.h"

namespace {

namespace fs = std::filesystem;
using e2e::Child;

// Documents without body lines, one per language, for the detail window to
// start a line in.
const char* const kBare[] = {"20990101001", "20990101002"};

class EndToEnd50 : public e2e::Workplace {
 protected:
  void SetUp() override {
    StartWorkplace("e5-e2e",
                   std::string("\r\n[HKEY_CLASSES_ROOT\\RazoroDesk.Manager]\r\n\"InprocServer32\"=\"") +
                       RAZORODESK_MANAGER_LIBRARY + "\"\r\n");
    if (HasFatalFailure()) return;
    LinkClientFiles({"Language"});
    // The local data dictionary of the three language types.
    Child maker({MAKE_DICTIONARY_EXE, (ClientDir() / "C_DATA").string()}, (dir_ / "dictionary.log").string());
    ASSERT_EQ(maker.Wait(), 0) << e2e::ReadFile((dir_ / "dictionary.log").string());
    appserver::Database db(dir_ / "data" / "DEMO.db", false);
    for (const char* number : kBare)
      db.Exec(
          "INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TA001, TA002, TA003, TA004, "
          "TA005, "
          "TA007) VALUES ('01', 'admin', 'G01', '20990101 09:00:00', 1, 'EC01', ?, '20990101', '0', 'bare', "
          "'N')",
          {vcl::AnsiString(number)});
  }
  void WriteClientIni(const std::string& langType) {
    std::ofstream(ClientDir() / "ZaradaC.ini")
        << "[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=936\r\nDBCodePage=936\r\n[Client Components]\r\nLangType="
        << langType << "\r\n[Login]\r\nUser=admin\r\nCompany=01\r\nDatabase=DEMO\r\n";
  }
  std::unique_ptr<Child> Host() {
    std::vector<std::string> argv = HostArguments(std::string(TEST_PLUGINS_DIR) + "single/");
    argv.insert(argv.end(), {"--edition", "5.0"});
    return std::make_unique<Child>(argv, (dir_ / "razorodesk.log").string(), HostEnvironment());
  }
  static std::string ShotPath(const std::string& name) {
    return std::string(TEST_BINARY_DIR) + "/" + name + ".png";
  }
  // The rows of a dataset of the window, as the host tells them.
  static int Rows(Child& host, const std::string& dataSet) {
    host.Send("rows DIZO27C " + dataSet);
    if (!host.WaitFor("event ")) return -2;
    const std::string prefix = "event rows " + dataSet + " ";
    const std::string& line = host.Lines.back();
    return line.rfind(prefix, 0) == 0 ? std::stoi(line.substr(prefix.size())) : -3;
  }
  // The windows the host answered were the pictured ones, no message box
  // (a window that is no message is told with an empty text).
  static void NoMessages(const Child& host) {
    for (const auto& line : host.Lines)
      if (line.rfind("dialog ", 0) == 0) { EXPECT_EQ(line.substr(line.size() - 2), ": ") << line; }
  }
  size_t StoredHeads(const std::string& reason) {
    appserver::Database db(dir_ / "data" / "DEMO.db", false);
    return db.Query("SELECT TA002 FROM BOMTA WHERE TA005 = ?", {vcl::AnsiString(reason)}).size();
  }
  size_t StoredHeadsOf(const std::string& type) {
    appserver::Database db(dir_ / "data" / "DEMO.db", false);
    return db.Query("SELECT TA002 FROM BOMTA WHERE TA001 = ?", {vcl::AnsiString(type)}).size();
  }
  size_t StoredLines(const std::string& number) {
    appserver::Database db(dir_ / "data" / "DEMO.db", false);
    return db.Query("SELECT TB003 FROM BOMTB WHERE TB001 = 'EC01' AND TB002 = ?", {vcl::AnsiString(number)})
        .size();
  }
};

TEST_F(EndToEnd50, TheWindowOpensWithEachDictionaryQueriesEditsItsBodyAndCloses) {
  for (const std::string language : {"CHS", "ENG"}) {
    SCOPED_TRACE(language);
    WriteClientIni(language);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();

    // Browse mode on the host's condition; the head page and the browse page.
    Do(*host, "open DIZO27C 2 TA001='EC01'", "event start DIZO27C");
    EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x100"));
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x110"));
    EXPECT_EQ(size_t(Rows(*host, "cdsMain")), StoredHeadsOf("EC01")) << "the condition's documents";
    Shot(*host, "e5-head-" + language);
    Do(*host, "focus DIZO27C edTA005", "event focus");
    Do(*host, "key DIZO27C Ctrl+Left", "event key");
    Shot(*host, "e5-browse-" + language);

    // A key-filter query: the document type typed into the first key row.
    const std::string query = ShotPath("e5-query-" + language);
    fs::remove(query);
    host->Send("modal-shot " + query + " ok BBOK");
    Do(*host, "modal-set edKeyValue1 EC02", "event modal-set");
    Do(*host, "key DIZO27C F6", "event modal-shot");
    ASSERT_TRUE(host->WaitFor("event key")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(query).substr(1, 3), "PNG");
    EXPECT_EQ(Rows(*host, "cdsMain"), 4) << "the four EC02 documents";
    Shot(*host, "e5-queried-" + language);
    NoMessages(*host);
    Do(*host, "close DIZO27C", "event closed DIZO27C");
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x140"));
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x130"));

    // The bare document edited: its detail window starts a line by itself,
    // the toggle posts it, and it is saved with the document.
    const std::string number = kBare[language == "CHS" ? 0 : 1];
    Do(*host, "open DIZO27C 3 TA001='EC01' and TA002='" + number + "'", "event start DIZO27C");
    ASSERT_EQ(StoredLines(number), 0u);
    const std::string body = ShotPath("e5-body-" + language);
    fs::remove(body);
    host->Send("modal-shot " + body + " ok btnRedact");
    host->Send("key DIZO27C F9");
    ASSERT_TRUE(host->WaitFor("event modal-shot")) << [&] {
      std::string all;
      for (const auto& l : host->Lines) all += l + "\n";
      return all + HostLog();
    }();
    ASSERT_TRUE(host->WaitFor("event key")) << HostLog();
    EXPECT_EQ(e2e::ReadFile(body).substr(1, 3), "PNG");
    EXPECT_EQ(Rows(*host, "cdsBody"), 1);
    Do(*host, "key DIZO27C F12", "event key");
    EXPECT_EQ(StoredLines(number), 1u) << HostLog();
    Do(*host, "close DIZO27C", "event closed DIZO27C");

    // A new document saved with F12: the next one starts at once, so a
    // second one can be typed and saved straight away.
    Do(*host, "open DIZO27C 1", "event start DIZO27C");
    const std::string reason = "e5 " + language;
    for (const auto& [suffix, docNo] : {std::pair{" one", "20990201001"}, std::pair{" two", "20990201002"}}) {
      const std::string head = language == "CHS" ? docNo : std::string(docNo).replace(8, 1, "5");
      for (const std::string& command :
           {std::string("focus DIZO27C edTA001"), std::string("type DIZO27C EC01"),
            std::string("focus DIZO27C edTA002"), "type DIZO27C " + head,
            std::string("focus DIZO27C edTA004"), std::string("type DIZO27C 1"),
            std::string("focus DIZO27C edTA005"), "type DIZO27C " + reason + suffix}) {
        host->Send(command);
        ASSERT_TRUE(host->WaitFor("event ")) << command << HostLog();
        ASSERT_EQ(host->Lines.back().rfind("event error", 0), std::string::npos) << host->Lines.back();
      }
      if (std::string(suffix) == " one") Shot(*host, "e5-new-" + language);
      Do(*host, "key DIZO27C F12", "event key");
      EXPECT_EQ(StoredHeads(reason + suffix), 1u) << suffix << HostLog();
    }
    NoMessages(*host);
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

TEST_F(EndToEnd50, TheStandAloneProgramLogsInWithThePasswordOnItsInputAndOpens) {
  WriteClientIni("CHS");
  const std::string shot = ShotPath("e5-standalone-CHS");
  fs::remove(shot);
  for (const auto& [password, status] : {std::pair{"wrong", 1}, std::pair{"admin", 0}}) {
    SCOPED_TRACE(password);
    Child program({STANDALONE50_EXE, "--screenshot", shot}, (dir_ / "standalone.log").string(),
                  HostEnvironment());
    program.Send(password);
    program.CloseInput();
    EXPECT_EQ(program.Wait(), status) << e2e::ReadFile((dir_ / "standalone.log").string());
    program.WaitFor("never", 100);
    ASSERT_FALSE(program.Lines.empty()) << e2e::ReadFile((dir_ / "standalone.log").string());
    if (status == 0)
      EXPECT_EQ(program.Lines[0].rfind("opened ", 0), 0u) << program.Lines[0];
    else
      EXPECT_EQ(program.Lines[0], "start failed");
  }
  EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
}

}  // namespace
