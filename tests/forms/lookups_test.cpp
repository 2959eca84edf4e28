// The document window's lookups, value pickers and help with a fake host
// manager and the application server in process: the help rules and the
// help call, the lookup's search text and how its rows fill the fields and
// records, the lookup messages, the calendar, the phrases, the value pick
// list and the hand-shake with the maker's lookup controls.
#include <gtest/gtest.h>

#include "forms/Lookups.h"
#include "kernel/knlLog.h"
#include "platform/rtl/FileUtils.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmLookupTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// The base is two digits for the three-letter module followed by the program's two digits: COPI06
// gives 11 and 06. Lower case is accepted, and the module's digits can differ with the second
// argument, as ACRA02 gives 6402 for 90 but 6102 for 50. A module without an entry, a bare module
// name and an empty ID all give an empty base.
TEST(HelpRules, BaseIDFromTheProgramID) {
  const struct {
    const char* id;
    const char *base90, *base50;
  } cases[] = {{"COPI06", "1106", "1106"},
               {"invq01", "1401", ""},
               {"ACRA02", "6402", "6102"},
               {"PURM03", "8403", "8103"},
               {"DIZO27", "", ""},
               {"BOMB11", "", ""},
               {"COP", "", ""},
               {"", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(HelpBaseID(c.id, 90), c.base90);
    EXPECT_EQ(HelpBaseID(c.id, 50), c.base50);
  }
}

// A context is the base, then 1 for a head field or 2 for a grid field, then the field name's
// third to fifth characters: TA003 gives 1106, 1 and 003. With 90 those characters must be digits,
// otherwise the result is the base with 0000. With 50 they are taken as they are, so CREATOR gives
// EAT. A control's own help context wins over all of this, and fields of a dataset other than
// cdsMain fall back to 0000.
TEST(HelpRules, ContextOfTheActiveControl) {
  auto edit = [](const char* field, const char* dataSet) {
    THelpTarget t;
    t.HasControl = true;
    t.HasDataField = true;
    t.DataField = field;
    t.DataSetName = dataSet;
    return t;
  };
  auto grid = [](const char* field) {
    THelpTarget t;
    t.HasControl = true;
    t.InDataGrid = true;
    t.GridField = field;
    return t;
  };
  THelpTarget own = edit("TA003", "cdsMain");
  own.HelpContext = 4711;
  THelpTarget plain;
  plain.HasControl = true;
  const struct {
    const char* name;
    THelpTarget target;
    const char *context90, *context50;
  } cases[] = {{"inactive window", THelpTarget{}, "11060000", "11060000"},
               {"no data field", plain, "11060000", "11060000"},
               {"own help context", own, "4711", "4711"},
               {"head field", edit("TA003", "cdsMain"), "11061003", "11061003"},
               {"field of another dataset", edit("TB003", "cdsBody"), "11060000", "11060000"},
               {"head field without a number", edit("UDF01", "cdsMain"), "11060000", "11061F01"},
               {"grid field", grid("TB003"), "11062003", "11062003"},
               {"grid field without a number", grid("CREATOR"), "11060000", "11062EAT"},
               {"grid without a selected field", grid(""), "11060000", "11060000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HelpContextOf("1106", c.target, 90), c.context90);
    EXPECT_EQ(HelpContextOf("1106", c.target, 50), c.context50);
  }
}

// Thousands separators are dropped just for a numeric field with 90; a comma in a text key such as
// "PU,3001" belongs to the key and must survive.
TEST(LookupRules, SearchTextAndCalendarStart) {
  EXPECT_EQ(LookupSearchText("1,234.50", true, 90), "1234.50");
  EXPECT_EQ(LookupSearchText("1,234.50", true, 50), "1,234.50");
  EXPECT_EQ(LookupSearchText("PU,3001", false, 90), "PU,3001");
  // Today is handed in as a fixed date, so the fallback cases give the same result on whatever day
  // the test runs.
  const TDateTime today = EncodeDate(2026, 12, 19);
  const struct {
    bool dateField;
    TDateTime value;
    const char *text, *start;
  } cases[] = {{true, 0, "", "20261219"},           {true, EncodeDate(2024, 3, 5), "", "20240305"},
               {false, 0, "20240305", "20240305"},  {false, 0, " 20240305 ", "20240305"},
               {false, 0, "", "20261219"},          {false, 0, "20240230", "20261219"},
               {false, 0, "2024/03/05", "20261219"}};
  // A date field starts the calendar at its value, and the value 0 counts as empty. A text field
  // must hold a real date as eight digits once blanks are trimmed: " 20240305 " is accepted, while
  // 20240230, which no calendar has, and 2024/03/05 start at today.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(CalendarStartDate(c.dateField, c.value, c.text, today), c.start);
  }
  for (int layout = 0; layout <= 6; ++layout) EXPECT_EQ(CalendarRocYears(layout), layout == 4 || layout == 5);
}

// Lets a unique_ptr own a form that must be released through Free. In the tests below the window
// is a local, so it is gone before the fixture's world is torn down.
struct TLookupWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TLookupWindowPtr = std::unique_ptr<TfrmLookupTest, TLookupWindowDeleter>;

// The window of the demo's administrator with its head record in edit and
// a new body line; the fake lookup window answers with Rows.
class LookupsTest : public ::testing::Test {
 protected:
  // The handler reads Rows at the time of the call, so a test may set it after the window is open.
  // Left unset, it is an empty Variant, which the lookup takes as nothing chosen.
  LookupsTest() {
    host().F2Window->Handlers["F2GetData"] = [this](std::vector<Variant>&) { return Rows; };
  }
  TFakeHostManager& host() { return *world.env.host; }
  // The program file and the fake host manager are set before Initialize. The head is then put in
  // edit and the body in insert, because a lookup writes into the current records and fails on a
  // dataset that is only browsing.
  TLookupWindowPtr Open(const AnsiString& programFile = kPluginFile) {
    TLookupWindowPtr w(static_cast<TfrmLookupTest*>(CreateForm(TfrmLookupTest::StaticClass(), nullptr)));
    w->SetProgramFile(programFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    TClientDataSet* head = w->Dm()->cdsMain;
    head->Open();
    head->Edit();
    w->Dm()->cdsBody->Append();
    return w;
  }
  // The window active with the focus on the control.
  static void Focus(TfrmLookupTest& w, TWinControl* control) {
    // Activation comes first: the help and the search text depend on the active control, and an
    // inactive window counts as having none.
    w.Activate();
    w.FocusControl(control);
  }
  // The search text and flags of the last lookup (the host's argument array).
  Variant LastLookupArgs() {
    // The first argument is itself an array. The tests read the lookup's name at 0, its code at 1,
    // the several-rows flag at 3, the search text at 4 and the window's handle at 7. Without a
    // call the result is an empty Variant, hence the IsArray checks.
    const TFakeService::TCall* call = host().F2Window->Last("F2GetData");
    return call != nullptr ? call->Args[0] : Variant();
  }
  static Variant Row(std::initializer_list<Variant> values) { return VarArrayOf(values); }

  // Must stay above the driver reference, which is bound to a member of this object during
  // construction.
  TFormsWorld world;
  TScriptedModalDriver& driver = world.env.driver;
  Variant Rows;
};

TEST_F(LookupsTest, F1CallsTheHostsHelpWithTheProgramAndTheContext) {
  TLookupWindowPtr w = Open("C:\\Erp\\Programs\\9.0\\COPI06C.so");
  // Nothing has the focus yet, so this first call asks for the program's general page, 11060000.
  w->ShowHelp();
  Focus(*w, w->edtDocDate);
  w->ShowHelp();
  w->grdBody->SetSelectedField(w->Dm()->cdsBody->FieldByName("TB004"));
  Focus(*w, w->grdBody);
  w->ShowHelp();
  // This edit is bound to a head field, yet its own help context of 321 must be sent instead of
  // one built from the field.
  w->edtReason->HelpContext = 321;
  Focus(*w, w->edtReason);
  Word f1 = VK_F1;
  // The last call goes through the key handler, to show that F1 reaches the same help code as a
  // direct ShowHelp.
  w->FormKeyDown(w.get(), f1, {});
  ASSERT_EQ(host().HelpCalls.size(), 4u);
  const char* contexts[] = {"11060000", "11061003", "11062004", "321"};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Variant& call = host().HelpCalls[i];
    ASSERT_TRUE(call.IsArray());
    EXPECT_EQ(VarToStr(call.GetElement({0})), "COP");
    EXPECT_EQ(VarToStr(call.GetElement({1})), contexts[i]);
  }
}

TEST_F(LookupsTest, TheChangeOrderProgramHasNoHelp) {
  TLookupWindowPtr w = Open();  // DIZO27
  Focus(*w, w->edtDocDate);
  // DIZO27 has no help base, so the host must not be called even though a head field has the
  // focus.
  w->ShowHelp();
  EXPECT_TRUE(host().HelpCalls.empty());
}

TEST_F(LookupsTest, ALookupSearchesWithTheActiveEditsTextWithoutThousandsSeparators) {
  TLookupWindowPtr w = Open();
  // The quantity is numeric, so its comma is a separator and is removed; the document type is
  // text, so its comma is searched for as typed.
  const struct {
    TDBEdit* edit;
    const char *text, *search;
  } cases[] = {{w->edtQuantity, "1,234.50", "1234.50"}, {w->edtDocType, "EC,01", "EC,01"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Focus(*w, c.edit);
    c.edit->SetText(c.text);
    Word key = VK_F2;
    w->OpenF2Window(key, c.edit);
    const Variant args = LastLookupArgs();
    ASSERT_TRUE(args.IsArray());
    EXPECT_EQ(VarToStr(args.GetElement({4})), c.search);
    c.edit->SetText("");
  }
  // Without an active edit the field's own text is searched.
  w->Deactivate();
  w->Dm()->cdsMain->FieldByName("TA001")->SetAsString("EC02");
  Word key = VK_F2;
  w->OpenF2Window(key, w->edtDocType);
  const Variant args = LastLookupArgs();
  EXPECT_EQ(VarToStr(args.GetElement({0})), "CMSMQ");
  EXPECT_EQ(VarToStr(args.GetElement({1})), "01");
  EXPECT_EQ(VarToStr(args.GetElement({2}).GetElement({0})), "41");
  EXPECT_EQ(VarToStr(args.GetElement({4})), "EC02");
  EXPECT_EQ(args.GetElement({7}).AsInteger(), Integer(w->Handle()));
}

TEST_F(LookupsTest, OneRowFillsTheFieldsTheEditAndTheCustomEditPastReadOnly) {
  TLookupWindowPtr w = Open();
  TwwClientDataSet* body = w->Dm()->cdsBody;
  // The lookup has to lift the read-only flag to write the name and must set it again afterwards;
  // both are checked below.
  body->FieldByName("TB005")->ReadOnly = true;
  Rows = VarArrayOf({Row({"PU-3001", "螺丝01", "M3x8", "PCS"})});
  Focus(*w, w->cboItem);
  w->cboItem->SetText("PU-3");
  Word key = VK_F2;
  w->OpenF2Window(key, w->cboItem);
  // The key is set to 0 to mark it as handled, so that F2 is not processed a second time.
  EXPECT_EQ(key, 0);
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "PU-3001");
  EXPECT_EQ(body->FieldByName("TB005")->AsString(), "螺丝01");
  EXPECT_EQ(body->FieldByName("TB006")->AsString(), "M3x8");
  EXPECT_TRUE(body->FieldByName("TB005")->ReadOnly);
  EXPECT_EQ(w->cboItem->Text(), "PU-3001");
  // Seven is the length of "PU-3001": the whole text is left selected, so further typing replaces
  // it.
  EXPECT_EQ(w->cboItem->SelLength(), 7);
  EXPECT_EQ(w->cboName->Text(), "螺丝01");
  EXPECT_EQ(body->State(), dsInsert);  // one row stays in the record being entered
  // Posting gives exactly one record, which shows that a single row did not start another line.
  body->Post();
  EXPECT_EQ(body->RecordCount(), 1);
}

TEST_F(LookupsTest, ThreeRowsIntoTheBodyGiveThreeLinesAndANewFourth) {
  TLookupWindowPtr w = Open();
  TwwClientDataSet* body = w->Dm()->cdsBody;
  // The third row carries a Null in its last place, which must arrive in TB006 as an empty value
  // and not stop the transfer.
  Rows = VarArrayOf({Row({"PU-3001", "螺丝01", "M3x8"}), Row({"PU-3002", "螺丝02", "M4x10"}),
                     Row({"PU-3003", "螺丝03", Null()})});
  // The grid itself names no field; its selected column decides which lookup F2 opens.
  w->grdBody->SetSelectedField(body->FieldByName("TB004"));
  Focus(*w, w->grdBody);
  Word key = VK_F2;
  w->OpenF2Window(key, w->grdBody);
  EXPECT_TRUE(LastLookupArgs().GetElement({3}).AsBoolean());  // several rows may be chosen
  EXPECT_EQ(body->State(), dsInsert);
  EXPECT_TRUE(body->FieldByName("TB004")->IsNull());
  // The empty fourth line has to be dropped first, otherwise the count below would not stand for
  // the chosen rows alone.
  body->Cancel();
  ASSERT_EQ(body->RecordCount(), 3);
  const char* expected[][3] = {
      {"PU-3001", "螺丝01", "M3x8"}, {"PU-3002", "螺丝02", "M4x10"}, {"PU-3003", "螺丝03", ""}};
  body->First();
  for (const auto& line : expected) {
    SCOPED_TRACE(line[0]);
    EXPECT_EQ(body->FieldByName("TB004")->AsString(), line[0]);
    EXPECT_EQ(body->FieldByName("TB005")->AsString(), line[1]);
    EXPECT_EQ(body->FieldByName("TB006")->AsString(), line[2]);
    body->Next();
  }
}

TEST_F(LookupsTest, NoRowsChangeNothingAndAFailedWriteIsLoggedAndRaised) {
  TLookupWindowPtr w = Open();
  TwwClientDataSet* body = w->Dm()->cdsBody;
  body->FieldByName("TB004")->SetAsString("KEEP");
  // An empty Variant stands for a lookup closed without a choice; the value already in the record
  // must stay.
  Rows = Variant();
  Word key = VK_F2;
  w->OpenF2Window(key, w->cboItem);
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "KEEP");
  // A lookup of the quantity whose row cannot be stored in a float field.
  Rows = VarArrayOf({Row({"not a number"})});
  // A log left by an earlier run is deleted, so that finding the file afterwards proves that this
  // failure wrote it.
  const AnsiString log = AlertLogFileName(LogFolder(), LookupLogName, "D", Now());
  DeleteFile(log);
  key = VK_F2;
  // The error must reach the caller as well as the log, and the log must hold the value that could
  // not be stored.
  EXPECT_THROW(w->OpenLookupEx(body->FieldByName("TB008"), "TB008", false, false, Variant(), "01", "X"),
               std::exception);
  ASSERT_TRUE(FileExists(log));
  EXPECT_NE(ReadFileBytes(log).find("not a number"), std::string::npos) << ReadFileBytes(log);
}

TEST_F(LookupsTest, TheLookupMessagesOpenTheLookupsOfTheirLiveControl) {
  TLookupWindowPtr w = Open();
  // A value other than 0 would make the F2 code take part in a hand-shake instead of opening the
  // lookup, so the message has to reset it first.
  w->LookupHandshake = 2;
  // The message carries the control as a bare pointer in its LPARAM; WM_USER + 10 runs the F2 code
  // for it and WM_USER + 11 the F3 code.
  SendMessage(w->Handle(), WM_USER + 10, 0, LPARAM(w->edtDocType));
  EXPECT_EQ(w->LookupHandshake, 0);
  SendMessage(w->Handle(), WM_USER + 11, 0, LPARAM(w->edtReason));
  // A control of another window, and one that is gone, are ignored.
  TLookupWindowPtr other = Open();
  SendMessage(w->Handle(), WM_USER + 10, 0, LPARAM(other->edtDocType));
  auto* gone = new TEdit(w.get());
  gone->SetParent(w.get());
  delete gone;  // a control the window no longer has
  // The pointer now refers to freed memory, so the window may only compare it with the controls it
  // has and must not follow it before a match.
  SendMessage(w->Handle(), WM_USER + 12, 0, LPARAM(gone));
  // Exactly two entries: neither the foreign control nor the deleted one reached the lookup code.
  EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"F2 edtDocType", "F3 edtReason"}));
  EXPECT_NE(host().F2Window->Last("F2GetData"), nullptr);
  EXPECT_NE(host().F2Window->Last("GetPhrase2"), nullptr);
}

TEST_F(LookupsTest, PickDateStartsAtTheFieldsDateAndCountsRocYearsInLayout4) {
  // The override has to be set before Open, because the window takes its date layout from it while
  // starting.
  world.SysOverrides["SYS001"] = "4";
  TLookupWindowPtr w = Open();
  ASSERT_EQ(w->DateLayout, 4);
  TField* docDate = w->Dm()->cdsMain->FieldByName("TA003");
  TField* lineDate = w->Dm()->cdsBody->FieldByName("TB009");
  std::vector<Variant> asked;
  AnsiString answer = "20240320";
  // The handler holds the answer by reference, so changing the variable later changes what the
  // next calendar returns.
  host().F2Window->Handlers["ShowInputDay"] = [&](std::vector<Variant>& args) {
    asked.push_back(args[0]);
    return Variant(answer);
  };
  const AnsiString today = FormatDateTime("yyyymmdd", Date());
  docDate->SetAsString("");
  w->PickDate(docDate);
  EXPECT_EQ(docDate->AsString(), "20240320");
  w->PickDate(lineDate);  // null
  // The same eight-digit answer is stored as text in the head's field but converted to a real date
  // for this date field.
  EXPECT_EQ(lineDate->AsDateTime(), EncodeDate(2024, 3, 20));
  answer = "";
  w->PickDate(docDate);  // cancelled: the date stays
  EXPECT_EQ(docDate->AsString(), "20240320");
  ASSERT_EQ(asked.size(), 3u);
  // The first two fields were empty and so start at today; the third call starts at the date that
  // the first one stored.
  const char* starts[] = {today.c_str(), today.c_str(), "20240320"};
  for (size_t i = 0; i < asked.size(); ++i) {
    SCOPED_TRACE(i);
    // Layout 4 is passed on as the ROC-years flag only; the start dates and the answer stay in
    // Gregorian years.
    EXPECT_TRUE(asked[i].GetElement({0}).AsBoolean());
    EXPECT_EQ(VarToStr(asked[i].GetElement({1})), starts[i]);
    EXPECT_EQ(VarToStr(asked[i].GetElement({2})), "DEMO");
  }
}

TEST_F(LookupsTest, APickedPhraseIsWrittenPastReadOnlyAndACancelledOneIsNot) {
  TLookupWindowPtr w = Open();
  TField* reason = w->Dm()->cdsMain->FieldByName("TA005");
  reason->SetAsString("旧原因");
  reason->ReadOnly = true;
  Integer answer = 0;
  AnsiString seen;
  // The fourth argument works both ways: it brings the current text in and takes the chosen phrase
  // out. The return value tells whether the phrase counts, 0 for accepted and -1 for cancelled.
  host().F2Window->Handlers["GetPhrase2"] = [&](std::vector<Variant>& args) {
    seen = VarToStr(args[3]);
    args[3] = Variant(AnsiString("客户要求变更"));
    return Variant(answer);
  };
  Word key = VK_F3;
  w->OpenF3Window(key, w->edtReason);
  EXPECT_EQ(seen, "旧原因");
  EXPECT_EQ(reason->AsString(), "客户要求变更");
  EXPECT_TRUE(reason->ReadOnly);
  // The flag is cleared for the second half, so that the unchanged text there can only come from
  // the cancelled choice.
  reason->ReadOnly = false;
  reason->SetAsString("旧原因");
  answer = -1;
  // The handler fills in the new phrase this time too, so the test shows that the return value
  // decides and not the argument.
  w->PickPhrase(reason);
  EXPECT_EQ(reason->AsString(), "旧原因");
}

TEST_F(LookupsTest, TheValuePickListIsShownOutsideAHandshakeOnly) {
  TLookupWindowPtr w = Open();
  std::vector<std::pair<Variant, Variant>> shown;
  // The dialog is registered through a free function and outlives the window, while this callback
  // refers to locals of the test. That is why it is replaced by an empty one before the end.
  RegisterValueArrayDialog([&](TMzForm* window, const Variant& v0, const Variant& v1, AnsiString& picked) {
    EXPECT_EQ(window, w.get());
    shown.emplace_back(v0, v1);
    picked = "2";
    return true;
  });
  Word key = VK_F2;
  w->OpenF2Window(key, w->edtKind);
  EXPECT_EQ(w->Dm()->cdsBody->FieldByName("TB003")->AsString(), "2");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(VarToStr(shown[0].second.GetElement({1})), "取消");
  // The hand-shake runs the same F2 code: nothing is shown or written.
  w->Dm()->cdsBody->FieldByName("TB003")->SetAsString("");
  TInteraParam param;
  // GetBaseClassParam runs the F2 code just to learn which lookup it would open. A value list has
  // no such parameters, so the result stays empty and the field is not touched.
  w->GetBaseClassParam(w->edtKind, param);
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_FALSE(param.HasOpenParams());
  EXPECT_EQ(w->Dm()->cdsBody->FieldByName("TB003")->AsString(), "");
  AnsiString picked = "x";
  // During a hand-shake the call reports false and clears the caller's text, so the "x" from
  // before cannot be taken for a choice. Without a registered dialog it reports false as well.
  w->LookupHandshake = 1;
  EXPECT_FALSE(w->ShowValueArray(VarArrayOf({"1"}), VarArrayOf({"a"}), picked));
  EXPECT_EQ(picked, "");
  RegisterValueArrayDialog({});
  w->LookupHandshake = 0;
  EXPECT_FALSE(w->ShowValueArray(VarArrayOf({"1"}), VarArrayOf({"a"}), picked));
}

TEST_F(LookupsTest, TheHandshakeGivesTheLookupsParametersAndWritesTheReturnedRow) {
  world.SysOverrides["SYS002"] = "-";
  TLookupWindowPtr w = Open();
  w->ParseRights("X,N,N,NNNNNNRN,N,N", "", "");  // group 1 read-only, group 2 neither
  w->FastInputEnabled = true;
  TInteraParam param;
  // The F2 code runs in hand-shake mode: the arguments it would have sent to the host are caught
  // in param, and the mode is back to 0 on return.
  w->GetBaseClassParam(w->cboItem, param);
  EXPECT_EQ(w->LookupHandshake, 0);
  EXPECT_EQ(host().F2Window->Last("F2GetData"), nullptr);  // the host's window is not opened
  ASSERT_TRUE(param.HasOpenParams());
  EXPECT_EQ(param.LookupName(), "INVMB");
  EXPECT_EQ(param.LookupCode(), "01");
  EXPECT_EQ(param.Database(), "DEMO");
  EXPECT_EQ(VarToStr(param.OpenParam(13)), "9");
  EXPECT_EQ(param.DateSeparator, "-");
  EXPECT_EQ(param.DateLayout, w->DateLayout);
  EXPECT_TRUE(param.Group1Editable);
  EXPECT_FALSE(param.Group2Editable);
  EXPECT_TRUE(param.FastInputEnabled);
  EXPECT_EQ(param.Caption, w->Caption());
  EXPECT_EQ(param.CodePage, 936);
  EXPECT_EQ(param.ToUI(Variant(AnsiString("品号"))), "品号");
  EXPECT_EQ(param.FromDB(Variant(AnsiString("品号"))), "品号");

  // The second half of the hand-shake runs the same F2 code again, now with the given row in place
  // of the host's answer, so the fields are filled by one piece of code on either path.
  w->SetReturn(w->cboItem, VarArrayOf({Row({"PU-3002", "螺丝02", "M4x10"})}));
  EXPECT_EQ(w->LookupHandshake, 0);
  EXPECT_EQ(host().F2Window->Last("F2GetData"), nullptr);
  TwwClientDataSet* body = w->Dm()->cdsBody;
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "PU-3002");
  EXPECT_EQ(body->FieldByName("TB005")->AsString(), "螺丝02");
  EXPECT_EQ(body->FieldByName("TB006")->AsString(), "M4x10");
  // A control the F2 code opens nothing for gives no opening parameters.
  TInteraParam none;
  w->GetBaseClassParam(w->edtReason, none);
  EXPECT_FALSE(none.HasOpenParams());
}

TEST_F(LookupsTest, TheHandshakeEndsAlsoWhenTheF2CodeRaises) {
  TLookupWindowPtr w = Open();
  host().F2Window->Handlers.clear();
  // With the head out of edit mode, writing the row raises an error in the middle of the
  // hand-shake.
  w->Dm()->cdsMain->Cancel();  // browsing: the returned row cannot be written
  Variant rows = VarArrayOf({Row({"EC01"})});
  EXPECT_THROW(w->SetReturn(w->edtDocType, rows), std::exception);
  // The mode must return to 0 on the error path too; left set, the next F2 would be swallowed as
  // part of a hand-shake.
  EXPECT_EQ(w->LookupHandshake, 0);
}

TEST_F(LookupsTest, TheMakersLookupControlFillsTheLineThroughTheWindowsLookupCode) {
  TLookupWindowPtr w = Open();
  // The control asks the lookup server's provider (the data module's
  // lookup connection, logged in with the window) for the rows of the
  // lookup that the window's F2 code names.
  w->cboItem->SetRemoteServer(w->DataModule->scLookUpData);
  w->cboItem->LookupProvider = "pvdF2Win";
  AnsiString firstShown;
  driver.Answer([&](TCustomForm& form) {
    // This is the lookup control's own form, whose grid and button are reached directly. Its data
    // starts at row 1, so row 2 is PU-3002.
    auto& list = static_cast<TMzLookupForm&>(form);
    firstShown = list.Grid->Cells(0, 1);
    list.Grid->SetRow(2);
    list.OkButton->Click();
  });
  EXPECT_TRUE(w->cboItem->Lookup("PU-300"));
  EXPECT_EQ(firstShown, "PU-3001");
  TwwClientDataSet* body = w->Dm()->cdsBody;
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "PU-3002");
  EXPECT_FALSE(body->FieldByName("TB005")->AsString().empty());
  EXPECT_EQ(w->LookupHandshake, 0);
  EXPECT_EQ(host().F2Window->Last("F2GetData"), nullptr);  // the host's own list is not used
  // With fast input one exact match is taken without the list.
  w->FastInputEnabled = true;
  // The driver keeps a record for each form shown, so an unchanged count proves that the exact
  // match on PU-3005 opened no list.
  const size_t shown = driver.Records.size();
  EXPECT_TRUE(w->cboItem->Lookup("PU-3005"));
  EXPECT_EQ(driver.Records.size(), shown);
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "PU-3005");
}

}  // namespace
}  // namespace dizo::test
