// The change-order program and the host's own services, as processes: an
// XML file imported through the host's import mode creates its change
// orders in the database and the window closes; "消息中心" hands the current
// change order to the host's message centre, byte for byte, and activating
// that line after the program was closed opens it on that change order.
#include <fstream>

#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

class Dizo27ImportEndToEnd : public Dizo27EndToEnd {
 protected:
  std::unique_ptr<e2e::Child> LoggedInHost(const std::string& edition = "9.0") {
    WriteClientIni("CHS");
    auto host = Host(edition);
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    return host;
  }
  std::string AllLines(const e2e::Child& host) const {
    std::string all;
    for (const auto& l : host.Lines) all += l + "\n";
    return all;
  }
  void Quit(e2e::Child& host) {
    host.CloseInput();
    EXPECT_TRUE(host.WaitFor("event bye")) << HostLog();
    EXPECT_EQ(host.Wait(), 0) << HostLog();
  }
};

TEST_F(Dizo27ImportEndToEnd, AnImportFileCreatesItsChangeOrdersAndTheWindowCloses) {
  auto host = LoggedInHost();
  // Two change orders of three lines each (main items in no other open
  // change order); the reasons in the interface's code page (GB), the
  // numbers from the program's counter.
  const fs::path file = dir_ / "change orders.xml";
  std::ofstream(file, std::ios::binary)
      << "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n"
         "<orders><dataimport headfields=\"TA001|TA003|TA005\" bodyfields=\"TB104\">"
         "<order><head><row TA001=\"EC01\" TA003=\"20240320\" TA005=\"import one 导入\"/></head>"
         "<body><line TB104=\"FG-1034\"/><line TB104=\"FG-1035\"/><line TB104=\"FG-1036\"/></body></order>"
         "<order><head><row TA001=\"EC01\" TA003=\"20240321\" TA005=\"import two\"/></head>"
         "<body><line TB104=\"FG-1040\"/><line TB104=\"FG-1026\"/><line TB104=\"FG-1027\"/></body></order>"
         "</dataimport></orders>";
  Do(*host, "import DIZO27C " + file.string(), "event start DIZO27C");
  EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << AllLines(*host) << HostLog();
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C", 30000)) << AllLines(*host) << HostLog();
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
  // The main window after the import: the program no longer marked open.
  Shot(*host, "dizo27-import-main-CHS", "");
  Do(*host, "programs", "event program DIZO27C");
  EXPECT_TRUE(host->Saw("event program DIZO27C closed")) << AllLines(*host);
  Quit(*host);

  // Numbered by the counter from the document date (today's, the
  // program's default), in the file's order.
  const std::string heads = Query(
      "SELECT TA002, TA009, TA003, CREATOR FROM BOMTA WHERE TA001='EC01' AND TA005 LIKE 'import %' "
      "ORDER BY TA003");
  ASSERT_EQ(heads.size(), 2 * (11 + 1 + 8 + 1 + 8 + 1 + 5 + 1)) << heads;
  const std::string first = heads.substr(0, 11), second = heads.substr(36, 11), date = heads.substr(12, 8);
  EXPECT_EQ(heads, date + "001|" + date + "|20240320|admin\n" + date + "002|" + date + "|20240321|admin\n");
  EXPECT_EQ(
      Query("SELECT GROUP_CONCAT(TB003 || ':' || TB104, ',') FROM (SELECT * FROM BOMTB WHERE TB001='EC01' "
            "AND TB002='" +
            first + "' ORDER BY TB003)"),
      "0001:FG-1034,0002:FG-1035,0003:FG-1036\n");
  EXPECT_EQ(
      Query("SELECT GROUP_CONCAT(TB003 || ':' || TB104, ',') FROM (SELECT * FROM BOMTB WHERE TB001='EC01' "
            "AND TB002='" +
            second + "' ORDER BY TB003)"),
      "0001:FG-1040,0002:FG-1026,0003:FG-1027\n");
  // The reason came through in the interface's code page.
  EXPECT_EQ(Query("SELECT hex(TA005) FROM BOMTA WHERE TA001='EC01' AND TA002='" + first + "'"),
            Hex("import one 导入") + "\n");
}

// A line whose main item another open change order holds: the program's
// rule tells it and the import stops there; the change order before it
// stays saved and the one being entered is dropped.
TEST_F(Dizo27ImportEndToEnd, ALineTheProgramRefusesStopsTheImportAndKeepsWhatWasSaved) {
  auto host = LoggedInHost();
  const fs::path file = dir_ / "refused.xml";
  std::ofstream(file, std::ios::binary)
      << "<dataimport headfields=\"TA001|TA003|TA005\" bodyfields=\"TB104\">"
         "<order><head><row TA001=\"EC01\" TA003=\"20240322\" TA005=\"import kept\"/></head>"
         "<body><line TB104=\"FG-1002\"/></body></order>"
         "<order><head><row TA001=\"EC01\" TA003=\"20240323\" TA005=\"import dropped\"/></head>"
         "<body><line TB104=\"FG-1003\"/><line TB104=\"FG-1001\"/></body></order>"
         "</dataimport>";
  Do(*host, "import DIZO27C " + file.string(), "event start DIZO27C");
  Do(*host, "programs", "event program DIZO27C");
  EXPECT_TRUE(host->Saw("event program DIZO27C closed")) << AllLines(*host);
  std::vector<std::string> dialogs;
  for (const auto& line : host->Lines)
    if (line.rfind("dialog ", 0) == 0) dialogs.push_back(line);
  ASSERT_FALSE(dialogs.empty()) << AllLines(*host);
  // (The host's events are UTF-8.)
  EXPECT_NE(dialogs[0].find(reinterpret_cast<const char*>(u8"此主件已存在于其他未审核的变更单中")),
            std::string::npos)
      << AllLines(*host);
  Quit(*host);
  EXPECT_EQ(
      Query("SELECT TA005 || ':' || COUNT(TB003) FROM BOMTA LEFT JOIN BOMTB ON TB001=TA001 AND TB002=TA002 "
            "AND BOMTB.COMPANY=BOMTA.COMPANY WHERE TA001='EC01' AND TA005 LIKE 'import %' GROUP BY TA002"),
      "import kept:1\n");
}

// The option: the program of --program imports the file right after the login.
TEST_F(Dizo27ImportEndToEnd, TheImportOptionImportsRightAfterTheLogin) {
  WriteClientIni("CHS");
  const fs::path file = dir_ / "option.xml";
  std::ofstream(file, std::ios::binary)
      << "<dataimport headfields=\"TA001|TA003|TA005\" bodyfields=\"TB104\">"
         "<order><head><row TA001=\"EC01\" TA003=\"20240324\" TA005=\"import by option\"/></head>"
         "<body><line TB104=\"FG-1010\"/><line TB104=\"FG-1011\"/></body></order></dataimport>";
  auto args = HostArguments(PLUGINS_DIR);
  args.insert(args.end(), {"--program", "DIZO27C", "--import", file.string()});
  auto env = HostEnvironment();
  env.insert(env.end(), {"ANSI_CODEPAGE=936", "TMPDIR=" + dir_.string()});
  auto host = std::make_unique<e2e::Child>(args, (dir_ / "razorodesk.log").string(), env);
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C", 30000)) << HostLog();
  EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << AllLines(*host) << HostLog();
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C", 30000)) << AllLines(*host) << HostLog();
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
  Quit(*host);
  EXPECT_EQ(
      Query("SELECT GROUP_CONCAT(TB104, ',') FROM (SELECT TB104 FROM BOMTB JOIN BOMTA ON TA001=TB001 AND "
            "TA002=TB002 AND BOMTA.COMPANY=BOMTB.COMPANY WHERE TA005='import by option' ORDER BY TB003)"),
      "FG-1010,FG-1011\n");
}

// Edition 5.0's programs take host code 13 for browsing: the host refuses
// the import there, so that its text never reaches them as a condition.
TEST_F(Dizo27ImportEndToEnd, EditionFiveIsRefusedTheImport) {
  auto host = LoggedInHost("5.0");
  const fs::path file = dir_ / "five.xml";
  std::ofstream(file, std::ios::binary)
      << "<dataimport headfields=\"TA001|TA003|TA005\" bodyfields=\"TB104\">"
         "<order><head><row TA001=\"EC01\" TA003=\"20240325\" TA005=\"import five\"/></head>"
         "<body><line TB104=\"FG-1012\"/></body></order></dataimport>";
  Do(*host, "import DIZO27C " + file.string(), "event start DIZO27C");
  EXPECT_TRUE(host->Saw("event start DIZO27C -7")) << AllLines(*host);
  EXPECT_NE(AllLines(*host).find("edition 5.0 have no import mode"), std::string::npos) << AllLines(*host);
  Do(*host, "programs", "event program DIZO27C");
  EXPECT_TRUE(host->Saw("event program DIZO27C closed")) << AllLines(*host);
  Quit(*host);
  EXPECT_EQ(Query("SELECT COUNT(*) FROM BOMTA WHERE TA005='import five'"), "0\n");
}

TEST_F(Dizo27ImportEndToEnd, AnImportFileThatCannotBeReadStartsNothing) {
  auto host = LoggedInHost();
  Do(*host, "import DIZO27C " + (dir_ / "missing.xml").string(), "event start DIZO27C");
  EXPECT_TRUE(host->Saw("event start DIZO27C -1")) << AllLines(*host);
  EXPECT_NE(AllLines(*host).find("does not exist"), std::string::npos) << AllLines(*host);
  Do(*host, "programs", "event program DIZO27C");
  EXPECT_TRUE(host->Saw("event program DIZO27C closed")) << AllLines(*host);
  Quit(*host);
}

TEST_F(Dizo27ImportEndToEnd, TheMessageCentreGetsTheSummaryAndItsLineOpensTheChangeOrder) {
  auto host = LoggedInHost();
  Do(*host, "open DIZO27C 2 TA001='EC01' and TA002='20240105001'", "event start DIZO27C");
  ASSERT_TRUE(host->Saw("event start DIZO27C 0")) << AllLines(*host) << HostLog();
  Do(*host, "click DIZO27C MzPager", "event clicked DIZO27C MzPager");
  Do(*host, "messages", "event messages");
  ASSERT_TRUE(host->Saw("event messages 1")) << AllLines(*host);
  const std::string summary =
      "KQNT:工程变更单录入作业$$<font size=\"2\"><p>&nbsp</p> <A href=\"kqnt://Vavudo/01/DIZO27/query/"
      "TA001=EC01&TA002=20240105001\"><p><p>变更单别 : EC01</p>变更单号 : 20240105001</p></font></A>";
  EXPECT_TRUE(host->Saw("event message-bytes 0 " + Hex(summary))) << AllLines(*host);
  Shot(*host, "dizo27-messagecentre-CHS", "");
  Do(*host, "close DIZO27C", "event closed DIZO27C");

  Do(*host, "open-message 0", "event opened-message 0");
  EXPECT_TRUE(host->Saw("event opened DIZO27C")) << AllLines(*host);
  Do(*host, "rows DIZO27C cdsMain", "event rows cdsMain");
  EXPECT_TRUE(host->Saw("event rows cdsMain 1")) << AllLines(*host);
  Shot(*host, "dizo27-messagelink-CHS");
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
  Do(*host, "close DIZO27C", "event closed DIZO27C");
  Quit(*host);
}

}  // namespace
}  // namespace dizo::test
