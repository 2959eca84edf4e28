// The master-detail window's confirm state with the application server in
// process and the real transaction client "QuorvaneC.Class1" found through
// the registry: the stamp and the commands by state, rights and permission
// bits; the request the transaction manager receives; confirming with the
// date dialog and unconfirming (the bill changed and put back); the answers
// of a refused transaction; invalidating and restoring as one save; and the
// batch over the selected rows with its questions and summary.
#include <gtest/gtest.h>

#include "dialogs/DialogRegistration.h"
#include "forms/ConfirmDateDialog.h"
#include "kernel/knlDates.h"
#include "kernel/knlProps.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// The window ends through Free() rather than a plain delete, so the smart pointer needs this
// deleter. Open() creates the window without an owner, which leaves the pointer as the one that
// frees it.
struct TWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TConfirmWindowPtr = std::unique_ptr<TfrmDoubleTest, TWindowDeleter>;

// Change orders of the demo: unconfirmed, confirmed, invalid, and one under
// sign-off (TA011 "S").
constexpr const char* kOpenDoc = "20240105001";       // EC01, "N", one line
constexpr const char* kOpenDoc2 = "20240117001";      // EC01, "N"
constexpr const char* kOpenDoc3 = "20240121001";      // EC01, "N"
constexpr const char* kConfirmedDoc = "20240106001";  // EC01, "Y"
constexpr const char* kSignOffDoc = "20240112001";    // EC01, "N", TA011 "S"

// Shared ground for the tests below. A test queues answers on the driver, acts on the window, then
// compares three views: what the driver recorded, what the window's datasets hold, and what the
// database holds when read directly.
class ConfirmWindowTest : public ::testing::Test {
 public:
  // TEST_F builds a fixture without arguments, so the default serves the plain tests. A derived
  // fixture passes another interface code page, as the Big5 one does with "950".
  explicit ConfirmWindowTest(const AnsiString& UICodePage = "936") : world(UICodePage) {}
  TFormsWorld world;
  // Bound to a part of world, so it has to stay declared after it: members are initialised in the
  // order of their declaration.
  TScriptedModalDriver& driver = world.env.driver;

  void SetUp() override {
    SetResourceFolder(FORMS_RESOURCES_DIR);
    RegisterDocumentDialogs();
    // The registered texts begin with their own code, so a test can recognise a message by its
    // first characters. "%s" is where the variable part goes: a refusal reads "E200129 " followed
    // by the answer.
    world.env.host->Messages["C200002"] = "C200002";
    world.env.host->Messages["E200129"] = "E200129 %s";
    world.env.host->Messages["I200010"] = "I200010 %s";
    world.env.host->Messages["E000004"] = "E000004 %s";
    // The document's own date unless a test asks for today's.
    world.SysOverrides["SYS025"] = "0";
  }
  // One test replaces the date dialog's registration with an empty one. Registering again here
  // keeps that from reaching the next test, even when an assertion ended the test early.
  void TearDown() override { RegisterDocumentDialogs(); }

  TConfirmWindowPtr Open() {
    TConfirmWindowPtr w(static_cast<TfrmDoubleTest*>(CreateForm(TfrmDoubleTest::StaticClass(), nullptr)));
    // The program file and the work manager are set before Initialize, which runs against them.
    // The two switches after it put the window on the real transaction client and turn off staying
    // in add mode.
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    // EXPECT and not ASSERT: the fatal form returns without a value, which does not compile in a
    // function that returns the window.
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    w->RealConfirm = true;
    w->IsKeepOnAdd = false;
    // Whatever was shown while opening is dropped, so tests can count records from zero.
    driver.Records.clear();
    return w;
  }
  // Moves to the document; false when the window does not hold it.
  static bool Goto(TfrmDoubleTest& w, const char* Number) {
    return w.TestDm()->cdsMain->Locate("TA002", Variant(AnsiString(Number)), {});
  }
  std::string Scalar(const std::string& sql) { return world.env.Scalar(sql); }
  // Reads the database and not the window's dataset, so it shows what was really stored. Columns
  // come back joined by commas, and an empty one leaves its place: "TA007, TA010" of an
  // unconfirmed document gives "N,".
  std::string Head(const char* Number, const char* Columns) {
    return world.env.Query(std::string("SELECT ") + Columns + " FROM BOMTA WHERE TA002='" + Number + "'");
  }
  // The TB012 values of the document's lines in one string, for example "V,V,V" for three
  // invalidated lines.
  std::string Lines(const char* Number) {
    return world.env.Query(std::string("SELECT GROUP_CONCAT(TB012, ',') FROM BOMTB WHERE TB002='") + Number +
                           "' ORDER BY TB003");
  }
  // The bill rows of the document's parent items.
  std::string Bill(const char* Number) {
    // Snapshots taken before and after a command are compared as text. Whole rows are selected, so
    // a difference in any column shows, and sorting by the first three columns keeps the storage
    // order of rows out of the comparison.
    std::string out;
    for (const auto& row :
         world.env.db->Query(std::string("SELECT DISTINCT TB004 FROM BOMTB WHERE TB002='") + Number + "'")) {
      const std::string item = VarToStr(row[0]);
      for (const auto& [table, column] :
           {std::pair{"BOMMC", "MC001"}, std::pair{"BOMMD", "MD001"}, std::pair{"BOMMQ", "MQ001"}})
        out += std::string(table) + ":" +
               world.env.Query(std::string("SELECT * FROM ") + table + " WHERE " + column + "='" + item +
                               "' ORDER BY 1, 2, 3") +
               "\n";
    }
    return out;
  }
  // Records also holds the forms that were shown, such as the date dialog. Filtering on IsMessage
  // leaves the message boxes, in the order they appeared.
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r.Text);
    return out;
  }
  // The date dialog answered with the date typed in the window's layout.
  void AnswerDate(TfrmDoubleTest& w, TDateTime Date, TModalResult Button = mrOk) {
    // The text is built now but typed later, when the modal dialog opens and the driver runs the
    // answer. The lambda therefore captures text and Button by value; references would dangle once
    // this function has returned.
    AnsiString text;
    FormatDateByType(w.DateLayout, w.DateSeparator, text, Date);
    driver.Answer([text, Button](TCustomForm& form) {
      As<TEdit>(form.FindComponent("edDate01"))->SetText(text);
      As<TButton>(form.FindComponent(Button == mrOk ? "btnOK" : "btnCancel"))->Click();
    });
  }
  // Counts the calls that fetch records through the proxy. Tests take the number before a command
  // and again after it: equal means the window did not read again, greater means it did.
  int Reads() const { return world.env.proxy.Count("AS_GetRecords"); }
};

// Stamps are compared by content, row by row, so a test does not depend on whether the picture
// shares the stamp's bitmap or holds a copy.
std::vector<TColor> PixelsOf(TBitmap& Bitmap) {
  std::vector<TColor> out;
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) out.push_back(Bitmap.Canvas()->Pixels(x, y));
  return out;
}

// --- The state shown

TEST_F(ConfirmWindowTest, CommandsAndStampByStateRightsAndPermissionBits) {
  auto w = Open();
  ASSERT_TRUE(Goto(*w, kOpenDoc));
  TDataSet* head = w->TestDm()->cdsMain;
  const Word all = pmAllPermissions;
  // The stamp follows TA007 alone: "Y" without rights still shows stamp 1. The commands need the
  // state, the right and the host's bit together. "U" is the state that offers both directions,
  // each under its own bit, so taking pmConfirm away leaves unconfirming available.
  const struct {
    const char* Value;
    bool Rights;
    Word Bits;
    bool Confirm, Unconfirm, Invalid, Pressed;
    int Stamp;  // 0 none, 1 confirmed, 2 invalid, 3 not approved
  } cases[] = {
      {"N", true, all, true, false, true, false, 0},
      {"", true, all, true, false, true, false, 0},
      {"Y", true, all, false, true, false, false, 1},
      {"U", true, all, true, true, false, false, 3},
      // An invalid document offers nothing, not even the invalidate command.
      {"V", true, all, false, false, false, false, 2},
      {"X", true, all, false, false, false, false, 0},
      // Without the rights, or without the host's bits, nothing is offered.
      {"N", false, all, false, false, false, false, 0},
      {"Y", false, all, false, false, false, false, 1},
      {"V", false, all, false, false, false, false, 2},
      {"N", true, Word(all & ~pmConfirm), false, false, true, false, 0},
      {"N", true, Word(all & ~pmInvalidate), true, false, false, false, 0},
      {"Y", true, Word(all & ~pmUnconfirm), false, false, false, false, 1},
      {"U", true, Word(all & ~pmConfirm), false, true, false, false, 3},
      {"V", true, Word(all & ~pmInvalidate), false, false, false, false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.Value << "' rights " << c.Rights << " bits " << c.Bits);
    // One flag switches the three rights together; single commands are taken away through the
    // permission bits instead.
    w->CanConfirm = w->CanUnconfirm = w->CanInvalidate = c.Rights;
    w->Permissions = c.Bits;
    head->Edit();
    SetFieldText(head->FieldByName("TA007"), c.Value, false);
    // Posted before the state is updated, because a dataset still in edit mode offers nothing, as
    // the end of this test shows. The change stays in the client dataset and is never saved.
    head->Post();
    w->UpdateConfirmState();
    EXPECT_EQ(w->btnConfirm->Enabled(), c.Confirm);
    EXPECT_EQ(w->miConfirm->Enabled(), c.Confirm);
    EXPECT_EQ(w->btnUnConfirm->Enabled(), c.Unconfirm);
    EXPECT_EQ(w->miUnConfirm->Enabled(), c.Unconfirm);
    EXPECT_EQ(w->btnInvalid->Enabled(), c.Invalid);
    EXPECT_EQ(w->miInvalid->Enabled(), c.Invalid);
    EXPECT_EQ(w->btnInvalid->Down(), c.Pressed);
    EXPECT_EQ(w->miInvalid->Checked(), c.Pressed);
    // Indexed by the Stamp column. Slot 0 is a placeholder: without a stamp the picture must hold
    // no graphic at all, which is checked separately.
    TBitmap* stamps[] = {nullptr, w->StampConfirmed, w->StampInvalid, w->StampNotApproved};
    if (c.Stamp == 0)
      EXPECT_EQ(w->ImgConfirm->Picture()->Graphic(), nullptr);
    else
      EXPECT_EQ(PixelsOf(*w->ImgConfirm->Picture()->Bitmap()), PixelsOf(*stamps[c.Stamp]));
  }
  // While the document is edited, nothing is offered.
  w->CanConfirm = w->CanUnconfirm = w->CanInvalidate = true;
  w->Permissions = all;
  // This time the edit is left open on purpose. "N" with full rights and bits enabled confirm and
  // invalidate in the first case of the table, so the open edit is what disables them here.
  head->Edit();
  SetFieldText(head->FieldByName("TA007"), "N", false);
  w->UpdateConfirmState();
  EXPECT_FALSE(w->btnConfirm->Enabled());
  EXPECT_FALSE(w->btnInvalid->Enabled());
  // Cancel ends the open edit, and CancelUpdates then drops the changes posted in the loop.
  head->Cancel();
  w->TestDm()->cdsMain->CancelUpdates();
}

TEST_F(ConfirmWindowTest, TheSignOffStatusDecidesTheApprovedDocumentCommands) {
  auto w = Open();
  // Names the head field that holds the sign-off status. Without it the batch tests below take
  // documents whatever their status.
  w->SetFlowField("TA011");
  w->CanConfirm = w->CanUnconfirm = w->CanInvalidate = w->CanSignOff = true;
  ASSERT_TRUE(Goto(*w, kOpenDoc));
  TDataSet* head = w->TestDm()->cdsMain;
  // An "N" document needs status "3" for mConfirmErp, while "U" has it with "1" and with "0". A
  // "Y" document turns the same item into unconfirming, caption included, and has it with "0" but
  // not with "3". miGoConfirm follows TA007 alone: offered for "N" and "U", not for "Y" and "V".
  const struct {
    const char *Value, *Status;
    bool ConfirmErp, UpdateConfirm, SignOffConfirm;
    const char* Caption;
  } cases[] = {
      {"N", "3", true, true, true, "审核'已核准'单据"},
      {"N", "1", false, false, true, "审核'已核准'单据"},
      {"U", "1", true, true, true, "审核'已核准'单据"},
      {"U", "0", true, false, true, "审核'已核准'单据"},
      {"Y", "0", true, false, false, "取消审核'未处理'单据"},
      {"Y", "3", false, false, false, "取消审核'未处理'单据"},
      {"V", "3", false, false, false, "审核'已核准'单据"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Value << " " << c.Status);
    head->Edit();
    SetFieldText(head->FieldByName("TA007"), c.Value, false);
    SetFieldText(head->FieldByName("TA011"), c.Status, false);
    head->Post();
    w->UpdateConfirmState();
    EXPECT_EQ(w->mConfirmErp->Enabled(), c.ConfirmErp);
    EXPECT_EQ(w->mUpdateConfirm->Enabled(), c.UpdateConfirm);
    EXPECT_EQ(w->miGoConfirm->Enabled(), c.SignOffConfirm);
    EXPECT_EQ(w->mConfirmErp->Caption(), c.Caption);
  }
  // Without the confirm bit of the host, an approved document is not
  // confirmed from here.
  w->Permissions = Word(pmAllPermissions & ~pmConfirm);
  head->Edit();
  SetFieldText(head->FieldByName("TA007"), "N", false);
  SetFieldText(head->FieldByName("TA011"), "3", false);
  head->Post();
  w->UpdateConfirmState();
  EXPECT_FALSE(w->mConfirmErp->Enabled());
  // This command does not depend on the confirm bit: with "N" and "3" it stays enabled, just as in
  // the first case of the table.
  EXPECT_TRUE(w->mUpdateConfirm->Enabled());
  w->TestDm()->cdsMain->CancelUpdates();
}

// --- The request

TEST_F(ConfirmWindowTest, TheRequestItsDetailAndTheTransactionParameters) {
  // Blank attributes fall back to the defaults, and surrounding spaces do not count: "
  // Other.TxnManager " is sent trimmed, and "  " is treated like "". The program falls back to
  // DIZO27 in the same way.
  const struct {
    const char *Object, *Program;  // the program master's attributes
    const char *ProgID, *ProgramID;
  } cases[] = {
      {"", "", "Quorvane.TxnManager", "DIZO27"},
      {" Other.TxnManager ", "", "Other.TxnManager", "DIZO27"},
      {"", "ZZ27", "Quorvane.TxnManager", "ZZ27"},
      {"  ", " ", "Quorvane.TxnManager", "DIZO27"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.Object << "' '" << c.Program << "'");
    // Stored before the window opens, so the window finds these attributes whenever it reads the
    // program master.
    world.env.db->Exec("UPDATE ADMMB SET MB004=?, MB005=? WHERE MB001='DIZO27'", {c.Object, c.Program});
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    // The FLAG is changed behind the open window and then read in by the requery. Finding 41 in
    // the request shows that it carries the value the window last read. The document is looked up
    // again because the requery may leave another row current.
    world.env.db->Exec("UPDATE BOMTA SET FLAG=41 WHERE TA002=?", {kOpenDoc});
    w->Requery();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    // Kind 3 confirms and kind 2 unconfirms; elsewhere in these tests 1 invalidates and 0
    // restores.
    for (Byte kind : {Byte(3), Byte(2)}) {
      SCOPED_TRACE(int(kind));
      Variant params, request;
      // PrepareConfirm is called here without going through ChangeConfirm, so the test sets the
      // kind on the window itself.
      w->ConfirmKind = kind;
      ASSERT_TRUE(w->PrepareConfirm(kind, false, params, request));
      ASSERT_EQ(params.LowBound(1), 0);
      ASSERT_EQ(params.HighBound(1), 1);
      EXPECT_EQ(VarToStr(params[0]), c.ProgID);
      EXPECT_EQ(VarToStr(params[1]), c.ProgramID);
      ASSERT_EQ(request.LowBound(1), 0);
      ASSERT_EQ(request.HighBound(1), 9);
      // The first element is "TXN" plus the program chosen above, so "TXNZZ27" in the second case
      // and "TXNDIZO27" in the others.
      EXPECT_EQ(VarToStr(request[0]), AnsiString("TXN") + c.ProgramID);
      EXPECT_EQ(VarToStr(request[1]), "01");
      EXPECT_EQ(VarToStr(request[2]), "S");
      EXPECT_EQ(VarToStr(request[3]), "admin");
      // The type is checked besides the text because VarToStr also gives "" for an empty or null
      // variant. The element has to be a real, empty string.
      EXPECT_EQ(Variant(request[4]).Type(), varString);
      EXPECT_EQ(VarToStr(request[4]), "");
      EXPECT_EQ(VarToStr(request[6]), "936");
      EXPECT_EQ(VarToStr(request[7]), w->GetSystemCodePage());
      EXPECT_EQ(VarToStr(request[8]), "936");
      // The program master's flag (element 7 of its record is "Y").
      EXPECT_EQ(Variant(request[9]).Type(), varBoolean);
      EXPECT_TRUE(request[9].AsBoolean());
      const Variant detail = request[5];
      ASSERT_EQ(detail.LowBound(1), 0);
      // The upper bound is 8, so nine elements. 0 to 2 lead the detail and end with the command,
      // "DO" or "UNDO". 3 to 8 belong to the document: TA001, number, FLAG, a blank, the date and
      // the program.
      ASSERT_EQ(detail.HighBound(1), 2 + 6);
      EXPECT_EQ(VarToStr(detail[0]), "");
      EXPECT_EQ(VarToStr(detail[1]), "N");
      EXPECT_EQ(VarToStr(detail[2]), kind == 3 ? "DO" : "UNDO");
      EXPECT_EQ(VarToStr(detail[3]), "EC01");
      EXPECT_EQ(VarToStr(detail[4]), kOpenDoc);
      EXPECT_EQ(detail[5].AsInteger(), 41);
      EXPECT_EQ(VarToStr(detail[6]), "");
      if (kind == 3)
        EXPECT_EQ(VarToStr(detail[7]), "20240105");
      else
        EXPECT_TRUE(detail[7].IsEmpty()) << "an unconfirm without the question has no date";
      EXPECT_EQ(VarToStr(detail[8]), "DIZO27");
    }
  }
}

TEST_F(ConfirmWindowTest, TheDateWithoutTheQuestionIsTodayOrTheDocumentsAsStored) {
  // "1" in SYS025 takes today; "0" and an empty value take the document's own date. The layout
  // varies alongside to show that it has no influence: the date travels as yyyymmdd under layouts
  // 1, 3 and 4 alike.
  const struct {
    const char* Sys025;
    int Layout;
    bool Today;
  } cases[] = {{"1", 1, true}, {"0", 1, false}, {"", 3, false}, {"1", 4, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "SYS025 '" << c.Sys025 << "' layout " << c.Layout);
    // Both parameters are set before Open(), so the new window works with them from its start.
    world.SysOverrides["SYS025"] = c.Sys025;
    world.SysOverrides["SYS001"] = IntToStr(c.Layout);
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    Variant params, request;
    w->ConfirmKind = 3;
    ASSERT_TRUE(w->PrepareConfirm(3, false, params, request));
    EXPECT_EQ(VarToStr(request[5][7]), c.Today ? FormatDateTime("yyyymmdd", Date()) : AnsiString("20240105"));
    // The window's own check gets the very string that goes into the request, and it is the last
    // hook called while preparing.
    EXPECT_EQ(w->Calls.back(), "CanConfirmDoc " + VarToStr(request[5][7]));
  }
}

TEST_F(ConfirmWindowTest, WithTheQuestionAnyKindCarriesTheDateAsked) {
  // Both kinds are run because unconfirming differs without the question: there the date element
  // stays empty, while here it carries the date typed.
  for (Byte kind : {Byte(3), Byte(2)}) {
    for (bool allowed : {true, false}) {
      SCOPED_TRACE(::testing::Message() << int(kind) << " " << allowed);
      auto w = Open();
      w->DateAllowed = allowed;
      ASSERT_TRUE(Goto(*w, kOpenDoc));
      // Queued before PrepareConfirm, since the dialog is modal and is answered from within that
      // call. 29 February 2024 exists, 2024 being a leap year, and differs from the document's 5
      // January.
      AnswerDate(*w, EncodeDate(2024, 2, 29));
      Variant params, request;
      w->ConfirmKind = kind;
      // With the date refused, PrepareConfirm returns false, yet the check has been called with
      // the date typed. The dialog therefore comes first and the refusal after it.
      EXPECT_EQ(w->PrepareConfirm(kind, true, params, request), allowed);
      EXPECT_EQ(w->Calls.back(), "CanConfirmDoc 20240229");
      if (allowed) { EXPECT_EQ(VarToStr(request[5][7]), "20240229"); }
    }
  }
}

// --- Confirming and unconfirming

TEST_F(ConfirmWindowTest, ConfirmingWithTheDateChangesTheBillAndUnconfirmingPutsItBack) {
  auto w = Open();
  ASSERT_TRUE(Goto(*w, kOpenDoc));
  const std::string before = Bill(kOpenDoc);
  // A date other than the document's 20240105, so that finding 20240315 in TA003 proves the typed
  // date was stored.
  AnswerDate(*w, EncodeDate(2024, 3, 15));
  w->btnConfirm->Click();
  // Exactly one record, the date dialog. A message box would be a second one, and its text is then
  // printed.
  ASSERT_EQ(driver.Records.size(), 1u) << ::testing::PrintToString(Messages());
  EXPECT_EQ(driver.Records[0].ClassName, "TMzConfirmDateForm");
  EXPECT_EQ(Head(kOpenDoc, "TA007, TA010, TA003"), "Y,admin,20240315");
  EXPECT_EQ(Lines(kOpenDoc), "Y");
  const std::string after = Bill(kOpenDoc);
  // Guards the comparison further down: if confirming left the bill as it was, finding it equal to
  // before after the unconfirm would prove nothing.
  EXPECT_NE(after, before);
  // The window shows the confirmed document, its stamp and commands.
  TDataSet* head = w->TestDm()->cdsMain;
  EXPECT_EQ(head->FieldByName("TA002")->AsString(), kOpenDoc);
  EXPECT_EQ(head->FieldByName("TA007")->AsString(), "Y");
  EXPECT_EQ(PixelsOf(*w->ImgConfirm->Picture()->Bitmap()), PixelsOf(*w->StampConfirmed));
  EXPECT_FALSE(w->btnConfirm->Enabled());
  EXPECT_TRUE(w->btnUnConfirm->Enabled());
  EXPECT_TRUE(w->IsConfirmLocked());
  // The order of the hooks matters: the window may refuse the change before anything is asked, and
  // it sees the date only after the dialog was answered. Success is reported last.
  EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"ChangeConfirm 3 ask", "CanChangeConfirm 3",
                                               "CanConfirmDoc 20240315", "ConfirmSucceeded 3"}));
  // The dialog is kept for the next confirmation.
  TComponent* dialog = w->ConfirmDateDialog;
  ASSERT_NE(dialog, nullptr);
  // The window owns the dialog, so it is freed together with the window.
  EXPECT_EQ(dialog->Owner(), w.get());

  w->Calls.clear();
  driver.Records.clear();
  w->btnUnConfirm->Click();
  EXPECT_TRUE(driver.Records.empty()) << "no question for an unconfirm";
  EXPECT_EQ(Head(kOpenDoc, "TA007, TA010"), "N,");
  EXPECT_EQ(Lines(kOpenDoc), "N");
  EXPECT_EQ(Bill(kOpenDoc), before);
  EXPECT_EQ(head->FieldByName("TA007")->AsString(), "N");
  EXPECT_EQ(w->ImgConfirm->Picture()->Graphic(), nullptr);
  EXPECT_TRUE(w->btnConfirm->Enabled());
  // Without the question there is no date to check, so CanConfirmDoc is missing from this
  // sequence.
  EXPECT_EQ(w->Calls,
            (std::vector<AnsiString>{"ChangeConfirm 2", "CanChangeConfirm 2", "ConfirmSucceeded 2"}));

  // Again with the same dialog.
  AnswerDate(*w, EncodeDate(2024, 3, 16));
  // The menu item this time, where the first confirmation used the button. The dialog must be the
  // same object as before and still take the new date.
  w->miConfirm->Click();
  EXPECT_EQ(w->ConfirmDateDialog, dialog);
  EXPECT_EQ(Head(kOpenDoc, "TA007, TA003"), "Y,20240316");
}

TEST_F(ConfirmWindowTest, NoTransactionWithoutADateOrWhenTheWindowRefuses) {
  // The first three cases are stopped by the user or by the window's own hooks and stay silent. In
  // the last three the dialog cannot be offered, which the user is told in a message.
  const struct {
    const char* Name;
    std::function<void(ConfirmWindowTest&, TfrmDoubleTest&)> Arrange;
    const char* Message;  // shown, or nullptr for none
  } cases[] = {
      {"dialog cancelled",
       [](ConfirmWindowTest& t, TfrmDoubleTest& w) { t.AnswerDate(w, EncodeDate(2024, 3, 15), mrCancel); },
       nullptr},
      {"date refused",
       [](ConfirmWindowTest& t, TfrmDoubleTest& w) {
         w.DateAllowed = false;
         t.AnswerDate(w, EncodeDate(2024, 3, 15));
       },
       nullptr},
      {"change refused", [](ConfirmWindowTest&, TfrmDoubleTest& w) { w.ChangeAllowed = false; }, nullptr},
      {"no dialog", [](ConfirmWindowTest&, TfrmDoubleTest&) { RegisterConfirmDateDialog({}); },
       "There is no ConfirmDate !"},
      // The dialog takes its date and label from the head's confirm date field.
      {"no such confirm date field",
       [](ConfirmWindowTest&, TfrmDoubleTest& w) { w.SetConfirmDateField("TA999"); },
       "There is no ConfirmDate !"},
      {"no confirm date field named",
       [](ConfirmWindowTest&, TfrmDoubleTest& w) { w.SetConfirmDateField(""); }, "There is no ConfirmDate !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    // FLAG is part of the snapshot, so a save that left TA007 alone but changed the FLAG would be
    // noticed too.
    const std::string before = Head(kOpenDoc, "TA007, FLAG") + Bill(kOpenDoc);
    // Arranged once the window is open and on its document, so it is the command that meets the
    // obstacle and not the opening.
    c.Arrange(*this, *w);
    const int reads = Reads();
    EXPECT_FALSE(w->ChangeConfirm(3, true));
    EXPECT_EQ(Head(kOpenDoc, "TA007, FLAG") + Bill(kOpenDoc), before);
    const std::vector<AnsiString> messages = Messages();
    if (c.Message != nullptr) {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], c.Message);
    } else {
      EXPECT_TRUE(messages.empty()) << ::testing::PrintToString(messages);
    }
    for (const AnsiString& call : w->Calls) EXPECT_EQ(call.find("ConfirmSucceeded"), AnsiString::npos);
    // A refused change does not even reopen the document.
    if (!w->ChangeAllowed) { EXPECT_EQ(Reads(), reads); }
    // Undoes the "no dialog" case. Without this the two field cases after it would get the same
    // message from the missing registration and pass without testing the field.
    RegisterDocumentDialogs();
  }
}

TEST_F(ConfirmWindowTest, ARefusedTransactionShowsItsAnswer) {
  // A confirmed document is refused with the coded message E 200129: shown,
  // then the command ends silently without reopening the document.
  {
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kConfirmedDoc));
    const std::string before = Bill(kConfirmedDoc);
    const int reads = Reads();
    // Called directly because the confirm command is disabled for a confirmed document. EAbort is
    // the silent exception: the answer has already been shown, so nobody reports it a second time.
    EXPECT_THROW(w->ChangeConfirm(3, false), EAbort);
    const std::vector<AnsiString> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].substr(0, 8), "E200129 ");
    EXPECT_NE(messages[0].find("已审核"), AnsiString::npos) << messages[0];
    EXPECT_EQ(Reads(), reads);
    // The failure hook runs before the exception leaves ChangeConfirm, so a window can still react
    // to the refusal.
    EXPECT_EQ(w->Calls.back(), "ConfirmFailed 3");
    EXPECT_EQ(Bill(kConfirmedDoc), before);
  }
  // A stale FLAG: the document was changed since it was read.
  {
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    // The request carries the FLAG as the window read it. Raising the stored one by 1 makes the
    // two differ, and the transaction is refused with the document and its bill untouched.
    world.env.db->Exec("UPDATE BOMTA SET FLAG=FLAG+1 WHERE TA002=?", {kOpenDoc});
    const std::string before = Bill(kOpenDoc);
    EXPECT_THROW(w->ChangeConfirm(3, false), EAbort);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].substr(0, 8), "E200129 ");
    EXPECT_EQ(Head(kOpenDoc, "TA007"), "N");
    EXPECT_EQ(Bill(kOpenDoc), before);
  }
  // Failures without a coded message show their text, and the document is
  // reopened; the command reports the failure.
  const struct {
    const char* Name;
    std::function<void(ConfirmWindowTest&)> Arrange;
    const char* Text;
  } uncoded[] = {
      {"foreign object",
       [](ConfirmWindowTest& t) {
         t.world.env.db->Exec("UPDATE ADMMB SET MB004='Evil.Object' WHERE MB001='DIZO27'");
       },
       "Evil.Object"},
      {"server unreachable",
       [](ConfirmWindowTest& t) {
         // The server class is not registered: the client cannot reach it.
         const std::string file = std::getenv("REGISTRY_FILE");
         std::string text = ReadFileBytes(file);
         const auto at = text.find("[HKEY_CLASSES_ROOT\\Quorvane.TxnManager]");
         ASSERT_NE(at, std::string::npos);
         // The registry is a text file here. Renaming the key keeps the file well formed while the
         // class can no longer be found by its name.
         text.replace(at, std::string("[HKEY_CLASSES_ROOT\\Quorvane.TxnManager]").size(),
                      "[HKEY_CLASSES_ROOT\\Quorvane.Elsewhere]");
         WriteFileAtomic(file, text);
       },
       "class string"},
  };
  for (const auto& c : uncoded) {
    SCOPED_TRACE(c.Name);
    // Arranged before the window opens, so both the program master and the registry are already
    // changed when it starts.
    c.Arrange(*this);
    auto w = Open();
    ASSERT_TRUE(Goto(*w, kOpenDoc));
    const std::string before = Head(kOpenDoc, "TA007, FLAG") + Bill(kOpenDoc);
    const int reads = Reads();
    EXPECT_FALSE(w->ChangeConfirm(3, false));
    const std::vector<AnsiString> messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(c.Text), AnsiString::npos) << messages[0];
    EXPECT_GT(Reads(), reads);
    EXPECT_EQ(Head(kOpenDoc, "TA007, FLAG") + Bill(kOpenDoc), before);
    // Both arrangements are undone after each case, whichever one ran, so the second case does not
    // fail for the first one's reason.
    world.env.db->Exec("UPDATE ADMMB SET MB004='' WHERE MB001='DIZO27'");
    world.env.WriteRegistry(true);
  }
}

TEST_F(ConfirmWindowTest, AutomaticConfirmationOfANewDocumentUsesTheAssignedNumber) {
  auto w = Open();
  w->AutoConfirm = 1;
  ASSERT_TRUE(w->AddRecord(true));
  TDataSet* head = w->TestDm()->cdsMain;
  head->FieldByName("TA001")->SetAsString("EC01");
  // The number typed is taken: the server numbers the document by its date.
  head->FieldByName("TA002")->SetAsString(kOpenDoc);
  head->FieldByName("TA003")->SetAsString("20240301");
  head->FieldByName("TA009")->SetAsString("20240301");
  // Switches on the server's numbering for TA002. The number typed above is then replaced when the
  // record is saved.
  w->TestDm()->AutoKeyField = "TA002";
  w->TestDm()->AutoKeyFlag = true;
  TDataSet* body = w->TestDm()->cdsBody1;
  body->Append();
  // Item and version are taken from a stored line, so the new document refers to a bill that
  // exists.
  body->FieldByName("TB004")->SetAsString(
      Scalar("SELECT TB004 FROM BOMTB WHERE TB002='" + std::string(kOpenDoc) + "'"));
  // The bill's current version, as the open document on that item carries it.
  body->FieldByName("TB107")->SetAsString(
      Scalar("SELECT TB107 FROM BOMTB WHERE TB002='" + std::string(kOpenDoc) + "'"));
  body->FieldByName("TB007")->SetAsString("0003");
  body->Post();
  // The save also confirms, and a refused confirmation ends in EAbort, as the test above shows. It
  // is caught here so that the failure prints the messages that were shown.
  try {
    ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  } catch (const EAbort&) {
    FAIL() << ::testing::PrintToString(Messages());
  }
  const std::string number = w->SavedNumber;
  ASSERT_FALSE(number.empty());
  ASSERT_NE(number, kOpenDoc);
  // No date is asked on this path. With SYS025 at "0" the confirmation takes the document's own
  // date, here the 20240301 entered above.
  EXPECT_EQ(Head(number.c_str(), "TA007, TA003"), "Y,20240301") << ::testing::PrintToString(Messages());
  EXPECT_EQ(Head(kOpenDoc, "TA007"), "N") << "the typed number's document is left alone";
  EXPECT_EQ(head->FieldByName("TA002")->AsString(), number);
  EXPECT_EQ(head->FieldByName("TA007")->AsString(), "Y");
}

// --- Invalidating and restoring

TEST_F(ConfirmWindowTest, InvalidatingAndRestoringAreOneSaveEach) {
  // A document with three lines, its FLAG at the end of its range.
  const char* number = "20240105001";
  // The save below stores 1 and not 1000: after 999 the FLAG starts again from 1.
  world.env.db->Exec("UPDATE BOMTA SET FLAG=999 WHERE TA002=?", {number});
  world.env.db->Exec(
      "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, FLAG, TB001, TB002, TB003, TB004, TB012) "
      "SELECT COMPANY, CREATOR, USR_GROUP, 1, TB001, TB002, '0002', TB004, 'N' FROM BOMTB WHERE TB002=?",
      {number});
  // By now the document has two lines, so the source is limited to '0001'. Without that condition
  // the insert would produce line '0003' twice.
  world.env.db->Exec(
      "INSERT INTO BOMTB (COMPANY, CREATOR, USR_GROUP, FLAG, TB001, TB002, TB003, TB004, TB012) "
      "SELECT COMPANY, CREATOR, USR_GROUP, 1, TB001, TB002, '0003', TB004, 'N' FROM BOMTB WHERE TB002=? "
      "AND TB003='0001'",
      {number});
  auto w = Open();
  // Names the line field that follows the head's TA007. This is what brings TB012 into the same
  // save.
  w->SetConfirmLinkField("TB012");
  ASSERT_TRUE(Goto(*w, number));
  // Kept for comparison: whatever the command does with the map while saving, it has to be as it
  // was afterwards.
  const AnsiString keptMap = w->TestDm()->HeadToBodyMap;
  TDataSet* head = w->TestDm()->cdsMain;

  // Cancelled question: nothing.
  driver.AnswerWith(mrCancel);
  w->btnInvalid->Click();
  // The text shown ends in a space that the registered message does not have; the batch summaries
  // end in one too.
  EXPECT_EQ(Messages(), std::vector<AnsiString>{"C200002 "});
  EXPECT_TRUE(w->TestDm()->Saves.empty());
  EXPECT_EQ(Head(number, "TA007, FLAG"), "N,999");

  driver.AnswerWith(mrOk);
  w->btnInvalid->Click();
  // The whole list is compared: one single save carries the head, the new FLAG and the three
  // lines. Separate saves for head and lines would make the list longer.
  ASSERT_EQ(w->TestDm()->Saves, std::vector<AnsiString>{"TA007=V FLAG=1 TB012=V,V,V"});
  EXPECT_EQ(Head(number, "TA007"), "V");
  EXPECT_EQ(Lines(number), "V,V,V");
  EXPECT_EQ(w->TestDm()->HeadToBodyMap, keptMap);
  EXPECT_EQ(w->EditState(), esBrowse);
  // The window shows what the server stored.
  EXPECT_EQ(head->FieldByName("TA002")->AsString(), number);
  // Compared with the database and not with a fixed number, which shows that the window has taken
  // over the stored FLAG.
  EXPECT_EQ(head->FieldByName("FLAG")->AsString(),
            AnsiString(Scalar("SELECT FLAG FROM BOMTA WHERE TA002='" + std::string(number) + "'")));
  EXPECT_EQ(PixelsOf(*w->ImgConfirm->Picture()->Bitmap()), PixelsOf(*w->StampInvalid));
  EXPECT_FALSE(w->miInvalid->Checked());
  EXPECT_FALSE(w->btnInvalid->Down());
  EXPECT_FALSE(w->btnInvalid->Enabled());
  EXPECT_FALSE(w->miInvalid->Enabled());
  EXPECT_FALSE(w->btnConfirm->Enabled());
  EXPECT_FALSE(w->btnUnConfirm->Enabled());

  // Restoring is a save of its own as well.
  EXPECT_TRUE(w->ChangeConfirm(0, false));
  ASSERT_EQ(w->TestDm()->Saves.size(), 2u);
  // Eight characters cover "TA007=N " and leave the FLAG and the lines out; the lines are checked
  // in the database below.
  EXPECT_EQ(w->TestDm()->Saves[1].substr(0, 8), "TA007=N ");
  EXPECT_EQ(Head(number, "TA007"), "N");
  EXPECT_EQ(Lines(number), "N,N,N");
  EXPECT_FALSE(w->miInvalid->Checked());
  EXPECT_TRUE(w->btnConfirm->Enabled());
  EXPECT_TRUE(w->btnInvalid->Enabled());
}

// Invalidating is an ordinary save and fails like one: the call returns false and does not throw
// EAbort. The stored document keeps the other user's FLAG.
TEST_F(ConfirmWindowTest, AFailedInvalidationLeavesNothingBehind) {
  auto w = Open();
  ASSERT_TRUE(Goto(*w, kOpenDoc));
  // Another user changed the document since it was read.
  world.env.db->Exec("UPDATE BOMTA SET FLAG=FLAG+5 WHERE TA002=?", {kOpenDoc});
  const std::string before = Head(kOpenDoc, "TA007, FLAG") + Lines(kOpenDoc);
  EXPECT_FALSE(w->ChangeConfirm(1, false));
  EXPECT_EQ(Head(kOpenDoc, "TA007, FLAG") + Lines(kOpenDoc), before);
  TDataSet* head = w->TestDm()->cdsMain;
  EXPECT_EQ(head->State(), dsBrowse);
  // No change may stay pending, or the next save of this window would send the abandoned "V"
  // along.
  EXPECT_EQ(w->TestDm()->cdsMain->ChangeCount(), 0);
  EXPECT_EQ(head->FieldByName("TA007")->AsString(), "N");
  EXPECT_EQ(w->EditState(), esBrowse);
}

// --- The batch

class BatchConfirmTest : public ConfirmWindowTest {
 protected:
  explicit BatchConfirmTest(const AnsiString& UICodePage = "936") : ConfirmWindowTest(UICodePage) {}
  // Selects the documents, in this order, in the browse grid.
  void Select(TfrmDoubleTest& w, std::initializer_list<const char*> Numbers) {
    // The earlier selection is cleared first, so the batch sees these documents and no others.
    // SelectRecord marks the current row, which is why each document is looked up before it.
    w.gdHead->UnselectAll();
    for (const char* n : Numbers) {
      ASSERT_TRUE(Goto(w, n)) << n;
      w.gdHead->SelectRecord();
    }
  }
};

TEST_F(BatchConfirmTest, QuestionsAnswersAndTheSummary) {
  const AnsiString key2 = "EC01-20240117001", key3 = "EC01-20240121001";
  // A failed row asks whether to go on. After yes to all, later failures are counted without a
  // question. No and cancel end the batch at once, and rows not reached are not counted: stopping
  // at the second of three gives "2,1,0,1", a total of 2 and not 3.
  const struct {
    const char* Name;
    std::vector<const char*> Stale;     // changed by another user after reading
    std::vector<TModalResult> Answers;  // to the questions, in order
    const char* Counts;                 // total, done, raised, failed
    AnsiString Failed;                  // the failure list
    const char* States;                 // TA007 of the three open documents after
  } cases[] = {
      {"yes to all quiets the later questions",
       {kOpenDoc2, kOpenDoc3},
       {mrYesToAll},
       "3,1,0,2",
       key2 + "," + key3,
       "Y,N,N"},
      {"yes asks again", {kOpenDoc2, kOpenDoc3}, {mrYes, mrYes}, "3,1,0,2", key2 + "," + key3, "Y,N,N"},
      {"no stops", {kOpenDoc2, kOpenDoc3}, {mrNo}, "2,1,0,1", key2, "Y,N,N"},
      {"cancel stops", {kOpenDoc2, kOpenDoc3}, {mrCancel}, "2,1,0,1", key2, "Y,N,N"},
      // The answer of one row does not make the next, successful one fail.
      {"a success after a yes", {kOpenDoc2}, {mrYes}, "3,2,0,1", key2, "Y,N,Y"},
      {"all done", {}, {}, "3,3,0,0", "", "Y,Y,Y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto w = Open();
    // With the status field named, the document with "S" drops out. Together with the confirmed
    // one that leaves three of the five selected rows, the total in the cases that run to the end.
    w->SetFlowField("TA011");
    // The document under sign-off and the confirmed one are not for this batch.
    Select(*w, {kOpenDoc, kOpenDoc2, kSignOffDoc, kOpenDoc3, kConfirmedDoc});
    // Changed after the window has read its rows, so these documents are refused for a stale FLAG
    // when their turn comes.
    for (const char* n : c.Stale) world.env.db->Exec("UPDATE BOMTA SET FLAG=FLAG+1 WHERE TA002=?", {n});
    for (TModalResult a : c.Answers) driver.AnswerWith(a);
    const int reads = Reads();
    w->miBBConfirm->Click();
    // An answer left over would mean that fewer questions came than the case expects.
    EXPECT_EQ(driver.PendingAnswers(), 0u);
    std::vector<AnsiString> questions, summaries;
    // The question on a failed row has a yes to all button and the summary has not, which is
    // enough to tell them apart.
    for (const auto& r : driver.Records)
      (r.Buttons.Contains(mbYesToAll) ? questions : summaries).push_back(r.Text);
    EXPECT_EQ(questions.size(), c.Answers.size()) << ::testing::PrintToString(questions);
    for (const AnsiString& q : questions) EXPECT_EQ(q.substr(0, 8), "E200129 ") << q;
    int counts[4] = {};
    sscanf(c.Counts, "%d,%d,%d,%d", &counts[0], &counts[1], &counts[2], &counts[3]);
    // The list of failed documents belongs to the text only when something failed; otherwise the
    // sentence ends after the counts.
    const AnsiString summary = counts[3] > 0
                                   ? Format("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s",
                                            {counts[0], counts[1], counts[2], counts[3], " " + c.Failed})
                                   : Format("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.",
                                            {counts[0], counts[1], counts[2], counts[3]});
    EXPECT_EQ(summaries, std::vector<AnsiString>{"I200010 " + summary + " "});
    EXPECT_EQ(Head(kOpenDoc, "TA007") + "," + Head(kOpenDoc2, "TA007") + "," + Head(kOpenDoc3, "TA007"),
              c.States);
    EXPECT_EQ(Head(kSignOffDoc, "TA007"), "N");
    EXPECT_TRUE(w->gdHead->SelectedList().empty());
    EXPECT_FALSE(w->BatchRunning);
    EXPECT_GT(Reads(), reads) << "the batch ends with a requery";
    // Undone for the next case (each opens its own window over the same
    // data; the batch's requery shows the documents from the last one on).
    auto undo = Open();
    for (const char* n : {kOpenDoc, kOpenDoc2, kOpenDoc3})
      if (Head(n, "TA007") == "Y") {
        // The cases share one database, so documents confirmed by this one are set back. A fresh
        // window has read their current FLAG, which the transaction compares.
        ASSERT_TRUE(Goto(*undo, n));
        driver.Records.clear();
        EXPECT_TRUE(undo->ChangeConfirm(2, false)) << ::testing::PrintToString(Messages());
        EXPECT_EQ(Head(n, "TA007"), "N");
      }
  }
}

TEST_F(BatchConfirmTest, VetoesAndErrorsCountPerRowAndTheListBreaksAfterEveryFifth) {
  // Without the sign-off field every unconfirmed document is taken.
  auto w = Open();
  // The window's hook now refuses each change, so every row taken fails without reaching the
  // transaction.
  w->ChangeAllowed = false;
  w->miBBSelectAllClick(w.get());
  std::vector<AnsiString> open;
  TDataSet* head = w->TestDm()->cdsMain;
  // The expected list is built from the same dataset in its own order, since the summary names the
  // failures in the order of the rows.
  for (head->First(); !head->Eof(); head->Next())
    if (head->FieldByName("TA007")->AsString() == "N")
      open.push_back(head->FieldByName("TA001")->AsString() + "-" + head->FieldByName("TA002")->AsString());
  // With five or fewer there would be no line break to check.
  ASSERT_GE(open.size(), 6u);
  AnsiString list = " ";
  for (size_t i = 0; i < open.size(); ++i) {
    list += open[i];
    // The break follows the fifth entry: for i = 4, (4 + 1) % 5 is 0 and the separator becomes a
    // comma with a line break. After the last entry there is no separator, even when the count is
    // a multiple of five.
    if (i + 1 < open.size()) list += (i + 1) % 5 == 0 ? ",\r\n" : ",";
  }
  w->BatchConfirm(3);
  ASSERT_EQ(Messages().size(), 1u) << "a vetoed row asks nothing";
  const int n = int(open.size());
  EXPECT_EQ(Messages()[0],
            "I200010 " +
                Format("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.失败的单据有:%s", {n, 0, 0, n, list}) + " ");
  // Five documents were confirmed beforehand, and the refused batch has added none.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA007='Y'"), "5");

  // A row that raises is counted apart, and the batch goes on.
  std::string registry = ReadFileBytes(std::getenv("REGISTRY_FILE"));
  const std::string client = "[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]";
  // Hides the transaction client's class this time, not the server's. Creating the client then
  // raises, where the refusal above only made the row fail.
  registry.replace(registry.find(client), client.size(), "[HKEY_CLASSES_ROOT\\QuorvaneC.Elsewhere]");
  WriteFileAtomic(std::getenv("REGISTRY_FILE"), registry);
  w = Open();
  Select(*w, {kOpenDoc, kOpenDoc2});
  w->BatchConfirm(3);
  // Rows that raised go into the third count and not into the failed ones, so the summary has no
  // list.
  EXPECT_EQ(Messages(),
            std::vector<AnsiString>{"I200010 " +
                                    Format("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.", {2, 0, 2, 0}) + " "});
  EXPECT_FALSE(w->BatchRunning);
}

TEST_F(BatchConfirmTest, UnconfirmingTheSelectedConfirmedDocuments) {
  auto w = Open();
  w->SetFlowField("TA011");
  // Two rows are selected, but only the confirmed one suits an unconfirm. The unsuitable row is
  // left out of the total, so the summary counts 1 and not 2.
  Select(*w, {kOpenDoc, kConfirmedDoc});
  w->miBBCancelConfirm->Click();
  EXPECT_EQ(Messages(),
            std::vector<AnsiString>{"I200010 " +
                                    Format("共有%d笔资料,成功%d笔.异常%d笔.失败%d笔.", {1, 1, 0, 0}) + " "});
  EXPECT_EQ(Head(kConfirmedDoc, "TA007, TA010"), "N,");
  EXPECT_EQ(Head(kOpenDoc, "TA007"), "N");
  // Nothing selected: nothing happens.
  driver.Records.clear();
  // The batch before has emptied the selection, so this call has no rows. Not even a summary with
  // zeros is shown.
  w->BatchConfirm(2);
  EXPECT_TRUE(driver.Records.empty());
}

// --- A Big5 interface

class ConfirmBig5Test : public BatchConfirmTest {
 protected:
  // 950 is the Windows code page for Big5; the other fixtures run with 936.
  ConfirmBig5Test() : BatchConfirmTest("950") {}
};

// The language texts come in the interface's code page: the approved
// document's item and the batch summary show them as they are.
TEST_F(ConfirmBig5Test, TheLanguageTextsAreShownInBig5) {
  auto w = Open();
  w->SetFlowField("TA011");
  w->CanConfirm = true;
  ASSERT_TRUE(Goto(*w, kOpenDoc));
  w->UpdateConfirmState();
  // The caption holds bytes in the interface's code page, so the expected text is converted from
  // Unicode to 950 before comparing.
  EXPECT_EQ(w->mConfirmErp->Caption(), WideToAnsi(u"審核'已核准'單據", 950));
  ASSERT_TRUE(Goto(*w, kConfirmedDoc));
  w->UpdateConfirmState();
  EXPECT_EQ(w->mConfirmErp->Caption(), WideToAnsi(u"取消審核'未處理'單據", 950));

  // The confirmed document is not for the batch.
  Select(*w, {kOpenDoc, kConfirmedDoc});
  w->miBBConfirm->Click();
  ASSERT_EQ(driver.Records.size(), 1u);
  const AnsiString summary = WideToAnsi(u"共有1筆資料,成功1筆.異常0筆.失敗0筆.", 950);
  // Searched for and not compared as a whole, because the message also carries its code in front
  // and a space behind.
  EXPECT_NE(driver.Records[0].Text.find(summary), AnsiString::npos) << driver.Records[0].Text;
  EXPECT_EQ(Head(kOpenDoc, "TA007"), "Y");
}

}  // namespace
}  // namespace dizo::test
