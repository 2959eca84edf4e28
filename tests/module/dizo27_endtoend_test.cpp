// The change-order window in the host against the application server, as
// processes: it opens with the demo change orders in each interface
// language, and a change order entered through it is saved and read back
// from the database.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

TEST_F(Dizo27EndToEnd, TheWindowOpensWithTheDemoChangeOrdersInEachLanguage) {
  for (const char* language : {"CHS", "CHT", "ENG"}) {
    SCOPED_TRACE(language);
    WriteClientIni(language);
    auto host = Host();
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 2");  // browse
    ASSERT_TRUE(host->WaitFor("event start DIZO27C", 30000)) << HostLog();
    EXPECT_TRUE(host->Saw("event start DIZO27C 0")) << HostLog();
    EXPECT_TRUE(host->Saw("event notify DIZO27C 0x110"));
    for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    const std::string shot = std::string(TEST_BINARY_DIR) + "/dizo27-window-" + language + ".png";
    fs::remove(shot);
    host->Send("screenshot " + shot + " DIZO27C");
    ASSERT_TRUE(host->WaitFor("event screenshot")) << host->Lines.back() << HostLog();
    EXPECT_EQ(e2e::ReadFile(shot).substr(1, 3), "PNG");
    host->Send("close DIZO27C");
    ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
    host->CloseInput();
    EXPECT_TRUE(host->WaitFor("event bye"));
    EXPECT_EQ(host->Wait(), 0) << HostLog();
  }
}

// A person adds a change order: the type, then two main items in the body
// grid, and saves it; the server holds it with its number from the counter
// and each body line's values before the change from the bill of materials.
TEST_F(Dizo27EndToEnd, AChangeOrderWithTwoBodyLinesIsEnteredSavedAndReadBack) {
  WriteClientIni("CHS");
  auto host = Host();
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 1");  // a new document
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"type DIZO27C EC01", "event typed"},     {"key DIZO27C Tab", "event key"},
      // The body's first column is the line number; the main item follows.
      {"focus DIZO27C gdBody1", "event focus"}, {"key DIZO27C Right", "event key"},
      {"type DIZO27C FG-1036", "event typed"},
      {"key DIZO27C Enter", "event key"},       {"key DIZO27C Down", "event key"},
      {"key DIZO27C Left", "event key"},        {"type DIZO27C FG-1037", "event typed"},
      {"key DIZO27C Enter", "event key"},
  };
  for (const auto& [command, answer] : steps) {
    host->Send(command);
    ASSERT_TRUE(host->WaitFor(answer)) << command << "\n" << HostLog() << [&] {
      std::string all;
      for (const auto& l : host->Lines) all += l + "\n";
      return all;
    }();
  }
  const std::string shot = std::string(TEST_BINARY_DIR) + "/dizo27-entered-CHS.png";
  host->Send("screenshot " + shot + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  host->Send("key DIZO27C F12");
  ASSERT_TRUE(host->WaitFor("event key DIZO27C F12")) << HostLog();
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();

  // The new head: numbered by the counter from its date (EC01: date and three digits).
  const std::string head = Query(
      "SELECT TA002, TA009 FROM BOMTA WHERE TA001='EC01' AND CREATOR='admin' "
      "ORDER BY CREATE_DATE DESC LIMIT 1");
  const std::string number = head.substr(0, head.find('|'));
  const std::string date = head.substr(head.find('|') + 1, 8);
  ASSERT_EQ(number.size(), 11u) << head;
  EXPECT_EQ(number, date + "001");
  // Its body lines, with the bill's unit, version, batch and work-order type
  // before the change.
  const std::string lines = Query(
      "SELECT TB003, TB104, TB105 = C.MC002, CAST(TB107 AS INTEGER) = C.MC008, TB108 = C.MC004, "
      "TB109 = C.MC009 FROM BOMTB JOIN BOMMC C ON C.MC001 = TB104 AND C.COMPANY = BOMTB.COMPANY "
      "WHERE TB001='EC01' AND TB002='" +
      number + "' ORDER BY TB104");
  EXPECT_EQ(lines, "0001|FG-1036|1|1|1|1\n0002|FG-1037|1|1|1|1\n");
}

}  // namespace
}  // namespace dizo::test
