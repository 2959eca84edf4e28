// The master-detail window with the application server in process: a head
// and its lines added, saved in one update and read back; the empty-body
// rules, the closing date and refused updates; the exact and onward
// requery; auto-confirm and keep-on-add after a save; the body's keys,
// panels and title line; and the print parameters handed to the host.
#include <gtest/gtest.h>

#include "kernel/UDFFields.h"
#include "kernel/knlLog.h"
#include "platform/db/FieldDefs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/Keys.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/wwDBComboBox.h"
#include "platform/vcl/wwDBComboDlg.h"
#include "tests/forms/FixedQueryDialog.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmDoubleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// --- Routines without a window

TEST(DoubleRoutines, ConfirmValuesThatLockADocument) {
  // Only the capitals Y, U and V lock. A small y, an empty text, Null and Unassigned all leave the
  // document open.
  const struct {
    Variant Value;
    bool Locked;
  } cases[] = {{Variant(AnsiString("Y")), true},  {Variant(AnsiString("U")), true},
               {Variant(AnsiString("V")), true},  {Variant(AnsiString("N")), false},
               {Variant(AnsiString("")), false},  {Null(), false},
               {Variant(AnsiString("y")), false}, {Unassigned(), false}};
  for (const auto& c : cases) EXPECT_EQ(IsConfirmLockValue(c.Value), c.Locked) << VarToStr(c.Value);
}

TEST(DoubleRoutines, StoredDatesAndEmptyBodyRules) {
  EXPECT_EQ(StoredDateValue("20240305"), double(EncodeDate(2024, 3, 5)));
  // Only eight digits forming a real day are read; anything else gives 0. "20241305" fails on
  // month 13, "20240230" on the day, and "2024-3-5" has eight characters but not eight digits.
  for (const char* bad : {"", "2024030", "20241305", "20240230", "2024-3-5", "abcdefgh", "202403051"})
    EXPECT_EQ(StoredDateValue(bad), 0) << bad;
  // The letters are case-sensitive, and an unknown or empty one means rule 0. EmptyBodyRules below
  // shows what these numbers do to a save.
  const std::pair<const char*, Byte> rules[] = {{"W", 1}, {"E", 2}, {"Z", 3}, {"", 0}, {"w", 0}, {"X", 0}};
  for (const auto& [attr, rule] : rules) EXPECT_EQ(EmptyBodyRuleOf(attr), rule) << attr;
}

// A local head with two text keys and a numeric one, for the conditions.
class KeyConditions : public ::testing::Test {
 protected:
  // The sizes 4 and 11 matter: the onward conditions pad each text key to its field's size.
  void SetUp() override {
    head.FieldDefs().Add("TA001", ftString, 4);
    head.FieldDefs().Add("TA002", ftString, 11);
    head.FieldDefs().Add("TA020", ftInteger);
    head.CreateDataSet();
    head.Append();
    head.FieldByName("TA001")->SetAsString("EC01");
    // The apostrophe tests the quoting. The value has 7 characters, so padding to 11 adds four
    // blanks.
    head.FieldByName("TA002")->SetAsString("2024'01");
    head.FieldByName("TA020")->SetAsInteger(7);
    head.Post();
  }
  TClientDataSet head{nullptr};
};

TEST_F(KeyConditions, ExactConditionsQuoteTextsAndLeaveNumbersBare) {
  EXPECT_EQ(KeyCondition(&head, "TA001,TA002", "BOMTA"), "BOMTA.TA001='EC01' and BOMTA.TA002='2024''01' ");
  // Without a table name the fields stand bare, and TAXXX, which the dataset lacks, is left out
  // instead of failing.
  EXPECT_EQ(KeyCondition(&head, "TA001,TA020,TAXXX", ""), "TA001='EC01' and TA020=7 ");
  // The callback may replace a key's text before it is quoted, so a condition can name a number
  // that the record itself does not hold.
  const AnsiString withNumber = KeyCondition(&head, "TA001,TA002", "BOMTA", [](TField* f, AnsiString& text) {
    if (f->FieldName == "TA002") text = "20240301002";
  });
  EXPECT_EQ(withNumber, "BOMTA.TA001='EC01' and BOMTA.TA002='20240301002' ");
}

TEST_F(KeyConditions, OnwardConditionsByDialect) {
  // All keys but the last are held equal and the last is compared with >=. When all keys are
  // texts, a term comparing the joined, padded keys follows: 'EC01' and 2024'01 become one text of
  // 15 characters. SQL type 0 joins with +, type 1 with RPAD and ||.
  const struct {
    const char* Keys;
    int SqlType;
    const char* Query;
    const char* Expected;
  } cases[] = {
      {"TA001,TA002", 0, "",
       "BOMTA.TA001='EC01' and BOMTA.TA002>='2024''01' and BOMTA.TA001+BOMTA.TA002>='EC012024''01    ' "},
      {"TA001,TA002", 1, "",
       "BOMTA.TA001='EC01' and BOMTA.TA002>='2024''01' and "
       "RPAD(BOMTA.TA001,4,' ')||RPAD(BOMTA.TA002,11,' ')>='EC012024''01    ' "},
      // A query condition is kept whole: its OR cannot reach past the keys.
      {"TA001,TA002", 0, "TA005='a' OR 1=1",
       "BOMTA.TA001='EC01' and BOMTA.TA002>='2024''01' and BOMTA.TA001+BOMTA.TA002>='EC012024''01    ' "
       "and (TA005='a' OR 1=1)"},
      // A numeric key: no joined text term.
      {"TA001,TA020", 0, "", "BOMTA.TA001='EC01' and BOMTA.TA020>=7 "},
      {"TA020,TA002", 1, "", "BOMTA.TA020=7 and BOMTA.TA002>='2024''01' "},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OnwardCondition(&head, c.Keys, "BOMTA", c.SqlType, c.Query), c.Expected) << c.Keys << c.SqlType;
}

// --- The window

// Every pixel of a picture, row by row.
std::vector<TColor> PixelsOf(TBitmap& Bitmap) {
  std::vector<TColor> out;
  // A picture without pixels gives an empty list, and two of those compare equal; the stamp test
  // therefore asserts first that its stamp is not empty.
  for (int y = 0; y < Bitmap.Height(); ++y)
    for (int x = 0; x < Bitmap.Width(); ++x) out.push_back(Bitmap.Canvas()->Pixels(x, y));
  return out;
}

// Lets unique_ptr release the window through Free, as VCL components are released, in place of a
// plain delete.
struct TDoubleWindowDeleter {
  void operator()(TCustomForm* form) const {
    if (form != nullptr) form->Free();
  }
};
using TDoubleWindowPtr = std::unique_ptr<TfrmDoubleTest, TDoubleWindowDeleter>;

class DoubleWindowTest : public ::testing::Test {
 protected:
  TFormsWorld world;
  // Refers into world and so has to be declared after it.
  TScriptedModalDriver& driver = world.env.driver;

  void SetUp() override {
    // Done before a window opens, because the stamps are loaded from this folder.
    SetResourceFolder(FORMS_RESOURCES_DIR);
    // Each text starts with its own code, so SawMessage can look for the code whatever arguments
    // the window fills in.
    for (const char* m : {"E000003", "E000007", "E000008", "E000009", "E000032", "W100079", "C000005"})
      world.env.host->Messages[m] = AnsiString(m) + " %s";
    // The bar keeps the two arguments apart, which lets a test check the label and the number each
    // in its place.
    world.env.host->Messages["I000006"] = "I000006 %s|%s";
    world.env.host->Messages["W200399"] = "W200399";
  }
  TDoubleWindowPtr Open() {
    TDoubleWindowPtr w(static_cast<TfrmDoubleTest*>(CreateForm(TfrmDoubleTest::StaticClass(), nullptr)));
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    // Set after Initialize so that it has the last word. With it off, a successful save ends in
    // browse state, which most tests below rely on.
    w->IsKeepOnAdd = false;
    return w;
  }
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> out;
    for (const auto& r : driver.Records)
      if (r.IsMessage) out.push_back(r.Text);
    return out;
  }
  // Searches everything recorded since the driver's list was last cleared, not only the latest
  // message.
  bool SawMessage(const char* code) const {
    for (const AnsiString& m : Messages())
      if (m.find(code) != AnsiString::npos) return true;
    return false;
  }
  // A new document with Lines body lines (items P01, P02, ...).
  void EnterDocument(TfrmDoubleTest& w, int Lines, const char* Number = "20240301001") {
    // A failing ASSERT in here leaves only this helper; the calling test runs on.
    ASSERT_TRUE(w.AddRecord(true));
    TDataSet* head = w.TestDm()->cdsMain;
    head->FieldByName("TA001")->SetAsString("EC01");
    head->FieldByName("TA002")->SetAsString(Number);
    head->FieldByName("TA003")->SetAsString("20240301");
    head->FieldByName("TA005")->SetAsString("two lines");
    TDataSet* body = w.TestDm()->cdsBody1;
    // TB003 is never set here: the lines receive "0001", "0002" and so on by themselves, as the
    // tests read back.
    for (int i = 1; i <= Lines; ++i) {
      body->Append();
      body->FieldByName("TB004")->SetAsString("P0" + IntToStr(i));
      body->Post();
    }
  }
  // Asks the database directly, past the window's datasets, so it shows what was really stored.
  AnsiString Scalar(const std::string& sql) { return world.env.Scalar(sql); }
};

TEST_F(DoubleWindowTest, ANewDocumentWithTwoLinesIsSavedInOneUpdateAndReadBack) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 2);
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  EXPECT_FALSE(w->SaveFailed);
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='20240301001'"), "1");
  EXPECT_EQ(Scalar("SELECT GROUP_CONCAT(TB003 || ':' || TB004, ',') FROM BOMTB WHERE TB001='EC01' AND "
                   "TB002='20240301001' ORDER BY TB003"),
            "0001:P01,0002:P02");
  // AutoConfirm is off here, so nothing follows AfterSave.
  EXPECT_EQ(w->Calls, std::vector<AnsiString>{"AfterSave"});
  // ExactRequery says whether the head was last opened on exactly one document. A plain save
  // leaves it false, so the next Requery opens that document exactly and sets it; the one after
  // that goes onwards.
  EXPECT_FALSE(w->ExactRequery);
  // The grid may add lines only while the document is being edited.
  EXPECT_FALSE(w->gdBody1->KeyOptions.Contains(dgAllowInsert));
  // The next requery reopens exactly that document, with its lines.
  w->Requery();
  EXPECT_TRUE(w->ExactRequery);
  TDataSet* head = w->TestDm()->cdsMain;
  ASSERT_EQ(head->RecordCount(), 1);
  EXPECT_EQ(head->FieldByName("TA002")->AsString(), "20240301001");
  EXPECT_EQ(w->TestDm()->cdsBody1->RecordCount(), 2);
  EXPECT_EQ(w->TestDm()->cdsBody1->IndexFieldNames(), "TB003");
  // A second requery shows the documents from it onwards.
  world.env.db->Exec(
      "INSERT INTO BOMTA (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, TA001, TA002, TA003, TA007) "
      "VALUES ('01', 'admin', 'G01', '20240302', 1, 'EC01', '20240302001', '20240302', 'N')");
  w->Requery();
  // The onward condition uses >=, so the current document stays in the list beside the one just
  // inserted.
  EXPECT_EQ(head->RecordCount(), 2);
  for (head->First(); !head->Eof(); head->Next()) {
    EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC01");
    EXPECT_GE(head->FieldByName("TA002")->AsString(), AnsiString("20240301001"));
  }
}

TEST_F(DoubleWindowTest, ANumberTheServerChangedIsShownAndTheHeadReopensOnIt) {
  TDoubleWindowPtr w = Open();
  TdmDoubleTest* dm = w->TestDm();
  // The number is taken: the server numbers the document by its date.
  EnterDocument(*w, 2, "20240105001");
  // With the flag set, the server replaces the taken number. Without it the same number is
  // refused, as ARefusedUpdateKeepsTheHeadEditable shows.
  dm->AutoKeyField = "TA002";
  dm->AutoKeyFlag = true;
  dm->cdsMain->FieldByName("TA009")->SetAsString("20240105");
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  // The typed number is kept beside the assigned one, since the dataset shows only the new number
  // once the head has reopened.
  EXPECT_EQ(w->NumberBeforeSave, "20240105001");
  ASSERT_FALSE(w->SavedNumber.empty());
  EXPECT_NE(w->SavedNumber, "20240105001");
  const AnsiString label = dm->cdsMain->FieldByName("TA002")->DisplayLabel();
  EXPECT_TRUE(SawMessage(("I000006 " + label + "|" + w->SavedNumber).c_str()))
      << ::testing::PrintToString(Messages());
  // No Requery is called here: the save itself has reopened the head, on the new number.
  ASSERT_EQ(dm->cdsMain->RecordCount(), 1);
  EXPECT_EQ(dm->cdsMain->FieldByName("TA002")->AsString(), w->SavedNumber);
  EXPECT_EQ(dm->cdsBody1->RecordCount(), 2);
  EXPECT_EQ(w->LastCondition, "BOMTA.TA001='EC01' and BOMTA.TA002='" + w->SavedNumber + "' ");
  // The lines were entered under the old number and must have moved to the new one with their
  // head.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB002='" + w->SavedNumber + "'"), "2");
}

TEST_F(DoubleWindowTest, RequeryingOnwardKeepsTheQueryConditionApart) {
  // Keeps every dialog that the factory hands out as a plain pointer, so the test can inspect it
  // after Open.
  std::vector<std::unique_ptr<TFixedQueryDialog>> dialogs;
  RegisterQueryDialogFactory([&](TComponent* Owner) {
    dialogs.push_back(std::make_unique<TFixedQueryDialog>(Owner));
    // The OR is the point: joined without brackets, "keys and a OR 1=1" would be true for every
    // row and the key limits would be lost.
    dialogs.back()->Where = "BOMTA.TA005 <> 'x' OR 1=1";
    dialogs.back()->Order = "TA001,TA002";
    return dialogs.back().get();
  });
  TDoubleWindowPtr w = Open();
  // The factory is global and captures a local by reference, so it is taken back as soon as the
  // window has asked for its dialog.
  RegisterQueryDialogFactory({});
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0]->Body, w->TestDm()->cdsBody1);
  TDataSet* head = w->TestDm()->cdsMain;
  ASSERT_TRUE(head->Locate("TA001;TA002", VarArrayOf({"EC01", "20240111001"}), {}));
  // Opening through the dialog already counts as exact, so the very first Requery goes onwards.
  ASSERT_TRUE(w->ExactRequery);
  w->Requery();
  EXPECT_NE(w->LastCondition.find("and (BOMTA.TA005 <> 'x' OR 1=1)"), AnsiString::npos) << w->LastCondition;
  ASSERT_GT(head->RecordCount(), 1);
  // With the brackets in place, no row before the located key or of another TA001 may come back.
  for (head->First(); !head->Eof(); head->Next()) {
    EXPECT_EQ(head->FieldByName("TA001")->AsString(), "EC01");
    EXPECT_GE(head->FieldByName("TA002")->AsString(), AnsiString("20240111001"));
  }
  // Under SQL type 1 the joined keys are RPAD expressions.
  w->SqlType = 1;
  head->First();
  w->Requery();
  EXPECT_NE(w->LastCondition.find("RPAD(BOMTA.TA001,4,' ')||RPAD(BOMTA.TA002,11,' ')>="), AnsiString::npos)
      << w->LastCondition;
}

TEST_F(DoubleWindowTest, EmptyBodyRules) {
  // Rule 2 refuses outright, rule 1 asks and saves only on OK, and rules 0 and 3 save without a
  // word. The last case has rule 2 but a body only 5 high: the rule is not applied to a body that
  // low.
  const struct {
    Byte Rule;
    int BodyHeight;
    TModalResult Answer;
    bool Saved;
    const char* Message;
  } cases[] = {
      {2, 200, mrOk, false, "E000032"}, {1, 200, mrCancel, false, "W100079"}, {1, 200, mrOk, true, "W100079"},
      {0, 200, mrOk, true, nullptr},    {3, 200, mrOk, true, nullptr},        {2, 5, mrOk, true, nullptr},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rule " << int(c.Rule) << " height " << c.BodyHeight);
    // The six windows share one driver, so messages of the case before would otherwise be found
    // again.
    driver.Records.clear();
    TDoubleWindowPtr w = Open();
    w->EmptyBodyRule = c.Rule;
    // Case 1 gives "20240301001", case 2 "20240301002". Saved documents stay in the database, so
    // each case needs a number of its own.
    const AnsiString number = "2024030100" + IntToStr(++n);
    EnterDocument(*w, 0, number.c_str());
    w->pgBody->SetHeight(c.BodyHeight);
    // While the page control is aligned, its parent's layout may decide the height. Once that is
    // taken off, the height set again below holds.
    w->pgBody->SetAlign(alNone);
    w->pgBody->SetHeight(c.BodyHeight);
    // Queued beforehand, because the message appears inside SaveRecord, which does not return
    // until it is answered.
    if (c.Message != nullptr) driver.AnswerWith(c.Answer);
    EXPECT_EQ(w->SaveRecord(), c.Saved);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA002='" + number + "'"), c.Saved ? "1" : "0");
    if (c.Message != nullptr) {
      EXPECT_TRUE(SawMessage(c.Message));
      if (!c.Saved) {
        EXPECT_TRUE(SawMessage("单身没有资料"));
        // The dataset and the window differ here: the head record is back in dsEdit, while the
        // window still treats the document as a new one.
        EXPECT_EQ(w->TestDm()->cdsMain->State(), dsEdit);
        EXPECT_EQ(w->EditState(), esInsert);
        EXPECT_TRUE(w->btnOK->Enabled());
        EXPECT_TRUE(w->SaveFailed);
      }
    } else {
      EXPECT_FALSE(SawMessage("单身没有资料"));
    }
  }
}

TEST_F(DoubleWindowTest, TheClosingDateRefusesTheSaveBeforeTheServerIsAsked) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 1);
  w->ClosingCheck = true;
  // The same day as the document's date. A document must be dated later than the closing date, so
  // equality already refuses.
  w->ClosingDate = EncodeDate(2024, 3, 1);
  EXPECT_FALSE(w->SaveRecord());
  EXPECT_TRUE(SawMessage("E000009"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA002='20240301001'"), "0");
  EXPECT_TRUE(w->SaveFailed);
}

TEST_F(DoubleWindowTest, ClosingDateRule) {
  TDoubleWindowPtr w = Open();
  TDataSet* head = w->TestDm()->cdsMain;
  ASSERT_FALSE(head->IsEmpty());
  // With the check off or the closing date 0, any date passes. With closing on 4 January, 5
  // January passes; with closing on the 5th it does not. A malformed or empty date never counts as
  // later.
  const struct {
    bool Check;
    TDateTime Closing;
    const char* Date;
    bool After;
  } cases[] = {
      {false, EncodeDate(2030, 1, 1), "20240105", true}, {true, 0, "20240105", true},
      {true, EncodeDate(2024, 1, 4), "20240105", true},  {true, EncodeDate(2024, 1, 5), "20240105", false},
      {true, EncodeDate(2024, 1, 4), "2024x105", false}, {true, EncodeDate(2024, 1, 4), "", false},
  };
  // One edit spans all cases and is cancelled at the end, so the trial dates are never posted.
  head->Edit();
  for (const auto& c : cases) {
    w->ClosingCheck = c.Check;
    w->ClosingDate = c.Closing;
    head->FieldByName("TA003")->SetAsString(c.Date);
    EXPECT_EQ(w->IsAfterClosingDate(), c.After) << c.Date << " " << c.Check;
  }
  head->Cancel();
}

TEST_F(DoubleWindowTest, ARefusedUpdateKeepsTheHeadEditable) {
  TDoubleWindowPtr w = Open();
  // A document number the demo already has: the server refuses the insert.
  EnterDocument(*w, 1, "20240105001");
  EXPECT_FALSE(w->SaveRecord());
  EXPECT_TRUE(SawMessage("E000008"));
  EXPECT_TRUE(w->SaveFailed);
  // The user can correct the number and save again, since neither the dataset nor the window has
  // gone back to browse.
  EXPECT_NE(w->TestDm()->cdsMain->State(), dsBrowse);
  EXPECT_EQ(w->EditState(), esInsert);
}

TEST_F(DoubleWindowTest, AutoConfirmAfterSavingANewDocument) {
  for (bool answer : {true, false}) {
    SCOPED_TRACE(answer);
    TDoubleWindowPtr w = Open();
    w->AutoConfirm = 1;
    w->ConfirmAnswer = answer;
    // Both rounds work on the same database, so each saves under its own number.
    const AnsiString number = answer ? "20240301011" : "20240301012";
    EnterDocument(*w, 1, number.c_str());
    ASSERT_TRUE(w->SaveRecord());
    // AfterSave comes before the confirmation, and the save succeeds whichever answer
    // ConfirmAnswer holds.
    EXPECT_EQ(w->Calls, (std::vector<AnsiString>{"AfterSave", "ChangeConfirm 3"}));
    // Reopened exactly: the next requery goes onwards.
    EXPECT_TRUE(w->ExactRequery);
    EXPECT_EQ(w->TestDm()->cdsMain->RecordCount(), 1);
    EXPECT_EQ(w->TestDm()->cdsMain->FieldByName("TA002")->AsString(), number);
  }
}

TEST_F(DoubleWindowTest, KeepOnAddStartsTheNextDocument) {
  TDoubleWindowPtr w = Open();
  // Open has just turned this off, so it has to be set after it.
  w->IsKeepOnAdd = true;
  EnterDocument(*w, 1);
  ASSERT_TRUE(w->SaveRecord());
  // The save ends in a fresh insert instead of browse: the head is inserting again and the body is
  // empty.
  EXPECT_EQ(w->EditState(), esInsert);
  EXPECT_EQ(w->TestDm()->cdsMain->State(), dsInsert);
  EXPECT_TRUE(w->ExactRequery);
  EXPECT_TRUE(w->TestDm()->cdsBody1->IsEmpty());
}

// A host manager whose report program cannot be started.
class TFailingReportHost : public TFakeHostManager {
 public:
  // Only ExecWork is published here, with a version that throws; the rest of the host's behaviour
  // is inherited.
  TFailingReportHost() {
    Publish({{{"ExecWork", DISPATCH_METHOD, [](TAutoObject&, std::vector<Variant>&) -> Variant {
                 throw EOleException("no report program DIZO27R");
               }}}});
  }
};

// A document that was applied stays saved when the printing after the save
// raises: the error is logged and raised, the window is back in browse
// state, and the outcome of the save is a success.
TEST_F(DoubleWindowTest, AnErrorAfterTheUpdateIsLoggedAndRaisedAndTheSaveStaysDone) {
  auto host = std::make_shared<TFailingReportHost>();
  // SetUp put its message texts into the other host, so this one needs a copy.
  host->Messages = world.env.host->Messages;
  TDoubleWindowPtr w = Open();
  // Exchanged after Open, so the window initialises with the ordinary host and only later calls
  // meet the failing one.
  w->Broker->WorkManager = OleObject(host);
  w->ReportProgram = "DIZO27R";
  w->PrintAfterSave = 1;
  EnterDocument(*w, 1, "20240301021");
  EXPECT_THROW(w->SaveRecord(), Exception);
  // The row is there although SaveRecord raised: the update was finished before the printing
  // began.
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='20240301021'"), "1");
  EXPECT_FALSE(w->SaveFailed);
  EXPECT_EQ(w->EditState(), esBrowse);
  // The name is built by the logging code's own routine from the current time, so the test holds
  // no path of its own.
  const AnsiString log = ReadFileBytes(AlertLogFileName(LogFolder(), "Radical", "D", Now()));
  EXPECT_NE(log.find(AnsiString(DoubleSaveLogPrefix) + "no report program DIZO27R"), AnsiString::npos) << log;
}

TEST_F(DoubleWindowTest, ConfirmedDocumentsAreNeitherEditedNorDeleted) {
  TDoubleWindowPtr w = Open();
  TDataSet* head = w->TestDm()->cdsMain;
  ASSERT_TRUE(head->Locate("TA007", Variant(AnsiString("Y")), {}));
  const AnsiString number = head->FieldByName("TA002")->AsString();
  EXPECT_TRUE(w->IsConfirmLocked());
  // A confirmed document is refused by returning false, with no exception. A closed period raises
  // EAbort instead, as a test further down shows.
  EXPECT_FALSE(w->EditRecord());
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_FALSE(w->btnEdit->Enabled());
  EXPECT_FALSE(w->btnDelete->Enabled());
  EXPECT_FALSE(w->DeleteRecord(false));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA002='" + number + "'"), "1");
  ASSERT_TRUE(head->Locate("TA007", Variant(AnsiString("N")), {}));
  EXPECT_FALSE(w->IsConfirmLocked());
  EXPECT_TRUE(w->EditRecord());
  // Insertion in the grid is switched on by EditRecord and off again by CancelEdit.
  EXPECT_TRUE(w->gdBody1->KeyOptions.Contains(dgAllowInsert));
  EXPECT_TRUE(w->CancelEdit(false));
  EXPECT_FALSE(w->gdBody1->KeyOptions.Contains(dgAllowInsert));
}

TEST_F(DoubleWindowTest, CtrlDeleteRemovesALineWithItsComponentLines) {
  TDoubleWindowPtr w = Open();
  TdmDoubleTest* dm = w->TestDm();
  TDataSet* body = dm->cdsBody1;
  // An unconfirmed document with more than one line.
  TDataSet* head = dm->cdsMain;
  // Scrolling the head brings the body to that document's lines, so the line count can be read at
  // each step. Two lines are needed so that one remains after the deletion.
  for (head->First(); !head->Eof(); head->Next())
    if (head->FieldByName("TA007")->AsString() == "N" && body->RecordCount() > 1) break;
  ASSERT_FALSE(head->Eof());
  ASSERT_TRUE(w->EditRecord());
  body->First();
  while (!body->Eof() && dm->cdsFoot->IsEmpty()) body->Next();
  ASSERT_FALSE(dm->cdsFoot->IsEmpty());
  const int lines = body->RecordCount();
  // Noted now, because the line is gone when the database is asked about it.
  const AnsiString line = body->FieldByName("TB003")->AsString();
  // Cancel: nothing happens; OK: the line goes with its component lines.
  for (TModalResult answer : {mrCancel, mrOk}) {
    driver.AnswerWith(answer);
    Word key = VK_DELETE;
    w->gdBody1KeyDown(w->gdBody1, key, TShiftState{ssCtrl});
    // The handler zeroes the key in both rounds, so the grid does not act on Ctrl+Delete itself
    // even when the user cancels.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(body->RecordCount(), answer == mrOk ? lines - 1 : lines);
  }
  EXPECT_TRUE(SawMessage("C000005"));
  EXPECT_EQ(body->RecordCount(), lines - 1);
  // Until this save the deletion exists only in the client's datasets.
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  const AnsiString docNo = dm->cdsMain->FieldByName("TA002")->AsString();
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTB WHERE TB002='" + docNo + "' AND TB003='" + line + "'"), "0");
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTC WHERE TC002='" + docNo + "' AND TC003='" + line + "'"), "0");
}

TEST_F(DoubleWindowTest, PanelsFollowTheHeadAndBodyPages) {
  TDoubleWindowPtr w = Open();
  TdmDoubleTest* dm = w->TestDm();
  // In the VCL, setting a page from code does not raise OnChange, so the handler is called by hand
  // after each switch.
  w->pgHead->SetActivePage(w->tbsBrowse);
  w->pgHeadChange(w->pgHead);
  EXPECT_FALSE(w->pgBody->Visible());
  EXPECT_EQ(w->Status->Panels(2).Text, "单头笔数");
  // The browse page counts heads against the server's total. With the body visible, the panel
  // counts lines against those loaded.
  EXPECT_EQ(w->Status->Panels(3).Text, IntToStr(dm->cdsMain->RecNo()) + "/" + IntToStr(dm->ServerRecCount));
  w->pgHead->SetActivePage(w->tbsHead1);
  w->pgHeadChange(w->pgHead);
  EXPECT_TRUE(w->pgBody->Visible());
  EXPECT_EQ(w->pgHead->Height(), w->HeadPageHeight);
  EXPECT_EQ(w->Status->Panels(2).Text, "单身笔数");
  EXPECT_EQ(w->Status->Panels(3).Text,
            IntToStr(dm->cdsBody1->RecNo()) + "/" + IntToStr(dm->cdsBody1->RecordCount()));
  ASSERT_TRUE(w->AddRecord(true));
  // A new document has no lines yet, so both position and total read 0.
  EXPECT_EQ(w->Status->Panels(3).Text, "0/0");
}

TEST_F(DoubleWindowTest, TheTitleLineJoinsTheBodyTitleFields) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 0);
  TDataSet* body = w->TestDm()->cdsBody1;
  body->Append();
  // The value ends in a blank, yet the title shows exactly one between the two parts.
  body->FieldByName("TB004")->SetAsString("P01 ");
  body->FieldByName("TB011")->SetAsString("螺丝");
  // The line is still being inserted, so the title has to take its values from the unposted
  // record.
  w->BuildTitleLine();
  EXPECT_EQ(w->Status->Panels(1).Text, "P01 螺丝");
}

TEST_F(DoubleWindowTest, EnteringAnEmptyBodyWhileEditingInsertsALine) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 0);
  TDataSet* body = w->TestDm()->cdsBody1;
  ASSERT_TRUE(body->IsEmpty());
  w->gdBody1Enter(w->gdBody1);
  EXPECT_EQ(body->State(), dsInsert);
  EXPECT_EQ(body->FieldByName("TB003")->AsString(), "0001");
}

TEST_F(DoubleWindowTest, EnterFromTheLastHeadFieldReachesTheBodysFirstColumnAndTypingFillsTheLines) {
  TDoubleWindowPtr w = Open();
  // Focus and key messages need a window on screen.
  w->Show();
  EnterDocument(*w, 0);
  TDataSet* body = w->TestDm()->cdsBody1;
  w->edtReason->SetFocus();
  ASSERT_EQ(w->ActiveControl(), w->edtReason);
  // One Enter does three things: it moves the focus to the grid, selects the first column and
  // starts a line, as the body was empty.
  SendKey(w.get(), VK_RETURN);
  EXPECT_EQ(w->ActiveControl(), w->gdBody1);
  EXPECT_EQ(w->pgBody->ActivePage(), w->tbsBody1);
  ASSERT_NE(w->gdBody1->SelectedField(), nullptr);
  EXPECT_EQ(w->gdBody1->SelectedField()->FieldName, "TB004");
  EXPECT_EQ(body->State(), dsInsert);
  SendText(w.get(), "P01");
  SendKey(w.get(), VK_TAB);
  SendText(w.get(), "screw");
  // The first tab leaves TB011, and the next two pass the line's remaining columns, so "P02" is
  // typed into TB004 of a new line.
  SendKey(w.get(), VK_TAB);
  SendKey(w.get(), VK_TAB);
  SendKey(w.get(), VK_TAB);
  SendText(w.get(), "P02");
  SendKey(w.get(), VK_TAB);
  EXPECT_EQ(body->RecordCount(), 2);
  // Moving away from the line still being typed posts it first, as TDataSet does on every move.
  body->First();
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "P01");
  EXPECT_EQ(body->FieldByName("TB011")->AsString(), "screw");
  EXPECT_EQ(body->FieldByName("TB003")->AsString(), "0001");
  body->Next();
  EXPECT_EQ(body->FieldByName("TB004")->AsString(), "P02");
  EXPECT_EQ(body->FieldByName("TB003")->AsString(), "0002");
  // Enter inside the grid does nothing of the form's.
  const int lines = body->RecordCount();
  SendKey(w.get(), VK_RETURN);
  EXPECT_EQ(w->ActiveControl(), w->gdBody1);
  EXPECT_EQ(body->RecordCount(), lines);
}

TEST_F(DoubleWindowTest, LinkColumnsOfTheBodyShowTheirHintAndFollowWithCtrl) {
  // Inserted before Open, so the link definitions are there when the window loads. The row names
  // both TB004 and TB104.
  world.env.db->Exec(
      "INSERT INTO ADMMR (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, MR001, MR002, MR004, MR005, MR006) "
      "VALUES ('01', 'admin', 'G01', '20240301', 1, 'DIZO27', '0001', 'TB004', 'TB104', 'INVI02')");
  TDoubleWindowPtr w = Open();
  w->Show();
  // Whole names, each once, in any case.
  EXPECT_TRUE(w->IsLinkColumn("TB004"));
  EXPECT_TRUE(w->IsLinkColumn("tb104"));
  // "TB00" and "B004" are parts of a real name; a plain substring search would wrongly accept
  // them.
  EXPECT_FALSE(w->IsLinkColumn("TB00"));
  EXPECT_FALSE(w->IsLinkColumn("B004"));
  // Pos counts from 1 and finds the first occurrence, rfind counts from 0 and finds the last. They
  // agree after adding 1 only when the name occurs once; its presence was checked above.
  EXPECT_EQ(Pos("TB004", w->LinkColumns), w->LinkColumns.rfind("TB004") + 1);
  w->pgHead->SetActivePage(w->tbsHead1);
  w->pgHeadChange(w->pgHead);
  TFDBGrid* grid = w->gdBody1;
  ASSERT_FALSE(w->TestDm()->cdsBody1->IsEmpty());
  // TitleOffset skips the title row, so these are cells of the first line shown: one in a link
  // column, one beside it.
  const TRect item = grid->CellRect(grid->DataColumnToGrid(0), grid->TitleOffset());
  const TRect name = grid->CellRect(grid->DataColumnToGrid(1), grid->TitleOffset());
  // The hint depends on the column alone, while arming and the hand cursor also need Ctrl. The
  // last case moves from an armed link to a plain column and must undo all three.
  const struct {
    TRect Cell;
    TShiftState Shift;
    bool Hint, Armed;
    TCursor Cursor;
  } cases[] = {{item, TShiftState{}, true, false, crDefault},
               {item, TShiftState{ssCtrl}, true, true, crHandPoint},
               {name, TShiftState{ssCtrl}, false, false, crDefault}};
  for (const auto& c : cases) {
    w->gdBody1MouseMove(grid, c.Shift, (c.Cell.Left + c.Cell.Right) / 2, (c.Cell.Top + c.Cell.Bottom) / 2);
    EXPECT_EQ(!grid->Hint().empty(), c.Hint);
    if (c.Hint) {
      EXPECT_EQ(grid->Hint(), "按住CTRL并单击鼠标以跟踪链接");
    }
    EXPECT_EQ(w->LinkArmed, c.Armed);
    EXPECT_EQ(grid->Cursor(), c.Cursor);
  }
  // Armed, a click follows the link once.
  w->gdBody1MouseMove(grid, TShiftState{ssCtrl}, (item.Left + item.Right) / 2, (item.Top + item.Bottom) / 2);
  // The position 0, 0 shows that the click goes by LinkArmed and not by the mouse's place. The
  // first click disarms, so the second adds no call.
  w->gdBody1MouseDown(grid, mbLeft, TShiftState{ssCtrl}, 0, 0);
  w->gdBody1MouseDown(grid, mbLeft, TShiftState{ssCtrl}, 0, 0);
  EXPECT_EQ(w->Calls, std::vector<AnsiString>{"FollowLink gdBody1 cdsBody1"});
  // The link columns' cells are blue and underlined in browse state only.
  TFont font;
  TBrush brush;
  w->gdBody1CalcCellColors(grid, w->TestDm()->cdsBody1->FieldByName("TB004"), {}, false, &font, &brush);
  // TColor keeps blue in the high byte, so this value is pure blue.
  EXPECT_EQ(font.Color(), TColor(0x00FF0000));
  EXPECT_TRUE(font.Style().Contains(fsUnderline));
  // The same font is passed again while still blue and underlined, so the handler must reset it
  // for a plain column.
  w->gdBody1CalcCellColors(grid, w->TestDm()->cdsBody1->FieldByName("TB011"), {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), clBlack);
  EXPECT_FALSE(font.Style().Contains(fsUnderline));
}

TEST_F(DoubleWindowTest, UserDefinedBodyFieldsAreLabelledAndHidden) {
  TDoubleWindowPtr w = Open();
  TDataSet* body = w->TestDm()->cdsBody1;
  // UDF01 has its label in the data dictionary; the others count from 1.
  EXPECT_EQ(body->FieldByName("UDF01")->DisplayLabel(), "图纸版本");
  EXPECT_EQ(body->FieldByName("UDF02")->DisplayLabel(), "自定义项1");
  EXPECT_EQ(body->FieldByName("UDF03")->DisplayLabel(), "自定义项2");
  EXPECT_FALSE(body->FieldByName("UDF02")->Visible);
}

TEST_F(DoubleWindowTest, UserDefinedBodyFieldsGetTheirEditorsFromTheFormDocument) {
  // Gives each field another kind of definition: UDF01 a list of items, UDF02 a table to look up,
  // UDF03 the common phrases. They lead to a drop-down list and two dialog combos below.
  world.env.db->Exec(
      "UPDATE ADMUF SET UF002 = replace(replace(UF002, '<DefaultText>V1</DefaultText>', "
      "'<Items>A' || char(13, 10) || 'B</Items><DefaultText>V1</DefaultText>'), '</gdBody1>', "
      "'<Field ID=\"UDF02\"><DataSource>INVMB</DataSource></Field>"
      "<Field ID=\"UDF03\"><DataSource>Custom</DataSource></Field></gdBody1>') WHERE UF001 = 'DIZO27'");
  TDoubleWindowPtr w = Open();
  TwwClientDataSet* body = w->TestDm()->cdsBody1;
  // User-defined columns start hidden, so they are shown before their editors are made.
  for (const char* name : {"UDF01", "UDF02", "UDF03"}) body->FieldByName(name)->Visible = true;
  w->CreateBodyUDFEditors();
  auto* combo = As<TwwDBComboBox>(w->FindComponent("cboUDF01G"));
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->Style, csDropDownList);
  EXPECT_FALSE(combo->Visible());
  // The two lines A and B of the definition become a single item, joined by a tab.
  ASSERT_EQ(combo->Items()->Count(), 1);
  EXPECT_EQ(combo->Items()->Strings(0), "A\tB");
  auto* lookup = As<TwwDBComboDlg>(w->FindComponent("cboUDF02G"));
  ASSERT_NE(lookup, nullptr);
  EXPECT_EQ(lookup->Hint(), "[F2]自定义项1查询");
  EXPECT_TRUE(lookup->OnCustomDlg);
  auto* phrase = As<TwwDBComboDlg>(w->FindComponent("cboUDF03G"));
  ASSERT_NE(phrase, nullptr);
  EXPECT_EQ(phrase->Hint(), "[F2]常用语查询");
  AnsiString kind, control;
  // The editor must also be registered with the dataset under its name, which is how the grid
  // finds it for the column.
  ASSERT_TRUE(body->FindControlType("UDF02", kind, control));
  EXPECT_EQ(kind, "CustomEdit");
  EXPECT_EQ(control, "cboUDF02G");
  // A second walk stops at the first editor that exists: nothing doubles.
  const int components = w->ComponentCount();
  w->CreateBodyUDFEditors();
  EXPECT_EQ(w->ComponentCount(), components);
}

TEST_F(DoubleWindowTest, F2OnAUserDefinedBodyColumnOpensWhatTheFormDocumentNames) {
  world.env.db->Exec(
      "UPDATE ADMUF SET UF002 = replace(UF002, '</gdBody1>', "
      "'<Field ID=\"UDF03\"><DataSource>Custom</DataSource></Field></gdBody1>') WHERE UF001 = 'DIZO27'");
  // Stands in for the host's phrase window: the chosen text goes back through the fourth argument,
  // and the return value is 0.
  world.env.host->F2Window->Handlers["GetPhrase2"] = [](std::vector<Variant>& args) {
    args[3] = Variant(AnsiString("客户要求"));
    return Variant(Integer(0));
  };
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 1);
  TDataSet* body = w->TestDm()->cdsBody1;
  // The column shown, as a site's layout would show it.
  body->FieldByName("UDF03")->Visible = true;
  // A grid with a Selected list shows only the columns in it, so making the field visible is not
  // enough. The entry is the field name, a tab and the width.
  if (w->gdBody1->Selected()->Count() > 0) w->gdBody1->Selected()->Add("UDF03\t10");
  w->gdBody1->LayoutChanged();
  w->gdBody1->SetSelectedField(body->FieldByName("TB004"));
  Word key = VK_F2;
  // Another column: no phrases.
  w->OpenF2Window(key, w->gdBody1);
  EXPECT_EQ(world.env.host->F2Window->Last("GetPhrase2"), nullptr);
  // The user-defined column: the common phrases, written into the line.
  w->gdBody1->SetSelectedField(body->FieldByName("UDF03"));
  // Selecting a column that the grid does not show could leave the old one selected, and the next
  // check would then fail for the wrong reason.
  ASSERT_EQ(w->gdBody1->SelectedField(), body->FieldByName("UDF03"));
  w->OpenF2Window(key, w->gdBody1);
  EXPECT_NE(world.env.host->F2Window->Last("GetPhrase2"), nullptr);
  EXPECT_EQ(body->FieldByName("UDF03")->AsString(), "客户要求");
  // The head may have a field of the same name, and the phrase must not end up there.
  if (TField* head = w->TestDm()->cdsMain->FindField("UDF03")) {
    EXPECT_EQ(head->AsString(), "");
  }
}

TEST_F(DoubleWindowTest, ComputedUserDefinedBodyValues) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 2);
  TDataSet* head = w->TestDm()->cdsMain;
  TDataSet* body = w->TestDm()->cdsBody1;
  // Adds a rule by hand: target is computed from one source field, which may belong to the body or
  // to the head.
  auto rule = [&](const char* target, TField* source) {
    TUDFField* r = w->BodyUDFFields->Add();
    r->FieldName = target;
    TUDFRelatedField* related = r->RelatedFields()->Add();
    related->Field = source;
    related->FieldName = source->FieldName;
  };
  rule("UDF02", body->FieldByName("TB004"));
  rule("UDF03", head->FieldByName("TA005"));
  // A body source: its own line's value is computed at once.
  body->Last();
  body->Edit();
  body->FieldByName("TB004")->SetAsString("P09");
  // These rules were not passed to TrackUDFSources, so a change of the field does not start them
  // and the handler is called directly.
  w->UDFFieldChanged(body->FieldByName("TB004"));
  EXPECT_EQ(body->FieldByName("UDF02")->AsString(), "v:P09");
  // A value that cannot be computed is reported once per change.
  body->FieldByName("TB004")->SetAsString("bad");
  w->UDFFieldChanged(body->FieldByName("TB004"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("自定义栏位(" + body->FieldByName("UDF02")->DisplayLabel() + ")赋值错误"),
            AnsiString::npos);
  // Puts a good value back and posts, so the later walk over the lines starts from a sound record.
  body->FieldByName("TB004")->SetAsString("P02");
  body->Post();
  // A head source marks its body rules; after the question every line is
  // recomputed, and the marks are cleared.
  w->UDFFieldChanged(head->FieldByName("TA005"));
  // The second change of the same field must not enter the target twice: the list still reads
  // "UDF03".
  w->UDFFieldChanged(head->FieldByName("TA005"));
  EXPECT_TRUE(w->BodyUDFPending);
  EXPECT_EQ(w->BodyUDFList, "UDF03");
  driver.AnswerWith(mrOk);
  w->RecomputeBodyUDF();
  EXPECT_TRUE(SawMessage("W200399"));
  for (body->First(); !body->Eof(); body->Next())
    EXPECT_EQ(body->FieldByName("UDF03")->AsString(), "v:two lines");
  EXPECT_FALSE(w->BodyUDFPending);
  EXPECT_EQ(w->BodyUDFList, "");
}

TEST_F(DoubleWindowTest, TheBodysRulesAreReadFromTheServerAndFollowTheirSourceFields) {
  // A rule of the body's set "Z01D" on a body field ("table.field" and one
  // closing character).
  world.env.db->Exec(
      "INSERT INTO ADMTK (COMPANY, TK001, TK002, TK003, TK004, TK005) VALUES ('01', 'DZ0D', 'DIZO27', "
      "'Z01D', 9, 'Y')",
      {});
  // The rule itself: UDF02 is computed from TB004 of table BOMTB. Both rows go in before Open,
  // which reads the rules.
  world.env.db->Exec(
      "INSERT INTO ADMTL (COMPANY, TL001, TL002, TL006, TL012, TL013, TL014) VALUES ('01', 'DZ0D', '0001', "
      "'UDF02', 'BOMTB.TB004]', 'SELECT 1', 'Y')",
      {});
  TDoubleWindowPtr w = Open();
  TDataSet* body = w->TestDm()->cdsBody1;
  // The table name chooses between body and head. Without the closing character no field is found,
  // as the third check shows.
  EXPECT_EQ(w->FindUDFSourceField("BOMTB.TB004]"), body->FieldByName("TB004"));
  EXPECT_EQ(w->FindUDFSourceField("BOMTA.TA005]"), w->TestDm()->cdsMain->FieldByName("TA005"));
  EXPECT_EQ(w->FindUDFSourceField("BOMTB.TB004"), nullptr);
  ASSERT_NE(w->BodyUDFFields, nullptr);
  ASSERT_EQ(w->BodyUDFFields->Count(), 1);
  EXPECT_EQ(w->BodyUDFFields->GetItem(0)->FieldName, "UDF02");
  // Typing a line's item computes its value at once.
  EnterDocument(*w, 2);
  for (body->First(); !body->Eof(); body->Next())
    EXPECT_EQ(body->FieldByName("UDF02")->AsString(), "v:" + body->FieldByName("TB004")->AsString());
  // The field's own change handler still runs, before the rule.
  std::vector<AnsiString> seen;
  // Notes the item together with UDF02 as it stands at that moment, which reveals whether the rule
  // has already run.
  body->FieldByName("TB004")->OnChange = TFieldNotifyEvent::Function(
      [&](TField* f) { seen.push_back(f->AsString() + "/" + body->FieldByName("UDF02")->AsString()); });
  // Assigning OnChange above replaced the tracking handler. Tracking again hooks the rule in
  // behind the new handler instead of dropping it.
  w->TrackUDFSources(w->BodyUDFFields);
  // The walk above ended on the last line, whose item is P02. The handler therefore still sees
  // "v:P02" beside the new P07.
  body->Edit();
  body->FieldByName("TB004")->SetAsString("P07");
  EXPECT_EQ(seen, std::vector<AnsiString>{"P07/v:P02"});
  EXPECT_EQ(body->FieldByName("UDF02")->AsString(), "v:P07");
  body->Post();
  // After the save the head reopens; the lines' new fields are followed.
  ASSERT_TRUE(w->SaveRecord()) << ::testing::PrintToString(Messages());
  w->Requery();
  ASSERT_TRUE(w->EditRecord());
  body->First();
  body->Edit();
  body->FieldByName("TB004")->SetAsString("P08");
  // Requery and EditRecord have run since the rules were first hooked up, and no test code tracked
  // them again.
  EXPECT_EQ(body->FieldByName("UDF02")->AsString(), "v:P08");
  body->Cancel();
  w->CancelEdit(false);
}

TEST_F(DoubleWindowTest, AFailedBodyValueIsReportedInThePackagesTextOnChangeAndInTheBuiltInOneOnRecompute) {
  // Written before Open, since the window picks its language while opening.
  world.WriteClientIni("437");
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 1);
  TDataSet* head = w->TestDm()->cdsMain;
  TDataSet* body = w->TestDm()->cdsBody1;
  auto rule = [&](const char* target, TField* source) {
    TUDFField* r = w->BodyUDFFields->Add();
    r->FieldName = target;
    TUDFRelatedField* related = r->RelatedFields()->Add();
    related->Field = source;
    related->FieldName = source->FieldName;
  };
  rule("UDF02", body->FieldByName("TB004"));
  rule("UDF03", head->FieldByName("TA005"));
  const AnsiString label2 = body->FieldByName("UDF02")->DisplayLabel();
  const AnsiString label3 = body->FieldByName("UDF03")->DisplayLabel();
  // A line's change: the package's text.
  body->Edit();
  body->FieldByName("TB004")->SetAsString("bad");
  w->UDFFieldChanged(body->FieldByName("TB004"));
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("User field (" + label2 + ")"), AnsiString::npos) << Messages()[0];
  // A valid item again, so that posting the line raises no second complaint about UDF02.
  body->FieldByName("TB004")->SetAsString("P01");
  body->Post();
  // Every line recomputed after a head change: the built-in text.
  head->FieldByName("TA005")->SetAsString("bad");
  w->UDFFieldChanged(head->FieldByName("TA005"));
  driver.AnswerWith(mrOk);
  w->RecomputeBodyUDF();
  // The three are the line's error, the question before the recompute and the recompute's own
  // error.
  ASSERT_EQ(Messages().size(), 3u) << ::testing::PrintToString(Messages());
  // This text stays Chinese under code page 437 too, unlike the line's message above.
  EXPECT_NE(Messages()[2].find("自定义栏位(" + label3 + ")赋值错误，可能是类型不匹配！！"), AnsiString::npos)
      << Messages()[2];
}

TEST_F(DoubleWindowTest, AClosedPeriodRefusesEditAndDeleteWithE000009) {
  TDoubleWindowPtr w = Open();
  TDataSet* head = w->TestDm()->cdsMain;
  // An unconfirmed document, so that nothing but the closing date can refuse it.
  ASSERT_TRUE(head->Locate("TA007", Variant(AnsiString("N")), {}));
  const AnsiString number = head->FieldByName("TA002")->AsString();
  w->ClosingCheck = true;
  w->ClosingDate = EncodeDate(2030, 1, 1);
  EXPECT_THROW(w->EditRecord(), EAbort);
  EXPECT_EQ(w->EditState(), esBrowse);
  EXPECT_THROW(w->DeleteRecord(false), EAbort);
  // One message each for the edit and the delete. EAbort is the silent exception of the VCL, so
  // the caller shows no further one.
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_TRUE(SawMessage("E000009"));
  EXPECT_EQ(Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA002='" + number + "'"), "1");
}

TEST_F(DoubleWindowTest, TheStampsFollowTheInterfaceLanguage) {
  for (const char* codePage : {"936", "437"}) {
    SCOPED_TRACE(codePage);
    world.WriteClientIni(codePage);
    TDoubleWindowPtr w = Open();
    // Pictures for code page 437 carry "_ENG" in their file name; for 936 the plain name is used.
    const AnsiString suffix = AnsiString(codePage) == "437" ? "_ENG" : "";
    const struct {
      TBitmap* Stamp;
      const char* Name;
    } stamps[] = {
        {w->StampConfirmed, "CONFIRM"}, {w->StampInvalid, "INVALID"}, {w->StampNotApproved, "NOGOOD"}};
    for (const auto& s : stamps) {
      TBitmap expected;
      expected.LoadFromFile(AnsiString(FORMS_RESOURCES_DIR) + s.Name + suffix + ".bmp");
      // The same stamp in the other language. If both files looked alike, matching the expected
      // one would prove nothing about the choice.
      TBitmap other;
      other.LoadFromFile(AnsiString(FORMS_RESOURCES_DIR) + s.Name + (suffix.empty() ? "_ENG" : "") + ".bmp");
      ASSERT_FALSE(s.Stamp->Empty()) << s.Name;
      EXPECT_EQ(PixelsOf(*s.Stamp), PixelsOf(expected)) << s.Name;
      EXPECT_NE(PixelsOf(*s.Stamp), PixelsOf(other)) << s.Name;
    }
    // A confirmed document shows its stamp; an unconfirmed one none.
    TDataSet* head = w->TestDm()->cdsMain;
    ASSERT_TRUE(head->Locate("TA007", Variant(AnsiString("Y")), {}));
    w->UpdateConfirmState();
    EXPECT_EQ(PixelsOf(*w->ImgConfirm->Picture()->Bitmap()), PixelsOf(*w->StampConfirmed));
    ASSERT_TRUE(head->Locate("TA007", Variant(AnsiString("N")), {}));
    w->UpdateConfirmState();
    // An unconfirmed document must clear the picture, not merely keep the stamp of the record
    // before.
    EXPECT_EQ(w->ImgConfirm->Picture()->Graphic(), nullptr);
  }
}

TEST_F(DoubleWindowTest, TheBodyKeysAreRequiredBeforeALineIsPosted) {
  TDoubleWindowPtr w = Open();
  EnterDocument(*w, 0);
  TDataSet* body = w->TestDm()->cdsBody1;
  body->Append();
  // Appending fills in the line number by itself, so it has to be emptied to provoke the refusal.
  body->FieldByName("TB003")->SetAsString("");
  EXPECT_FALSE(w->CheckRequired(body));
  EXPECT_TRUE(SawMessage("E000003"));
  // The refusal also takes the user to the column that is missing its value.
  EXPECT_EQ(w->gdBody1->SelectedField(), body->FieldByName("TB003"));
  body->FieldByName("TB003")->SetAsString("0001");
  EXPECT_TRUE(w->CheckRequired(body));
}

TEST_F(DoubleWindowTest, PrintParametersInBrowseAndAfterNumbering) {
  TDoubleWindowPtr w = Open();
  TDataSet* head = w->TestDm()->cdsMain;
  Variant login, params;
  ASSERT_TRUE(w->BuildPrintParams(login, params));
  EXPECT_EQ(VarToStr(login[0]), "admin");
  EXPECT_EQ(VarToStr(login[1]), "01");
  EXPECT_EQ(VarToStr(login[2]), w->ReportProgram);
  EXPECT_EQ(login[3].AsInteger(), Integer(w->Handle()));
  EXPECT_FALSE(params[0].AsBoolean());
  // The second element lists the document's keys in order, TA001 and then TA002.
  EXPECT_EQ(VarToStr(params[1][0]), head->FieldByName("TA001")->AsString());
  EXPECT_EQ(VarToStr(params[1][1]), head->FieldByName("TA002")->AsString());
  // While a new document is inserted with automatic numbering, the number
  // the server assigned stands for the last key.
  EnterDocument(*w, 1);
  w->TestDm()->AutoKeyFlag = true;
  // Set by hand as if the server had answered. The record still holds 20240301001, so the result
  // shows which of the two was taken.
  w->SavedNumber = "20240301009";
  ASSERT_TRUE(w->BuildPrintParams(login, params));
  EXPECT_EQ(VarToStr(params[1][1]), "20240301009");
}

TEST_F(DoubleWindowTest, PrintingHandsTheReportProgramItsDocument) {
  TDoubleWindowPtr w = Open();
  w->ReportProgram = "DIZO27R";
  // Drops the calls made while the window opened, so the count below is that of the print alone.
  world.env.host->WorkCalls.clear();
  w->PrintPreview = true;
  EXPECT_TRUE(w->PrintRecord());
  ASSERT_EQ(world.env.host->WorkCalls.size(), 1u);
  const std::vector<Variant>& call = world.env.host->WorkCalls[0];
  EXPECT_EQ(VarToStr(call[0][2]), "DIZO27R");
  EXPECT_EQ(call[2][0].AsInteger(), 6);
  // The parameters of BuildPrintParams arrive inside the call. Their first element was false in
  // the test above and is true here, with PrintPreview set.
  EXPECT_TRUE(call[2][2][0].AsBoolean());
  EXPECT_EQ(VarToStr(call[2][2][1][0]), w->TestDm()->cdsMain->FieldByName("TA001")->AsString());
  w->ReportProgram = "";
  // Without a report program the print returns false, and the host is not called at all.
  EXPECT_FALSE(w->PrintRecord());
  EXPECT_EQ(world.env.host->WorkCalls.size(), 1u);
}

// "消息中心" hands the current document to the shell's message centre by its
// keys and minimises the window.
TEST_F(DoubleWindowTest, TheMessageCentreGetsTheDocumentsSummary) {
  auto w = Open();
  std::vector<std::string> got;
  // Plays the shell's main window, which the form finds by this class name. The text is copied at
  // once, because WM_COPYDATA data is valid only while the message is being handled.
  const HWND shell = RegisterForeignWindow("VAD_Zarada_MainMenu", "", [&](HWND, UINT msg, WPARAM, LPARAM l) {
    if (msg == WM_COPYDATA)
      got.emplace_back(static_cast<const char*>(reinterpret_cast<const COPYDATASTRUCT*>(l)->lpData));
    return LRESULT(1);
  });
  w->MzPager->Click();
  UnregisterForeignWindow(shell);
  ASSERT_EQ(got.size(), 1u);
  const TDataSet* head = w->TestDm()->cdsMain;
  // rfind with start 0 can match only at the very beginning, so this tests the prefix.
  EXPECT_EQ(got[0].rfind("KQNT:", 0), 0u) << got[0];
  EXPECT_NE(got[0].find("/query/TA001=" + head->FieldByName("TA001")->AsString()), std::string::npos)
      << got[0];
  EXPECT_EQ(w->WindowState(), wsMinimized);
}

}  // namespace
}  // namespace dizo::test
