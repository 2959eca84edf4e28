// The single-table document window with the application server in process:
// the host's open modes through the library's controller, saving and
// numbering on the server, the head pages and their keys, the host's
// calculator window, the query through a scripted dialog and the saved
// schemes, the field colours, the status bar and the head grid's sorting.
#include <gtest/gtest.h>

#include "forms/OptionsDialog.h"
#include "host/MTCtrller.h"
#include "kernel/knlLog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "standins/razorodesk/LookupForms.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A query dialog that answers from its script and records what it was asked.
class TScriptedQuery : public TComponent, public IQueryDialog {
 public:
  // The owner passed in is the window being built, so the scripted dialog goes when that window
  // does, as VCL ownership has it.
  explicit TScriptedQuery(TComponent* owner) : TComponent(owner) {}
  // Calls are logged in the order they arrive. PrepareBody and the getters leave no entry, so a
  // test can compare the first or last entry directly.
  std::vector<AnsiString> Calls;
  // With false, Execute logs its call and returns without touching W and O, as a cancelled dialog
  // would.
  bool Accept = true;
  AnsiString Where = "TA001='EC01'", Order = "TA002";
  int TopRows = 0;

  void Prepare(TDataSet* DataSet, const AnsiString& TableName, const AnsiString& KeyFields,
               const AnsiString& SelectList, bool HideTopRows) override {
    // An entry reads "prepare BOMTA TA001,TA002", with " hidden" added when the row limit is not
    // to be offered. The query test compares this exact text with the first logged call.
    Calls.push_back("prepare " + TableName + " " + KeyFields + (HideTopRows ? " hidden" : ""));
  }
  void PrepareBody(TDataSet*, const AnsiString&, const AnsiString&, const AnsiString&,
                   const AnsiString&) override {}
  void SetTopRows(int N) override {
    Calls.push_back("top " + IntToStr(N));
    // Zero stands for "not set yet": the window's proposal is taken over then, while a limit a
    // test has already put in TopRows wins. With TopRows at 2, a later SetTopRows(3) is logged but
    // leaves the 2.
    if (TopRows == 0) TopRows = N;
  }
  int GetTopRows() override { return TopRows; }
  bool Execute(AnsiString& W, AnsiString& O) override {
    // Logged before Accept is looked at, so the entry shows that the dialog was opened, whatever
    // the answer was.
    Calls.push_back("execute");
    if (!Accept) return false;
    W = Where;
    O = Order;
    return true;
  }
  void GetCondition(AnsiString& W, AnsiString& O) override {
    W = Where;
    O = Order;
  }
  void GetWhereText(AnsiString& W) override { W = Where; }
  AnsiString LastOrderBy() const override { return Order; }
  bool ApplyScheme(int Page, const AnsiString& Text) override {
    Calls.push_back("scheme " + IntToStr(Page) + " " + Text);
    // The scheme's text replaces Where, so a following GetCondition or GetWhereText hands out the
    // scheme's condition in place of the default one.
    Where = Text;
    return true;
  }
  TComponent* Component() override { return this; }
};

// Set by the factory each time a window creates its dialog, so with several windows it names the
// latest one. It does not own the object and is good only while that window lives.
TScriptedQuery* lastQuery = nullptr;

// Frees a window through Free, as VCL components require, and leaves one alone whose destruction
// is already running, which would otherwise be destroyed twice. The state is read from the form
// itself, so the object must still exist when the pointer lets go of it.
struct TSingleWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TSingleWindowPtr = std::unique_ptr<TfrmSingleTest, TSingleWindowDeleter>;

class SingleTest : public ::testing::Test {
 protected:
  // Runs before any window is opened, so every window a test creates finds the scripted dialog and
  // the calculator handler in place. A test that wants no dialog registers an empty factory before
  // it calls Open.
  SingleTest() {
    RegisterQueryDialogFactory([](TComponent* owner) { return lastQuery = new TScriptedQuery(owner); });
    // The host's calculator window behind the lookup-window object.
    world.env.host->F2Window->Handlers["GetCalcValue"] = [](std::vector<Variant>& args) {
      AnsiString value = VarToStr(args[0]);
      // When the calculator gives no result the argument goes back as it came. Otherwise the
      // result is both written into args[0] and returned, so a caller that reads either one gets
      // the same value.
      if (!razorodesk::Calculate(value)) return args[0];
      args[0] = value;
      return Variant(value);
    };
  }
  ~SingleTest() override {
    // The factory is registered outside the fixture and would outlive it, so an empty one takes
    // its place. lastQuery is cleared as well, because the dialog it names belonged to a window of
    // the finished test.
    RegisterQueryDialogFactory({});
    lastQuery = nullptr;
  }

  TFormsWorld world;
  // Bound to a part of world, so it has to be declared after world: members are initialised in the
  // order of declaration.
  TScriptedModalDriver& driver = world.env.driver;

  // Creates and initialises a window but does not show it. Tests use the gap to set OpenMode,
  // HostCondition or Permissions, which Show then acts on. The work manager is assigned before
  // Initialize, which gets the host's parameters with the user first.
  TSingleWindowPtr Open(const char* user = "admin") {
    TSingleWindowPtr w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and cannot
    // stand in a function that returns one.
    EXPECT_TRUE(w->Initialize(VarArrayOf({user, "01", "DEMO", Integer(0), AnsiString("9.0")})));
    return w;
  }
  // Copies the message boxes out of the driver's records in their order. Other modal windows are
  // left out, so the calculator tests count driver.Records instead.
  std::vector<TModalRecord> Messages() const {
    std::vector<TModalRecord> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r);
    return out;
  }
  // Looks for the text as a substring in the messages recorded so far, not just the latest. Inside
  // a loop an earlier pass can already have supplied the text, which is why such tests also
  // compare the message count before and after.
  bool SawMessage(const AnsiString& text) const {
    for (const auto& r : Messages())
      if (r.Text.find(text) != std::string::npos) return true;
    return false;
  }
  // Rows of BOMTA matching a condition, straight from the database.
  size_t StoredRows(const std::string& where) {
    // The condition is pasted into the SQL as it stands, so it must be valid SQL text from the
    // test itself. "1=1" counts the whole table.
    return world.env.db->Query("SELECT TA002 FROM BOMTA WHERE " + where, {}).size();
  }
  // Answers the calculator window with an expression.
  void Calculate(const AnsiString& expression) {
    // Queues the answer for a modal window that opens later, so it must be called before the
    // action that opens the calculator. The expression is captured by value because the caller's
    // argument may be gone by then.
    driver.Answer([expression](TCustomForm& form) {
      auto* edit = As<TEdit>(form.FindComponent("edtExpression"));
      ASSERT_NE(edit, nullptr) << form.Caption();
      edit->SetText(expression);
      form.SetModalResult(mrOk);
    });
  }
  // Enters a new document's head in the open window.
  void EnterHead(TfrmSingleTest& w, const AnsiString& type, const AnsiString& date,
                 const AnsiString& reason) {
    TClientDataSet* head = w.Dm()->cdsMain;
    // The date goes in before the type: setting TA001 triggers the numbering, which reads the date
    // from TA003. In the opposite order the number would be built from whatever date the new
    // record started with.
    head->FieldByName("TA003")->SetAsString(date);
    head->FieldByName("TA001")->SetAsString(type);
    head->FieldByName("TA004")->SetAsString("0");
    head->FieldByName("TA005")->SetAsString(reason);
  }
};

// ---------------------------------------------------------------------------
// Open modes

struct TModeCase {
  int HostCode;
  // An empty text means that SetParams is not called for this case.
  const char* Condition;
  // 0 is browsing, 1 editing and 2 inserting, as the data set states checked below show.
  int EditState;
  const char* Expect;  // what else is checked
};

TEST_F(SingleTest, EachHostModeRunsFromTheControllerThroughTheWindow) {
  // Codes 2, 4, 10 and 99 share one expectation: the window browses the rows of the condition.
  // Code 5 also ends in state 0, but has printed on the way.
  const TModeCase cases[] = {
      {1, "", 2, "new"},
      {3, "TA001='EC01' and TA002='20240105001'", 1, "one"},
      {5, "TA001='EC01' and TA002='20240105001'", 0, "print"},
      {2, "TA001='EC02'", 0, "browse"},
      {4, "TA001='EC02'", 0, "browse"},
      {10, "TA001='EC02'", 0, "browse"},
      {99, "TA001='EC02'", 0, "browse"},
      {12, "", 0, "embedded"},
      {13, "<dataimport/>", 0, "import"},
  };
  // The controller creates its window from this global class, so the test's class is put in for
  // the loop and the former one put back after the last case.
  const TClass saved = frmRadicalClass;
  frmRadicalClass = TfrmSingleTest::StaticClass();
  for (const TModeCase& c : cases) {
    SCOPED_TRACE("host code " + std::to_string(c.HostCode));
    TDLLMTCtrller controller;
    controller.FHost = OleObject(world.env.host);
    ASSERT_EQ(controller.Open(TFormsWorld::HostParams()), 0);
    auto* w = dynamic_cast<TfrmSingleTest*>(controller.Form());
    ASSERT_NE(w, nullptr);
    // The test binary is no program of the server's: admin's rights text.
    w->ParseRights("X,Y,N,YYYYYYYYYYYY", "'G01'", "");
    w->ApplyRights();
    // Condition and mode are handed over before SetVisible, as the other tests set OpenMode and
    // HostCondition before Show. The window's recorded calls and its state are looked at only
    // after it has been shown.
    if (*c.Condition != 0) controller.SetParams(VarArrayOf({"DIZO27C", AnsiString(c.Condition)}));
    controller.SetMode(c.HostCode, 0xFF, Variant());
    const std::string expect = c.Expect;
    controller.SetVisible(1);
    // An import ends with the window closing itself. The messages have to be processed before
    // IsClosed can be expected to be true, and the remaining checks need an open window, so the
    // loop goes on to the next case here.
    if (expect == "import") {
      EXPECT_EQ(w->Calls, std::vector<AnsiString>{"import <dataimport/>"});
      EXPECT_FALSE(w->Dm()->cdsMain->Active() && w->HostConditionOpened);
      Application->ProcessMessages();
      EXPECT_TRUE(controller.IsClosed());
      controller.CloseForm(true);
      continue;
    }
    ASSERT_FALSE(controller.IsClosed());
    EXPECT_EQ(w->EditState(), c.EditState);
    TClientDataSet* head = w->Dm()->cdsMain;
    if (expect == "new") {
      EXPECT_EQ(head->State(), dsInsert);
      EXPECT_EQ(w->Status->Panels(0).Text, "新增");
      EXPECT_EQ(w->ActiveControl(), w->edTA001);
      EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead1);
    } else if (expect == "one") {
      EXPECT_EQ(head->State(), dsEdit);
      EXPECT_EQ(head->RecordCount(), 1);
      EXPECT_EQ(head->FieldByName("TA002")->AsString(), "20240105001");
      EXPECT_EQ(w->ActiveControl(), w->edTA005);
    } else if (expect == "print") {
      EXPECT_EQ(w->Calls, std::vector<AnsiString>{"print"});
      EXPECT_FALSE(w->PrintPreview);
    } else if (expect == "browse") {
      EXPECT_TRUE(w->HostConditionOpened);
      // Without this the loop below would pass on an empty data set and prove nothing about the
      // condition.
      ASSERT_GT(head->RecordCount(), 0);
      for (head->First(); !head->Eof(); head->Next())
        EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC02");
    } else if (expect == "embedded") {
      // No required fields from the form document, nothing for F11.
      EXPECT_EQ(w->OpenMode, 10);
      EXPECT_EQ(Pos("TA002", w->RequiredFields()), 0) << w->RequiredFields();
      // The host's lookup object records its calls, so an unchanged count shows that F11 never
      // reached the host.
      const size_t asked = world.env.host->F2Window->Calls.size();
      Word key = VK_F11;
      w->OpenF11Window(key, w->edTA005);
      EXPECT_EQ(world.env.host->F2Window->Calls.size(), asked);
    }
    // The condition is used up by the opening, so a later opening does not apply it again.
    EXPECT_TRUE(w->HostCondition.empty());
    controller.CloseForm(true);
  }
  frmRadicalClass = saved;
}

// Modes 7 and 8 preset the host's values; a cancel leaves no result, the
// head closed, and the close answers 1 all the same.
TEST_F(SingleTest, ValueModesPresetTheHostsValuesAndACancelLeavesNoResult) {
  for (const int mode : {7, 8}) {
    SCOPED_TRACE(mode);
    TSingleWindowPtr w = Open();
    w->OpenMode = mode;
    // The bounds come in pairs: the first dimension runs from 0 to 1, the second from 0 to 0.
    // Element {0,0} holds the field name and {1,0} its value, which makes one preset field per
    // column.
    Variant values = VarArrayCreate({0, 1, 0, 0}, varVariant);
    values.PutElement({0, 0}, AnsiString("TA005"));
    values.PutElement({1, 0}, AnsiString("由主机带入"));
    w->HostValues = values;
    // Mode 8 edits a stored document and needs a condition that finds it. Mode 7 inserts, so it
    // has none.
    if (mode == 8) w->HostCondition = "TA001='EC01' and TA002='20240105001'";
    // A value put there beforehand, so that the empty result after the cancel shows that it was
    // cleared and not just never set.
    w->ResultValue = Variant("kept");
    w->Show();
    TClientDataSet* head = w->Dm()->cdsMain;
    ASSERT_EQ(head->State(), mode == 7 ? dsInsert : dsEdit);
    EXPECT_TRUE(w->CloseOnCancel);
    // The data module keeps the values; a new document takes them.
    EXPECT_EQ(VarToStr(w->Dm()->PresetValues.GetElement({1, 0})), "由主机带入");
    if (mode == 7) {
      EXPECT_EQ(head->FieldByName("TA005")->AsString(), "由主机带入");
    }
    ASSERT_TRUE(w->CancelEdit(false));
    EXPECT_TRUE(w->ResultValue.IsEmpty());
    EXPECT_FALSE(head->Active());
    // Starts as caHide so that caFree afterwards is known to come from FormClose. The handler is
    // called directly, so the window is still there for its ResultCode to be read.
    TCloseAction action = caHide;
    w->FormClose(w.get(), action);
    EXPECT_EQ(action, caFree);
    EXPECT_EQ(w->ResultCode, 1);
  }
  // The counterpart: a window opened without a value mode answers 2 on closing.
  TSingleWindowPtr browse = Open();
  browse->Show();
  TCloseAction action = caHide;
  browse->FormClose(browse.get(), action);
  EXPECT_EQ(browse->ResultCode, 2);
}

TEST_F(SingleTest, AModeWithoutItsRightIsRefusedAndTheWindowBrowses) {
  // The template is the bare placeholder, so the message shown consists of just the text the
  // window fills in.
  world.env.host->Messages["E000032"] = "%s";
  // Inserting modes 1 and 7 depend on pmAdd, editing modes 3 and 8 on pmEdit, and printing mode 5
  // on pmPrint.
  for (const auto& [mode, bit] : {std::pair{1, pmAdd}, std::pair{3, pmEdit}, std::pair{5, pmPrint},
                                  std::pair{7, pmAdd}, std::pair{8, pmEdit}}) {
    SCOPED_TRACE(mode);
    TSingleWindowPtr w = Open();
    w->OpenMode = Byte(mode);
    // Every permission but the one is granted, so the refusal can be put down to that bit alone.
    w->Permissions = Word(pmAllPermissions & ~bit);
    w->HostCondition = "TA001='EC01' and TA002='20240105001'";
    const size_t before = Messages().size();
    w->Show();
    EXPECT_EQ(w->EditState(), 0);
    EXPECT_EQ(w->Dm()->cdsMain->State(), dsBrowse);
    EXPECT_TRUE(w->Calls.empty());
    ASSERT_EQ(Messages().size(), before + 1);
    EXPECT_TRUE(SawMessage("没有执行此功能的权限"));
  }
}

// The three texts try a second statement, a subquery on another table and a union. For each one
// Show has to raise, the head must hold no rows, the stored condition must be emptied and the log
// must have been written.
TEST_F(SingleTest, AHostileHostConditionIsRefusedLoggedAndRaisedWithNothingOpened) {
  for (const char* hostile : {"1=1; DELETE FROM BOMTA", "TA001 IN (SELECT MA001 FROM ADMMA)",
                              "1=1) UNION SELECT * FROM ADMMA --"}) {
    SCOPED_TRACE(hostile);
    TSingleWindowPtr w = Open();
    w->OpenMode = 2;
    w->HostCondition = hostile;
    EXPECT_THROW(w->Show(), Exception);
    TClientDataSet* head = w->Dm()->cdsMain;
    EXPECT_TRUE(!head->Active() || head->RecordCount() == 0);
    EXPECT_TRUE(w->HostCondition.empty());
    const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), HostConditionLogName, "D", Now()));
    EXPECT_FALSE(log.empty());
  }
  // The table still has its 20 rows, so the DELETE in the first text did not run.
  EXPECT_EQ(StoredRows("1=1"), 20u);
}

// ---------------------------------------------------------------------------
// Saving and numbering

TEST_F(SingleTest, AnInsertIsNumberedSavedAndReadBackFromTheDatabase) {
  // IsKeepOnAdd decides what follows a save: with true the window goes straight to another new
  // document (state 2, dsInsert), with false it returns to browsing (state 0, dsBrowse).
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    TSingleWindowPtr w = Open();
    w->Show();
    w->IsKeepOnAdd = keep;
    ASSERT_TRUE(w->AddRecord(true));
    // Each pass stores its own text, so the row read back can be told from the one of the other
    // pass.
    const AnsiString reason = keep ? "保存后继续新增" : "保存后回到浏览";
    EnterHead(*w, "EC01", "20240131", reason);
    // Read before saving, because with keep on the data set afterwards stands on the next new
    // record and TA002 is no longer the saved number. The first eight characters are the document
    // date.
    const AnsiString number = w->Dm()->cdsMain->FieldByName("TA002")->AsString();
    EXPECT_EQ(number.substr(0, 8), "20240131");
    ASSERT_TRUE(w->SaveRecord());
    EXPECT_FALSE(w->SaveFailed);
    auto rows = world.env.db->Query("SELECT TA005 FROM BOMTA WHERE TA001='EC01' AND TA002=?", {number});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(VarToStr(rows[0][0]), reason);
    EXPECT_EQ(w->EditState(), keep ? 2 : 0);
    EXPECT_EQ(w->Dm()->cdsMain->State(), keep ? dsInsert : dsBrowse);
  }
}

TEST_F(SingleTest, ANewHeadTakesTheCustomisationsComboDefault) {
  TSingleWindowPtr w = Open();
  w->Show();
  ASSERT_TRUE(w->AddRecord(true));
  // The "D" comes from the combo cboUDF03: once that is hidden, the same insert leaves TA006
  // blank.
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA006")->AsString(), "D");
  // A hidden combo gives no default.
  w->Dm()->cdsMain->Cancel();
  w->cboUDF03->SetVisible(false);
  ASSERT_TRUE(w->AddRecord(true));
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA006")->AsString(), "");
}

TEST_F(SingleTest, ARefusedSaveShowsE000008AndKeepsTheRecordEditable) {
  world.env.host->Messages["E000008"] = "保存失败";
  TSingleWindowPtr w = Open();
  w->Show();
  ASSERT_TRUE(w->AddRecord(true));
  // Entering the type already gives the document a free number. It is overwritten next with a
  // stored one, so the save fails on the duplicate key and not on a missing value.
  EnterHead(*w, "EC01", "20240105", "重复的单号");
  // The number of a stored document: the server refuses the duplicate.
  w->Dm()->cdsMain->FieldByName("TA002")->SetAsString("20240105001");
  EXPECT_FALSE(w->SaveRecord());
  EXPECT_TRUE(SawMessage("保存失败"));
  EXPECT_TRUE(w->SaveFailed);
  TClientDataSet* head = w->Dm()->cdsMain;
  // After the refusal the entries must still be open for correction. Either editing state will do,
  // as long as the record is not posted or dropped.
  EXPECT_TRUE(head->State() == dsEdit || head->State() == dsInsert);
  EXPECT_EQ(StoredRows("TA005='重复的单号'"), 0u);
}

// The head's keys are checked before the list of required fields.
TEST_F(SingleTest, ABlankHeadKeyIsReportedBeforeTheRequiredFields) {
  world.env.host->Messages["E000003"] = "%s不可空白";
  TSingleWindowPtr w = Open();
  w->Show();
  ASSERT_NE(Pos("TA004", w->RequiredFields()), 0) << w->RequiredFields();
  // Kept for comparison: checking the keys must leave the list of required fields as it was.
  const AnsiString required = w->RequiredFields();
  ASSERT_TRUE(w->AddRecord(true));
  TClientDataSet* head = w->Dm()->cdsMain;
  head->FieldByName("TA005")->SetAsString("没有单别");
  // With the handler in place, filling TA001 would also fill TA002, and the second step would have
  // no blank number to report.
  head->FieldByName("TA001")->OnChange = TFieldNotifyEvent();  // no numbering here
  const struct {
    const char* Fill;   // field filled before the check
    const char* Blank;  // the field the message names
  } steps[] = {{"", "TA001"}, {"TA001", "TA002"}, {"TA002", "TA004"}};
  // Each step fills one more key, and the message has to move on to the next blank one: nothing
  // filled reports TA001, "EC02" in TA001 reports TA002, and "M9999" in TA002 reports TA004. With
  // "0" in TA004 the check then passes.
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Blank);
    if (*step.Fill != 0)
      head->FieldByName(step.Fill)->SetAsString(AnsiString(step.Fill) == "TA001" ? "EC02" : "M9999");
    const size_t before = Messages().size();
    EXPECT_FALSE(w->CheckRequired(head));
    ASSERT_EQ(Messages().size(), before + 1);
    // The message names the field by its display label, not by its field name.
    EXPECT_NE(Messages().back().Text.find(head->FieldByName(step.Blank)->DisplayLabel()), std::string::npos)
        << Messages().back().Text;
    EXPECT_EQ(w->RequiredFields(), required);
  }
  head->FieldByName("TA004")->SetAsString("0");
  EXPECT_TRUE(w->CheckRequired(head));
}

TEST_F(SingleTest, NextDocNoSendsTheDocumentDateAsYearMonthDayInEveryLayout) {
  for (const int layout : {1, 2, 3}) {
    SCOPED_TRACE(layout);
    TSingleWindowPtr w = Open();
    w->DateLayout = layout;
    ASSERT_TRUE(w->AddRecord(true));
    w->Dm()->cdsMain->FieldByName("TA003")->SetAsString("20240131");
    w->Dm()->cdsMain->FieldByName("TA001")->SetAsString("EC01");
    AnsiString number;
    // Setting TA001 has already asked for a number once, and this asks again. Last returns the
    // latest call, whose element 3 carries the date. The sequence part is 001 both times and in
    // each layout, since nothing is saved in between.
    w->NextDocNo(number);
    const auto* call = world.env.host->Validator->Last("QueryMaxSeq");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(VarToStr(call->Args[3]), "20240131");
    EXPECT_EQ(number, "20240131001");
  }
  // A date field gives its date as YYYYMMDD.
  {
    TSingleWindowPtr w = Open();
    w->DateLayout = 3;
    TClientDataSet* head = w->Dm()->cdsMain;
    // The data set has to be closed before its field definitions can be replaced. Without a
    // provider, CreateDataSet then builds it in memory from the new definitions, with TA003 as a
    // real date instead of text.
    head->Close();
    head->ProviderName = "";
    head->FieldDefs().Clear();
    head->FieldDefs().Add("TA001", ftString, 4);
    head->FieldDefs().Add("TA002", ftString, 11);
    head->FieldDefs().Add("TA003", ftDate, 0);
    head->CreateDataSet();
    head->OnNewRecord = TDataSetNotifyEvent();  // the module's defaults are for the server's fields
    head->Append();
    head->FieldByName("TA001")->SetAsString("EC01");
    head->FieldByName("TA003")->SetAsDateTime(EncodeDate(2024, 1, 31));
    AnsiString number;
    w->NextDocNo(number);
    EXPECT_EQ(VarToStr(world.env.host->Validator->Last("QueryMaxSeq")->Args[3]), "20240131");
    EXPECT_EQ(number, "20240131001");
  }
  // A blank or invalid document date gets no number.
  for (const char* date : {"", "20240231", "2024013"}) {
    SCOPED_TRACE(date);
    world.env.host->Messages["E000033"] = "取号失败";
    TSingleWindowPtr w = Open();
    ASSERT_TRUE(w->AddRecord(true));
    w->Dm()->cdsMain->FieldByName("TA003")->SetAsString(date);
    // The validator's call count must stay the same, which shows that the date is checked before
    // the server is asked.
    const size_t asked = world.env.host->Validator->Calls.size();
    AnsiString number;
    EXPECT_THROW(w->NextDocNo(number), EAbort);
    EXPECT_TRUE(SawMessage("取号失败"));
    EXPECT_EQ(world.env.host->Validator->Calls.size(), asked);
  }
  // No date field: today.
  TSingleWindowPtr w = Open();
  // Without a date field the numbering falls back on the current date. Setting TA001 below is
  // enough to trigger the request, so NextDocNo is not called here.
  w->Dm()->DocDateField = "";
  ASSERT_TRUE(w->AddRecord(true));
  w->Dm()->cdsMain->FieldByName("TA001")->SetAsString("EC01");
  EXPECT_EQ(VarToStr(world.env.host->Validator->Last("QueryMaxSeq")->Args[3]),
            FormatDateTime("yyyymmdd", Date()));
}

TEST_F(SingleTest, ANumberThatCannotBeHadShowsE000033AndAborts) {
  world.env.host->Messages["E000033"] = "取号失败";
  // Three ways to fail: the validator answers false, the call raises, or it answers true but
  // leaves the number in element 6 blank. All three must end in the same message and an abort.
  const std::function<Variant(std::vector<Variant>&)> failures[] = {
      [](std::vector<Variant>&) { return Variant(false); },
      [](std::vector<Variant>&) -> Variant { throw EOleError("the validator is gone"); },
      [](std::vector<Variant>& args) {
        args[6] = AnsiString("");
        return Variant(true);
      },
  };
  for (const auto& failure : failures) {
    TSingleWindowPtr w = Open();
    // Replaces the validator's own handler and stays in place until the next pass puts in another.
    world.env.host->Validator->Handlers["QueryMaxSeq"] = failure;
    ASSERT_TRUE(w->AddRecord(true));
    const size_t before = Messages().size();
    AnsiString number = "before";
    EXPECT_THROW(w->NextDocNo(number), EAbort);
    EXPECT_EQ(Messages().size(), before + 1);
    EXPECT_TRUE(SawMessage("取号失败"));
    // No placeholder text may come back through the argument, where a caller could take it for a
    // document number.
    EXPECT_NE(number, "unknown");
    EXPECT_NE(number, "unKnow");
  }
}

// ---------------------------------------------------------------------------
// Pages and keys

TEST_F(SingleTest, PageKeysStepThroughTheShownPagesAndNeverToBrowseWhileEditing) {
  TSingleWindowPtr w = Open();
  w->Show();
  auto page = [&]() { return w->pgHead->ActivePage()->Name(); };
  ASSERT_FALSE(w->tbsUDF->TabVisible());
  struct TStep {
    Word Key;
    TShiftState Shift;
    const char* Expect;
  };
  // Browse: wrapping over the shown tabs (the user-defined page is hidden).
  w->pgHead->SetActivePage(w->tbsHead1);
  // The circle is tbsHead1, tbsHead2, tbsBrowse. From tbsHead1 two steps forward reach tbsBrowse,
  // the third wraps to tbsHead1, Ctrl+Shift+Tab wraps back to tbsBrowse, and Ctrl+PageUp goes on
  // to tbsHead2.
  for (const TStep& s : {TStep{VK_TAB, {ssCtrl}, "tbsHead2"}, TStep{VK_NEXT, {ssCtrl}, "tbsBrowse"},
                         TStep{VK_TAB, {ssCtrl}, "tbsHead1"}, TStep{VK_TAB, {ssCtrl, ssShift}, "tbsBrowse"},
                         TStep{VK_PRIOR, {ssCtrl}, "tbsHead2"}}) {
    SendKey(w.get(), s.Key, s.Shift);
    EXPECT_EQ(page(), s.Expect);
  }
  // Editing: the browse page is left out.
  ASSERT_TRUE(w->EditRecord());
  w->pgHead->SetActivePage(w->tbsHead1);
  // With two pages left in the circle, a step in either direction leads to the other head page.
  for (const TStep& s : {TStep{VK_TAB, {ssCtrl}, "tbsHead2"}, TStep{VK_TAB, {ssCtrl}, "tbsHead1"},
                         TStep{VK_PRIOR, {ssCtrl}, "tbsHead2"}, TStep{VK_NEXT, {ssCtrl}, "tbsHead1"},
                         TStep{VK_TAB, {ssCtrl, ssShift}, "tbsHead2"}}) {
    SendKey(w.get(), s.Key, s.Shift);
    EXPECT_EQ(page(), s.Expect);
  }
  // Rights element 16 refuses page 1: the previous page comes back.
  w->Rights.Include(16);
  w->pgHead->SetActivePage(w->tbsHead1);
  SendKey(w.get(), VK_TAB, {ssCtrl});
  EXPECT_EQ(page(), "tbsHead1");
}

TEST_F(SingleTest, EnterMovesOnFromAPagesLastControlAndSavesOnTheLastOne) {
  TSingleWindowPtr w = Open();
  w->Show();
  // The list holds control names, one for each head page in page order. The last of them is also
  // LastEntryControl, where Enter saves instead of changing the page.
  ASSERT_EQ(w->PageLastControls->Count(), 2);
  EXPECT_EQ(w->PageLastControls->Get(0), "edTA005");
  ASSERT_NE(w->LastEntryControl, nullptr);
  EXPECT_EQ(w->LastEntryControl->Name(), w->PageLastControls->Get(1));
  ASSERT_TRUE(w->AddRecord(true));
  EnterHead(*w, "EC01", "20240131", "回车保存");
  w->edTA005->SetFocus();
  SendKey(w.get(), VK_RETURN);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead2);
  // Still inserting: Enter on the first page's last control changes the page and saves nothing.
  EXPECT_EQ(w->Dm()->cdsMain->State(), dsInsert);
  // Otherwise the save would open another new document and the edit state would be 2 instead of 0.
  w->IsKeepOnAdd = false;
  w->LastEntryControl->SetFocus();
  SendKey(w.get(), VK_RETURN);
  EXPECT_EQ(w->EditState(), 0);
  EXPECT_EQ(StoredRows("TA005='回车保存'"), 1u);
}

// ---------------------------------------------------------------------------
// Calculator

TEST_F(SingleTest, ThePlusKeyOpensTheHostsCalculatorInANumberFieldOnly) {
  TSingleWindowPtr w = Open();
  w->Show();
  ASSERT_TRUE(w->EditRecord());
  w->pgHead->SetActivePage(w->tbsHead2);
  w->edtAmount->SetFocus();
  // The answer has to be queued before the key is sent, because the calculator opens while the key
  // is being handled.
  Calculate("6*7");
  const size_t before = driver.Records.size();
  SendChar(w.get(), '+');
  ASSERT_EQ(driver.Records.size(), before + 1);
  EXPECT_EQ(w->Dm()->cdsMain->FieldByName("TA008")->AsFloat(), 42.0);
  // The key that opened the calculator must not also end up in the field's text.
  EXPECT_EQ(Pos("+", w->edtAmount->Text()), 0) << w->edtAmount->Text();
  // A text field takes the key as typed.
  w->pgHead->SetActivePage(w->tbsHead1);
  w->edTA005->SetFocus();
  w->edTA005->SetText("");
  SendChar(w.get(), '+');
  // The record count is unchanged since the number field, so no second calculator was opened.
  EXPECT_EQ(driver.Records.size(), before + 1);
  EXPECT_EQ(w->edTA005->Text(), "+");
}

TEST_F(SingleTest, APercentFieldGetsTheCalculatorsResultTimesAHundred) {
  TSingleWindowPtr w = Open();
  w->Show();
  TField* rate = w->Dm()->cdsMain->FieldByName("TA012");
  // What makes TA012 a percent field is its display text, which this handler ends with "%". The
  // calculator's 0.3 is therefore stored as 30, while the same field without the sign would not be
  // scaled.
  rate->OnGetText =
      TFieldGetTextEvent::Function([](TField* f, AnsiString& text, bool) { text = f->AsString() + "%"; });
  ASSERT_TRUE(w->EditRecord());
  rate->SetAsFloat(12.5);
  w->edtAmount->SetDataField("TA012");
  ASSERT_EQ(w->edtAmount->Field(), rate);
  Calculate("0.3");
  w->CalculatorInput(w->edtAmount);
  EXPECT_EQ(rate->AsString(), "30");
  // A plain edit gets the text; nothing else is written without a result.
  w->edtNote->SetText("1");
  Calculate("1+2");
  w->CalculatorInput(w->edtNote);
  EXPECT_EQ(w->edtNote->Text(), "3");
  driver.Answer([](TCustomForm& form) { form.SetModalResult(mrCancel); });
  w->CalculatorInput(w->edtNote);
  EXPECT_EQ(w->edtNote->Text(), "3");
}

// ---------------------------------------------------------------------------
// Help

TEST_F(SingleTest, TheHelpContextNamesTheFieldOnlyWhileADocumentIsEditedOrInserted) {
  TSingleWindowPtr w = Open();
  w->Show();
  // The context depends on the focused control, so the window is activated and the control focused
  // before asking. The result is the given "1106" followed by four digits: 0000 when no field is
  // named, 1003 for the field of edTA003.
  auto contextOn = [&](TWinControl* control) {
    w->Activate();
    w->FocusControl(control);
    AnsiString context;
    w->GetHelpContext("1106", context);
    return context;
  };
  // Browsing: neither a head edit nor the browse grid names its field.
  w->pgHead->SetActivePage(w->tbsHead1);
  EXPECT_EQ(contextOn(w->edTA003), "11060000");
  w->pgHead->SetActivePage(w->tbsBrowse);
  w->gdHead->SetSelectedField(w->Dm()->cdsMain->FieldByName("TA003"));
  EXPECT_EQ(contextOn(w->gdHead), "11060000");
  // Editing and inserting: the head edit's field.
  ASSERT_TRUE(w->EditRecord());
  w->pgHead->SetActivePage(w->tbsHead1);
  EXPECT_EQ(contextOn(w->edTA003), "11061003");
  ASSERT_TRUE(w->CancelEdit(false));
  ASSERT_TRUE(w->AddRecord(true));
  EXPECT_EQ(contextOn(w->edTA003), "11061003");
}

// ---------------------------------------------------------------------------
// Query

TEST_F(SingleTest, TheQueryOpensTheDialogsConditionAndLimitsTopRowsOnlyForSqlTypeZero) {
  for (const int sqlType : {0, 1}) {
    SCOPED_TRACE(sqlType);
    // The setting proposes 3 rows while the script answers 2. The two rows found for SQL type 0
    // thus show that the dialog's limit counts and not the setting.
    world.SysOverrides["SYS151"] = "3";
    TSingleWindowPtr w = Open();
    w->Show();
    ASSERT_NE(lastQuery, nullptr);
    ASSERT_EQ(w->Query(), lastQuery);
    // The dialog was prepared with the SqlType the window had while opening, so this has to be
    // checked before the next line of the test changes it.
    EXPECT_EQ(lastQuery->Calls.front(),
              "prepare BOMTA TA001,TA002" + AnsiString(w->SqlType != 0 ? " hidden" : ""));
    w->SqlType = sqlType;
    lastQuery->Where = "TA001 IN ('EC01','EC02')";
    lastQuery->TopRows = 2;
    ASSERT_TRUE(w->QueryRecords());
    EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
    EXPECT_EQ(w->LastCondition, "TA001 IN ('EC01','EC02')");
    const int expected = int(StoredRows("TA001 IN ('EC01','EC02')"));
    // The condition matches more rows than the limit lets through: type 0 stops at 2, while type 1
    // returns as many as the database itself counts.
    EXPECT_EQ(w->Dm()->cdsMain->RecordCount(), sqlType == 0 ? 2 : expected);
    // Takes the row limit off the server again, so that it cannot cut short the next pass.
    OleObject(w->Dm()->AppServer).Invoke("SetTopRow", {Integer(0)});
  }
}

TEST_F(SingleTest, ATopRowsSettingThatIsNoNumberRaisesBeforeTheDialogOpens) {
  // The text cannot be converted to a number. The conversion happens before the dialog is run, so
  // no "execute" may be found among its calls.
  world.SysOverrides["SYS151"] = "abc";
  TSingleWindowPtr w = Open();
  w->Show();
  ASSERT_NE(lastQuery, nullptr);
  EXPECT_THROW(w->QueryRecords(), EConvertError);
  for (const AnsiString& call : lastQuery->Calls) EXPECT_NE(call, "execute");
}

TEST_F(SingleTest, AFailedQueryShowsTheErrorAndW000001AndBrowses) {
  world.env.host->Messages["W000001"] = "查询失败";
  TSingleWindowPtr w = Open();
  w->Show();
  lastQuery->Where = "1=1; DROP TABLE BOMTA";
  const size_t before = Messages().size();
  // True even though the query fails: the failure is reported through messages, not through the
  // result.
  ASSERT_TRUE(w->QueryRecords());
  ASSERT_GE(Messages().size(), before + 2);
  // Index "before" is the first message added by the query, so the error itself comes first and
  // W000001 after it.
  EXPECT_EQ(Messages()[before].Type, mtError);
  EXPECT_TRUE(SawMessage("查询失败"));
  EXPECT_EQ(w->EditState(), 0);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
  EXPECT_EQ(StoredRows("1=1"), 20u);
}

TEST_F(SingleTest, TheSchemeMenuComesFromTheServersSchemesAndOpensOne) {
  {
    // The first window finds no schemes and has a plain button. It serves to store two through its
    // own server connection and is closed at the end of the block, so that the second window reads
    // the list afresh.
    TSingleWindowPtr w = Open();
    w->Show();
    EXPECT_EQ(w->btnQuery->Style, tbsButton);
    EXPECT_EQ(w->mnCondition->Items()->Count(), 0);
    for (const char* name : {"本月变更", "紧急"})
      EXPECT_EQ(VarToStr(OleObject(w->Dm()->AppServer)
                             .Invoke("InsertConTable",
                                     {VarArrayOf({AnsiString(name), "admin", "20240131", "DIZO27",
                                                  AnsiString("TA001='EC03'"), Integer(1), false})})),
                "");
  }
  TSingleWindowPtr w = Open();
  w->Show();
  EXPECT_EQ(w->btnQuery->Style, tbsDropDown);
  ASSERT_EQ(w->mnCondition->Items()->Count(), 2);
  TMenuItem* item = w->mnCondition->Items()->Find("紧急");
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->Name().substr(0, 3), "mnu");
  item->Click();
  // Clicking the item passes the stored page number and text to the dialog's ApplyScheme. The
  // scripted dialog takes the text as its condition, and the window opens the head with it.
  EXPECT_EQ(lastQuery->Calls.back(), "scheme 1 TA001='EC03'");
  TClientDataSet* head = w->Dm()->cdsMain;
  ASSERT_GT(head->RecordCount(), 0);
  for (head->First(); !head->Eof(); head->Next()) EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC03");
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
}

TEST_F(SingleTest, WithoutAQueryDialogTheWindowOpensWithoutOne) {
  RegisterQueryDialogFactory({});
  TSingleWindowPtr w = Open();
  w->Show();
  EXPECT_EQ(w->Query(), nullptr);
  EXPECT_FALSE(w->btnQuery->Enabled());
  EXPECT_FALSE(w->miQuery->Enabled());
  // Without a dialog there is nothing to ask, and the call still answers true.
  EXPECT_TRUE(w->QueryRecords());
  // With the dialog the same user may query.
  RegisterQueryDialogFactory([](TComponent* owner) { return lastQuery = new TScriptedQuery(owner); });
  TSingleWindowPtr other = Open();
  other->Show();
  EXPECT_TRUE(other->btnQuery->Enabled());
  EXPECT_TRUE(other->miQuery->Enabled());
}

// ---------------------------------------------------------------------------
// Colours, status bar, head grid

TEST_F(SingleTest, RequiredAndKeyFieldsTakeTheirColours) {
  TSingleWindowPtr w = Open();
  w->Show();
  // Entries pair a data set with a field and are separated by semicolons. The one for cdsOther
  // must not colour a control of the head, so edtRemark keeps the colour it is given below.
  w->SetRequiredFields("cdsMain:TA005;cdsOther:TA006");
  w->edtRemark->SetColor(clWindow);
  w->MarkFieldColors();
  EXPECT_EQ(w->edTA005->Color(), RequiredFieldColor);
  // The key fields get their colour without being named in the required list set above.
  EXPECT_EQ(w->edTA001->Color(), KeyFieldColor);
  EXPECT_EQ(w->edTA002->Color(), KeyFieldColor);
  EXPECT_EQ(w->edtRemark->Color(), clWindow);
  EXPECT_EQ(w->edTA003->Color(), clWindow);
}

TEST_F(SingleTest, TheFreePanelTakesTheWidthLessTheFixedPanels) {
  TSingleWindowPtr w = Open();
  w->SetWidth(1024);
  w->FormResize(w.get());
  // The fixed panels take 290 together, and 1024 less 290 leaves 734.
  EXPECT_EQ(w->Status->Panels(1).Width, 734);
}

TEST_F(SingleTest, TitleClicksSortTheHeadAndShowTheDirection) {
  TSingleWindowPtr w = Open();
  w->Show();
  TClientDataSet* head = w->Dm()->cdsMain;
  TField* reason = head->FieldByName("TA005");
  // The first click on a title sorts upwards and a second one on the same title turns the order
  // round. Equal neighbours are allowed, as several documents may share a text.
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending);
    w->gdHeadTitleButtonClick(w->gdHead, "TA005");
    TwwTitleImageAttributes image;
    w->gdHeadCalcTitleImage(w->gdHead, reason, image);
    EXPECT_EQ(image.ImageIndex, ascending ? SortAscendingImage : SortDescendingImage);
    AnsiString previous;
    head->First();
    previous = reason->AsString();
    for (head->Next(); !head->Eof(); head->Next()) {
      EXPECT_TRUE(ascending ? previous <= reason->AsString() : previous >= reason->AsString());
      previous = reason->AsString();
    }
    TwwTitleImageAttributes other;
    w->gdHeadCalcTitleImage(w->gdHead, head->FieldByName("TA002"), other);
    // -1 means no image: the direction is shown only on the column that is sorted.
    EXPECT_EQ(other.ImageIndex, -1);
  }
}

// ---------------------------------------------------------------------------
// Enabling, page rights and batch printing

TEST_F(SingleTest, PrintSaveAndBatchCommandsFollowTheStateAndTheReportProgram) {
  TSingleWindowPtr w = Open();
  w->Show();
  struct TCase {
    const char* ReportProgram;
    bool Edit;
    bool Print, Ok, BatchSelect, BrowseTab;
  };
  // The editing case has to come last, because EditRecord leaves the window editing until the
  // CancelEdit after the loop. A report program alone is not enough for printing: while a document
  // is edited, printing and batch selection are off and saving is on.
  const TCase cases[] = {
      {"", false, false, false, false, true},
      {"DIZR27", false, true, false, true, true},
      {"DIZR27", true, false, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.ReportProgram) + (c.Edit ? " edit" : " browse"));
    w->ReportProgram = c.ReportProgram;
    if (c.Edit) {
      ASSERT_TRUE(w->EditRecord());
    }
    // Called directly, so the enabled states are brought up to date without waiting for the
    // application to become idle.
    w->UpdateActions();
    EXPECT_EQ(w->btnPrint->Enabled(), c.Print);
    EXPECT_EQ(w->miPrint->Enabled(), c.Print);
    EXPECT_EQ(w->miBBPrint->Enabled(), c.Print);
    EXPECT_EQ(w->btnOK->Enabled(), c.Ok);
    EXPECT_EQ(w->miCancel->Enabled(), c.Ok);
    EXPECT_EQ(w->miBBSelectAll->Enabled(), c.BatchSelect);
    EXPECT_EQ(w->Dm()->MultiSelectVisible, c.BatchSelect);
    EXPECT_EQ(w->tbsBrowse->TabVisible(), c.BrowseTab);
    EXPECT_EQ(w->miTable2Excel->Enabled(), !c.Edit);
  }
  ASSERT_TRUE(w->CancelEdit(false));
  // Without the print permission nothing prints.
  w->Permissions = Word(pmAllPermissions & ~pmPrint);
  w->UpdateActions();
  EXPECT_FALSE(w->btnPrint->Enabled());
  EXPECT_FALSE(w->miBBPrint->Enabled());
}

TEST_F(SingleTest, BatchPrintPrintsEverySelectedRowAndClearsTheSelection) {
  TSingleWindowPtr w = Open();
  w->Show();
  // Batch selection and printing depend on a report program being set, as the previous test shows.
  w->ReportProgram = "DIZR27";
  w->UpdateActions();
  w->miBBSelectAllClick(nullptr);
  const int rows = w->Dm()->cdsMain->RecordCount();
  ASSERT_GT(rows, 2);
  EXPECT_EQ(int(w->gdHead->SelectedList().size()), rows);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsBrowse);
  EXPECT_TRUE(w->Dm()->FetchFlag);
  EXPECT_TRUE(w->HeadRowSelected());  // the selection column's text
  w->miBBUnSelectAllClick(nullptr);
  EXPECT_TRUE(w->gdHead->SelectedList().empty());
  EXPECT_FALSE(w->HeadRowSelected());
  // Two rows selected: two prints, then no selection.
  TClientDataSet* head = w->Dm()->cdsMain;
  // Selects the first and the third row. The row skipped between them shows that printing follows
  // the selection and not a range, and the check for more than two rows above makes sure that a
  // third one exists.
  head->First();
  w->gdHead->SelectRecord();
  head->Next();
  head->Next();
  w->gdHead->SelectRecord();
  w->miBBPrintClick(nullptr);
  EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"print", "print"}));
  EXPECT_TRUE(w->gdHead->SelectedList().empty());
}

TEST_F(SingleTest, HeadPagesFollowThePageRightsWhileEditing) {
  TSingleWindowPtr w = Open();
  w->Show();
  EXPECT_TRUE(w->tbsBrowse->Enabled());
  // The set is built up again from the window's own rights with element 1 left out, so the other
  // elements keep the values the server gave.
  TRights rights;  // page 1 may not be edited
  for (int e = 0; e < 64; ++e)
    if (e != 1 && w->Rights.Contains(e)) rights.Include(e);
  w->Rights = rights;
  ASSERT_TRUE(w->EditRecord());
  EXPECT_TRUE(w->tbsHead1->Enabled());
  EXPECT_FALSE(w->tbsHead2->Enabled());
  EXPECT_FALSE(w->tbsBrowse->Enabled());
  EXPECT_TRUE(w->pnlHead->Enabled());
  // The key fields' controls are fixed while editing, free while adding.
  EXPECT_FALSE(w->edTA001->Enabled());
  EXPECT_TRUE(w->edTA005->Enabled());
  ASSERT_TRUE(w->CancelEdit(false));
  EXPECT_TRUE(w->edTA001->Enabled());
  EXPECT_TRUE(w->tbsBrowse->Enabled());
  // While browsing it is the other way round: the browse page is usable and the head pages are
  // disabled.
  EXPECT_FALSE(w->tbsHead1->Enabled());
  // A double click on a browse row shows the first page.
  w->pgHead->SetActivePage(w->tbsBrowse);
  w->gdHeadDblClick(w->gdHead);
  EXPECT_EQ(w->pgHead->ActivePage(), w->tbsHead1);
}

// ---------------------------------------------------------------------------
// Language packages

TEST(SinglePackages, EachLanguageGivesThePagesMenusAndHintsTheirTexts) {
  struct TCase {
    const char* CodePage;
    const char8_t* Browse;      // tbsBrowse's caption
    const char8_t* Calculator;  // the run-time button's hint
    const char8_t* Ok;
    // The code page in which the window's texts are turned into UTF-8 for comparison. The English
    // row uses 936, which makes no difference because its texts are plain ASCII.
    int ByteCodePage;
  };
  const TCase cases[] = {
      {"936", u8"信息浏览", u8"计算器", u8"确定", 936},
      {"950", u8"資訊瀏覽", u8"計算器", u8"確定", 950},
      {"437", u8"Browse", u8"Calculator", u8"OK", 936},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.CodePage);
    // Each language gets a world of its own. It is declared before the window, so the window is
    // destroyed first and its host is still there when it closes.
    TFormsWorld world(c.CodePage);
    TSingleWindowPtr w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    ASSERT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->Show();
    auto utf8 = [&](const AnsiString& text) { return AnsiToUtf8(text, c.ByteCodePage); };
    // The u8 literals are of type char8_t, which std::string does not accept without this cast.
    auto text = [](const char8_t* s) { return std::string(reinterpret_cast<const char*>(s)); };
    EXPECT_EQ(utf8(w->tbsBrowse->Caption()), text(c.Browse));
    EXPECT_EQ(utf8(w->CalcButton->Hint()), text(c.Calculator));
    EXPECT_EQ(utf8(w->miOK->Caption()), text(c.Ok));
    EXPECT_NE(w->tbsHead2->Caption(), "");
  }
}

// A reopened head makes its fields again: they show the data converted
// for a Big5 interface as the first ones did.
TEST(SingleConversion, AReopenedHeadConvertsItsTextsAsBefore) {
  TFormsWorld world("950");
  TSingleWindowPtr w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
  w->SetProgramFile(kPluginFile);
  w->Broker->WorkManager = OleObject(world.env.host);
  ASSERT_TRUE(w->Initialize(TFormsWorld::HostParams()));
  TClientDataSet* head = w->Dm()->cdsMain;
  const AnsiString condition = "TA001='EC01' and TA002='20240105001'";
  w->OpenWithCondition(head, condition, "");
  // Text and label of the first opening are the measure for the later ones. The comparison with
  // the literal shows that the conversion took place at all, so the loop does not merely compare
  // unconverted texts with each other.
  const AnsiString shown = head->FieldByName("TA005")->DisplayText();
  const AnsiString label = head->FieldByName("TA005")->DisplayLabel();
  EXPECT_EQ(AnsiToUtf8(shown, 950), reinterpret_cast<const char*>(u8"客戶要求變更"));
  // Two rounds, so that an effect that builds up with each opening would show as well.
  for (int round = 0; round < 2; ++round) {
    w->OpenWithCondition(head, condition, "");
    EXPECT_EQ(head->FieldByName("TA005")->DisplayText(), shown);
    EXPECT_EQ(head->FieldByName("TA005")->DisplayLabel(), label);
  }
}

// The options command hands the dialog's values to the window's input flags
// and the data module's number display.
TEST_F(SingleTest, TheOptionsDialogsValuesReachTheWindowAndItsDataModule) {
  auto w = Open();
  int shown = 0;
  // The function stands in for the dialog: it gets the window's present values, changes them in
  // place and answers true for OK or false for Cancel.
  RegisterOptionsDialog([&](TComponent*, TOptionValues& v) {
    ++shown;
    EXPECT_TRUE(v.IsKeepOnAdd) << "the dialog starts from the window's values";
    v.IsKeepOnAdd = false;
    v.IsFocusPageOne = false;
    v.MoneyFieldThousand = false;
    return true;
  });
  w->miOptions->Click();
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(w->IsKeepOnAdd);
  EXPECT_FALSE(w->IsFocusPageOne);
  EXPECT_FALSE(w->Dm()->MoneyThousands);
  // Not touched by the dialog, so it has to keep its value although the money flag beside it was
  // switched off.
  EXPECT_TRUE(w->Dm()->QuantityThousands);
  // Cancel changes nothing.
  RegisterOptionsDialog([&](TComponent*, TOptionValues& v) {
    // Changes the value and then cancels: the window must not take over a value from a dialog that
    // was not confirmed.
    v.IsKeepOnAdd = true;
    return false;
  });
  w->miOptions->Click();
  EXPECT_FALSE(w->IsKeepOnAdd);
  // The registration would outlive this test, while the first function refers to its local
  // variable, so an empty one is left behind.
  RegisterOptionsDialog({});
}

}  // namespace
}  // namespace dizo::test
