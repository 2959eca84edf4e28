// Edition 5.0's change-order program end to end: the host opens the real
// 5.0 plug-in against the application server on the demo data, pictures
// its window and closes it.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

// The 5.0 window on the demo data in each language: simplified Chinese;
// traditional Chinese (Big5 interface over the GB database, captions through
// the host manager's conversion and the CHT dictionary); English (the
// English dictionary over the GB interface: edition 5.0 converts every
// other interface code page to Big5).
TEST_F(Dizo27EndToEnd, EditionFiveOpensTheChangeOrderWindowInEachLanguage) {
  const auto utf8 = [](const char8_t* text) { return std::string(reinterpret_cast<const char*>(text)); };
  const struct {
    std::string language, codePage, formLabel, dictionaryLabel;
  } cases[] = {
      {"CHS", "936", utf8(u8"变更单别"), utf8(u8"变更理由")},
      {"CHT", "950", utf8(u8"變更單別"), utf8(u8"變更理由")},
      {"ENG", "936", "", "Change Reason"},
  };
  for (const auto& c : cases) {
    WriteClientIni(c.language, c.codePage);
    auto host = Host("5.0");
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
    host->Send("open DIZO27C 2 TA001='EC01' and TA002='20240105001'");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << c.language << HostLog();
    host->Send("rows DIZO27C cdsMain");
    ASSERT_TRUE(host->WaitFor("event rows cdsMain")) << HostLog();
    EXPECT_EQ(host->Lines.back(), "event rows cdsMain 1");
    // A label of the form's own text, converted for the interface, and one
    // of the dictionary's field labels.
    std::vector<std::pair<std::string, std::string>> labels{{"lblTA005", c.dictionaryLabel}};
    if (!c.formLabel.empty()) labels.emplace_back("lblTA001", c.formLabel);
    for (const auto& [label, text] : labels) {
      host->Send("caption DIZO27C " + label);
      ASSERT_TRUE(host->WaitFor("event caption " + label)) << HostLog();
      EXPECT_EQ(host->Lines.back(), "event caption " + label + " " + text) << c.language;
    }
    Shot(*host, "edition5-window-" + c.language);
    // The query dialog, pictured and cancelled.
    const std::string query = std::string(TEST_BINARY_DIR) + "/edition5-query-" + c.language + ".png";
    host->Send("modal-shot " + query);
    Do(*host, "click DIZO27C btnQuery", "event clicked DIZO27C btnQuery");
    EXPECT_TRUE(host->Saw("event modal-shot " + query)) << HostLog();
    for (const auto& line : host->Lines) {
      if (line.rfind("dialog ", 0) == 0) {
        EXPECT_NE(line.find(":"), std::string::npos) << "only the query dialog: " << line;
      }
    }
    CloseAndQuit(*host);
  }
}

// A new change order without body lines is saved in edition 5.0, and the
// window is at once ready for the next one.
TEST_F(Dizo27EndToEnd, EditionFiveSavesANewChangeOrderWithoutBodyLines) {
  WriteClientIni("CHS");
  const char* const lineless =
      "SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND "
      "NOT EXISTS (SELECT 1 FROM BOMTB WHERE TB001=TA001 AND TB002=TA002 AND BOMTB.COMPANY=BOMTA.COMPANY)";
  const int before = std::stoi(Query(lineless));
  auto host = Host("5.0");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 1");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  for (const auto& [command, answer] :
       std::vector<std::pair<std::string, std::string>>{{"focus DIZO27C edTA001", "event focus"},
                                                        {"type DIZO27C EC01", "event typed"},
                                                        {"key DIZO27C Tab", "event key"},
                                                        {"key DIZO27C F12", "event key DIZO27C F12"}}) {
    host->Send(command);
    ASSERT_TRUE(host->WaitFor(answer)) << command << "\n" << HostLog();
  }
  const std::string shot = std::string(TEST_BINARY_DIR) + "/edition5-saved-CHS.png";
  host->Send("screenshot " + shot + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << "no message: " << line;
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
  EXPECT_EQ(std::stoi(Query(lineless)), before + 1);
}

// Edition 5.0 invalidates a change order through its window, stepping
// FLAG so that a concurrent change is refused; the invalid document then
// offers the command no more.
TEST_F(Dizo27EndToEnd, EditionFiveInvalidatesSteppingFlagAndOffersNoRestore) {
  WriteClientIni("CHS");
  const std::string doc = Query(
      "SELECT TA002 FROM BOMTA WHERE COMPANY='01' AND TA001='EC01' AND TA007='N' AND TA011='N' "
      "ORDER BY TA002 LIMIT 1");
  ASSERT_FALSE(doc.empty());
  const std::string number = doc.substr(0, doc.size() - 1);
  const std::string state =
      "SELECT TA007, CAST(FLAG AS INTEGER) FROM BOMTA WHERE COMPANY='01' AND TA002='" + number + "'";
  const std::string before = Query(state);
  const int flag = std::stoi(before.substr(before.find('|') + 1));
  auto host = Host("5.0");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 2 TA001='EC01' AND TA002='" + number + "'");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  const std::string question = std::string(TEST_BINARY_DIR) + "/edition5-invalidate-CHS.png";
  host->Send("modal-shot " + question + " ok");
  host->Send("click DIZO27C btnInvalid");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnInvalid")) << HostLog();
  EXPECT_EQ(Query(state), "V|" + std::to_string((flag + 1) % 1000) + "\n");
  for (const char* command : {"btnInvalid", "miInvalid"}) {
    host->Send(std::string("click DIZO27C ") + command);
    EXPECT_TRUE(host->WaitFor(std::string("event error ") + command + " is disabled")) << HostLog();
  }
  EXPECT_EQ(Query(state), "V|" + std::to_string((flag + 1) % 1000) + "\n");
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}

// Edition 5.0 confirms a change order with its date through the
// transaction manager (its nine-element request), which applies it to the
// bill, and unconfirms it.
// The workplace with the transaction manager's client registered.
class Confirm50EndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    StartWorkplace("confirm50-e2e",
                   std::string("\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n\"InprocServer32\"=\"") +
                       QUORVANE_CLIENT_LIBRARY + "\"\r\n");
    LinkClientFiles();
  }
};

TEST_F(Confirm50EndToEnd, EditionFiveConfirmsAndUnconfirmsThroughTheTransactionManager) {
  WriteClientIni("CHS");
  const std::string number = "20240105001";  // EC01, unconfirmed, with a body line
  const std::string state =
      "SELECT TA007 FROM BOMTA WHERE COMPANY='01' AND TA001='EC01' AND TA002='" + number + "'";
  ASSERT_EQ(Query(state), "N\n");
  const std::string bill = "SELECT * FROM BOMMC WHERE MC001 IN (SELECT TB004 FROM BOMTB WHERE TB002='" +
                           number + "') ORDER BY MC001";
  const std::string before = Query(bill);
  auto host = Host("5.0");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  host->Send("open DIZO27C 2 TA001='EC01' AND TA002='" + number + "'");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C 0", 30000)) << HostLog();
  const std::string date = std::string(TEST_BINARY_DIR) + "/edition5-confirm-date-CHS.png";
  host->Send("modal-shot " + date + " ok edDate01");
  host->Send("click DIZO27C btnConfirm");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnConfirm")) << HostLog() << [&] {
    std::string all;
    for (const auto& l : host->Lines) all += l + "\n";
    return all;
  }();
  EXPECT_EQ(Query(state), "Y\n") << HostLog();
  EXPECT_NE(Query(bill), before) << "the bill takes the change";
  const std::string shot = std::string(TEST_BINARY_DIR) + "/edition5-confirmed-CHS.png";
  host->Send("screenshot " + shot + " DIZO27C");
  ASSERT_TRUE(host->WaitFor("event screenshot")) << HostLog();
  host->Send("click DIZO27C btnUnConfirm");
  ASSERT_TRUE(host->WaitFor("event clicked DIZO27C btnUnConfirm")) << HostLog();
  EXPECT_EQ(Query(state), "N\n");
  EXPECT_EQ(Query(bill), before) << "the bill as it was";
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C")) << HostLog();
  host->CloseInput();
  EXPECT_EQ(host->Wait(), 0) << HostLog();
}


// The workplace with the pager "Velmarc.Class1" registered.
class Pager50EndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    StartWorkplace("pager50-e2e", std::string("\r\n[HKEY_CLASSES_ROOT\\Velmarc.Class1]\r\n\"InprocServer32\"=\"") +
                                      VELMARC_SERVER_LIBRARY + "\"\r\n");
    LinkClientFiles();
  }
};

// "Mz Pager" of the 5.0 window hands the document's key condition to the
// pager, whose notice reaches the host's message centre.
TEST_F(Pager50EndToEnd, EditionFiveSendsAPagerNoticeToTheMessageCentre) {
  WriteClientIni("CHS");
  auto host = Host("5.0");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog();
  Do(*host, "open DIZO27C 2 TA001='EC01' and TA002='20240116001'", "event start DIZO27C 0");
  const std::string pager = std::string(TEST_BINARY_DIR) + "/edition5-pager-CHS.png";
  host->Send("modal-shot " + pager + " ok");
  Do(*host, "modal-set edtRecipients admin", "event modal-set");
  Do(*host, "click DIZO27C MzPager", "event clicked DIZO27C MzPager");
  EXPECT_TRUE(host->Saw("event modal-shot " + pager)) << HostLog();
  Do(*host, "messages", "event messages");
  ASSERT_TRUE(host->Saw("event messages 1")) << HostLog();
  const std::string notice = "KQNT:Mz Pager$$<b>admin &gt; admin</b>: ";
  bool seen = false;
  for (const auto& line : host->Lines)
    seen = seen || line.rfind("event message-bytes 0 " + Hex(notice), 0) == 0;
  EXPECT_TRUE(seen) << "the pager's notice in the message centre";
  for (const auto& line : host->Lines) {
    if (line.rfind("dialog Mz Pager: ", 0) != 0) {
      EXPECT_NE(line.rfind("dialog ", 0), 0u) << "nothing else shown: " << line;
    }
  }
  CloseAndQuit(*host);
}

// Edition 5.0's component-line window: a change order entered with a body
// line whose component line takes the bill's line of its sequence as the
// values before the change; saved with the change order, then edited and
// saved again.
TEST_F(Dizo27EndToEnd, EditionFiveEntersAComponentLineAndEditsTheChangeOrder) {
  WriteClientIni("CHS");
  const std::string item = "FG-1034", component = "PU-3012";
  std::string sequence =
      Query("SELECT MD002 FROM BOMMD WHERE MD001='" + item + "' AND MD034<>'Y' ORDER BY MD002 LIMIT 1");
  ASSERT_EQ(sequence.size(), 5u) << sequence;
  sequence.pop_back();
  std::string before = Query("SELECT MD003 FROM BOMMD WHERE MD001='" + item + "' AND MD002='" + sequence + "'");
  ASSERT_FALSE(before.empty());
  before.pop_back();
  auto host = Host("5.0");
  ASSERT_NO_FATAL_FAILURE(OpenComponentLinesOfANewLine(*host, item));
  for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
           {"type MODAL " + sequence, "event typed"},
           {"key MODAL Enter", "event key"},
           {"type MODAL " + component, "event typed"},
           {"key MODAL Enter", "event key"}})
    Do(*host, command, answer);
  Shot(*host, "edition5-component-line-CHS", "MODAL");
  Do(*host, "key MODAL F7", "event key");
  Do(*host, "rows DIZO27C cdsFoot", "event rows cdsFoot");
  EXPECT_EQ(host->Lines.back(), "event rows cdsFoot 1");
  Do(*host, "key MODAL Enter", "event clicked DIZO27C btnFoot");
  Do(*host, "key DIZO27C F12", "event key DIZO27C F12");
  const std::string number = [&] {
    std::string n = Query("SELECT TB002 FROM BOMTB WHERE TB001='EC01' AND TB004='" + item +
                          "' AND CREATOR='admin' ORDER BY CREATE_DATE DESC, TB002 DESC LIMIT 1");
    if (!n.empty()) n.pop_back();
    return n;
  }();
  ASSERT_EQ(number.size(), 11u) << number << ::testing::PrintToString(host->Lines);
  EXPECT_EQ(Query("SELECT TC003, TC004, TC005, TC104, TC105 FROM BOMTC WHERE TC001='EC01' AND TC002='" + number +
                  "'"),
            "0001|" + sequence + "|" + component + "|" + sequence + "|" + before + "\n");
  // Edited: a new reason, saved with FLAG stepped.
  const std::string state = "SELECT TA005, FLAG FROM BOMTA WHERE TA001='EC01' AND TA002='" + number + "'";
  const std::string saved = Query(state);
  Do(*host, "close DIZO27C", "event closed DIZO27C");
  Do(*host, "open DIZO27C 3 TA001='EC01' and TA002='" + number + "'", "event start DIZO27C 0");
  for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
           {"focus DIZO27C edTA005", "event focus"},
           {"type DIZO27C edited", "event typed"},
           {"key DIZO27C F12", "event key DIZO27C F12"}})
    Do(*host, command, answer);
  Shot(*host, "edition5-edited-CHS");
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << "no message: " << line;
  CloseAndQuit(*host);
  const std::string edited = Query(state);
  EXPECT_NE(edited.find("edited|"), std::string::npos) << edited;
  EXPECT_EQ(std::stoi(edited.substr(edited.find('|') + 1)),
            std::stoi(saved.empty() ? "0" : saved.substr(saved.find('|') + 1)) + 1)
      << saved << " " << edited;
}

// The workplace with edition 5.0's feature and option items in the demo.
class Feature50EndToEnd : public Dizo27EndToEnd {
 protected:
  void SetUp() override {
    StartWorkplace("feature50-e2e", "", {"--feature-items"});
    LinkClientFiles();
  }
};

// A change order for a feature item: its component-line window starts
// empty (nothing from the bill); a line entered for a sequence of the bill
// takes that line's values before the change, insert positions included.
TEST_F(Feature50EndToEnd, AFeatureItemsComponentLineTakesTheBillsLineOfItsSequence) {
  WriteClientIni("CHS");
  const std::string item = "FT-6001", component = "PU-3002", sequence = "0010";
  // The demo's own change order of the item is confirmed first: a main item
  // is changed by one unconfirmed change order at a time.
  ExecSql("UPDATE BOMTA SET TA007='Y' WHERE TA001='EC01' AND TA002='20240301001'");
  auto host = Host("5.0");
  ASSERT_NO_FATAL_FAILURE(OpenComponentLinesOfANewLine(*host, item));
  Do(*host, "rows DIZO27C cdsFoot", "event rows cdsFoot");
  EXPECT_EQ(host->Lines.back(), "event rows cdsFoot 1") << "only the line being entered";
  for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
           {"type MODAL " + sequence, "event typed"},
           {"key MODAL Enter", "event key"},
           {"type MODAL " + component, "event typed"},
           {"key MODAL Enter", "event key"},
           {"key MODAL F7", "event key"}})
    Do(*host, command, answer);
  Shot(*host, "edition5-feature-component-CHS", "MODAL");
  Do(*host, "key MODAL Enter", "event clicked DIZO27C btnFoot");
  Do(*host, "key DIZO27C F12", "event key DIZO27C F12");
  for (const auto& line : host->Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << "no message: " << line;
  CloseAndQuit(*host);
  std::string number = Query("SELECT TB002 FROM BOMTB WHERE TB001='EC01' AND TB004='" + item +
                             "' AND TB002<>'20240301001'");
  ASSERT_EQ(number.size(), 12u) << number;
  number.pop_back();
  EXPECT_EQ(Query("SELECT TC003, TC004, TC005 FROM BOMTC WHERE TC001='EC01' AND TC002='" + number + "'"),
            "0001|" + sequence + "|" + component + "\n");
  // Material type, feed spacing and insert positions, and the bill's line
  // as before the change.
  EXPECT_EQ(Query("SELECT COUNT(*) FROM BOMTC C JOIN BOMMD M ON M.MD001='" + item + "' AND M.MD002='" +
                  sequence + "' AND M.COMPANY=C.COMPANY WHERE C.TC001='EC01' AND C.TC002='" + number +
                  "' AND C.TC021=M.MD017 AND C.TC022=M.MD018 AND C.TC023=M.MD019 AND C.TC024=M.MD020 AND "
                  "C.TC025=M.MD021 AND C.TC104=M.MD002 AND C.TC105=M.MD003 AND M.MD019<>''"),
            "1\n");
}

}  // namespace
}  // namespace dizo::test
