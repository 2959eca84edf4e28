// Attachments and document links of the single-table window: the link
// conditions and row choice as tables; with the application server in
// process the attachment keys (typed number or the saved one), the ATTACH
// clean-up after a delete, the head grid's link columns (drawing, hint,
// Ctrl arming, the followed link's program and condition) and the linked
// data.
#include <gtest/gtest.h>

#include "kernel/knlLog.h"
#include "platform/db/FieldDefs.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "tests/forms/FormsFixture.h"
#include "tests/forms/plugin/frmSingleTest.h"

namespace dizo::test {
namespace {

using namespace vcl;

// --- Routines without a window

TEST(LinkConditions, EachShapeOfTheDefinitionByDialect) {
  // A and B are the source columns, X and Y the target columns and S the separator. Type0 and
  // Type1 are the conditions expected for the last argument 0 and 1. They differ only when targets
  // are joined: 0 uses + and, with a separator, SUBSTRING lengths, while 1 uses || without
  // lengths. The lengths count characters, not bytes, so 变更-单 gives 2 and 1. Source and target
  // names are compared without regard to case, so TA001 and ta001 are one source.
  const struct {
    const char *A, *B, *X, *Y, *S;
    const char *ValueA, *ValueB;
    const char *Type0, *Type1;
  } cases[] = {
      // Two sources into two targets.
      {"TA001", "TA002", "MQ001", "MQ002", "", "EC'01", "2024", "MQ001='EC''01' and MQ002='2024'",
       "MQ001='EC''01' and MQ002='2024'"},
      {"TA001", "TA002", "MQ001", "MQ002", "", "", "x", "MQ001='' and MQ002='x'", "MQ001='' and MQ002='x'"},
      {"TA001", "TA002", "MQ001", "MQ002", "", "", "", "", ""},
      {"TA001", "TA002", "MQ001", "MQ002", "", "  ", " ", "", ""},
      // Two sources into one target, with and without a separator.
      {"TA001", "TA002", "DOC", "DOC", "-", "EC01", "0'1", "DOC='EC01-0''1'", "DOC='EC01-0''1'"},
      {"TA001", "TA002", "DOC", "doc", "", "EC01", "001", "DOC='EC01001'", "DOC='EC01001'"},
      {"TA001", "TA002", "DOC", "DOC", "-", "", "", "", ""},
      // One source split at the separator into two targets.
      {"TA001", "TA001", "MQ001", "MQ002", "-", "EC01-0'1", "",
       "SUBSTRING(MQ001,1,4)+'-'+SUBSTRING(MQ002,1,3)='EC01-0''1'", "MQ001||'-'||MQ002='EC01-0''1'"},
      {"TA001", "TA001", "MQ001", "MQ002", "-", "变更-单", "",
       "SUBSTRING(MQ001,1,2)+'-'+SUBSTRING(MQ002,1,1)='变更-单'", "MQ001||'-'||MQ002='变更-单'"},
      {"TA001", "TA001", "MQ001", "MQ002", "-", "-", "", "", ""},
      {"TA001", "TA001", "MQ001", "MQ002", "-", "EC01", "",
       "SUBSTRING(MQ001,1,4)+'-'+SUBSTRING(MQ002,1,0)='EC01-'", "MQ001||'-'||MQ002='EC01-'"},
      // One source into two targets joined: its first 15 characters.
      {"TA001", "TA001", "MQ001", "MQ002", "", "ABCDEFGHIJKLMNOPQ", "", "MQ001+MQ002='ABCDEFGHIJKLMNO'",
       "MQ001||MQ002='ABCDEFGHIJKLMNO'"},
      {"TA001", "TA001", "MQ001", "MQ002", "", "一二三四五六七八九十甲乙丙丁戊己", "",
       "MQ001+MQ002='一二三四五六七八九十甲乙丙丁戊'", "MQ001||MQ002='一二三四五六七八九十甲乙丙丁戊'"},
      {"TA001", "TA001", "MQ001", "MQ002", "", "", "", "", ""},
      // One source into one target.
      {"TA001", "ta001", "MQ001", "MQ001", "", "O'Neil", "", "MQ001='O''Neil'", "MQ001='O''Neil'"},
      {"TA001", "TA001", "MQ001", "MQ001", "", "", "", "", ""},
  };
  for (const auto& c : cases) {
    // The fields in order are discriminator, sources A and B, program, targets X and Y, separator,
    // and the discriminator value that selects the row. The first and last stay blank because
    // LinkCondition is tested here without any row choice.
    const TLinkDefinition link{"", c.A, c.B, "CMSI03", c.X, c.Y, c.S, ""};
    SCOPED_TRACE(std::string(c.A) + "/" + c.B + " -> " + c.X + "/" + c.Y + " [" + c.S + "] " + c.ValueA +
                 "|" + c.ValueB);
    // An empty result means there is nothing to follow. Two blank sources give it, and blanks
    // alone count as blank, but one filled source is enough for a condition: "" with "x" still
    // compares MQ001 with ''.
    EXPECT_EQ(LinkCondition(link, c.ValueA, c.ValueB, 0), c.Type0);
    EXPECT_EQ(LinkCondition(link, c.ValueA, c.ValueB, 1), c.Type1);
  }
}

// One posted record in an in-memory dataset stands for the document, and each case only changes
// its KIND, so ChooseLinkRow can be tested with neither a database nor a window.
class LinkRows : public ::testing::Test {
 protected:
  void SetUp() override {
    head.FieldDefs().Add("TA001", ftString, 4);
    head.FieldDefs().Add("KIND", ftString, 4);
    head.CreateDataSet();
    head.Append();
    head.FieldByName("TA001")->SetAsString("EC01");
    head.Post();
  }
  // The record is edited in place and posted, so the dataset keeps a single row and its cursor
  // stays on it for ChooseLinkRow.
  void Kind(const char* value) {
    head.Edit();
    head.FieldByName("KIND")->SetAsString(value);
    head.Post();
  }
  // Only the first row carries the discriminator, the others leave it blank, so ChooseLinkRow has
  // to take the column name from row 0 and apply it to the values of all rows.
  static std::vector<TLinkDefinition> Rows(const char* discriminator,
                                           std::initializer_list<const char*> values) {
    std::vector<TLinkDefinition> rows;
    // n is read for the discriminator before n++ builds the program name. That order is certain
    // because the elements of a braced list are evaluated from left to right; the first row gets
    // the discriminator and P0, the next a blank and P1.
    int n = 0;
    for (const char* v : values)
      rows.push_back({n == 0 ? discriminator : "", "TA001", "TA001", "P" + IntToStr(n++), "X", "X", "", v});
    return rows;
  }
  TClientDataSet head{nullptr};
};

TEST_F(LinkRows, TheDiscriminatorsValuePicksTheRowAndABlankValueIsNeverChosen) {
  const struct {
    const char* Discriminator;
    std::initializer_list<const char*> Values;
    const char* Kind;
    // The expected index counts from 0 in the order the rows were given, and -1 means no link.
    // With the values A, blank, B, B and KIND holding B the answer is 2: the blank is skipped and
    // the second B is not reached.
    int Chosen;
  } cases[] = {
      {"", {"A", "B"}, "B", 0},               // no discriminator: the first row
      {"KIND", {"A", "", "B", "B"}, "B", 2},  // the first matching row
      {"KIND", {"A", "B"}, " B ", 1},         // values are trimmed
      {"KIND", {" B ", "A"}, "B", 0},
      {"KIND", {"", "A"}, "", -1},       // a blank value is passed over, even for a blank field
      {"KIND", {"A", "B"}, "C", -1},     // no match: nothing
      {"NOFIELD", {"A", "B"}, "A", -1},  // the dataset has no such field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Discriminator) + " " + c.Kind);
    Kind(c.Kind);
    EXPECT_EQ(ChooseLinkRow(Rows(c.Discriminator, c.Values), &head), c.Chosen);
  }
  // Without rows there is no first row to read a discriminator from, so the empty list must be
  // handled before the rule that a blank discriminator takes row 0.
  EXPECT_EQ(ChooseLinkRow({}, &head), -1);
}

TEST(LinkedData, ValuesWithSeparatorsAreQuoted) {
  // Comma and semicolon are the separators of the text GetLinkedData returns, so a value holding
  // either is put in quotes and its inner quotes are doubled. Outer blanks are kept and do not
  // cause quoting.
  const std::pair<const char*, const char*> cases[] = {{"plain", "plain"},
                                                       {"", ""},
                                                       {"a,b", "\"a,b\""},
                                                       {"a;b", "\"a;b\""},
                                                       {"say \"x\", y", "\"say \"\"x\"\", y\""},
                                                       {"变更", "变更"},
                                                       {" a ", " a "}};
  for (const auto& [value, quoted] : cases) EXPECT_EQ(LinkedDataValue(value), quoted) << value;
}

// --- The window

struct TAttachWindowDeleter {
  // A form that is already being destroyed is left to finish on its own; calling Free here as well
  // would destroy it twice.
  void operator()(TCustomForm* form) const {
    if (form != nullptr && !form->ComponentState().Contains(csDestroying)) form->Free();
  }
};
using TAttachWindowPtr = std::unique_ptr<TfrmSingleTest, TAttachWindowDeleter>;

// Each test keeps its window in a local variable, which is released when the test body ends. The
// window therefore goes before world, whose host and database it uses.
class SingleAttachTest : public ::testing::Test {
 protected:
  TFormsWorld world;

  void SetUp() override {
    for (const char* m : {"E000032", "E000008", "W100079", "C000002"}) world.env.host->Messages[m] = "%s";
  }
  TAttachWindowPtr Open() {
    TAttachWindowPtr w(static_cast<TfrmSingleTest*>(CreateForm(TfrmSingleTest::StaticClass(), nullptr)));
    // The plugin file and the host's work manager are set before Initialize, and the tests rely on
    // this order for every window they open.
    w->SetProgramFile(kPluginFile);
    w->Broker->WorkManager = OleObject(world.env.host);
    // EXPECT_TRUE is needed here because the ASSERT macros return without a value and cannot be
    // used in a function that returns the window.
    EXPECT_TRUE(w->Initialize(TFormsWorld::HostParams()));
    return w;
  }
  // The window shown on the documents of a condition, browsing.
  TAttachWindowPtr OpenOn(const AnsiString& condition) {
    TAttachWindowPtr w = Open();
    // The condition has to be in place before Show, since no test opens the data itself
    // afterwards. To change documents in a window already shown, a test also has to call
    // OpenWithCondition.
    w->HostCondition = condition;
    w->Show();
    return w;
  }
  void AddLink(const char* id, const char* discriminator, const char* a, const char* b, const char* program,
               const char* x, const char* y, const char* separator, const char* value, int order) {
    // The ten parameters fill MR002 to MR011 in the order of the arguments, while company 01 and
    // program DIZO27 are fixed. Callers add their rows before opening the window, because
    // LinkColumns is already filled once it is shown.
    world.env.db->Exec(
        "INSERT INTO ADMMR (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, MR001, MR002, MR003, MR004, "
        "MR005, "
        "MR006, MR007, MR008, MR009, MR010, MR011) VALUES ('01', 'admin', 'G01', '20240301', 1, 'DIZO27', ?, "
        "?, "
        "?, ?, ?, ?, ?, ?, ?, ?)",
        {id, discriminator, a, b, program, x, y, separator, value, order});
  }
  // The program and condition of each program start the window asked for.
  std::vector<std::pair<AnsiString, AnsiString>> Starts() const {
    std::vector<std::pair<AnsiString, AnsiString>> out;
    for (const auto& call : world.env.host->WorkCalls) {
      // The first argument of a recorded call is itself an array whose third element is the
      // program. Counting from LowBound keeps this right whatever index the array starts at. The
      // second argument is the condition.
      const Variant login = call[0];
      out.emplace_back(VarToStr(login.GetElement({login.LowBound(1) + 2})), VarToStr(call[1]));
    }
    return out;
  }
  // The middle of a cell of the head grid: data column col, data row 0.
  static TPoint CellPoint(TfrmSingleTest& w, const char* field) {
    TFDBGrid* grid = w.gdHead;
    for (int c = 0; c < grid->FieldCount(); ++c)
      if (grid->Fields(c)->FieldName == field) {
        // Data columns and grid columns are numbered differently, so the index is converted first,
        // and TitleOffset skips the title to reach the first data row.
        const TRect r = grid->CellRect(grid->DataColumnToGrid(c), grid->TitleOffset());
        return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
      }
    // The failure is recorded without leaving the function, as a point must be returned; the test
    // then goes on with 0,0 and is reported as failed.
    ADD_FAILURE() << "no column " << field;
    return {0, 0};
  }
  static void Select(TfrmSingleTest& w, const char* field) {
    // FollowLink is given no column, so the grid's selected field is what tells it which link to
    // follow. Tests set it explicitly before following.
    w.gdHead->SetSelectedField(w.Dm()->cdsMain->FieldByName(field));
  }
};

TEST_F(SingleAttachTest, TheAttachmentKeyIsTheKeysJoinedAndANewDocumentTakesTheSavedNumber) {
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  EXPECT_EQ(w->AttachmentKey("||"), "EC01||20240105001");
  EXPECT_EQ(w->AttachmentKey(","), "EC01,20240105001");
  ASSERT_TRUE(w->AddRecord(true));
  TClientDataSet* head = w->Dm()->cdsMain;
  head->FieldByName("TA001")->SetAsString("EC01");
  head->FieldByName("TA002")->SetAsString("20240131001");
  // The typed number ends in 001 and the saved one in 007, so the key shows which of the two was
  // used.
  w->SavedNumber = "20240131007";
  // While a document is being added, the saved number replaces the value of the column named by
  // AutoKeyField, matched without regard to case, and only if AutoKeyFlag is set. With TA001
  // named, the number takes the first place and the typed TA002 stays: 20240131007||20240131001.
  const struct {
    bool AutoNumber;
    const char* AutoField;
    const char* Key;
  } cases[] = {{true, "TA002", "EC01||20240131007"},
               {true, "ta002", "EC01||20240131007"},
               {false, "TA002", "EC01||20240131001"},
               {true, "TA001", "20240131007||20240131001"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.AutoField) + (c.AutoNumber ? " numbered" : " typed"));
    w->Dm()->AutoKeyFlag = c.AutoNumber;
    w->Dm()->AutoKeyField = c.AutoField;
    EXPECT_EQ(w->AttachmentKey("||"), c.Key);
  }
  // Browsing, the saved number is no part of the key.
  w->Dm()->AutoKeyFlag = true;
  // Automatic numbering is left on and SavedNumber still holds 20240131007, so only the end of the
  // insert can explain why the key goes back to the stored TA002.
  w->Dm()->AutoKeyField = "TA002";
  ASSERT_TRUE(w->CancelEdit(false));
  w->HostCondition = "TA001='EC01' and TA002='20240105001'";
  w->OpenWithCondition(head, w->HostCondition, "");
  EXPECT_EQ(w->AttachmentKey("||"), "EC01||20240105001");
}

TEST_F(SingleAttachTest, TheKeysOfDocumentsWithAttachmentsComeFromTheServerForThisProgramAndCompany) {
  // Another program's and another company's attachments do not count.
  world.env.db->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES "
      "('01', 'OTHER1', 'EC01||20240110001', '01', 'admin', 'F', 1, 'x.txt', 'X1'), "
      "('01', 'DIZO27', 'EC01||20240111001', '02', 'admin', 'F', 1, 'y.txt', 'X2')");
  TAttachWindowPtr w = OpenOn("TA001='EC01'");
  w->LoadAttachmentKeys();
  // 20240105001 has two attachments but is listed once. Of the added rows the first is excluded by
  // its Parent and the second by its CompanyID, as both have COMPANY 01.
  EXPECT_EQ(w->AttachmentKeys->CommaText(), "EC01||20240105001,EC01||20240106001");
  TClientDataSet* head = w->Dm()->cdsMain;
  const std::pair<const char*, bool> cases[] = {
      {"20240105001", true}, {"20240106001", true}, {"20240110001", false}, {"20240111001", false}};
  for (const auto& [number, has] : cases) {
    // HasAttachments answers for the current record, so the cursor has to be on the document
    // first.
    ASSERT_TRUE(head->Locate("TA002", Variant(AnsiString(number)), {})) << number;
    EXPECT_EQ(w->HasAttachments(), has) << number;
  }
}

TEST_F(SingleAttachTest, DeletingADocumentRemovesItsAttachmentsAndTheirContents) {
  // A row of another company under the same key stays.
  world.env.db->Exec(
      "INSERT INTO ATTACH (COMPANY, Parent, KeyValues, CompanyID, UserID, Type, SeqNo, FileName, DocID) "
      "VALUES "
      "('02', 'DIZO27', 'EC01||20240105001', '01', 'admin', 'F', 9, 'other.txt', 'OTHER9')");
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  w->LoadAttachmentKeys();
  ASSERT_TRUE(w->HasAttachments());
  // Set by hand, as if this document's attachments had been shown last, so that the test can see
  // the delete clear it.
  w->LastAttachmentKey = "EC01||20240105001";
  // Makes sure the contents exist beforehand; otherwise the count of 0 after the delete would
  // prove nothing.
  ASSERT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID IN ('ADEMO0001','ADEMO0002')"),
            "2");
  ASSERT_TRUE(w->DeleteRecord(false));
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='20240105001'"), "0");
  EXPECT_EQ(
      world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE COMPANY='01' AND KeyValues='EC01||20240105001'"),
      "0");
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID IN ('ADEMO0001','ADEMO0002')"),
            "0");
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE COMPANY='02'"), "1");
  // The other documents keep theirs.
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='EC01||20240106001'"), "1");
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACHDATA WHERE DocID='ADEMO0003'"), "1");
  EXPECT_EQ(w->AttachmentKeys->IndexOf("EC01||20240105001"), -1);
  // Index 0 shows that the deleted key was really taken out of the list and that the remaining one
  // moved up from second place.
  EXPECT_EQ(w->AttachmentKeys->IndexOf("EC01||20240106001"), 0);
  EXPECT_TRUE(w->LastAttachmentKey.empty());
}

TEST_F(SingleAttachTest, AFailedCleanUpIsLoggedAndTheDocumentStaysDeleted) {
  // Replaces the server's TransactionSQL with one that throws. The document is still deleted,
  // which shows that the clean-up is a separate step whose failure neither undoes the delete nor
  // turns its result to false.
  world.env.counter["TransactionSQL"] = [](const Variant&) -> Variant {
    throw EDatabaseError("the attachment table is locked");
  };
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  w->LoadAttachmentKeys();
  ASSERT_TRUE(w->DeleteRecord(false));
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM BOMTA WHERE TA001='EC01' AND TA002='20240105001'"), "0");
  // Both attachment rows are still there because the clean-up failed, yet the key leaves the
  // window's list below, since its document no longer exists.
  EXPECT_EQ(world.env.Scalar("SELECT COUNT(*) FROM ATTACH WHERE KeyValues='EC01||20240105001'"), "2");
  const std::string log = world.env.Log(AttachmentLogName);
  EXPECT_NE(log.find("EC01||20240105001"), std::string::npos) << log;
  EXPECT_NE(log.find("the attachment table is locked"), std::string::npos) << log;
  EXPECT_EQ(w->AttachmentKeys->IndexOf("EC01||20240105001"), -1);
}

TEST_F(SingleAttachTest, TheSingleTableWindowShowsNoViewer) {
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  EXPECT_FALSE(w->AttachmentsEnabled);
  w->ShowAttachments();  // nothing is created: no viewer is registered
  EXPECT_TRUE(w->LastAttachmentKey.empty());
}

TEST_F(SingleAttachTest, LinkColumnsAreWholeNamesOfTheProgramsDefinitions) {
  // Both sources of a definition become link columns. TA001 already is one through the demo's
  // definition, so it must not appear a second time.
  AddLink("L002", "", "TA005", "TA001", "INVI02", "MB002", "MB002", "", "", 2);
  TAttachWindowPtr w = OpenOn("TA001='EC01'");
  // The demo's link on the type, and this one's two columns, each once.
  EXPECT_EQ(w->LinkColumns, AnsiString("TA001") + char(3) + "TA005");
  // The list is replaced by hand to test the matching alone. TA01 and A011 are parts of TA011, so
  // a plain substring search would wrongly accept them. Case is ignored on both sides, as ta011
  // and TB004 show.
  w->LinkColumns = AnsiString("TA011") + char(3) + "tb004";
  const std::pair<const char*, bool> cases[] = {{"TA011", true},   {"ta011", true}, {"TA01", false},
                                                {"TA0111", false}, {"TB004", true}, {"", false},
                                                {"A011", false}};
  for (const auto& [name, link] : cases) EXPECT_EQ(w->IsLinkColumn(name), link) << name;
}

TEST_F(SingleAttachTest, TheHeadGridDrawsLinksShowsTheHintAndFollowsACtrlClick) {
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  w->pgHead->SetActivePage(w->tbsBrowse);
  TFDBGrid* grid = w->gdHead;
  ASSERT_TRUE(w->IsLinkColumn("TA001"));
  const TPoint type = CellPoint(*w, "TA001"), reason = CellPoint(*w, "TA005");
  // The hint depends on the column alone, arming on the column and Ctrl together. The order of the
  // cases matters: the second leaves the link armed, so the third also proves that moving to
  // another column with Ctrl held disarms it and restores the cursor.
  const struct {
    TPoint At;
    TShiftState Shift;
    bool Hint, Armed;
    TCursor Cursor;
  } cases[] = {{type, TShiftState{}, true, false, crDefault},
               {type, TShiftState{ssCtrl}, true, true, crHandPoint},
               {reason, TShiftState{ssCtrl}, false, false, crDefault},
               {{1, 1}, TShiftState{ssCtrl}, false, false, crDefault}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.At.x) + "," + std::to_string(c.At.y));
    w->gdHeadMouseMove(grid, c.Shift, c.At.x, c.At.y);
    EXPECT_EQ(grid->Hint(), c.Hint ? "按住CTRL并单击鼠标以跟踪链接" : "");
    EXPECT_EQ(w->LinkArmed, c.Armed);
    EXPECT_EQ(grid->Cursor(), c.Cursor);
  }
  // Ctrl pressed over the link shows the hand; key up ends the arming.
  w->gdHeadMouseMove(grid, TShiftState{}, type.x, type.y);
  Word ctrl = VK_CONTROL;
  // A key event brings no mouse position, so the handler depends on the move just before it, made
  // without Ctrl, to know that the mouse is over a link.
  w->gdHeadKeyDown(grid, ctrl, TShiftState{ssCtrl});
  EXPECT_EQ(grid->Cursor(), crHandPoint);
  w->gdHeadMouseMove(grid, TShiftState{ssCtrl}, type.x, type.y);
  w->gdHeadKeyUp(grid, ctrl, TShiftState{});
  EXPECT_FALSE(w->LinkArmed);
  EXPECT_EQ(grid->Cursor(), crDefault);
  w->gdHeadMouseDown(grid, mbLeft, TShiftState{}, type.x, type.y);
  EXPECT_TRUE(Starts().empty());
  // Armed, the left button follows the link once: the demo's definition
  // opens the document type settings on the type.
  w->gdHeadMouseMove(grid, TShiftState{ssCtrl}, type.x, type.y);
  Select(*w, "TA001");
  // The right button neither follows the link nor disarms it, as the left click after it still
  // works without another mouse move.
  w->gdHeadMouseDown(grid, mbRight, TShiftState{ssCtrl}, type.x, type.y);
  EXPECT_TRUE(Starts().empty());
  w->gdHeadMouseDown(grid, mbLeft, TShiftState{ssCtrl}, type.x, type.y);
  // The second click comes with Ctrl still held but starts nothing: following the link has ended
  // the arming, and only a new move or key press could arm it again.
  w->gdHeadMouseDown(grid, mbLeft, TShiftState{ssCtrl}, type.x, type.y);
  using TStarts = std::vector<std::pair<AnsiString, AnsiString>>;
  EXPECT_EQ(Starts(), (TStarts{{"CMSI03", "MQ001='EC01'"}}));
  // Link cells are blue and underlined while browsing, plain otherwise.
  TFont font;
  TBrush brush;
  TField* typeField = w->Dm()->cdsMain->FieldByName("TA001");
  TField* reasonField = w->Dm()->cdsMain->FieldByName("TA005");
  w->gdHeadCalcCellColors(grid, typeField, {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), LinkColor);
  EXPECT_TRUE(font.Style().Contains(fsUnderline));
  // The font still is blue and underlined from the call before, so this passes only if the handler
  // sets a plain cell back to black without underline rather than leaving the font as it finds it.
  w->gdHeadCalcCellColors(grid, reasonField, {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), clBlack);
  EXPECT_FALSE(font.Style().Contains(fsUnderline));
  ASSERT_TRUE(w->EditRecord());
  w->gdHeadCalcCellColors(grid, typeField, {}, false, &font, &brush);
  EXPECT_EQ(font.Color(), clBlack);
  EXPECT_FALSE(font.Style().Contains(fsUnderline));
  // Editing, the mouse arms nothing.
  w->gdHeadMouseMove(grid, TShiftState{ssCtrl}, type.x, type.y);
  EXPECT_FALSE(w->LinkArmed);
}

TEST_F(SingleAttachTest, AFollowedLinkDoublesQuotesAndTheDiscriminatorChoosesTheRow) {
  // The doubled quote is SQL escaping; the stored text has a single one. TA004 is the
  // discriminator column and TA005 the linked value, so these updates decide which definition each
  // document gets.
  world.env.db->Exec(
      "UPDATE BOMTA SET TA005='O''Neil 的图', TA004='0' WHERE TA001='EC01' AND TA002='20240105001'");
  world.env.db->Exec("UPDATE BOMTA SET TA005='', TA004='1' WHERE TA001='EC01' AND TA002='20240110001'");
  world.env.db->Exec("UPDATE BOMTA SET TA004='1' WHERE TA001='EC01' AND TA002='20240111001'");
  // By urgency: the blank value first in order is never taken.
  AddLink("L010", "TA004", "TA005", "TA005", "PBLANK", "MB002", "MB002", "", "", 1);
  // L010 to L012 share the source column TA005 and so form one group, ordered by the last
  // argument. Only its first row names the discriminator TA004. L013 belongs to TA002 and has
  // none.
  AddLink("L011", "", "TA005", "TA005", "PURGENT", "MB002", "MB002", "", "1", 2);
  AddLink("L012", "", "TA005", "TA005", "PNORMAL", "MB003", "MB003", "", "0", 3);
  AddLink("L013", "", "TA002", "TA001", "PKEYS", "TB002", "TB001", "", "", 4);
  TAttachWindowPtr w = OpenOn("TA001='EC01'");
  TClientDataSet* head = w->Dm()->cdsMain;
  using TStarts = std::vector<std::pair<AnsiString, AnsiString>>;
  // For 20240105001 TA004 is 0, which passes over PBLANK and PURGENT and selects PNORMAL with
  // target MB003. For 20240110001 the value 1 would select PURGENT, but its TA005 is blank, so
  // there is no condition and no start.
  const struct {
    const char* Number;
    const char* Column;
    TStarts Expected;
  } cases[] = {
      {"20240105001", "TA005", {{"PNORMAL", "MB003='O''Neil 的图'"}}},
      {"20240111001", "TA005", {{"PURGENT", "MB002='设计改良'"}}},
      {"20240110001", "TA005", {}},  // a blank value follows nothing
      {"20240105001", "TA002", {{"PKEYS", "TB002='20240105001' and TB001='EC01'"}}},
      {"20240105001", "TA003", {}},  // no definition of that column
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Number) + " " + c.Column);
    // The host collects calls over the whole test, so they are cleared for each case to compare
    // only its own start.
    world.env.host->WorkCalls.clear();
    ASSERT_TRUE(head->Locate("TA002", Variant(AnsiString(c.Number)), {}));
    Select(*w, c.Column);
    w->FollowLink(w->gdHead, head);
    EXPECT_EQ(Starts(), c.Expected);
  }
}

TEST_F(SingleAttachTest, LinkedDataReadsTheLinkedColumnsOfOwnOrTargetTable) {
  // The comma in the name forces the quoting in the result. The item is the one with the lowest
  // MB001, which the next line looks up the same way.
  world.env.db->Exec("UPDATE INVMB SET MB002='screw, M4' WHERE MB001=(SELECT MIN(MB001) FROM INVMB)");
  const std::string item = world.env.Scalar("SELECT MIN(MB001) FROM INVMB");
  // In these two definitions the fourth argument holds a table name, not a second source column:
  // INVMB, the target table, in the first and BOMTA, the program's own table, in the second.
  AddLink("L020", "", "TB004", "INVMB", "INVI02", "MB002", "MB002", "", "", 1);
  AddLink("L021", "", "TA008", "BOMTA", "BOMI99", "TA008", "TA008", "", "", 1);
  TAttachWindowPtr w = OpenOn("TA001='EC01' and TA002='20240105001'");
  Variant result;
  // Each entry of the result is the source column, a type letter and the value, ended by a
  // semicolon. The condition is applied to INVMB, and MB002 is read from there but reported under
  // TB004.
  w->GetLinkedData("DIZO27", "BOMTB", result, "MB001='" + item + "'", "INVI02", "INVMB");
  EXPECT_EQ(VarToStr(result), "TB004,C,\"screw, M4\";");
  // The value is found although the target table passed is NOSUCH, because this definition names
  // BOMTA, the own table given as the second argument.
  w->GetLinkedData("DIZO27", "BOMTA", result, "TA001='EC01' and TA002='20240105001'", "BOMI99", "NOSUCH");
  EXPECT_EQ(VarToStr(result), "TA008,N,0;");
  // Nothing found, nothing told.
  w->GetLinkedData("DIZO27", "BOMTB", result, "MB001='NO SUCH ITEM'", "INVI02", "INVMB");
  // The variable still held the TA008 entry from the call before, so an empty text shows that a
  // search without a hit overwrites the old result.
  EXPECT_EQ(VarToStr(result), "");
  // The condition 1=1 fits every row, so only the lack of a definition for NOPROGRAM can leave the
  // result empty.
  w->GetLinkedData("DIZO27", "BOMTB", result, "1=1", "NOPROGRAM", "INVMB");
  EXPECT_EQ(VarToStr(result), "");
}

}  // namespace
}  // namespace dizo::test
