// Copying a document through the master-detail window and the copy dialog,
// with the application server in process: a source with three lines becomes
// a new document with three lines in order, keys and system columns left
// behind, user-defined values recomputed by the copy rules, saved and read
// back; a source without lines, an unknown source, an inserting window and
// a quoted key; the dialog's rows, blank checks, cancel and lookups; and the
// dialog as a person sees it in Chinese and English.
#include <gtest/gtest.h>

#include "controls/F2Button.h"
#include "dialogs/MzCopy.h"
#include "forms/CopyDialog.h"
#include "platform/db/DataSource.h"
#include "platform/db/FieldDefs.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/dialogs/DialogsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// The test window with the real user-defined computation (through the
// server's QueryUDFData) and a record of what the copy called.
class TCopyWindow : public TfrmDoubleTest {
  // Gives the class the StaticClass that Open passes to CreateForm. It goes together with
  // VCL_IMPLEMENT_CLASS at the end of the file.
  VCL_CLASS(TCopyWindow, TfrmDoubleTest)
  explicit TCopyWindow(TComponent* AOwner) : TfrmDoubleTest(AOwner) {}

  std::vector<AnsiString> Conditions;  // of every reopening of the head
  // The calls in the order in which the copy made them, one text each, so that a test can compare
  // the whole sequence at once.
  std::vector<AnsiString> Hooks;
  std::vector<TWinControl*> LookedUp;
  bool AnswerCopySource = false;  // AskCopySource answers true without a dialog

  // Calls TfrmDouble directly, past the override of the nearer base class TfrmDoubleTest.
  void ComputeUDFValue(TUDFField* Rule, TStrings* Values, Variant& Value) override {
    TfrmDouble::ComputeUDFValue(Rule, Values, Value);
  }
  void OpenWithCondition(TDataSet* DataSet, const AnsiString& Condition, const AnsiString& Order) override {
    // Only the head dataset is recorded; the opening of other datasets passes through unseen. The
    // condition is noted before the dataset is opened.
    if (DataSet == TestDm()->cdsMain) Conditions.push_back(Condition);
    TfrmDoubleTest::OpenWithCondition(DataSet, Condition, Order);
  }
  // Element 1 is the second key of the source, the document number, so the entry also shows that
  // the keys are set by the time this hook runs.
  void AfterCopySourceKeys() override { Hooks.push_back("keys " + VarToStr(CopyHeadKeys.GetElement({1}))); }
  void AfterCopyHead() override { Hooks.push_back("head"); }
  // The two flags are written down as they stand at this moment, which shows when the copy sets
  // them and not merely that it does.
  void AfterCopyBody() override {
    Hooks.push_back(AnsiString("body") + (TestDm()->LastCopiedRow ? " last" : "") +
                    (TestDm()->BodyChangeFlag ? " changes" : ""));
  }
  // Each source line's item rides along and comes back on its new line.
  void GetBodyRowExtra(Variant& Extra) override {
    // The extra value is an array of one element taken from the current source line, which is why
    // SetBodyRowExtra reads element 0.
    Extra = VarArrayOf({TestDm()->cdsBody1->FieldByName("TB004")->AsString()});
  }
  // Also notes the number of the current line, which shows that the new line has been numbered
  // before its extra value comes back.
  void SetBodyRowExtra(const Variant& Extra) override {
    Hooks.push_back("extra " + VarToStr(Extra.GetElement({0})) + " on " +
                    TestDm()->cdsBody1->FieldByName("TB003")->AsString());
  }
  // Records the control and opens nothing. Keys other than F2 are ignored.
  void OpenF2Window(Word& Key, TWinControl* Control) override {
    if (Key == VK_F2) LookedUp.push_back(Control);
  }
  // With AnswerCopySource set it claims success but fills none of the results and loads nothing,
  // so the head never enters insertion.
  bool AskCopySource(TfrmDouble* Window, TDataSet* Head, bool AllowBlank, Variant& Extras, Variant& BodyRows,
                     Variant& HeadValues, const AnsiString& HeadKeys, TDataSource* HeadSource) override {
    if (AnswerCopySource) return true;
    return TfrmDoubleTest::AskCopySource(Window, Head, AllowBlank, Extras, BodyRows, HeadValues, HeadKeys,
                                         HeadSource);
  }
};

// The form has to be released with Free, so the plain delete of unique_ptr is replaced.
struct TCopyWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TCopyWindowPtr = std::unique_ptr<TCopyWindow, TCopyWindowDeleter>;

// Runs the window against the server and database of TFormsWorld. The usual order is StoreSource,
// Open, AnswerCopy, then CopyDocument, since the answer must be queued before the modal dialog
// appears.
class CopyTest : public ::testing::Test {
 protected:
  explicit CopyTest(const AnsiString& uiCodePage = "936") : world(uiCodePage) {
    UseBuiltGlyphs();
    // Each message's text starts with its own number, so a failing test that prints the messages
    // shows which one came.
    for (const char* m : {"E000003", "E000007", "E000008", "E000009", "E000032", "W100079", "C000005"})
      world.env.host->Messages[m] = AnsiString(m) + " %s";
    world.env.host->Messages["I000006"] = "I000006 %s|%s";
    RegisterCopyDialog(&ShowCopyDialog);
  }
  // The registration is made outside this object, so it is taken back here and doesn't carry over
  // into the next test.
  ~CopyTest() override { RegisterCopyDialog({}); }

  TCopyWindowPtr Open() {
    TCopyWindowPtr w(static_cast<TCopyWindow*>(CreateForm(TCopyWindow::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    // The broker gets its work manager before Initialize, which is expected to succeed on the
    // first call.
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->IsKeepOnAdd = false;
    return w;
  }
  // A stored source document of another user, with its lines (items P01,
  // P02, ... numbered 0010, 0020, ...).
  void StoreSource(const AnsiString& Number, int Lines) {
    // QuotedStr doubles a quote inside the number: 2023'0001 becomes '2023''0001'. Both INSERT
    // statements use the same two keys, which ties the lines to their head.
    const AnsiString key = "'EC01', " + QuotedStr(Number);
    // The creator, the flag 7 and the value 'stale' are marks: found in the new document, they
    // would show that something was copied which should have been left behind or computed anew.
    world.env.db->Exec(
        "INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, MODIFIER, MODI_DATE, FLAG, "
        "TA001, TA002, TA003, TA005, TA006, TA007, UDF06) VALUES ('01', 'zhang', 'G02', "
        "'20230101 08:00:00', 'li', '20230102 08:00:00', 7, " +
        key + ", '20230101', 'source reason', 'source note', 'N', 'stale')");
    for (int i = 1; i <= Lines; ++i)
      world.env.db->Exec(
          "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TB001, TB002, TB003, "
          "TB004, TB010, UDF02) VALUES ('01', 'zhang', 'G02', '20230101 08:00:00', 5, " +
          key + ", '00" + IntToStr(i) + "0', 'P0" + IntToStr(i) + "', 'line " + IntToStr(i) + "', 'stale')");
  }
  // Answers the copy dialog: the source keys, Next, then (when the
  // destination page shows) the new keys typed as a person does, OK.
  void AnswerCopy(const AnsiString& SourceNumber, const AnsiString& NewNumber) {
    driver().Answer([=, this](TCustomForm& f) {
      auto& d = static_cast<TfrmCopy&>(f);
      d.edSource[0]->SetText("EC01");
      d.edSource[1]->SetText(SourceNumber);
      d.BBOK->Click();
      // Next moves on only if the source could be loaded. On an unknown source the answer ends
      // here with the dialog still on its first page, and onDestPage tells the test so.
      onDestPage = d.pgCopy->ActivePage() == d.tbsDest;
      if (!onDestPage) return;
      // Two rows suffice because the document's head has two keys, TA001 and TA002.
      for (int i = 0; i < 2; ++i) {
        d.edDest[i]->SetFocus();
        d.edDest[i]->SetText(i == 0 ? AnsiString("EC01") : NewNumber);
      }
      // OK as Enter gives it: the focus stays in the last edit.
      d.BBOK->Click();
    });
  }
  // The driver records dialogs as well as messages, so the dialogs are filtered out. Trimming lets
  // tests compare without the blanks around the text.
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : world.env.driver.Records)
      if (r.IsMessage) out.push_back(Trim(r.Text));
    return out;
  }
  TScriptedModalDriver& driver() { return world.env.driver; }
  AnsiString Scalar(const std::string& sql) { return world.env.Scalar(sql); }

  TFormsWorld world;
  bool onDestPage = false;
};

// TA00 and TA0011 overlap with the key TA001 but are no keys, so a search for part of a name would
// wrongly drop them. Case and blanks around a key don't matter, and system columns are left out
// even with an empty key list.
TEST(CopyRoutines, KeysAndSystemColumnsAreLeftOutByWholeName) {
  const struct {
    const char* Field;
    const char* Keys;
    bool LeftOut;
  } cases[] = {
      {"TA001", "TA001,TA002", true},  {"ta002", "TA001, TA002 ", true},
      {"TA00", "TA001,TA002", false},  {"TA0011", "TA001,TA002", false},
      {"TA005", "TA001,TA002", false}, {"TB003", "TB001,TB002,TB003", true},
      {"CREATOR", "", true},           {"FLAG", "TA001", true},
      {"MODI_DATE", "TA001", true},    {"COMPANY", "TA001", true},
      {"USR_GROUP", "TA001", true},    {"CREATE_DATE", "TA001", true},
      {"MODIFIER", "TA001", true},     {"UDF01", "TA001", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsLeftOutOfCopy(c.Field, c.Keys), c.LeftOut) << c.Field << " in " << c.Keys;
}

// Follows one copy from the dialog through the unsaved document to the rows in the database.
TEST_F(CopyTest, ThreeLinesBecomeANewDocumentInOrderWithRecomputedUserFields) {
  // The source's number holds a quote: it stays a literal of the condition.
  StoreSource("2023'0001", 3);
  TCopyWindowPtr w = Open();
  AnswerCopy("2023'0001", "20240720001");
  w->CopyDocument();
  ASSERT_TRUE(onDestPage) << ::testing::PrintToString(Messages());
  // The source is loaded by a literal of each key (the new document's own
  // reopening follows).
  ASSERT_GE(w->Conditions.size(), 2u);
  EXPECT_EQ(w->Conditions[w->Conditions.size() - 2], "BOMTA.TA001='EC01' and BOMTA.TA002='2023''0001'");

  TdmDoubleTest* dm = w->TestDm();
  TDataSet* head = dm->cdsMain;
  TDataSet* body = dm->cdsBody1;
  // The copy stops at an unsaved document; nothing is stored until SaveRecord below.
  ASSERT_EQ(head->State(), dsInsert);
  EXPECT_EQ(head->FieldByName("TA002")->AsString(), "20240720001");
  EXPECT_EQ(head->FieldByName("TA005")->AsString(), "source reason");
  EXPECT_EQ(head->FieldByName("TA006")->AsString(), "source note");
  EXPECT_NE(head->FieldByName("CREATOR")->AsString(), "zhang");
  EXPECT_NE(head->FieldByName("FLAG")->AsString(), "7");
  // The copy rule of the head, computed by the server from the source keys.
  EXPECT_EQ(head->FieldByName("UDF06")->AsString(), "EC01-2023'0001");
  // The keys come first, then the head, then each line's body hook followed by its extra value.
  // Only the third line is marked as last, and none shows " changes": that flag is still off when
  // each line's hook runs.
  const std::vector<AnsiString> hooks = {
      "keys 2023'0001",   "head", "body", "extra P01 on 0001", "body", "extra P02 on 0002", "body last",
      "extra P03 on 0003"};
  EXPECT_EQ(w->Hooks, hooks);
  // After the copy the change flag is on, so the lines count as edited, and the mark of the last
  // line has been taken back.
  EXPECT_TRUE(dm->BodyChangeFlag);
  EXPECT_FALSE(dm->LastCopiedRow);

  ASSERT_EQ(body->RecordCount(), 3);
  int line = 1;
  for (body->First(); !body->Eof(); body->Next(), ++line) {
    EXPECT_EQ(body->FieldByName("TB004")->AsString(), "P0" + IntToStr(line));
    EXPECT_EQ(body->FieldByName("TB010")->AsString(), "line " + IntToStr(line));
    EXPECT_EQ(body->FieldByName("TB003")->AsString(), "000" + IntToStr(line)) << "numbered anew";
    EXPECT_EQ(body->FieldByName("UDF02")->AsString(), "2023'0001/00" + IntToStr(line) + "0");
    EXPECT_NE(body->FieldByName("CREATOR")->AsString(), "zhang");
  }

  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  // Read from the database rather than the dataset. The creator is now the user admin and the flag
  // 1, in place of zhang and 7.
  EXPECT_EQ(
      Scalar("SELECT TA005 || '|' || UDF06 || '|' || CREATOR || '|' || CAST(FLAG AS INTEGER) FROM BOMTA "
             "WHERE TA001='EC01' AND TA002='20240720001'"),
      "source reason|EC01-2023'0001|admin|1");
  // The inner SELECT sorts by line number before GROUP_CONCAT joins the rows, so the text also
  // shows the stored order.
  EXPECT_EQ(
      Scalar("SELECT GROUP_CONCAT(TB003 || ':' || TB004 || ':' || UDF02, ',') FROM (SELECT * FROM BOMTB "
             "WHERE TB001='EC01' AND TB002='20240720001' ORDER BY TB003)"),
      "0001:P01:2023'0001/0010,0002:P02:2023'0001/0020,0003:P03:2023'0001/0030");
  // The source is untouched.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB002='2023''0001'"), "3");
}

TEST_F(CopyTest, ASourceWithoutLinesGivesTheHeadOnly) {
  StoreSource("20230002", 0);
  TCopyWindowPtr w = Open();
  AnswerCopy("20230002", "20240720002");
  w->CopyDocument();
  ASSERT_TRUE(onDestPage) << ::testing::PrintToString(Messages());
  EXPECT_EQ(w->TestDm()->cdsMain->FieldByName("TA005")->AsString(), "source reason");
  EXPECT_EQ(w->TestDm()->cdsBody1->RecordCount(), 0);
  // Without lines neither the body hook nor the extra value is called, not even once for a last
  // line.
  const std::vector<AnsiString> hooks = {"keys 20230002", "head"};
  EXPECT_EQ(w->Hooks, hooks);
}

TEST_F(CopyTest, AnUnknownSourceIsReportedAndTheDialogStaysOnTheSourcePage) {
  TCopyWindowPtr w = Open();
  AnswerCopy("NOSUCH", "20240720003");
  w->CopyDocument();
  EXPECT_FALSE(onDestPage);
  ASSERT_FALSE(Messages().empty());
  EXPECT_EQ(Messages()[0], "来源信息不存在!!");
  EXPECT_EQ(world.env.driver.Records[0].Type, mtError);
  // Edit state 2 stands for a new document being entered, as the loading test shows; a failed
  // search must not bring the window there.
  EXPECT_NE(w->EditState(), 2);
  EXPECT_TRUE(w->Hooks.empty());
}

TEST_F(CopyTest, TheLoadingStepGathersPlainValuesAndTheSourceKeys) {
  StoreSource("20230003", 2);
  TCopyWindowPtr w = Open();
  Variant head, extras, rows;
  // Calls the loading step directly, without the dialog, to see its three results before the copy
  // uses them.
  ASSERT_TRUE(w->CopyFromSource(w.get(), VarArrayOf({"EC01", "20230003"}), head, extras, rows));
  TDataSet* cdsMain = w->TestDm()->cdsMain;
  // The head array has one element per field, in field order, so that an index means the same
  // field when the values are put back. Fields left out keep an unassigned element instead of
  // being skipped.
  ASSERT_EQ(head.ElementCount(), cdsMain->FieldCount());
  int nested = 0;
  for (int i = 0; i < cdsMain->FieldCount(); ++i) {
    TField* f = cdsMain->Fields()[i];
    nested += f->DataType() == ftDataSet ? 1 : 0;
    const bool plain = f->DataType() != ftDataSet && !IsLeftOutOfCopy(f->FieldName, "TA001,TA002");
    EXPECT_EQ(VarIsEmpty(head.GetElement({i})), !plain) << f->FieldName;
  }
  // Makes sure the head has a nested dataset field at all; otherwise the loop above would have
  // proved nothing about it.
  EXPECT_GT(nested, 0) << "the body lines' field stays behind";
  // One row per line and the unassigned extra one.
  ASSERT_EQ(rows.ElementCount(), 3);
  EXPECT_TRUE(VarIsArray(rows.GetElement({1})));
  EXPECT_TRUE(VarIsEmpty(rows.GetElement({2})));
  ASSERT_EQ(extras.ElementCount(), 3);
  EXPECT_EQ(VarToStr(w->CopyHeadKeys.GetElement({0})) + VarToStr(w->CopyHeadKeys.GetElement({1})),
            "EC0120230003");
  // Unlike the rows, the body keys have no extra element: two lines, two entries.
  ASSERT_EQ(w->CopyBodyKeys.ElementCount(), 2);
  // Index 1 is the second line. Its third key is the source's 0020, kept for the rules that need
  // the old number.
  const Variant second = w->CopyBodyKeys.GetElement({1});
  EXPECT_EQ(VarToStr(second.GetElement({0})) + "|" + VarToStr(second.GetElement({1})) + "|" +
                VarToStr(second.GetElement({2})),
            "EC01|20230003|0020");
  // The window now holds a new, empty document.
  EXPECT_EQ(w->EditState(), 2);
  EXPECT_EQ(w->TestDm()->cdsBody1->RecordCount(), 0);
}

// Loading a source would replace the record being entered, so the step has to refuse before it
// opens anything.
TEST_F(CopyTest, AnInsertingWindowAnswersFalseAndReopensNothing) {
  StoreSource("20230004", 2);
  TCopyWindowPtr w = Open();
  ASSERT_TRUE(w->AddRecord(true));
  w->TestDm()->cdsMain->FieldByName("TA005")->SetAsString("being entered");
  // Forgets the openings made so far, so that an entry found later can only come from
  // CopyFromSource.
  w->Conditions.clear();
  Variant head, extras, rows;
  EXPECT_FALSE(w->CopyFromSource(w.get(), VarArrayOf({"EC01", "20230004"}), head, extras, rows));
  EXPECT_TRUE(w->Conditions.empty());
  EXPECT_EQ(w->TestDm()->cdsMain->State(), dsInsert);
  EXPECT_EQ(w->TestDm()->cdsMain->FieldByName("TA005")->AsString(), "being entered");
  // Empty keys: nothing either.
  ASSERT_TRUE(w->CancelEdit(false));
  // The edit was cancelled first, so this refusal is due to the empty keys and not to the
  // insertion.
  EXPECT_FALSE(w->CopyFromSource(w.get(), Unassigned(), head, extras, rows));
  EXPECT_TRUE(w->Conditions.empty());
}

TEST_F(CopyTest, AHeadNotInsertingCancelsTheCopy) {
  TCopyWindowPtr w = Open();
  // The source question answers true without loading, so CopyDocument meets a head that isn't
  // inserting. It must report this and stop before the first hook.
  w->AnswerCopySource = true;
  w->CopyDocument();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], Trim("cdsMain.State 不正常, 复制行动因此取消!! "));
  EXPECT_TRUE(w->Hooks.empty());
}

// --- The dialog on its own

class CopyDialogTest : public CopyTest {
 protected:
  // The window comes first because it owns the dataset and the data source. The single record
  // supplies the current values the dialog shows as its source keys.
  void SetUp() override {
    window = Open();
    keys = new TClientDataSet(window.get());
    keys->FieldDefs().Add("K1", ftString, 10);
    keys->FieldDefs().Add("K2", ftString, 10);
    keys->FieldDefs().Add("K3", ftString, 10);
    keys->CreateDataSet();
    keys->FieldByName("K1")->SetDisplayLabel("单别");
    keys->FieldByName("K2")->SetDisplayLabel("单号");
    keys->FieldByName("K3")->SetDisplayLabel("序号");
    keys->Append();
    keys->FieldByName("K1")->SetAsString("A1");
    keys->FieldByName("K2")->SetAsString("B2");
    keys->FieldByName("K3")->SetAsString("C3");
    keys->Post();
    source = new TDataSource(window.get());
    source->SetDataSet(keys);
  }
  // Builds the dialog and fills its rows without showing it modally, so tests can call its
  // handlers directly. They free it themselves.
  TfrmCopy* NewDialog(const AnsiString& Keys) {
    auto* d = static_cast<TfrmCopy*>(CreateForm(TfrmCopy::StaticClass(), window.get()));
    d->SetupFields(keys, source, Keys);
    return d;
  }
  TCopyWindowPtr window;
  TClientDataSet* keys = nullptr;
  TDataSource* source = nullptr;
};

TEST_F(CopyDialogTest, RowsAndLookupButtonsFollowTheKeys) {
  // One or two keys give a lookup button on the first row only; three keys give one on the first
  // and second rows.
  const struct {
    const char* Keys;
    std::vector<bool> Buttons;
  } cases[] = {
      {"K1", {true, false, false}}, {"K1,K2", {true, false, false}}, {"K1,K2,K3", {true, true, false}}};
  for (const auto& c : cases) {
    TfrmCopy* d = NewDialog(c.Keys);
    const int rows = TokenCount(c.Keys, ",");
    // Goes through every row the dialog has, not only those in use, so a row left visible beyond
    // the keys is found. The test i < 3 keeps the index within the three listed buttons.
    for (int i = 0; i < CopyKeyRows; ++i) {
      EXPECT_EQ(d->edSource[i]->Visible(), i < rows) << c.Keys << i;
      EXPECT_EQ(d->edDest[i]->Visible(), i < rows) << c.Keys << i;
      EXPECT_EQ(d->btnDest[i]->Visible(), i < 3 && c.Buttons[i]) << c.Keys << i;
      EXPECT_EQ(d->btnDest[i]->GlyphIndex(), 8);
      EXPECT_EQ(d->btnDest[i]->F2Control(), d->edDest[i]);
    }
    EXPECT_EQ(d->lblSource[rows - 1]->Caption(), keys->Fields()[rows - 1]->DisplayLabel());
    EXPECT_EQ(d->edSource[rows - 1]->Text(), keys->Fields()[rows - 1]->AsString());
    EXPECT_EQ(d->edDest[rows - 1]->DataField(), keys->Fields()[rows - 1]->FieldName);
    EXPECT_EQ(d->pgCopy->ActivePage(), d->tbsSource);
    EXPECT_FALSE(d->tbsSource->TabVisible());
    EXPECT_FALSE(d->BBPrior->Visible());
    d->Free();
  }
  EXPECT_TRUE(Messages().empty());
  // A key the dataset lacks stops the set-up at its row.
  TfrmCopy* d = NewDialog("K1,NOPE,K3");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Error happend in MzCopy");
  // The first row was finished before the unknown name and stays. K3 exists in the dataset but
  // comes after the stop, so its row stays hidden too.
  EXPECT_TRUE(d->edSource[0]->Visible());
  EXPECT_FALSE(d->edSource[1]->Visible());
  EXPECT_FALSE(d->edSource[2]->Visible());
  d->Free();
}

TEST_F(CopyDialogTest, BlankKeysAreReportedWithTheRowsLabel) {
  TfrmCopy* d = NewDialog("K1,K2");
  d->Show();
  d->edSource[1]->SetText("");
  d->BBOK->Click();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "单号 不可空白 !");
  EXPECT_EQ(d->pgCopy->ActivePage(), d->tbsSource);
  EXPECT_EQ(d->ActiveControl(), d->edSource[1]);
  // Opening the window may itself have recorded one condition; a second one would mean that the
  // source was loaded despite the blank key.
  EXPECT_TRUE(window->Conditions.size() <= 1) << "nothing was loaded";
  // Closing with OK checks both pages' edits unless blanks are allowed.
  for (bool allowBlank : {false, true}) {
    d->AllowBlank = allowBlank;
    d->SetModalResult(mrOk);
    bool canClose = true;
    d->FormCloseQuery(d, canClose);
    EXPECT_EQ(canClose, allowBlank);
  }
  d->Free();
}

TEST_F(CopyDialogTest, CancelOnEitherPageLeavesTheResultsUnchanged) {
  StoreSource("20230005", 1);
  // After Next the source is already loaded, so cancelling there is the harder case: the gathered
  // values must still not reach the caller.
  for (bool afterNext : {false, true}) {
    driver().Answer([=, this](TCustomForm& f) {
      auto& d = static_cast<TfrmCopy&>(f);
      if (afterNext) {
        d.edSource[0]->SetText("EC01");
        d.edSource[1]->SetText("20230005");
        d.BBOK->Click();
        EXPECT_EQ(d.pgCopy->ActivePage(), d.tbsDest);
      }
      d.BBCancel->Click();
    });
    // The three results start with recognisable texts, so even clearing one of them would be
    // noticed.
    Variant r1 = "one", r2 = "two", r3 = "three";
    TDataSet* head = window->TestDm()->cdsMain;
    EXPECT_FALSE(
        ShowCopyDialog(window.get(), head, window->TestDm()->dsMain, "TA001,TA002", r1, r2, r3, false));
    EXPECT_EQ(VarToStr(r1) + VarToStr(r2) + VarToStr(r3), "onetwothree") << afterNext;
    // Loading the source left the window inserting a new document; it is cancelled so that the
    // window ends in its idle state.
    if (window->EditState() != 0) window->CancelEdit(false);
  }
}

TEST_F(CopyDialogTest, BlankDestinationsCloseOnlyWhenAllowed) {
  StoreSource("20230006", 1);
  for (bool allowBlank : {false, true}) {
    // Drops the records of the first pass, or its message about the blank key would be counted in
    // the second.
    driver().Records.clear();
    bool closedAtFirst = false;
    driver().Answer([&](TCustomForm& f) {
      auto& d = static_cast<TfrmCopy&>(f);
      d.edSource[0]->SetText("EC01");
      d.edSource[1]->SetText("20230006");
      d.BBOK->Click();
      ASSERT_EQ(d.pgCopy->ActivePage(), d.tbsDest);
      d.BBOK->Click();  // the new number is still blank
    });
    // Refused: a second turn closes with Cancel.
    Variant r1, r2, r3;
    TDataSet* head = window->TestDm()->cdsMain;
    closedAtFirst =
        ShowCopyDialog(window.get(), head, window->TestDm()->dsMain, "TA001,TA002", r1, r2, r3, allowBlank);
    EXPECT_EQ(closedAtFirst, allowBlank);
    // The first result becomes an array only when the dialog closes with OK; a refused close
    // leaves it unassigned.
    EXPECT_EQ(VarIsArray(r1), allowBlank);
    bool reported = false;
    // The message begins with the row's label, so only the fixed part after it is searched for.
    for (const AnsiString& m : Messages()) reported = reported || m.find(" 不可空白 !") != AnsiString::npos;
    EXPECT_EQ(reported, !allowBlank) << ::testing::PrintToString(Messages());
    window->CancelEdit(false);
  }
}

TEST_F(CopyDialogTest, MoreThanEightKeysAreRefusedBeforeTheDialogOpens) {
  Variant r1, r2, r3;
  // Nine names, one more than the limit. They repeat because the dataset has only three fields,
  // and the count is refused before that matters.
  EXPECT_FALSE(ShowCopyDialog(window.get(), keys, source, "K1,K2,K3,K1,K2,K3,K1,K2,K3", r1, r2, r3, false));
  // The single record is the message itself, which shows that no dialog was opened.
  ASSERT_EQ(driver().Records.size(), 1u);
  EXPECT_TRUE(driver().Records[0].IsMessage);
  EXPECT_EQ(Trim(driver().Records[0].Text), "复制单据最多只支持八个键值栏位!!");
}

TEST_F(CopyDialogTest, KeysMoveTheFocusAndF2OpensTheWindowsLookup) {
  TfrmCopy* d = NewDialog("K1,K2,K3");
  d->Show();
  d->pgCopy->SetActivePage(d->tbsDest);
  d->edDest[0]->SetFocus();
  // The moves build on each other from row 0: Down leads to row 1, Enter to row 2, and Up back to
  // row 1.
  const struct {
    Word Key;
    int Row;  // focused after the key
  } moves[] = {{VK_DOWN, 1}, {VK_RETURN, 2}, {VK_UP, 1}};
  for (const auto& m : moves) {
    Word key = m.Key;
    d->FormKeyDown(d, key, {});
    // A key that moved the focus is set to 0, so that nothing after the handler acts on it again.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(d->ActiveControl(), d->edDest[m.Row]) << m.Key;
  }
  Word key = VK_F2;
  d->edDest[2]->SetFocus();
  d->FormKeyDown(d, key, {});
  d->btnDest[1]->Click();
  // Lets whatever the click has posted run before the lookups are counted.
  Application->ProcessMessages();
  // F2 looks up the focused edit, row 2, while a button looks up the edit of its own row, here row
  // 1, wherever the focus was.
  const std::vector<TWinControl*> looked = {d->edDest[2], d->edDest[1]};
  EXPECT_EQ(window->LookedUp, looked);
  d->Free();
}

// --- As a person sees it

class CopyDialogLooks : public CopyTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // GetParam can be used this early because googletest sets the parameter before it creates the
  // test object.
  CopyDialogLooks() : CopyTest(GetParam()) {}
};

TEST_P(CopyDialogLooks, BothPagesShowTheirTexts) {
  StoreSource("20230007", 1);
  TCopyWindowPtr w = Open();
  // Wrapping the text in AnsiString makes == compare characters instead of addresses.
  const std::string lang = GetParam() == AnsiString("437") ? "eng" : "chs";
  AnsiString sourceCaption, destCaption, okCaption;
  driver().Answer([&](TCustomForm& f) {
    auto& d = static_cast<TfrmCopy&>(f);
    FormShot(d, "copy_dialog_source_" + lang);
    sourceCaption = d.grpSource->Caption();
    d.edSource[1]->SetText("20230007");
    d.edSource[0]->SetText("EC01");
    d.BBOK->Click();
    // Only the picture needs this number. The dialog is then cancelled, so no document is made
    // from it.
    d.edDest[1]->SetText("20240720007");
    FormShot(d, "copy_dialog_dest_" + lang);
    destCaption = d.grpDest->Caption();
    okCaption = d.BBOK->Caption();
    d.BBCancel->Click();
  });
  w->CopyDocument();
  if (lang == "eng") {
    EXPECT_EQ(sourceCaption, "Source");
    EXPECT_EQ(destCaption, "Destination");
    EXPECT_EQ(okCaption, "&Next");
  } else {
    EXPECT_EQ(sourceCaption, "来源");
    EXPECT_EQ(destCaption, "目的");
    EXPECT_EQ(okCaption, "下一步(&N)");
  }
}

// Runs the test once for each code page, with 936 for the Chinese texts and 437 for the English
// ones.
INSTANTIATE_TEST_SUITE_P(Languages, CopyDialogLooks, ::testing::Values("936", "437"));

}  // namespace

// Completes VCL_CLASS from the class declaration. TCopyWindow can still be named here because an
// unnamed namespace stays visible to the rest of its own source file.
VCL_IMPLEMENT_CLASS(TCopyWindow)

}  // namespace dizo::test
