// The query dialog end to end: in the host against the application server,
// as processes, the change-order window's query button opens the dialog; a
// condition typed into its grid narrows the browse list to the change
// orders the database holds for it; the condition saved as a scheme is
// listed in the query button's menu of the window opened again and gives
// the same rows from there. The dialog is pictured in each language.
#include <string>

#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

std::string Utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The record count the host tells for the window's head dataset.
int HeadRows(e2e::Child& host) {
  host.Send("rows DIZO27C cdsMain");
  if (!host.WaitFor("event rows cdsMain")) return -2;
  for (auto it = host.Lines.rbegin(); it != host.Lines.rend(); ++it)
    if (it->rfind("event rows cdsMain ", 0) == 0) return std::stoi(it->substr(19));
  return -2;
}

class QBEEndToEnd : public Dizo27EndToEnd {
 protected:
  std::string Picture(const std::string& name) const { return std::string(TEST_BINARY_DIR) + "/" + name + ".png"; }
  // A host logged in with the change-order window open.
  std::unique_ptr<e2e::Child> OpenWindow(const std::string& language) {
    WriteClientIni(language);
    auto host = Host();
    host->Send("admin");
    EXPECT_TRUE(host->WaitFor("event ready")) << HostLog();
    OpenAgain(*host);
    return host;
  }
  void OpenAgain(e2e::Child& host) {
    host.Send("open DIZO27C 2");
    EXPECT_TRUE(host.WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  }
  void CloseWindow(e2e::Child& host) {
    host.Send("close DIZO27C");
    EXPECT_TRUE(host.WaitFor("event closed DIZO27C")) << HostLog();
  }
  void Quit(e2e::Child& host) {
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0) << HostLog();
  }
  // The messages the host answered by itself (windows other than those asked for).
  std::vector<std::string> Messages(const e2e::Child& host) const {
    std::vector<std::string> out;
    for (const auto& line : host.Lines)
      if (line.rfind("dialog ", 0) == 0 && line.find(": ") + 2 < line.size()) out.push_back(line);
    return out;
  }
};

// The change-order type with the fewest heads (ties: the first by name),
// so that a condition on it must narrow the list.
std::string RareType(const std::string& rows) { return rows.substr(0, rows.find('|')); }

TEST_F(QBEEndToEnd, AGridConditionNarrowsTheListAndItsSavedSchemeGivesTheSameRowsFromTheMenu) {
  auto host = OpenWindow("CHS");
  const int all = HeadRows(*host);
  ASSERT_GT(all, 1) << HostLog();
  const std::string type = RareType(
      Query("SELECT TA001, COUNT(*) FROM BOMTA WHERE COMPANY='01' GROUP BY TA001 ORDER BY COUNT(*), TA001 LIMIT 1"));
  ASSERT_FALSE(type.empty());
  const int ofType = std::stoi(Query("SELECT COUNT(*) FROM BOMTA WHERE COMPANY='01' AND TA001='" + type + "'"));
  ASSERT_LT(ofType, all);
  const std::string label = Utf8(u8"变更单别");

  // The dialog from the query button: the condition "type equals ..." in
  // its first row, pictured, saved as a scheme through the name dialog
  // (the window after it), then OK.
  const std::string dialog = Picture("qbe-window-condition-CHS"), name = Picture("qbe-window-scheme-name-CHS");
  host->Send("modal-shot " + dialog + " ok btnInsert BBOK");
  for (const auto& [col, text] : std::vector<std::pair<int, std::string>>{
           {0, label}, {1, Utf8(u8"等于")}, {2, type}, {3, "AND"}}) {
    host->Send("modal-cell sg1 " + std::to_string(col) + " 1 " + text);
    ASSERT_TRUE(host->WaitFor("event modal-cell sg1")) << host->Lines.back();
  }
  host->Send("modal-shot " + name + " ok btnOk");
  host->Send("modal-set edConName " + Utf8(u8"按单别"));
  ASSERT_TRUE(host->WaitFor("event modal-set edConName")) << host->Lines.back();
  host->Send("click DIZO27C btnQuery");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnQuery", 30000)) << HostLog();
  EXPECT_TRUE(host->Saw("event modal-shot " + dialog)) << HostLog();
  EXPECT_TRUE(host->Saw("event modal-shot " + name)) << HostLog();
  EXPECT_EQ(HeadRows(*host), ofType) << HostLog();
  // The scheme lies on the server, the user's own, with the grid page's text.
  const std::string saved = Query(
      "SELECT CREATOR, PROGRAMME, ActivePage, instr(VCONDITION, '" + type + "') > 0 FROM CONSAVE "
      "WHERE COMPANY='01'");
  EXPECT_EQ(saved, "admin|DIZO27|0|1\n") << saved;
  // The browse list with the narrowed rows.
  Shot(*host, "qbe-window-narrowed-CHS");
  EXPECT_TRUE(Messages(*host).empty()) << Messages(*host).front();
  CloseWindow(*host);

  // Opened again: all rows, and the scheme in the query button's menu.
  OpenAgain(*host);
  ASSERT_EQ(HeadRows(*host), all);
  const std::string menu = Picture("qbe-window-menu-CHS");
  host->Send("menu " + menu + " DIZO27C mnCondition");
  ASSERT_TRUE(host->WaitFor("event menu " + menu)) << host->Lines.back() << HostLog();
  host->Send("click DIZO27C mnu0");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C mnu0", 30000)) << host->Lines.back() << HostLog();
  EXPECT_EQ(HeadRows(*host), ofType) << HostLog();
  // The dialog opened again lists the scheme.
  const std::string schemes = Picture("qbe-window-schemes-CHS");
  host->Send("modal-shot " + schemes);
  host->Send("click DIZO27C btnQuery");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnQuery", 30000)) << HostLog();
  EXPECT_TRUE(host->Saw("event modal-shot " + schemes)) << HostLog();
  // No second scheme in the menu.
  host->Send("click DIZO27C mnu1");
  ASSERT_TRUE(host->WaitFor("event error no control mnu1")) << host->Lines.back();
  EXPECT_TRUE(Messages(*host).empty()) << Messages(*host).front();
  CloseWindow(*host);
  Quit(*host);
}

// A value the grid takes as text stays a literal: a quote in it finds no
// change order and loses none of the rows on the server.
TEST_F(QBEEndToEnd, AQuoteInTheValueIsALiteralThatFindsNothing) {
  auto host = OpenWindow("CHS");
  const int all = HeadRows(*host);
  ASSERT_GT(all, 0) << HostLog();
  host->Send("modal-shot " + Picture("qbe-window-quote-CHS") + " ok BBOK");
  for (const auto& [col, text] : std::vector<std::pair<int, std::string>>{
           {0, Utf8(u8"变更单别")}, {1, Utf8(u8"等于")}, {2, "x' OR '1'='1"}, {3, "AND"}}) {
    host->Send("modal-cell sg1 " + std::to_string(col) + " 1 " + text);
    ASSERT_TRUE(host->WaitFor("event modal-cell sg1")) << host->Lines.back();
  }
  host->Send("click DIZO27C btnQuery");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnQuery", 30000)) << HostLog();
  EXPECT_EQ(HeadRows(*host), 0) << HostLog();
  EXPECT_EQ(Query("SELECT COUNT(*) FROM BOMTA WHERE COMPANY='01'"), std::to_string(all) + "\n");
  CloseWindow(*host);
  Quit(*host);
}

// The dialog in each interface language, pictured and cancelled: the list
// keeps its rows.
TEST_F(QBEEndToEnd, TheDialogInEachLanguage) {
  for (const char* language : {"CHS", "CHT", "ENG"}) {
    SCOPED_TRACE(language);
    auto host = OpenWindow(language);
    const int all = HeadRows(*host);
    ASSERT_GT(all, 0) << HostLog();
    const std::string shot = Picture(std::string("qbe-window-dialog-") + language);
    host->Send("modal-shot " + shot);
    host->Send("click DIZO27C btnQuery");
    ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnQuery", 30000)) << HostLog();
    EXPECT_TRUE(host->Saw("event modal-shot " + shot)) << HostLog();
    EXPECT_EQ(HeadRows(*host), all);
    CloseWindow(*host);
    Quit(*host);
  }
}

}  // namespace
}  // namespace dizo::test
