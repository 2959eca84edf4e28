// The component-line and loss-line windows in the host against the
// application server, as processes: a person opens a body line's component
// lines through the body grid's corner button, enters a component line (or
// finds the configured item's bill loaded and opens a component's loss
// lines), closes the windows and saves the change order; the server holds
// the lines. The windows are pictured as they are shown, in simplified
// Chinese and English.
#include "tests/module/EndToEnd.h"

namespace dizo::test {
namespace {

class DetailWindowsEndToEnd : public Dizo27EndToEnd {
 protected:
  // Every line the host wrote, for a failure's message.
  static std::string Lines(const e2e::Child& host) {
    std::string all;
    for (const auto& l : host.Lines) all += l + "\n";
    return all;
  }
  // Runs the commands in order, each waiting for its answer.
  void Steps(e2e::Child& host, const std::vector<std::pair<std::string, std::string>>& steps) {
    for (const auto& [command, answer] : steps) {
      host.Send(command);
      ASSERT_TRUE(host.WaitFor(answer)) << command << "\n" << Lines(host) << HostLog();
    }
  }
  // A new change order of type EC01 with one body line for the main item.
  void NewDocumentWithLine(e2e::Child& host, const std::string& item) {
    host.Send("admin");
    ASSERT_TRUE(host.WaitFor("event ready")) << HostLog();
    host.Send("open DIZO27C 1");
    ASSERT_TRUE(host.WaitFor("event start DIZO27C 0", 30000)) << HostLog();
    Steps(host, {{"type DIZO27C EC01", "event typed"},
                 {"key DIZO27C Tab", "event key"},
                 {"focus DIZO27C gdBody1", "event focus"},
                 {"key DIZO27C Right", "event key"},
                 {"type DIZO27C " + item, "event typed"},
                 {"key DIZO27C Enter", "event key"}});
  }
  // Opens the component-line window of the current body line and holds it.
  void OpenComponentLines(e2e::Child& host) {
    host.Send("modal-hold");
    host.Send("click DIZO27C btnFoot");
    ASSERT_TRUE(host.WaitFor("event modal-held")) << Lines(host) << HostLog();
  }
  // Saves the change order and closes the host; no message came up.
  void SaveAndClose(e2e::Child& host) {
    Steps(host, {{"key DIZO27C F12", "event key DIZO27C F12"}});
    for (const auto& line : host.Lines) EXPECT_NE(line.rfind("dialog ", 0), 0u) << line;
    host.Send("close DIZO27C");
    ASSERT_TRUE(host.WaitFor("event closed DIZO27C")) << HostLog();
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0) << HostLog();
  }
  // The number of the newest change order of EC01 whose body holds the item.
  std::string DocumentOf(const std::string& item) {
    std::string number = Query("SELECT TB002 FROM BOMTB WHERE TB001='EC01' AND TB004='" + item +
                               "' AND CREATOR='admin' ORDER BY CREATE_DATE DESC, TB002 DESC LIMIT 1");
    if (!number.empty() && number.back() == '\n') number.pop_back();
    return number;
  }
};

// A main item is changed by one unconfirmed change order at a time: each
// run takes its own.
struct TLanguage {
  const char* name;
  const char8_t* caption;  // the component-line window's
  const char* item;        // a main item that is no configured item
  const char* component;   // the new component the run enters
  const char* configured;  // a configured main item
};

const TLanguage kLanguages[] = {
    {"CHS", u8"工程变更子单身档", "FG-1036", "PU-3010", "FG-1040"},
    {"ENG", u8"Change order components", "FG-1037", "PU-3011", "FG-1030"},
};

// A component line entered on a line of a main item that is no configured
// item: its window starts empty, in edit mode with a first line; the line
// entered takes the bill's line of its sequence as the values before the
// change, and travels with the change order to the server.
TEST_F(DetailWindowsEndToEnd, AComponentLineEnteredThroughTheCornerButtonIsSavedWithTheChangeOrder) {
  for (const TLanguage& l : kLanguages) {
    SCOPED_TRACE(l.name);
    WriteClientIni(l.name);
    auto host = Host();
    // A bill line without loss lines (changing the component of one with
    // them would ask to drop them).
    std::string sequence = Query("SELECT MD002 FROM BOMMD WHERE MD001='" + std::string(l.item) +
                                 "' AND MD034<>'Y' ORDER BY MD002 LIMIT 1");
    ASSERT_EQ(sequence.size(), 5u) << sequence;
    sequence.pop_back();
    const std::string before = Query("SELECT MD003 FROM BOMMD WHERE MD001='" + std::string(l.item) +
                                     "' AND MD002='" + sequence + "'");
    ASSERT_FALSE(before.empty());
    ASSERT_NO_FATAL_FAILURE(NewDocumentWithLine(*host, l.item));
    ASSERT_NO_FATAL_FAILURE(OpenComponentLines(*host));
    EXPECT_TRUE(host->Saw("event modal-held " + std::string(reinterpret_cast<const char*>(l.caption))))
        << host->Lines.back();
    // The body line has no component lines: the window starts the first in
    // edit mode, the focus in its first cell. The line's sequence in the
    // bill, then the new component.
    Steps(*host, {{"type MODAL " + sequence, "event typed"},
                  {"key MODAL Enter", "event key"},
                  {"type MODAL " + std::string(l.component), "event typed"},
                  {"key MODAL Enter", "event key"}});
    Shot(*host, std::string("component-line-entered-") + l.name, "MODAL");
    // F7 posts the line and leaves edit mode; Enter then closes the window.
    Steps(*host, {{"key MODAL F7", "event key"}, {"rows DIZO27C cdsFoot", "event rows cdsFoot"}});
    EXPECT_EQ(host->Lines.back(), "event rows cdsFoot 1");
    Shot(*host, std::string("component-line-posted-") + l.name, "MODAL");
    Steps(*host, {{"key MODAL Enter", "event clicked DIZO27C btnFoot"}});
    ASSERT_NO_FATAL_FAILURE(SaveAndClose(*host));

    const std::string number = DocumentOf(l.item);
    ASSERT_EQ(number.size(), 11u) << number;
    // The line under body line 0001: the sequence and the new component,
    // and before the change the bill's line and its component.
    EXPECT_EQ(Query("SELECT TC003, TC004, TC005, TC104, TC105, TC019 FROM BOMTC WHERE TC001='EC01' AND "
                    "TC002='" +
                    number + "'"),
              "0001|" + sequence + "|" + l.component + "|" + sequence + "|" + before.substr(0, before.size() - 1) +
                  "|1\n");
  }
}

// A configured main item: the component-line window shows its bill's lines
// (and their loss lines) at once; the corner button of the first line with
// loss lines opens them. Both windows are pictured; all is saved with the
// change order.
TEST_F(DetailWindowsEndToEnd, AConfiguredItemsBillAndLossLinesAreShownAndSaved) {
  for (const TLanguage& l : kLanguages) {
    const char* language = l.name;
    SCOPED_TRACE(language);
    const std::string item = l.configured;
    const std::string billLines = Query("SELECT COUNT(*) FROM BOMMD WHERE MD001='" + item + "'");
    ASSERT_NE(billLines, "0\n");
    WriteClientIni(language);
    auto host = Host();
    ASSERT_NO_FATAL_FAILURE(NewDocumentWithLine(*host, item));
    ASSERT_NO_FATAL_FAILURE(OpenComponentLines(*host));
    Steps(*host, {{"rows DIZO27C cdsFoot", "event rows cdsFoot"}});
    EXPECT_EQ(host->Lines.back(), "event rows cdsFoot " + billLines.substr(0, billLines.size() - 1));
    Shot(*host, std::string("component-lines-loaded-") + language, "MODAL");
    // The loss lines of the last component that has them (the window shows
    // the last line loaded).
    bool opened = false;
    for (int line = 0; line < 30 && !opened; ++line) {
      host->Send("modal-hold");
      host->Send("click MODAL btnHand");
      ASSERT_TRUE(host->WaitFor("event ")) << HostLog();
      if (host->Lines.back().rfind("event modal-held", 0) == 0) {
        opened = true;
        break;
      }
      Steps(*host, {{"key MODAL Up", "event key"}});
    }
    ASSERT_TRUE(opened) << Lines(*host);
    Steps(*host, {{"rows DIZO27C cdsHand", "event rows cdsHand"}});
    EXPECT_NE(host->Lines.back(), "event rows cdsHand 0");
    Shot(*host, std::string("loss-lines-shown-") + language, "MODAL");
    Steps(*host, {{"modal-close ok", "event clicked MODAL btnHand"},
                  {"modal-close ok", "event clicked DIZO27C btnFoot"}});
    ASSERT_NO_FATAL_FAILURE(SaveAndClose(*host));

    const std::string number = DocumentOf(item);
    ASSERT_EQ(number.size(), 11u) << number;
    EXPECT_EQ(Query("SELECT COUNT(*) FROM BOMTC WHERE TC001='EC01' AND TC002='" + number + "'"), billLines);
    // The loss lines loaded for the bill's components with loss by quantity.
    EXPECT_NE(Query("SELECT COUNT(*) FROM BOMTL WHERE TL001='EC01' AND TL002='" + number + "'"), "0\n");
  }
}

}  // namespace
}  // namespace dizo::test
