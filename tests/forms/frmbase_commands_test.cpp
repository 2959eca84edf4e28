// The document window's commands: the enabling table and the texts as pure
// functions, then the test window with the in-process server and the modal
// driver: add, edit, delete, cancel, close and Esc with their questions, the
// required fields, the per-user settings, navigation with packets, grid
// layouts, the colour data by keys, the requery, the character picker and
// the document view.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "kernel/GridLayout.h"
#include "kernel/knlStrings.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/FieldDefs.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/ShellAPI.h"
#include "tests/forms/FormsFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// --- Pure functions ---------------------------------------------------------

// The field lists as read token by token by number, for comparison.
AnsiString MergeByTokens(const AnsiString& List) {
  // Walks the list with 1-based tokens and keeps the first occurrence of a name, comparing
  // case-sensitively after trimming. Blank pieces are dropped, so " A , a ,A" gives "A,a" and
  // ",A,,B," gives "A,B".
  std::vector<AnsiString> names;
  for (int n = 1; n <= TokenCount(List, ","); ++n) {
    const AnsiString name = Trim(GetToken(List, ",", n));
    if (name.empty() || std::find(names.begin(), names.end(), name) != names.end()) continue;
    names.push_back(name);
  }
  AnsiString out;
  for (const AnsiString& name : names) out += (out.empty() ? "" : ",") + name;
  return out;
}

// The slow reference for BuildRequiredFields. A later item for the same data set replaces the
// earlier one and moves to the end, under the later spelling and with its own fields first.
// Without exact names, "cdsMain:A,B;CDSMAIN:B,C" merges "B,C" with "A,B" and gives
// "CDSMAIN:B,C,A"; with exact names both entries stay.
AnsiString RequiredByTokens(const AnsiString& List, bool ExactDataSetNames) {
  struct Entry {
    AnsiString DataSet, Fields;
  };
  std::vector<Entry> entries;
  for (int n = 1; n <= TokenCount(List, ";"); ++n) {
    const AnsiString item = Trim(GetToken(List, ";", n));
    // The first colon alone splits an item, so in "cdsMain:A:B,C" the field names are "A:B" and
    // "C". An item without a colon is dropped.
    const size_t colon = item.find(':');
    if (colon == AnsiString::npos) continue;
    const AnsiString dataSet = Trim(item.substr(0, colon));
    const AnsiString fields = Trim(item.substr(colon + 1));
    if (dataSet.empty() || fields.empty()) continue;
    auto same = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
      return ExactDataSetNames ? e.DataSet == dataSet : UpperCase(e.DataSet) == UpperCase(dataSet);
    });
    // The new fields are put before the old ones, and the merge reads the old entry, so it has to
    // run before that entry is erased.
    AnsiString merged = MergeByTokens(fields + (same != entries.end() ? "," + same->Fields : AnsiString()));
    // A field part of nothing but commas and blanks passes the empty check above yet merges to
    // nothing; without an earlier entry for the data set it must not leave a bare name behind.
    if (merged.empty()) continue;
    // Erased before the push, since growing the vector would invalidate the iterator.
    if (same != entries.end()) entries.erase(same);
    entries.push_back({dataSet, merged});
  }
  AnsiString out;
  for (const Entry& e : entries) out += (out.empty() ? "" : ";") + e.DataSet + ":" + e.Fields;
  return out;
}

TEST(BaseRequiredFields, ListsReadPieceByPieceAsTokenByToken) {
  // The lists cover empty pieces, stray blanks, names differing in case, a second colon and
  // repeated data sets. The last one is given as raw bytes above 0x7F, so the splitting is also
  // checked on text that is not ASCII.
  const char* const lists[] = {"",
                               ",",
                               ";",
                               "A",
                               ",A,,B,",
                               " A , a ,A",
                               "cdsMain:A,B;CDSMAIN:B,C",
                               " cdsMain : A ; cdsBody:X;cdsmain:A,D",
                               ";:A;cdsMain:;cdsMain: , ;noColon",
                               ";;cdsMain:A,,B,;;cdsBody: C ;",
                               "cdsMain:A:B,C;cdsMain:B",
                               "cdsFoot:TC004,TC019;cdsFoot:TC004,TC005;cdsHand:TL003;cdsFoot:TC019",
                               "cdsMain:\xB5\xA5,\xBA\xC5;cdsMain:\xBA\xC5 ,X"};
  for (const char* list : lists) {
    SCOPED_TRACE(list);
    EXPECT_EQ(MergeFieldList(list), MergeByTokens(list));
    // Both ways of comparing data set names are run on the same list, as they differ for the
    // mixed-case ones.
    for (bool exact : {false, true})
      EXPECT_EQ(BuildRequiredFields(list, exact), RequiredByTokens(list, exact));
  }
}

TEST(BaseCommandTable, EachCommandFollowsStateRowsFlagsAndPermissions) {
  // Starts from every right granted, so that a case below can take away one thing and show what
  // depends on it.
  TCommandFlags all;
  all.CanAdd = all.CanQuery = all.CanEdit = all.CanDelete = all.CanPrint = true;
  TCommandFlags noEdit = all;
  noEdit.CanEdit = false;
  using S = TCommandSituation;
  using E = TEnabledCommands;
  // The third expected value is editing: it goes off both when the permission bit is withheld and
  // when the flag is cleared, with the rest unchanged. The last value needs a row as well as the
  // fourth situation value, which is why "empty head" expects false there although that value is
  // set. While editing, it is the one that stays on.
  const struct {
    const char* what;
    S situation;
    TCommandFlags flags;
    Word permissions;
    E expected;
  } cases[] = {
      {"browsing rows", S{false, true, false, false}, all, pmAllPermissions,
       E{true, true, true, true, true, true, true, false}},
      {"$02 withheld", S{false, true, false, false}, all, Word(pmAllPermissions & ~pmEdit),
       E{true, true, false, true, true, true, true, false}},
      {"no edit right", S{false, true, false, false}, noEdit, pmAllPermissions,
       E{true, true, false, true, true, true, true, false}},
      {"empty head", S{false, false, true, true}, all, pmAllPermissions,
       E{true, true, false, false, false, false, true, false}},
      {"editing", S{true, true, false, true}, all, pmAllPermissions,
       E{false, false, false, false, false, false, false, true}},
      {"document fields", S{false, true, false, true}, all, pmAllPermissions,
       E{true, true, true, true, true, true, true, true}},
      {"no rights", S{false, true, false, false}, TCommandFlags{}, pmAllPermissions,
       E{false, false, false, false, false, true, true, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(EnabledCommands(c.situation, c.flags, c.permissions), c.expected) << c.what;
}

TEST(BaseCommandTable, StateTextsCountersAndLists) {
  // Kinds 1 to 3 have a text in the language of the code page; a kind outside them, such as 4,
  // gives an empty text instead of failing.
  const struct {
    int kind;
    const char* codePage;
    const char* text;
  } states[] = {{1, "437", "Browse"}, {2, "437", "Edit"}, {3, "1252", "Insert"}, {1, "936", "浏览"},
                {2, "950", "更改"},   {3, "936", "新增"}, {4, "936", ""}};
  for (const auto& s : states) EXPECT_EQ(StateText(s.kind, s.codePage), s.text) << s.kind << s.codePage;

  // The position is shown when it is above zero. With 0 or a negative position just the total
  // remains, so (0, 25) gives "25".
  EXPECT_EQ(RecordCounterText(3, 25), "3/25");
  EXPECT_EQ(RecordCounterText(0, 25), "25");
  EXPECT_EQ(RecordCounterText(-1, 0), "0");

  EXPECT_EQ(MergeFieldList(" A, ,B,A ,C,B"), "A,B,C");
  EXPECT_EQ(MergeFieldList(""), "");
  // Called without the second argument, data set names are compared without regard to case: in the
  // second list "cdsmain" takes over the entry of "cdsMain" and lands behind "cdsBody".
  const struct {
    const char *list, *required;
  } lists[] = {
      {"cdsMain:A,B;CDSMAIN:B,C", "CDSMAIN:B,C,A"},
      {" cdsMain : A ; cdsBody:X;cdsmain:A,D", "cdsBody:X;cdsmain:A,D"},
      {";:A;cdsMain:;cdsMain: , ;noColon", ""},
      {"cdsMain:A,A,B", "cdsMain:A,B"},
  };
  for (const auto& l : lists) EXPECT_EQ(BuildRequiredFields(l.list), l.required) << l.list;

  // A blank table name leaves the field unqualified rather than producing a leading dot.
  EXPECT_EQ(QualifyField("COPTA", "TA001"), "COPTA.TA001");
  EXPECT_EQ(QualifyField(" ", "TA001"), "TA001");
}

TEST(BaseCommandTable, UserSettingsReadOnlyAnElementsExactTrue) {
  // The default counts when there is no such element, the text is blank or the XML cannot be
  // parsed. Once the element is there, its text decides: "true" in lower case and " True " with
  // blanks both read as false even against a default of true. An attribute of the same name does
  // not count.
  const struct {
    const char* xml;
    bool defaultValue, expected;
  } cases[] = {
      {"<S><K>True</K></S>", false, true},
      {"<S><K>true</K></S>", true, false},
      {"<S><K>False</K></S>", true, false},
      {"", true, true},
      {"  ", false, false},
      {"<S><Other>True</Other></S>", true, true},
      {"<S><K>True</S>", false, false},
      {"<S K=\"True\"/>", false, false},
      {"<S><K> True </K></S>", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(UserSettingFromXml(c.xml, "K", c.defaultValue), c.expected) << c.xml;
}

TEST(BaseCommandTable, OnlyDocumentTypesGoToTheDesktopsOpener) {
  // The extension is compared without regard to case, so "A.PDF" passes.
  for (const char* name : {"a.pdf", "C:\\x\\A.PDF", "plan.dwg", "说明.docx", "x.txt"})
    EXPECT_TRUE(IsViewableDocument(name)) << name;
  // The last extension decides, so "a.pdf.sh" is refused in spite of its inner ".pdf". A name
  // without an extension and an empty name are refused as well.
  for (const char* name : {"run.sh", "a.exe", "a.pdf.sh", "noext", "a.desktop", "a.html", "a.jar", ""})
    EXPECT_FALSE(IsViewableDocument(name)) << name;
}

// --- The window -------------------------------------------------------------

class BaseCommands : public ::testing::Test {
 protected:
  // The code page has to reach the world here, before SetUp opens the window, so derived fixtures
  // hand it to this constructor. The message texts are set to their own ids so that Shown can
  // recognise them whatever the language.
  explicit BaseCommands(const AnsiString& codePage = "936") : world(codePage) {
    for (const char* id : {"C000001", "C000002", "C000004", "D000001", "D000002"})
      world.env.host->Messages[id] = id;
    // These messages take a detail text; the id stays in front, where Shown cuts it out.
    world.env.host->Messages["E000003"] = "E000003 %s";
    world.env.host->Messages["E000007"] = "E000007 %s";
    world.env.host->Messages["E000032"] = "E000032 %s";
  }
  void SetUp() override { w = Open(); }

  // Opens a further window on the same world, which lets a test play a second user or connection
  // beside w. It checks with EXPECT, because the fatal ASSERT macros cannot be used in a function
  // that returns a value.
  TWindowPtr Open(const char* user = "admin") {
    TWindowPtr window(world.NewWindow());
    EXPECT_TRUE(window->Initialize(VarArrayOf({user, "01", "DEMO", Integer(0), AnsiString("9.0")})));
    return window;
  }
  // Looked up at each call and not cached, since a test may put another data set in place of
  // cdsMain.
  TCustomClientDataSet* Head() const { return w->Dm()->cdsMain; }
  // The ids of the messages shown since the last call ("" for none).
  std::vector<AnsiString> Shown() {
    // Collects from the position of the previous call on, keeping the first seven characters of a
    // message, which is the length of an id such as "C000004". Messages a test does not collect
    // turn up in its next call, so the calls must follow the steps closely.
    std::vector<AnsiString> out;
    for (size_t i = seen_; i < driver.Records.size(); ++i)
      if (driver.Records[i].IsMessage) out.push_back(driver.Records[i].Text.substr(0, 7));
    // Moves past all records, including those that are not messages, so nothing is reported twice.
    seen_ = driver.Records.size();
    return out;
  }
  AnsiString LastText() const { return driver.Records.empty() ? "" : driver.Records.back().Text; }
  // Reads the table directly instead of through the client data set, so it tells what was stored
  // and not what the window holds locally.
  std::string ServerReason(const AnsiString& no) {
    return world.env.Scalar("SELECT TA005 FROM BOMTA WHERE TA001='EC01' AND TA002='" + no + "'");
  }

  // The order of these members matters: driver refers into world and needs it constructed first,
  // and w comes last so that the window is destroyed before the world it runs in.
  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;
  TWindowPtr w;

 private:
  size_t seen_ = 0;
};

TEST_F(BaseCommands, AddOpensAnEmptyHeadAndInsertsEditAndCancelAskOnlyWithChanges) {
  ASSERT_TRUE(Head()->RecordCount() > 0);
  EXPECT_EQ(w->Status->Panels(0).Text, "浏览");
  ASSERT_TRUE(w->AddRecord(true));
  // A condition no row can meet gives an open but empty head, ready for the insert.
  EXPECT_EQ(w->LastCondition, "1=2");
  EXPECT_EQ(w->LastOrder, w->Dm()->MainKeyFields);
  EXPECT_EQ(Head()->State(), dsInsert);
  EXPECT_EQ(w->EditState(), esInsert);
  EXPECT_EQ(w->Status->Panels(0).Text, "新增");
  // The commands that would leave the record are off while it is being inserted.
  EXPECT_FALSE(w->btnAdd->Enabled());
  EXPECT_FALSE(w->miExit->Enabled());
  EXPECT_FALSE(w->btnNext->Enabled());

  // Nothing typed: cancelled without a question.
  EXPECT_TRUE(w->CancelEdit(true));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});
  EXPECT_EQ(w->EditState(), esBrowse);

  ASSERT_TRUE(w->AddRecord(true));
  Head()->FieldByName("TA005")->SetAsString("新的原因");
  // Answers are set before the call that asks. Cancel here refuses the cancelling itself, so the
  // insert goes on with the typed text intact.
  driver.AnswerWith(mrCancel);
  EXPECT_FALSE(w->CancelEdit(true));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000004"});
  EXPECT_EQ(Head()->FieldByName("TA005")->AsString(), "新的原因");
  EXPECT_EQ(w->EditState(), esInsert);
  driver.AnswerWith(mrOk);
  EXPECT_TRUE(w->CancelEdit(true));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000004"});
  EXPECT_EQ(Head()->State(), dsBrowse);
  // A discarded insert must not remain as a pending change, or the next save would send it.
  EXPECT_EQ(Head()->ChangeCount(), 0);
  EXPECT_EQ(w->Status->Panels(0).Text, "浏览");
}

TEST_F(BaseCommands, EditAndCancelKeepTheEditsWhenDeclinedAlsoAfterAFailedSave) {
  // The key and the original text are kept to compare the server's row at the end.
  const AnsiString no = Head()->FieldByName("TA002")->AsString();
  const AnsiString before = Head()->FieldByName("TA005")->AsString();
  ASSERT_TRUE(w->EditRecord());
  EXPECT_EQ(w->Status->Panels(0).Text, "更改");
  EXPECT_EQ(Head()->State(), dsEdit);
  EXPECT_TRUE(w->CancelEdit(true));  // nothing changed (the stamped system columns aside): no question
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});

  // The second round sets the flag of a failed save first; the question and both answers must work
  // just as they do without it.
  for (bool failedSave : {false, true}) {
    SCOPED_TRACE(failedSave);
    ASSERT_TRUE(w->EditRecord());
    Head()->FieldByName("TA005")->SetAsString("改过的原因");
    w->SaveFailed = failedSave;
    driver.AnswerWith(mrCancel);
    EXPECT_FALSE(w->CancelEdit(true));
    EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000002"});
    EXPECT_EQ(Head()->FieldByName("TA005")->AsString(), "改过的原因");
    EXPECT_EQ(w->EditState(), esEdit);
    // Commands do not reset the failure flag.
    w->UpdateActions();
    EXPECT_EQ(w->SaveFailed, failedSave);
    // Accepting the question brings the original text back locally, which also prepares the record
    // for the next round.
    driver.AnswerWith(mrOk);
    EXPECT_TRUE(w->CancelEdit(true));
    EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000002"});
    EXPECT_EQ(Head()->FieldByName("TA005")->AsString(), before);
  }
  // None of the edits was saved, so the stored row still has its first text.
  EXPECT_EQ(ServerReason(no), before);
}

TEST_F(BaseCommands, CancelWithCloseOnCancelClearsTheResultAndClosesTheHead) {
  // Passing false to CancelEdit skips the question. With CloseOnCancel set, cancelling also
  // empties the result value and closes the head instead of returning to browsing.
  ASSERT_TRUE(w->EditRecord());
  w->CloseOnCancel = true;
  w->ResultValue = AnsiString("x");
  EXPECT_TRUE(w->CancelEdit(false));
  EXPECT_TRUE(w->ResultValue.IsEmpty());
  EXPECT_FALSE(Head()->Active());
}

TEST_F(BaseCommands, DeleteAsksAndARefusedDeleteIsUndoneLocally) {
  const int count = Head()->RecordCount();
  const AnsiString no = Head()->FieldByName("TA002")->AsString();
  // Declining the question leaves the row in place and no pending change behind.
  driver.AnswerWith(mrCancel);
  EXPECT_FALSE(w->DeleteRecord(true));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000001"});
  EXPECT_EQ(Head()->RecordCount(), count);
  EXPECT_EQ(Head()->ChangeCount(), 0);

  // Another connection changes the record meanwhile: the server refuses.
  {
    TWindowPtr other = Open();
    TCustomClientDataSet* head = other->Dm()->cdsMain;
    // Both windows have to stand on the same record, otherwise the change below would not conflict
    // with the delete.
    ASSERT_EQ(head->FieldByName("TA002")->AsString(), no);
    head->Edit();
    head->FieldByName("TA005")->SetAsString("别人改了");
    ASSERT_TRUE(ApplyUpdatesWithLog(head));
  }
  driver.AnswerWith(mrOk);
  EXPECT_FALSE(w->DeleteRecord(true));
  // First the question, then the server's refusal.
  EXPECT_EQ(Shown(), (std::vector<AnsiString>{"C000001", "E000007"}));
  // The row was already removed locally when the server refused, so it must be back, with no
  // pending delete and the cursor on the same record.
  EXPECT_EQ(Head()->RecordCount(), count);
  EXPECT_EQ(Head()->ChangeCount(), 0);
  EXPECT_EQ(Head()->FieldByName("TA002")->AsString(), no);
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_EQ(ServerReason(no), "别人改了");
  // The reason for the refusal goes to the log, while the user is shown the general message.
  EXPECT_NE(world.env.Log("BaseCF-484").find("changed by another user"), std::string::npos);

  // Read again, the delete goes through.
  Head()->Close();
  // Reopening fetches the other user's text, so the delete is now based on the row as it is
  // stored.
  Head()->Open();
  ASSERT_EQ(Head()->FieldByName("TA002")->AsString(), no);
  // Called with false, the delete does not ask, which the empty message list confirms.
  EXPECT_TRUE(w->DeleteRecord(false));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});
  EXPECT_EQ(Head()->RecordCount(), count - 1);
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='" + no + "'"), "0");
}

TEST_F(BaseCommands, ClosingWhileEditingAsksAndFollowsTheAnswer) {
  // Insert, answered Cancel: stays; No: closes without the cancel question.
  ASSERT_TRUE(w->AddRecord(true));
  Head()->FieldByName("TA005")->SetAsString("新的原因");
  driver.AnswerWith(mrCancel);
  EXPECT_FALSE(w->CloseQuery());
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"D000001"});
  EXPECT_EQ(w->EditState(), esInsert);
  // No gives up the insert at once: one message is expected, and C000004 from CancelEdit is not
  // among them.
  driver.AnswerWith(mrNo);
  EXPECT_TRUE(w->CloseQuery());
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"D000001"});
  EXPECT_EQ(w->EditState(), esBrowse);

  // Edit, answered Yes with a save that fails on a blank required field.
  w->OpenWithCondition(Head(), "", "");
  // A blank TA005 is the simplest way to make the save fail before anything is sent.
  w->SetRequiredFields("cdsMain:TA005");
  ASSERT_TRUE(w->EditRecord());
  Head()->FieldByName("TA005")->SetAsString("");
  // Yes starts the save, the required field stops it, and so closing is refused and the edit stays
  // open for correction.
  driver.AnswerWith(mrYes);
  EXPECT_FALSE(w->CloseQuery());
  EXPECT_EQ(Shown(), (std::vector<AnsiString>{"D000002", "E000003"}));
  EXPECT_EQ(w->EditState(), esEdit);

  // Browse: closes without a question.
  w->CancelEdit(false);
  EXPECT_TRUE(w->CloseQuery());
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});
}

TEST_F(BaseCommands, EscCancelsWhileEditingAndClosesWhenBrowsing) {
  // The window must be visible, since the last step judges closing by its visibility.
  w->Show();
  ASSERT_TRUE(w->EditRecord());
  // Nothing was changed, so Esc ends the edit silently.
  SendKey(w.get(), VK_ESCAPE);
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});
  EXPECT_EQ(w->EditState(), esBrowse);
  ASSERT_TRUE(w->EditRecord());
  Head()->FieldByName("TA005")->SetAsString("改过");
  driver.AnswerWith(mrCancel);
  SendKey(w.get(), VK_ESCAPE);
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"C000002"});
  EXPECT_EQ(w->EditState(), esEdit);
  EXPECT_TRUE(w->Visible());
  driver.AnswerWith(mrOk);
  // One Esc does one thing: accepted, it ends the edit but leaves the window open, and it takes
  // another Esc to close it.
  SendKey(w.get(), VK_ESCAPE);
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_TRUE(w->Visible());
  SendKey(w.get(), VK_ESCAPE);
  EXPECT_FALSE(w->Visible());
}

TEST_F(BaseCommands, MenuShortcutsRunTheirCommands) {
  w->Show();
  TField* creator = Head()->FieldByName("CREATOR");
  EXPECT_FALSE(creator->Visible);
  // F7 edits and F5 adds; the edit is cancelled in between because adding is disabled while a
  // record is being edited.
  SendKey(w.get(), VK_F7);
  EXPECT_EQ(w->EditState(), esEdit);
  w->CancelEdit(false);
  SendKey(w.get(), VK_F5);
  EXPECT_EQ(w->EditState(), esInsert);
  w->CancelEdit(false);
  // The head reopened for the new record still hides the system columns.
  creator = Head()->FieldByName("CREATOR");
  EXPECT_FALSE(creator->Visible);
  ASSERT_TRUE(w->miToolBar->Checked());
  // Ctrl+S switches the toolbar, and the menu item's check mark has to follow it.
  SendKey(w.get(), 'S', {ssCtrl});
  EXPECT_FALSE(w->miToolBar->Checked());
  EXPECT_FALSE(w->ToolBar1->Visible());
  // Ctrl+M switches on the mode in which the system columns can be seen.
  SendKey(w.get(), 'M', {ssCtrl});
  EXPECT_TRUE(w->miManager->Checked());
  EXPECT_TRUE(creator->Visible);
  // The search item only for a grid.
  w->FocusControl(w->edtDocNo);
  // Clicking the parent item stands for opening the menu, which is when the search item is enabled
  // according to the focused control.
  w->miFunction->Click();
  EXPECT_FALSE(w->mnSearch->Enabled());
  w->FocusControl(w->grdMain);
  w->miFunction->Click();
  EXPECT_TRUE(w->mnSearch->Enabled());
}

TEST_F(BaseCommands, TheCounterAndNextFetchTheNextPacketAtItsEnd) {
  // The packet size is set before the head is reopened, so that the first fetch already brings
  // just five records.
  Head()->PacketRecords = 5;
  w->OpenWithCondition(Head(), "", "TA002");
  ASSERT_EQ(Head()->RecordCount(), 5);
  // The counter shows the server's total and not the number fetched so far, which is still five.
  const int total = w->Dm()->ServerRecCount;
  ASSERT_GT(total, 10);
  EXPECT_EQ(w->Status->Panels(3).Text, "1/" + IntToStr(total));
  // Four steps lead from record 1 to record 5, the last one fetched.
  for (int i = 0; i < 4; ++i) w->GoNext();
  EXPECT_EQ(Head()->RecNo(), 5);
  // The step beyond record 5 fetches a second packet: ten records are now held and the cursor is
  // on the sixth.
  w->GoNext();
  EXPECT_EQ(Head()->RecordCount(), 10);
  EXPECT_EQ(Head()->RecNo(), 6);
  EXPECT_EQ(w->Status->Panels(3).Text, "6/" + IntToStr(total));
  w->GoLast();  // not at the end: the last fetched record
  EXPECT_EQ(Head()->RecNo(), 10);
  w->GoNext();  // at the end of the packet: the next one
  EXPECT_EQ(Head()->RecordCount(), 15);
  EXPECT_EQ(Head()->RecNo(), 11);
  w->GoFirst();
  EXPECT_EQ(Head()->RecNo(), 1);
  // At the first record going back does nothing.
  w->GoPrior();
  EXPECT_EQ(Head()->RecNo(), 1);
}

TEST_F(BaseCommands, ARequiredFieldOnAHiddenPageIsShownAndFocused) {
  // The controls are created with the window as their owner, which frees them; the test keeps
  // plain pointers.
  auto* pages = new TPageControl(w.get());
  pages->SetName("pgTest");
  pages->SetParent(w->pnlHead);
  pages->SetBounds(0, 0, 400, 70);
  auto* first = new TTabSheet(w.get());
  first->SetName("tbsFirst");
  first->SetPageControl(pages);
  auto* second = new TTabSheet(w.get());
  second->SetName("tbsSecond");
  second->SetPageControl(pages);
  // The editor of TA005 is moved to the page that is not active, so the check has to turn the page
  // before it can focus the editor.
  w->edtReason->SetParent(second);
  pages->SetActivePage(first);
  w->Show();

  w->SetRequiredFields("cdsMain:TA005");
  ASSERT_TRUE(w->EditRecord());
  Head()->FieldByName("TA005")->SetAsString("");
  EXPECT_FALSE(w->CheckRequired(Head()));
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"E000003"});
  // The message names the field by its label, the way the user sees it, and not by its column
  // name.
  EXPECT_NE(LastText().find(Head()->FieldByName("TA005")->DisplayLabel()), AnsiString::npos);
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_EQ(w->ActiveControl(), w->edtReason);
  // The post is refused.
  EXPECT_THROW(Head()->Post(), EAbort);
  EXPECT_EQ(Head()->State(), dsEdit);
  Head()->FieldByName("TA005")->SetAsString("有原因");
  EXPECT_TRUE(w->CheckRequired(Head()));
  w->CancelEdit(false);
  EXPECT_TRUE(w->CheckRequired(Head()));  // browsing: no check
}

TEST_F(BaseCommands, TheFormDocumentsRequiredControlsAddTheirBoundFields) {
  // The two editors are bound to head fields and named after component ids in the server's form
  // document, which is how the document's required marks reach TA002 and TA004.
  auto* a = new TDBEdit(w.get());
  a->SetName("edTA002");
  a->SetParent(w->pnlHead);
  a->SetDataSource(w->Dm()->dsMain);
  a->SetDataField("TA002");
  auto* b = new TDBEdit(w.get());
  b->SetName("edTA004");
  b->SetParent(w->pnlHead);
  b->SetDataSource(w->Dm()->dsMain);
  b->SetDataField("TA004");
  w->SetRequiredFields("cdsMain:TA005");
  w->LoadRequiredFields();
  // The fields from the document come before the one set by hand, joined in a single entry for the
  // data set.
  EXPECT_EQ(w->RequiredFields(), "cdsMain:TA002,TA004,TA005");
  // The document is fetched once.
  EXPECT_EQ(w->GetFormDoc(), w->GetFormDoc());
}

// A required component's id names its head field by its last five
// characters; the window need not have the control.
TEST_F(BaseCommands, TheFormDocumentsRequiredIdsNameHeadFieldsWithoutTheirControls) {
  // Wraps component elements in the smallest document the reader accepts.
  auto document = [](const char* components) {
    return std::string("<MT_User><Components>") + components + "</Components></MT_User>";
  };
  // A component counts as required with the value -1. With 0, or without the element, it does not,
  // and then just the field set by hand is left.
  const struct {
    const char* what;
    std::string text;  // empty: the server's own document
    const char* required;
  } cases[] = {
      {"the server's document", "", "cdsMain:TA002,TA004,TA005"},
      {"a field without a control", document("<Component ID=\"edUDF03\"><Required>-1</Required></Component>"),
       "cdsMain:UDF03,TA005"},
      {"only required ones",
       document("<Component ID=\"edTA006\"><Required>0</Required></Component>"
                "<Component ID=\"edTA009\"><Required>-1</Required></Component>"),
       "cdsMain:TA009,TA005"},
      {"none required", document("<Component ID=\"edTA006\"><Width>80</Width></Component>"), "cdsMain:TA005"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Drops the altered answer of the previous case, so that an empty text really means the
    // server's own document.
    world.env.proxy.Altered.clear();
    if (!c.text.empty())
      world.env.proxy.Altered["GetFormat"] = [&](const Variant&) { return Variant(AnsiToWide(c.text, 936)); };
    TWindowPtr window = Open();
    // Makes sure the id in the server's document cannot be resolved through a control of this
    // window.
    ASSERT_EQ(window->FindComponent("edTA002"), nullptr);
    window->SetRequiredFields("cdsMain:TA005");
    window->LoadRequiredFields();
    EXPECT_EQ(window->RequiredFields(), c.required);
  }
  // The altered answer refers to data local to this test and must not remain in the proxy.
  world.env.proxy.Altered.clear();
}

TEST_F(BaseCommands, AFormDocumentThatCannotBeReadIsAnEmptyOne) {
  const struct {
    const char* what;
    bool failing;
    const char* text;
  } cases[] = {{"not XML", false, "<MT_User><Components>"}, {"blank", false, "  "}, {"call fails", true, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both tables are cleared, since a case uses one of them and the entry of the previous case
    // would otherwise still apply.
    world.env.proxy.Failing.clear();
    world.env.proxy.Altered.clear();
    if (c.failing)
      world.env.proxy.Failing.insert("GetFormat");
    else
      world.env.proxy.Altered["GetFormat"] = [&](const Variant&) { return Variant(AnsiToWide(c.text, 936)); };
    TWindowPtr window = Open();
    // Counted after the window is open, so that just the calls made below are compared.
    const int calls = world.env.proxy.Count("GetFormat");
    TMT_Doc* doc = window->GetFormDoc();
    ASSERT_NE(doc, nullptr);
    // The caller gets a usable document without components and not a null pointer, so
    // LoadRequiredFields needs no special case.
    EXPECT_EQ(doc->Components()->childNodes()->length(), 0);
    window->LoadRequiredFields();
    EXPECT_EQ(window->GetFormDoc(), doc);
    EXPECT_EQ(world.env.proxy.Count("GetFormat"), calls + 1);  // asked once
  }
}

// Windows opened one after another each read the document the server
// gives them, the same one again or another.
TEST_F(BaseCommands, EachWindowReadsTheFormDocumentItIsGiven) {
  auto document = [](const char* caption) {
    return std::string("<MT_User><Components><Component ID=\"edTA002\"><Caption>") + caption +
           "</Caption></Component></Components></MT_User>";
  };
  // The same text twice, then another, an empty one and the first again: a document carried over
  // from an earlier window would show the wrong caption wherever the text changes.
  for (const char* caption : {"单号一", "单号一", "单号二", "", "单号一"}) {
    SCOPED_TRACE(caption);
    // The altered answer holds a reference to this string, so it is valid for this round alone; it
    // is replaced in the next round and removed after the last.
    const std::string text = document(caption);
    world.env.proxy.Altered["GetFormat"] = [&](const Variant&) { return Variant(AnsiToWide(text, 936)); };
    TWindowPtr window = Open();
    EXPECT_EQ(window->GetFormDoc()->GetComponentValue("edTA002", "Caption"), caption);
  }
  world.env.proxy.Altered.clear();
}

TEST_F(BaseCommands, PerUserSettingsComeFromTheServerForTheConnectedUserOnly) {
  // Both settings are on for this user and off for the one opened further down, so the difference
  // shows that they belong to the user.
  EXPECT_TRUE(w->IsKeepOnAdd);
  EXPECT_TRUE(w->IsFocusPageOne);
  Variant result;
  // Written through the server under "group/name" and read back with the group and the name as
  // separate arguments.
  w->Broker->CallCounter("SetUserDefine",
                         VarArrayOf({"01", "admin", "DIZO27", "InputSettings009/Flag", "True"}), result);
  EXPECT_TRUE(w->GetUserSetting("InputSettings009", "Flag", false));
  w->Broker->CallCounter("SetUserDefine",
                         VarArrayOf({"01", "admin", "DIZO27", "InputSettings009/Flag", "true"}), result);
  // The stored text "true" is not the exact "True" and reads as false, although the default is
  // true.
  EXPECT_FALSE(w->GetUserSetting("InputSettings009", "Flag", true));
  // A setting that was not stored falls back to the default.
  EXPECT_TRUE(w->GetUserSetting("InputSettings009", "Missing", true));

  // wangxm's own settings; the server answers only for the session's user.
  world.env.services = std::make_unique<appserver::HostServices>(
      *world.env.db, appserver::SessionIdentity{"wangxm", "01", "DEMO"});
  // Opened after the server's session identity has been replaced, because the window has its
  // settings when it is open.
  TWindowPtr wang = Open("wangxm");
  EXPECT_FALSE(wang->IsKeepOnAdd);
  EXPECT_FALSE(wang->IsFocusPageOne);
  EXPECT_FALSE(w->GetUserSetting("InputSettings009", "Flag", false));  // admin's, refused for wangxm
}

TEST_F(BaseCommands, GridLayoutsAreSavedAndLoadedPerUser) {
  // The original place and width are kept, so that they can be put back between saving and
  // loading.
  TField* reason = Head()->FieldByName("TA005");
  const int index = reason->Index(), width = reason->DisplayWidth();
  reason->SetIndex(0);
  reason->SetDisplayWidth(33);
  w->NG->Click();
  // The file name carries the user, which keeps the layouts of different users apart.
  EXPECT_TRUE(FileExists(GridViewFolder() + "admin\\DIZO27C.ugs"));
  // Undoes the change before loading; otherwise the checks would pass even if nothing had been
  // loaded.
  reason->SetIndex(index);
  reason->SetDisplayWidth(width);
  w->LoadGridLayouts();
  EXPECT_EQ(reason->Index(), 0);
  EXPECT_EQ(reason->DisplayWidth(), 33);
}

TEST_F(BaseCommands, ColourDataByKeysUsesTypedLiterals) {
  // A head of a text and an integer key in place of the server's.
  auto* head = new TwwClientDataSet(w->Dm());
  head->FieldDefs().Add("TA001", ftString, 10);
  head->FieldDefs().Add("TA002", ftInteger);
  // Builds the data set in memory from the definitions, without the server.
  head->CreateDataSet();
  // The original head is put back at the end, as the window is torn down with its own data set.
  // The replacement is owned by the data module and goes with it.
  TwwClientDataSet* saved = std::exchange(w->Dm()->cdsMain, head);
  head->Append();
  // A quote inside the value checks the escaping: the literal has to become 'A''1'.
  head->FieldByName("TA001")->SetAsString("A'1");
  head->FieldByName("TA002")->SetAsInteger(7);
  head->Post();
  // The condition qualifies its key fields with this table name.
  w->Broker->SetServerValue("M11_TABLE", "COPTA");
  w->Dm()->MainKeyFields = "TA001,TA002";
  w->OpenColorDataByKeys();
  // The text key is quoted with its inner quote doubled, and the integer key stands bare.
  EXPECT_EQ(w->LastCondition, "COPTA.TA001='A''1' and COPTA.TA002=7");
  w->Dm()->cdsMain = saved;
}

TEST_F(BaseCommands, CreationLoadsThePicturesAndMarksBlankShortHints) {
  EXPECT_EQ(w->ImageList1->Count(), 10);
  EXPECT_EQ(w->btnLast->ImageIndex, 8);
  // A hint is "short|long". When the short part is empty but a long one follows, a blank is put
  // before the bar; empty hints and those with a short part stay as they are.
  const struct {
    const char *hint, *after;
  } hints[] = {{"|长提示", " |长提示"}, {"短|长", "短|长"}, {"", ""}, {"提示", "提示"}};
  for (const auto& h : hints) {
    w->pnlHead->SetHint(h.hint);
    // Run again for each hint, since the marking happens while the controls are set up.
    w->InitControls();
    EXPECT_EQ(w->pnlHead->Hint(), h.after) << h.hint;
  }
}

TEST_F(BaseCommands, ADateComboLeftBlankClearsItsDateField) {
  TField* date = Head()->FieldByName("TA003");
  AnsiString mask;
  w->Dm()->DateFieldEditMask(mask);
  ASSERT_FALSE(w->DateSeparator.empty());
  // The text of a date editor nothing was typed into: four, two and two blanks around the
  // separators. With "/" as separator it is ten characters long, "    /  /  ".
  const AnsiString blank = "    " + w->DateSeparator + "  " + w->DateSeparator + "  ";
  ASSERT_TRUE(w->EditRecord());
  const AnsiString stored = date->AsString();
  // The record needs a date to begin with, otherwise a null field would prove nothing.
  ASSERT_FALSE(stored.empty());
  // The field is cleared when three things hold together: it has the date mask, the text is the
  // blank mask and the field is writable. The first three cases each break one of them.
  const struct {
    const char* what;
    AnsiString mask, text;
    bool readOnly, cleared;
  } cases[] = {
      {"typed", mask, "2024", false, false},
      {"other mask", "!99", blank, false, false},
      {"read-only", mask, blank, true, false},
      {"blank", mask, blank, false, true},
  };
  for (const auto& c : cases) {
    // The lock of the previous case has to be lifted before the stored date can be written back,
    // and the new one is set last.
    date->ReadOnly = false;
    date->SetAsString(stored);
    date->EditMask = c.mask;
    date->ReadOnly = c.readOnly;
    w->edtDocDate->SetText(c.text);
    w->DateComboExit(w->edtDocDate);
    EXPECT_EQ(date->IsNull(), c.cleared) << c.what;
  }
  date->ReadOnly = false;
}

// A query dialog that answers a fixed condition.
class TFixedQuery : public IQueryDialog {
 public:
  // The object itself lives on the test's stack, while the component it creates belongs to the
  // owner and is freed there. Whoever closes the window must therefore free Component() and not
  // the dialog.
  explicit TFixedQuery(TComponent* owner) : component_(new TComponent(owner)) {}
  AnsiString Where, Order;
  void Prepare(TDataSet*, const AnsiString&, const AnsiString&, const AnsiString&, bool) override {}
  void PrepareBody(TDataSet*, const AnsiString&, const AnsiString&, const AnsiString&,
                   const AnsiString&) override {}
  void SetTopRows(int) override {}
  int GetTopRows() override { return 0; }
  // Reports a dialog that was not confirmed, so a requery that opened the dialog instead of asking
  // for its condition would find nothing to use.
  bool Execute(AnsiString&, AnsiString&) override { return false; }
  void GetCondition(AnsiString& where, AnsiString& order) override { where = Where, order = Order; }
  void GetWhereText(AnsiString& where) override { where = Where; }
  AnsiString LastOrderBy() const override { return Order; }
  bool ApplyScheme(int, const AnsiString&) override { return false; }
  TComponent* Component() override { return component_; }

 private:
  TComponent* component_;
};

TEST_F(BaseCommands, RequeryReopensWithTheQueryDialogsCondition) {
  TFixedQuery query(w.get());
  query.Where = "TA002='20240106001'";
  query.Order = "TA002 DESC";
  w->QueryDialog = &query;
  // Takes condition and order from GetCondition without showing the dialog.
  w->Requery();
  EXPECT_EQ(w->LastCondition, query.Where);
  EXPECT_EQ(w->LastOrder, "TA002 DESC");
  EXPECT_EQ(Head()->RecordCount(), 1);
  // A condition of blanks counts as none, so the head is opened with all the records again.
  query.Where = "   ";
  w->Requery();
  EXPECT_EQ(w->LastCondition, "");
  EXPECT_GT(Head()->RecordCount(), 1);
  // The dialog is a local object that ends before the window does, so the window must let go of
  // it.
  w->QueryDialog = nullptr;
}

TEST_F(BaseCommands, ClosingFreesTheOwnedQueryDialogOnce) {
  // The component count shows whether the dialog's component was freed, as an owned component
  // leaves its owner's list when it is destroyed.
  const int before = w->ComponentCount();
  TFixedQuery query(w.get());
  ASSERT_EQ(w->ComponentCount(), before + 1);
  w->QueryDialog = &query;
  TCloseAction action = caHide;
  w->FormClose(w.get(), action);
  EXPECT_EQ(w->QueryDialog, nullptr);
  EXPECT_EQ(w->ComponentCount(), before);
  // The second close finds the pointer cleared and must not free anything again.
  w->FormClose(w.get(), action);
  EXPECT_EQ(w->ComponentCount(), before);
}

TEST_F(BaseCommands, LookupsOnReadOnlyFieldsAreRefusedAndF11PicksACharacter) {
  Word key = VK_F2;
  Head()->FieldByName("TA002")->ReadOnly = true;
  // The key is set to 0 before the exception leaves, so it is not handled a second time.
  EXPECT_THROW(w->OpenF2Window(key, w->edtDocNo), EAbort);
  EXPECT_EQ(key, 0);
  key = VK_F3;
  // For F3 the control is locked here and not its field; a read-only control is reason enough to
  // refuse.
  w->edtReason->ReadOnly = true;
  EXPECT_THROW(w->OpenF3Window(key, w->edtReason), EAbort);
  w->edtReason->ReadOnly = false;
  key = VK_F4;
  EXPECT_NO_THROW(w->OpenF4Window(key, w->edtReason));

  int shown = 0;
  // Stands in for the picker window. It counts its calls and returns two characters, of which the
  // first ends up in the field.
  world.env.host->F2Window->Handlers["ShowCharaters"] = [&](std::vector<Variant>& args) {
    ++shown;
    EXPECT_EQ(args[2].AsInteger(), 2);
    return VarArrayOf({AnsiString("Ω"), AnsiString("Σ")});
  };
  // The blanks around the names test the reading of the list, which both TA003 and TA005 must come
  // through.
  w->DocumentFields = "cdsMain : TA003, TA005";
  w->CharacterPicker(w->edtReason, w->DocumentFields, false);  // browsing: asked, nothing written
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Head()->State(), dsBrowse);
  ASSERT_TRUE(w->EditRecord());
  w->CharacterPicker(w->edtDocNo, w->DocumentFields, false);  // not listed
  EXPECT_EQ(shown, 1);
  w->CharacterPicker(w->edtReason, w->DocumentFields, false);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(Head()->FieldByName("TA005")->AsString(), "Ω");
  // A read-only field is passed over without opening the picker, unless the last argument is true.
  // Then the picker opens, and the field must still be read-only afterwards.
  Head()->FieldByName("TA005")->ReadOnly = true;
  w->CharacterPicker(w->edtReason, w->DocumentFields, false);
  EXPECT_EQ(shown, 2);
  w->CharacterPicker(w->edtReason, w->DocumentFields, true);
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(Head()->FieldByName("TA005")->ReadOnly);
}

// F10 with the document-management client of the tests.
class BaseDocumentView : public BaseCommands {
 protected:
  void SetUp() override {
    BaseCommands::SetUp();
    // The process id in the name keeps test runs side by side out of each other's files.
    dir = std::filesystem::path(GetTempPath()) / ("docclass-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    setenv("DOCCLASS_FIXTURE_DIR", dir.c_str(), 1);
    // Records the file and reports success, so nothing is launched on the machine. The former hook
    // is kept for TearDown.
    previous = SetShellExecuteHook([this](const TShellCall& call) {
      opened.push_back(call.File);
      return true;
    });
    // Answers the validator's check: it notes what was asked and hands back the document name
    // through the fifth argument. It reads answer at the time of the call, so a test can change it
    // between steps.
    world.env.host->Validator->Handlers["CheckValue"] = [this](std::vector<Variant>& args) {
      checks.push_back(VarToStr(args[0]) + " " + VarToStr(args[1]) + " " +
                       VarToStr(args[3].GetElement({args[3].LowBound(1)})));
      args[4] = VarArrayOf({answer, AnsiString("图纸")});
      return Variant(true);
    };
    w->DocumentFields = "cdsMain:TA005;cdsMain:TA003";
    // The view item follows DocumentFields, which were set after the window was opened.
    w->UpdateActions();
  }
  void TearDown() override {
    // The hook and the environment variable belong to the whole process and would otherwise reach
    // the tests that follow.
    SetShellExecuteHook(previous);
    unsetenv("DOCCLASS_FIXTURE_DIR");
    // With an error code the removal does not throw, so a leftover file cannot fail the test here.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Appends the client's class to the registry file, keeping its content. It is separate from
  // SetUp so that a test can first try without the registration.
  void Register() {
    const std::string file = getenv("REGISTRY_FILE");
    WriteFileAtomic(file, ReadFileBytes(file) +
                              "\r\n[HKEY_CLASSES_ROOT\\Korlint.DocClass1]\r\n\"InprocServer32\"=\"" +
                              DOCCLASS_FIXTURE_LIBRARY + "\"\r\n");
  }

  std::filesystem::path dir;
  TShellExecuteHook previous;
  std::vector<AnsiString> opened, checks;
  // The document name the validator returns; tests set it to a refused type or to nothing.
  AnsiString answer = "DRAW-7.pdf";
};

TEST_F(BaseDocumentView, F10OpensAnAllowedDocumentAndRefusesOthers) {
  ASSERT_TRUE(w->miViewItem->Visible());
  w->Show();
  // Unregistered client: the creation error, nothing opened.
  SendKey(w.get(), VK_F10);
  EXPECT_EQ(Shown().size(), 1u);
  EXPECT_TRUE(opened.empty());
  // The validator is asked before the client is created, so the check is recorded even though the
  // creation fails.
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0], "INVMB 12 " + Head()->FieldByName("TA005")->AsString());

  Register();
  SendKey(w.get(), VK_F10);
  EXPECT_EQ(Shown(), std::vector<AnsiString>{});
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(ExtractFileName(opened[0]), "DRAW-7.pdf");
  // The file's content shows what the client was given: the user, the document name and the text
  // that came with it.
  EXPECT_EQ(ReadFileBytes(opened[0]), "admin|R|DRAW-7.pdf|图纸|");

  // The name comes from the validator's answer, so its type is checked before opening.
  // ViewDocument still returns true, as the request was dealt with, and the count of opened files
  // stays at one.
  answer = "run.sh";
  EXPECT_TRUE(w->ViewDocument());
  EXPECT_EQ(Shown(), std::vector<AnsiString>{"E000032"});
  EXPECT_EQ(opened.size(), 1u);
  // No document name means there is nothing to open.
  answer = "";
  EXPECT_TRUE(w->ViewDocument());
  EXPECT_EQ(opened.size(), 1u);
}

class BaseCommandsBig5 : public BaseCommands {
 protected:
  BaseCommandsBig5() : BaseCommands("950") {}
};

TEST_F(BaseCommandsBig5, TheStateTextIsShownInBig5) {
  // The expected texts are converted to code page 950, since the status bar holds them as bytes of
  // the window's code page.
  EXPECT_EQ(w->Status->Panels(0).Text, WideToAnsi(u"瀏覽", 950));
  ASSERT_TRUE(w->EditRecord());
  EXPECT_EQ(w->Status->Panels(0).Text, WideToAnsi(u"更改", 950));
  EXPECT_EQ(w->Status->Panels(2).Text, WideToAnsi(u"單據筆數", 950));
}

class BaseCommandsEnglish : public BaseCommands {
 protected:
  BaseCommandsEnglish() : BaseCommands("437") {}
};

TEST_F(BaseCommandsEnglish, TheStateTextIsEnglish) {
  EXPECT_EQ(w->Status->Panels(0).Text, "Browse");
  ASSERT_TRUE(w->AddRecord(true));
  EXPECT_EQ(w->Status->Panels(0).Text, "Insert");
  // The menu captions follow the code page too, not just the status bar.
  EXPECT_EQ(w->miData->Caption(), "&Data");
}

}  // namespace
}  // namespace dizo::test
