// The data modules' exports with the real spreadsheet component and
// progress window: the typed, untyped and text workbooks and the .xls file
// of a dataset, read back by xlrd; the export folder and file names; what
// an empty dataset, a missing spreadsheet program and a folder or file
// that cannot be made do; heads with their body lines and the line limit.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <set>

#include "datamodules/Exporter.h"
#include "datamodules/FieldHandlers.h"
#include "datamodules/dmDouble.h"
#include "dialogs/OleExcel.h"
#include "kernel/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/wwDBComboBox.h"
#include "tests/dialogs/ExportFixture.h"
#include "tests/kernel/FakeHost.h"
#include "tests/localisation/ShippedPackages.h"

namespace dizo::test {
namespace {

// The document window as the exports see it: every dialog is recorded,
// the question answered by Yes.
class TExportOwner : public TFakeOwner, public IDocumentOwner {
 public:
  AnsiString Folder = "C:\\Work\\";
  // The answer AskYesNo gives. On No a workbook export quits its spreadsheet program, on Yes it
  // leaves the program open with the workbook, so tests that look at the program set this before
  // they export.
  bool Yes = false;
  // One list for each kind of dialog, in call order, so that a test can tell a warning from a
  // plain message as well as check the wording.
  std::vector<AnsiString> Warnings, Plain, Questions;
  std::map<AnsiString, AnsiString> Texts;  // "section.key" -> text

  // Both conversions hand the text back unchanged, so the expected texts can be compared with what
  // the fields hold.
  AnsiString ConvertToUI(const AnsiString& Text) override { return Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Text; }
  // With nothing entered under "section.key" the caller's own default comes back. A test that
  // leaves Texts empty therefore sees the built-in texts, and one that enters a key sees which
  // exports ask for it.
  AnsiString GetLangMessage(const AnsiString& Section, const AnsiString& Key,
                            const AnsiString& Default) override {
    auto it = Texts.find(Section + "." + Key);
    return it != Texts.end() ? it->second : Default;
  }
  AnsiString WorkingFolder() const override { return Folder; }
  void ShowWarningDialog(const AnsiString& Text) override { Warnings.push_back(Text); }
  void ShowPlainMessage(const AnsiString& Text) override { Plain.push_back(Text); }
  bool AskYesNo(const AnsiString& Text) override {
    Questions.push_back(Text);
    return Yes;
  }
  // Questions count too, so 0 means that the user was not disturbed at all.
  int Dialogs() const { return int(Warnings.size() + Plain.size() + Questions.size()); }
  // The window's components by name, each search counted.
  std::map<AnsiString, TComponent*> Owned;
  // Counts failed searches as well as successful ones, since it goes up before the map is read.
  // Tests set it back to 0 just before the export they measure.
  int Searches = 0;
  TComponent* FindOwnedComponent(const AnsiString& Name) override {
    ++Searches;
    auto it = Owned.find(Name);
    return it != Owned.end() ? it->second : nullptr;
  }
};

// A float field whose stored value -999 reads as NaN: a value that no
// spreadsheet cell can hold.
class TRefusedFloatField : public TFloatField {
 public:
  // A whole number that a double holds exactly, so the == in AsFloat is reliable after the value
  // has been stored and read back.
  static constexpr double Refused = -999;
  using TFloatField::TFloatField;
  // Values other than Refused pass through. The same column can thus hold a cell that fails (-999
  // on the first record) and a good one (-2.5 on the second).
  double AsFloat() const override {
    const double v = TFloatField::AsFloat();
    return v == Refused ? std::nan("") : v;
  }
};

// The first file an export makes with the fixture's settings: the working folder, "c_data", the
// user id u01, then the program id and the clock's 2025-01-03 08:05:09 as digits. Further exports
// in the same second get _2, _3 and so on before the extension.
constexpr const char* kFile = "C:\\Work\\c_data\\u01\\DIZO27_20250103080509.xls";

// Each test gets a fresh world, owner, data module and broker. SetUp fixes the program id, the
// user id and the clock, which makes file names predictable; a test fills a dataset owned by dm,
// exports it, reads the file through Read and compares cells through At.
class ExportsTest : public testing::Test {
 protected:
  explicit ExportsTest(bool withExcel = true) : world(withExcel) {}
  void SetUp() override {
    owner = std::make_unique<TExportOwner>();
    dm = CreateDataModule<TdmDouble>(owner.get());
    broker = new TBrokers(owner.get());
    broker->ProgramID = "DIZO27";
    broker->UserID = "u01";
    dm->Broker = broker;
    // A fixed clock, since the time is part of the file name. Without it kFile could not be a
    // constant, and two exports of one test might or might not fall in the same second.
    dm->ExportClock = [] { return EncodeDateTime(2025, 1, 3, 8, 5, 9, 0); };
  }
  // Runs before the fixture's members are destroyed, so the owner goes while world still exists.
  // The raw pointers dm and broker were created with this owner and nothing here deletes them; do
  // not use them after this point.
  void TearDown() override { owner.reset(); }

  // A persistent field of the dataset (of Field's class when given).
  TField* Add(TClientDataSet* ds, const char* name, TFieldType type, const char* label, int size = 0,
              TField* field = nullptr) {
    // Without a given field the class follows from the type. A caller that passes its own field,
    // as Records does for BAD, creates it with dm as owner too. A size of 0 leaves the size of the
    // class alone.
    if (field == nullptr) field = static_cast<TField*>(DefaultFieldClass(type)->NewInstance(dm));
    field->FieldName = name;
    if (size > 0) field->SetSize(size);
    field->SetDisplayLabel(label);
    field->SetDataSet(ds);
    return field;
  }
  // Two records with a field of every kind the exports tell apart, a
  // hidden field last; the cursor on the second record.
  TClientDataSet* Records() {
    // The order of the Add calls is the column order the tests count on: TA001 is 0, QTY 1, PRICE
    // 2, RATE 3, DOCDATE 4, TXTDATE 5, OK 6, BAD 7 and CODE 8. A field added in between shifts the
    // expected columns of several tests.
    auto* ds = new TClientDataSet(dm);
    Add(ds, "TA001", ftString, "单号", 20);
    Add(ds, "QTY", ftInteger, "数量");
    Add(ds, "PRICE", ftFloat, "单价");
    TField* rate = Add(ds, "RATE", ftFloat, "比率");
    Add(ds, "DOCDATE", ftDate, "日期");
    Add(ds, "TXTDATE", ftString, "文字日期", 10);
    Add(ds, "OK", ftBoolean, "确认");
    Add(ds, "BAD", ftFloat, "坏值", 0, new TRefusedFloatField(dm));
    Add(ds, "CODE", ftFixedChar, "代码", 2);
    Add(ds, "HIDDEN", ftString, "隐藏", 5)->Visible = false;
    // Comes after the Add calls, because the dataset is created from the fields attached to it by
    // then.
    ds->CreateDataSet();
    rate->EditMask = PercentEditMask;
    // The mask and the event together turn the stored fraction into a percentage text, 0.125 into
    // "12.50%". The workbook exports write that text, while the .xls export writes the number.
    rate->OnGetText = TFieldGetTextEvent(static_cast<TdmRadical*>(dm), &TdmRadical::PercentFieldGetText);
    ds->Append();
    ds->FieldByName("TA001")->SetAsString("变更单1");
    ds->FieldByName("QTY")->SetAsInteger(5);
    ds->FieldByName("PRICE")->SetAsFloat(1234.5678);
    rate->SetAsFloat(0.125);
    ds->FieldByName("DOCDATE")->SetAsDateTime(EncodeDate(2025, 1, 3));
    ds->FieldByName("TXTDATE")->SetAsString("2025/01/03");
    ds->FieldByName("OK")->SetAsBoolean(true);
    ds->FieldByName("BAD")->SetAsFloat(TRefusedFloatField::Refused);
    ds->FieldByName("CODE")->SetAsString("AB");
    ds->FieldByName("HIDDEN")->SetAsString("x");
    ds->Post();
    // This record leaves QTY, PRICE, DOCDATE, TXTDATE and CODE unset, which gives the tests their
    // empty cells in row 2.
    ds->Append();
    ds->FieldByName("TA001")->SetAsString("变更单2");
    rate->SetAsFloat(0.5);
    ds->FieldByName("OK")->SetAsBoolean(false);
    ds->FieldByName("BAD")->SetAsFloat(-2.5);
    ds->Post();
    return ds;
  }
  xlstest::Book Read(const AnsiString& file = kFile) {
    xlstest::Book book = world.Read(file);
    // A read error is reported but does not stop the test, so the book may come back without
    // sheets. Sheets.at(0) then throws instead of reaching past the end.
    EXPECT_EQ(book.Error, "");
    return book;
  }
  // The cell's type and value ("" when xlrd saw none), and its format.
  static std::string At(const xlstest::Book& book, int row, int col) {
    // Looks at the first sheet; rows and columns count from 0, with the header in row 0. A cell
    // that is absent gives "", an empty text cell gives "1:", and the tests rely on that
    // difference.
    const xlstest::Cell* c = book.Find(0, row, col);
    return c == nullptr ? std::string() : std::to_string(c->Type) + ":" + c->Value;
  }
  static std::string FormatAt(const xlstest::Book& book, int row, int col) {
    const xlstest::Cell* c = book.Find(0, row, col);
    // "none" marks an absent cell, so it cannot be mistaken for a cell whose format is an empty
    // string.
    return c == nullptr ? std::string("none") : c->Format;
  }

  // Declared before owner, so it is also destroyed after it should owner still be set.
  ExportWorld world;
  std::unique_ptr<TExportOwner> owner;
  TdmDouble* dm = nullptr;
  TBrokers* broker = nullptr;
};

// The prefixes At puts before a value, from xlrd's cell types: 1 is text and 2 is a number.
// Numbers arrive as floats, so the integer 5 reads as "2:5.0".
const std::string T = "1:", N = "2:";

// In a typed workbook the format goes with the kind of cell: texts carry "@", Excel's text format,
// which keeps "2025/01/03" a text, and numbers carry a number format. An empty number gets no cell
// at all, hence "" and "none".
TEST_F(ExportsTest, TypedWorkbookCellsByFieldKind) {
  TClientDataSet* ds = Records();
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  ASSERT_TRUE(FileExists(kFile));
  xlstest::Book book = Read();
  ASSERT_EQ(book.Sheets.size(), 1u);
  EXPECT_EQ(book.Sheets[0].Name, "DIZO27");
  EXPECT_EQ(book.Sheets[0].Cols, 9);  // the hidden field stays out
  EXPECT_EQ(book.Sheets[0].Rows, 3);
  struct Case {
    int Row, Col;
    std::string Cell, Format;
  } cases[] = {
      {0, 0, T + Utf8("单号"), "@"},
      {0, 8, T + Utf8("代码"), "@"},
      {1, 0, T + Utf8("变更单1"), "@"},
      {1, 1, N + "5.0", "0_ "},
      {1, 2, N + "1234.5678", "#,##0.0000000_ "},  // seven decimals by default
      {1, 3, T + "12.50%", "@"},                   // a percentage as its display text
      {1, 4, "", "none"},                          // a date stays empty
      {1, 5, T + "2025/01/03", "@"},
      {1, 6, T + "Y", "@"},
      {1, 7, T + "Error!", "@"},  // NaN: the cell failed
      {1, 8, T + "AB", "@"},
      {2, 1, "", "none"},  // empty numbers stay empty
      {2, 2, "", "none"},
      {2, 3, T + "50.00%", "@"},
      {2, 6, T + "N", "@"},
      {2, 7, N + "-2.5", "#,##0.0000000_ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " col " << c.Col);
    EXPECT_EQ(At(book, c.Row, c.Col), c.Cell);
    EXPECT_EQ(FormatAt(book, c.Row, c.Col), c.Format);
  }
  EXPECT_EQ(book.Find(0, 1, 7)->ColorIndex, 10);  // red
  // A normal cell in the same row, to show that the colour marks the failed cell and not the whole
  // record.
  EXPECT_NE(book.Find(0, 1, 0)->ColorIndex, 10);
}

TEST_F(ExportsTest, UntypedAndTextWorkbooks) {
  TClientDataSet* ds = Records();
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, false));
  ASSERT_TRUE(dm->ExportToExcelAsText(ds, nullptr));
  // Both exports run at the same fixed second, so the second one takes the suffix _2 and leaves
  // the first file to be read beside it.
  const AnsiString second = "C:\\Work\\c_data\\u01\\DIZO27_20250103080509_2.xls";
  xlstest::Book untyped = Read(), text = Read(second);
  struct Case {
    int Row, Col;
    std::string Untyped, Text;
  } cases[] = {
      {1, 1, N + "5.0", T + "5"},                // integers stay numbers unless all is text
      {1, 2, T + "1234.5678", T + "1234.5678"},  // floats as their texts
      {1, 3, T + "12.50%", T + "12.50%"},
      {1, 4, "", ""},
      {1, 6, T + "Y", T + "Y"},
      {1, 8, T + "AB", T + "AB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " col " << c.Col);
    EXPECT_EQ(At(untyped, c.Row, c.Col), c.Untyped);
    EXPECT_EQ(At(text, c.Row, c.Col), c.Text);
  }
}

// Two things differ from the typed workbook. The percentage is written as its stored number,
// 0.125, and an empty number becomes an empty text cell ("1:") instead of no cell.
TEST_F(ExportsTest, XlsFileCellsAreTypedFromZero) {
  TClientDataSet* ds = Records();
  ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
  xlstest::Book book = Read();
  EXPECT_EQ(book.Sheets.at(0).Name, "DIZO27");
  EXPECT_EQ(book.Sheets[0].Cols, 9);
  struct Case {
    int Row, Col;
    std::string Cell;
  } cases[] = {
      {0, 0, T + Utf8("单号")}, {0, 1, T + Utf8("数量")}, {1, 0, T + Utf8("变更单1")},
      {1, 1, N + "5.0"},        {1, 2, N + "1234.5678"},  // the value, not "1,234.57"
      {1, 3, N + "0.125"},      {1, 5, T + "2025/01/03"}, {1, 6, T + "Y"},
      {1, 7, T + "Error!"},     {1, 8, T + "AB"},         {2, 1, T + ""},
      {2, 2, T + ""},  // empty numbers: empty texts
      {2, 6, T + "N"},          {2, 7, N + "-2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(book, c.Row, c.Col), c.Cell) << c.Row << "," << c.Col;
  // DisplayText reads the current record, and the export has put the cursor back on the second
  // one, whose date is empty. Row 1 of the sheet is the first record, so the cursor has to move
  // there first.
  ds->First();  // a date writes its display text
  EXPECT_EQ(At(book, 1, 4), T + Utf8(ds->FieldByName("DOCDATE")->DisplayText()));
  // Keeps the check above meaningful: two empty texts would match as well.
  EXPECT_NE(ds->FieldByName("DOCDATE")->DisplayText(), "");
}

TEST_F(ExportsTest, XlsFileTextsAreTheFieldsDisplayTexts) {
  // String fields read with the record's other values keep what their
  // display texts show: an event's text, a wide text, an empty value.
  auto* ds = new TClientDataSet(dm);
  TField* coded = Add(ds, "KIND", ftString, "类别", 4);
  Add(ds, "WIDE", ftWideString, "宽", 10);
  Add(ds, "NOTE", ftString, "备注", 10);
  Add(ds, "QTY", ftInteger, "数量");
  ds->CreateDataSet();
  // Answers "类A" for display and the bare code "A" otherwise, so the expected cells show that the
  // export asks for the display text.
  coded->OnGetText = TFieldGetTextEvent::Function([](TField* f, AnsiString& text, bool display) {
    text = display ? "类" + f->AsString() : f->AsString();
  });
  for (int r = 0; r < 2; ++r) {
    ds->Append();
    coded->SetAsString(r == 0 ? "A" : "B");
    ds->FieldByName("WIDE")->SetAsString(r == 0 ? "宽字" : "");
    // The second record's NOTE stays unset while its WIDE is set to an empty string. Both are
    // expected as an empty text cell.
    if (r == 0) ds->FieldByName("NOTE")->SetAsString("说明");
    ds->FieldByName("QTY")->SetAsInteger(r + 7);
    ds->Post();
  }
  ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
  xlstest::Book book = Read();
  struct Case {
    int Row, Col;
    std::string Cell;
  } cases[] = {
      {1, 0, T + Utf8("类A")}, {1, 1, T + Utf8("宽字")}, {1, 2, T + Utf8("说明")}, {1, 3, N + "7.0"},
      {2, 0, T + Utf8("类B")}, {2, 1, T + ""},          {2, 2, T + ""},          {2, 3, N + "8.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(At(book, c.Row, c.Col), c.Cell) << c.Row << "," << c.Col;
}

TEST_F(ExportsTest, CodesOfComboBoxFieldsExportTheirShownTextsLookingTheComboUpOnce) {
  // A field with a combo box of the window (codes to shown texts), one with
  // another control, one without: the combo box is looked up once per
  // export, and a lookup outside an export is made at every call.
  auto* ds = new TwwClientDataSet(dm);
  Add(ds, "KIND", ftString, "类别", 4);
  Add(ds, "FLAG", ftString, "标志", 1);
  Add(ds, "NOTE", ftString, "备注", 10);
  // The entry names the field, the kind of control and then its details: for KIND the combo box's
  // component name, which FindOwnedComponent has to resolve, for FLAG the checked and unchecked
  // values.
  ds->ControlType()->Add("KIND;CustomEdit;cboKIND");
  ds->ControlType()->Add("FLAG;CheckBox;Y;N");
  ds->CreateDataSet();
  auto* combo = new TwwDBComboBox(owner.get());
  combo->SetName("cboKIND");
  // An item is the shown text, a tab and the stored code, so "A" exports as "甲类". No item has the
  // code "C", and that record exports the code itself.
  combo->Items()->Add("甲类\tA");
  combo->Items()->Add("乙类\tB");
  owner->Owned["cboKIND"] = combo;
  const struct {
    const char *Kind, *Flag, *Note;
  } rows[] = {{"A", "Y", "一"}, {"B", "N", "二"}, {"C", "Y", "三"}, {"A", "N", ""}};
  for (const auto& r : rows) {
    ds->Append();
    ds->FieldByName("KIND")->SetAsString(r.Kind);
    ds->FieldByName("FLAG")->SetAsString(r.Flag);
    if (*r.Note) ds->FieldByName("NOTE")->SetAsString(r.Note);
    ds->Post();
  }
  for (bool workbook : {false, true}) {
    SCOPED_TRACE(workbook ? "workbook" : "xls");
    owner->Searches = 0;
    // Clears the first pass's file. Otherwise the second pass would write to the name with _2 and
    // Read would look at the old file.
    std::filesystem::remove_all(MapPath("C:\\Work\\c_data"));
    ASSERT_TRUE(workbook ? dm->ExportToExcel(ds, nullptr, true) : dm->ExportToXlsFile(ds, nullptr));
    // One search for four records, although the code "A" occurs twice and "C" is not in the list.
    EXPECT_EQ(owner->Searches, 1);
    xlstest::Book book = Read();
    const int first = 1;  // after the header
    const std::string shown[] = {Utf8("甲类"), Utf8("乙类"), "C", Utf8("甲类")};
    for (int r = 0; r < 4; ++r) {
      EXPECT_EQ(At(book, first + r, 0), T + shown[r]) << r;
      EXPECT_EQ(At(book, first + r, 1), T + rows[r].Flag) << r;
      // The last record's note is empty and still gives a text cell, "1:", in the typed workbook
      // too. An empty number has no cell there.
      EXPECT_EQ(At(book, first + r, 2), T + Utf8(rows[r].Note)) << r;
    }
  }
  owner->Searches = 0;
  AnsiString text;
  for (int i = 0; i < 3; ++i) dm->GetComboDisplayText(ds, nullptr, text, "B", "KIND");
  EXPECT_EQ(text, "乙类");
  // Three calls, three searches: what an export remembers about the combo box must not outlive it,
  // or a later call could use a combo box that has changed or gone.
  EXPECT_EQ(owner->Searches, 3);
}

TEST_F(ExportsTest, TheFileIsOfferedAndOpenedOnlyOnYes) {
  TClientDataSet* ds = Records();
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    owner->Yes = yes;
    owner->Questions.clear();
    world.Opened.clear();
    ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
    // The No pass runs first and its file stays on disk, so the Yes pass gets _2. The two workbook
    // exports below continue with _3 and _4.
    const AnsiString file = yes ? "C:\\Work\\c_data\\u01\\DIZO27_20250103080509_2.xls" : kFile;
    ASSERT_EQ(owner->Questions.size(), 1u);
    EXPECT_EQ(owner->Questions[0], AnsiString("转出文档: \r") + file + "\r\r是否打开文档?");
    EXPECT_EQ(world.Opened, yes ? std::vector<AnsiString>{file} : std::vector<AnsiString>{});
  }
  // The workbook: No quits the program, Yes shows the saved workbook.
  owner->Questions.clear();
  world.Opened.clear();
  owner->Yes = false;
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  // Answering No must leave no spreadsheet program behind, and nothing may have been opened.
  EXPECT_FALSE(dm->OLEExcel1->Connected());
  EXPECT_TRUE(world.Opened.empty());
  owner->Yes = true;
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  EXPECT_TRUE(dm->OLEExcel1->Connected());
  ASSERT_EQ(world.Opened.size(), 1u);
  EXPECT_NE(world.Opened[0].find("DIZO27_20250103080509_4.xls"), AnsiString::npos);
  ASSERT_EQ(owner->Questions.size(), 2u);
  EXPECT_EQ(owner->Questions[0], AnsiString("转出文档: \r") +
                                     "C:\\Work\\c_data\\u01\\DIZO27_20250103080509_3.xls" +
                                     "\r\r是否打开文档?");
}

TEST_F(ExportsTest, AWorkbookShownToTheUserIsNeitherHiddenNorQuitByTheNextExport) {
  TClientDataSet* ds = Records();
  owner->Yes = true;
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  auto* excel = dynamic_cast<TOLEExcel*>(dm->OLEExcel1);
  ASSERT_NE(excel, nullptr);
  // Holds on to the first program itself, because the module's component is connected to another
  // program, or to none, after the next workbook export.
  const OleObject shown = excel->ExcelApp();
  owner->Yes = false;
  ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  EXPECT_FALSE(dm->OLEExcel1->Connected());  // the second program was quit
  EXPECT_TRUE(shown.Get("Visible").AsBoolean());
  // Still the one workbook the user was shown: the later export neither added its own to this
  // program nor closed this one.
  EXPECT_EQ(shown.Get("Workbooks").Get("Count").AsInteger(), 1);
}

TEST_F(ExportsTest, TheLanguagePackageGivesTheTypedExportsTexts) {
  TClientDataSet* ds = Records();
  // The section is TdmSingle although the module under test is a TdmDouble. Only the question's
  // text is replaced; other keys still fall back to their defaults.
  owner->Texts["TdmSingle.sOpenDoc"] = "Exported %s. Open?";
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  ASSERT_TRUE(dm->ExportToExcelAsText(ds, nullptr));  // built-in texts
  ASSERT_EQ(owner->Questions.size(), 2u);
  EXPECT_EQ(owner->Questions[0], AnsiString("Exported ") + kFile + ". Open?");
  // The prefix is 11 bytes long: four Chinese characters of two bytes each, then the colon, the
  // space and the carriage return.
  EXPECT_EQ(owner->Questions[1].substr(0, 11), AnsiString("转出文档: \r"));
}

TEST_F(ExportsTest, PositionAndControlsComeBackAndProgressFollowsTheRecords) {
  struct TProgress : IStatusWindow {
    std::vector<std::string>* log;
    void ShowStatus(const AnsiString& Text, int Min, int Max) override {
      log->push_back("show " + Utf8(Text) + " " + std::to_string(Min) + ".." + std::to_string(Max));
    }
    void SetMaximum(int Max) override { log->push_back("max " + std::to_string(Max)); }
    void StepIt() override { log->push_back("step"); }
    void CloseStatus() override { log->push_back("close"); }
    // The window deletes itself, so the exporter must call Free once and as its last call. The
    // expected log checks this by ending in a single "free".
    void Free() override {
      log->push_back("free");
      delete this;
    }
  };
  std::vector<std::string> log;
  // Replaces the factory for the whole process. The lambda refers to the local log, so the real
  // components have to be registered again before the test ends.
  RegisterStatusWindowFactory([&](TComponent*) -> IStatusWindow* {
    auto* p = new TProgress;
    p->log = &log;
    return p;
  });
  TClientDataSet* ds = Records();
  ds->First();
  ds->Next();
  for (int kind = 0; kind < 2; ++kind) {
    log.clear();
    ASSERT_TRUE(kind == 0 ? dm->ExportToXlsFile(ds, nullptr) : dm->ExportToExcel(ds, nullptr, true));
    EXPECT_EQ(ds->RecNo(), 2);
    EXPECT_FALSE(ds->ControlsDisabled());
    // The window opens with the range 0..2 for two records, steps once for each, and is closed
    // before it is freed.
    EXPECT_EQ(log, (std::vector<std::string>{"show " + Utf8("查询结果转 Excel 文件进度") + " 0..2", "max 2",
                                             "step", "step", "close", "free"}));
  }
  RegisterExportComponents();
}

TEST_F(ExportsTest, TheProgressWindowClosesOnceTheDatasetIsBackInPlace) {
  // Where the dataset stands when its progress window closes.
  struct TProgress : IStatusWindow {
    TDataSet* ds;
    std::vector<std::string>* closed;
    void ShowStatus(const AnsiString&, int, int) override {}
    void SetMaximum(int) override {}
    void StepIt() override {}
    // Runs in the middle of the export call, so it catches the order of the final steps, which
    // cannot be seen once the export has returned.
    void CloseStatus() override {
      closed->push_back("record " + std::to_string(ds->RecNo()) +
                        (ds->ControlsDisabled() ? ", controls disabled" : ", controls enabled"));
    }
    void Free() override { delete this; }
  };
  TClientDataSet* ds = Records();
  std::vector<std::string> closed;
  RegisterStatusWindowFactory([&](TComponent*) -> IStatusWindow* {
    auto* p = new TProgress;
    p->ds = ds;
    p->closed = &closed;
    return p;
  });
  for (bool workbook : {false, true}) {
    SCOPED_TRACE(workbook ? "workbook" : "xls");
    closed.clear();
    // Starts on record 1, while a pass over the data ends on the last record. An export that
    // closed the window before it went back would not log "record 1".
    ds->First();
    ASSERT_TRUE(workbook ? dm->ExportToExcel(ds, nullptr, true) : dm->ExportToXlsFile(ds, nullptr));
    EXPECT_EQ(closed, std::vector<std::string>{"record 1, controls enabled"});
  }
  RegisterExportComponents();
}

TEST_F(ExportsTest, AnEmptyDatasetExportsNothingSilently) {
  auto* ds = new TClientDataSet(dm);
  ds->FieldDefs().Add("TA001", ftString, 10);
  ds->CreateDataSet();
  auto* closed = new TClientDataSet(dm);
  world.WriteRegistry(false);  // a start of the program would warn
  // An open dataset without records, one that was not opened, and none at all. Nothing to export
  // counts as success, so each call returns true without asking or warning.
  for (TDataSet* d :
       {static_cast<TDataSet*>(ds), static_cast<TDataSet*>(closed), static_cast<TDataSet*>(nullptr)}) {
    EXPECT_TRUE(dm->ExportToExcel(d, nullptr, true));
    EXPECT_TRUE(dm->ExportToExcelAsText(d, nullptr));
    EXPECT_TRUE(dm->ExportToXlsFile(d, nullptr));
    EXPECT_TRUE(dm->ExportHeadBodyToExcel(d, ds, true, nullptr));
    EXPECT_TRUE(dm->ExportHeadBodyToXls(d, ds, nullptr));
  }
  EXPECT_EQ(owner->Dialogs(), 0);
  // The folder is not made either, so the check for data must come before any work on the disk.
  EXPECT_FALSE(DirectoryExists("C:\\Work\\c_data"));
}

TEST_F(ExportsTest, WithoutTheSpreadsheetProgramOneWarningAndNoFile) {
  world.WriteRegistry(false);
  TClientDataSet* ds = Records();
  EXPECT_FALSE(dm->ExportToExcel(ds, nullptr, true));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  EXPECT_EQ(owner->Warnings[0], "创建新的 EXCEL 文件");
  // The warning is the sole dialog: after a failed start there must be no question about opening a
  // file.
  EXPECT_EQ(owner->Dialogs(), 1);
  EXPECT_FALSE(FileExists(kFile));
  // The .xls file needs no program.
  EXPECT_TRUE(dm->ExportToXlsFile(ds, nullptr));
  // The plain name without _2 also shows that the failed workbook export left no file behind.
  EXPECT_TRUE(FileExists(kFile));
}

TEST_F(ExportsTest, AFolderOrFileThatCannotBeMadeFailsClearly) {
  TClientDataSet* ds = Records();
  // A file where the user's folder belongs.
  ForceDirectories("C:\\Work\\c_data");
  // A plain file named u01 takes the place of the folder, so creating the folder fails for each of
  // the three exports.
  WriteFileAtomic("C:\\Work\\c_data\\u01", "x");
  EXPECT_FALSE(dm->ExportToXlsFile(ds, nullptr));
  EXPECT_FALSE(dm->ExportToExcel(ds, nullptr, true));
  EXPECT_FALSE(dm->ExportToExcelAsText(ds, nullptr));
  // In call order: .xls file, typed workbook, text workbook. The middle text has no spaces around
  // the folder, which tells the typed export's message from that of the other two.
  EXPECT_EQ(owner->Warnings, (std::vector<AnsiString>{"创建目录：C:\\Work\\c_data\\u01 失败!",
                                                      "创建目录C:\\Work\\c_data\\u01失败!",
                                                      "创建目录：C:\\Work\\c_data\\u01 失败!"}));
  EXPECT_TRUE(owner->Questions.empty());
  // No spreadsheet program may stay connected after the failure.
  EXPECT_FALSE(dm->OLEExcel1->Connected());
  // A user id that would leave the export folder.
  owner->Warnings.clear();
  // Joined to C:\Work\c_data this id would lead two folders up and end at C:\x. The export has to
  // refuse it with one warning and create nothing there.
  broker->UserID = "..\\..\\x";
  EXPECT_FALSE(dm->ExportToXlsFile(ds, nullptr));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  EXPECT_FALSE(DirectoryExists("C:\\x"));
  // A file the folder cannot take (a name longer than a file name may be).
  broker->UserID = "u02";
  // The name becomes 250 + 1 + 14 + 4 = 269 characters with the underscore, the time and the
  // extension, above the usual limit of 255. The folder u02 can be made, the file in it cannot.
  broker->ProgramID = AnsiString(250, 'P');
  EXPECT_FALSE(dm->ExportToXlsFile(ds, nullptr));
  const AnsiString file = "C:\\Work\\c_data\\u02\\" + broker->ProgramID + "_20250103080509.xls";
  EXPECT_EQ(owner->Plain, (std::vector<AnsiString>{"create file: " + file + "  failed!"}));
  // The failed write must not leave a partial or temporary file in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(MapPath("C:\\Work\\c_data\\u02")));
}

TEST_F(ExportsTest, RowsBeyondTheSheetStopWithTheReasonAndTheWorkbookKeepsWhatFits) {
  auto* ds = new TClientDataSet(dm);
  ds->FieldDefs().Add("TA002", ftInteger);
  ds->CreateDataSet();
  for (int r = 1; r <= 65536; ++r) {  // with the header one row too many
    ds->Append();
    ds->Fields()[0]->SetAsInteger(r);
    ds->Post();
  }
  EXPECT_FALSE(dm->ExportToExcel(ds, nullptr, true));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  // The header takes row 1, so record 65536 would need row 65537, one more than the sheet has. The
  // warning must name that row.
  EXPECT_NE(owner->Warnings[0].find("65537"), AnsiString::npos) << owner->Warnings[0];
  ASSERT_EQ(owner->Questions.size(), 1u);  // the workbook was saved all the same
  xlstest::Book book = Read();
  EXPECT_EQ(book.Sheets.at(0).Rows, 65536);
  // Rows count from 0 and the header is row 0, so record r stands in row r. The last row, 65535,
  // holds record 65535, and record 65536 is the one left out.
  EXPECT_EQ(At(book, 65535, 0), N + "65535.0");

  // Unlike the workbook, the .xls export keeps nothing when the rows do not fit: no file, which
  // would have been the _2 one, and no further question.
  EXPECT_FALSE(dm->ExportToXlsFile(ds, nullptr));
  ASSERT_EQ(owner->Warnings.size(), 2u);
  EXPECT_NE(owner->Warnings[1].find("65536"), AnsiString::npos) << owner->Warnings[1];
  EXPECT_FALSE(FileExists("C:\\Work\\c_data\\u01\\DIZO27_20250103080509_2.xls"));
  EXPECT_EQ(owner->Questions.size(), 1u);
}

TEST_F(ExportsTest, TheFileNameFollowsTheClockAndNeverOverwrites) {
  // Milliseconds are cut off, not rounded: 9.500 and 9.900 seconds both stay at 09, meet the name
  // already taken and get _2 and _3.
  struct Case {
    TDateTime When;
    const char* Name;
  } cases[] = {
      {EncodeDateTime(2025, 1, 3, 8, 5, 9, 0), "DIZO27_20250103080509.xls"},
      {EncodeDateTime(2025, 1, 3, 8, 5, 9, 500), "DIZO27_20250103080509_2.xls"},
      {EncodeDateTime(2025, 1, 3, 8, 5, 9, 900), "DIZO27_20250103080509_3.xls"},
      {EncodeDateTime(2025, 12, 31, 23, 59, 59, 0), "DIZO27_20251231235959.xls"},
  };
  TClientDataSet* ds = Records();
  for (const Case& c : cases) {
    dm->ExportClock = [&] { return c.When; };
    ASSERT_TRUE(dm->ExportToXlsFile(ds, nullptr));
    EXPECT_TRUE(FileExists(AnsiString("C:\\Work\\c_data\\u01\\") + c.Name)) << c.Name;
  }
  owner->Folder = "C:\\Work";  // a working folder without its backslash
  EXPECT_EQ(dm->ExportFolder(), "C:\\Work\\c_data\\u01");
}

TEST(ExportPackages, EveryLanguageHoldsTheExportsTexts) {
  // Key -> how many "%s" and carriage returns its text holds.
  const std::map<std::string, std::pair<int, int>> keys = {
      {"sFailedSave", {0, 0}},  {"sFailedCreateExcell", {0, 0}},
      {"sConvertStat", {0, 0}}, {"sCreateDirError", {1, 0}},
      {"sOpenDoc", {1, 3}},     {"sSaveAsError", {1, 0}}};
  // Counts the places where part occurs, moving on by one character after each hit.
  auto count = [](const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  };
  // Counts the TdmSingle packages the walk comes across. The checks sit inside the callback, so
  // without this count the test would pass if no such package were found.
  int exportPackages = 0;
  ForEachShippedPackage(DATAMODULES_PACKAGES_DIR,
                        [&](const std::filesystem::path& shipped, const IXMLDOMNodePtr& root) {
                          EXPECT_EQ(root->nodeName(), shipped.stem().string());
                          // The exports' texts are the single-table module's.
                          if (root->nodeName() != "TdmSingle") return;
                          ++exportPackages;
                          std::set<std::string> found;
                          IXMLDOMNodeListPtr children = root->childNodes();
                          for (int i = 0; i < children->length(); ++i) {
                            IXMLDOMNodePtr child = children->item(i);
                            // Skips nodes such as white space and comments between the elements.
                            if (child->nodeType() != NODE_ELEMENT) continue;
                            const std::string name = child->nodeName();
                            // An unknown name leaves the callback here, before keys.at(name) below
                            // could throw.
                            ASSERT_EQ(keys.count(name), 1u) << name;
                            IXMLDOMNodePtr msg = child->attributes()->getNamedItem("Msg");
                            ASSERT_NE(msg, nullptr) << name;
                            const std::string text = msg->text();
                            EXPECT_FALSE(text.empty()) << name;
                            // The package's text takes the place of the built-in one when a
                            // message is put together, so it needs the same number of places for a
                            // file or folder name.
                            EXPECT_EQ(count(text, "%s"), keys.at(name).first) << name;
                            EXPECT_EQ(count(text, "\r"), keys.at(name).second) << name;
                            found.insert(name);
                          }
                          // Each name found is a known key and the set holds it once, so equal
                          // sizes mean that no key is missing from the package.
                          EXPECT_EQ(found.size(), keys.size());
                        });
  EXPECT_EQ(exportPackages, 3);
}

// ---------------------------------------------------------------------------
// Heads with their body lines

class HeadBodyTest : public ExportsTest {
 protected:
  // Values go to the fields by position and fields past the last value stay unset. Heads rely on
  // this: they pass four values, and the fifth field is the nested body.
  static void Row(TDataSet* ds, std::initializer_list<Variant> values) {
    ds->Append();
    int i = 0;
    for (const Variant& v : values) ds->Fields()[i++]->SetValue(v);
    ds->Post();
  }
  // Heads 00001 (Lines[0] lines), 00002 (Lines[1] lines), ...; the body
  // nested in the head, as the module's datasets are.
  void Build(std::initializer_list<int> Lines) {
    head = new TClientDataSet(dm);
    TFieldDefs& defs = head->FieldDefs();
    defs.Add("TA001", ftString, 4);
    defs.Add("TA002", ftString, 11);
    defs.Add("A001", ftString, 4);  // a part of a key's name, no key
    defs.Add("TA003", ftString, 10);
    TFieldDefs& b = defs.Add("qryBody", ftDataSet)->ChildDefs();
    b.Add("TB003", ftInteger);
    b.Add("TB004", ftString, 10);
    head->CreateDataSet();
    body = new TClientDataSet(dm);
    // The body gets its records through the head's nested field, so it shows the lines of
    // whichever head is current. The head dataset must exist before this link can be made.
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("qryBody")));
    const char* labels[][2] = {{"TA001", "单别"}, {"TA002", "单号"}, {"A001", "部分名"}, {"TA003", "说明"}};
    for (auto& l : labels) head->FieldByName(l[0])->SetDisplayLabel(l[1]);
    body->FieldByName("TB003")->SetDisplayLabel("序号");
    body->FieldByName("TB004")->SetDisplayLabel("品名");
    int h = 0;
    // Each head is posted before its lines and stays current while they are added, which is what
    // files them under it. The number has five digits as long as there are fewer than ten heads.
    for (int count : Lines) {
      const AnsiString no = "0000" + IntToStr(++h);
      Row(head, {"EC01", no, "X", "头" + IntToStr(h)});
      for (int l = 1; l <= count; ++l) Row(body, {l, "料件" + IntToStr(l)});
    }
    // Names the head columns the exports repeat on every body line. An exact comparison of names
    // is needed here: a search for "A001" inside this list would also succeed.
    dm->MainKeyFields = "TA001,TA002";
    head->First();
  }
  TClientDataSet *head = nullptr, *body = nullptr;
};

TEST_F(HeadBodyTest, OneRowPerBodyLineUnderTheHeadKeys) {
  Build({2, 1});
  body->Last();  // on the first head's second line
  ASSERT_TRUE(dm->ExportHeadBodyToExcel(head, body, true, nullptr));
  ASSERT_TRUE(dm->ExportHeadBodyToXls(head, body, nullptr));
  // The export walks both datasets, so both cursors have to come back: the head to its first
  // record and the body to that head's second line.
  EXPECT_EQ(head->RecNo(), 1);
  EXPECT_EQ(body->FieldByName("TB003")->AsInteger(), 2);
  EXPECT_FALSE(head->ControlsDisabled());
  EXPECT_FALSE(body->ControlsDisabled());
  // The head gives its two key columns, A001 and TA003 stay out, and the two body columns follow.
  // Three lines and the header make four rows.
  const std::vector<std::string> expected[] = {
      {T + Utf8("单别"), T + Utf8("单号"), T + Utf8("序号"), T + Utf8("品名")},
      {T + "EC01", T + "00001", N + "1.0", T + Utf8("料件1")},
      {T + "EC01", T + "00001", N + "2.0", T + Utf8("料件2")},
      {T + "EC01", T + "00002", N + "1.0", T + Utf8("料件1")},
  };
  // The workbook was exported first and has the plain name, the .xls file has _2. Both must hold
  // the same cells.
  for (const AnsiString& file :
       {AnsiString(kFile), AnsiString("C:\\Work\\c_data\\u01\\DIZO27_20250103080509_2.xls")}) {
    SCOPED_TRACE(file);
    xlstest::Book book = Read(file);
    EXPECT_EQ(book.Sheets.at(0).Rows, 4);
    EXPECT_EQ(book.Sheets.at(0).Cols, 4);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(At(book, r, c), expected[r][size_t(c)]) << r << "," << c;
  }
  EXPECT_TRUE(owner->Warnings.empty());
}

TEST_F(HeadBodyTest, TheWorkbookExportsShowTheLanguagePackagesProgressText) {
  // The progress text of each export; the .xls files speak in the built-in
  // texts, the workbooks in the package's.
  struct TProgress : IStatusWindow {
    std::vector<AnsiString>* shown;
    void ShowStatus(const AnsiString& Text, int, int) override { shown->push_back(Text); }
    void SetMaximum(int) override {}
    void StepIt() override {}
    void CloseStatus() override {}
    void Free() override { delete this; }
  };
  std::vector<AnsiString> shown;
  RegisterStatusWindowFactory([&](TComponent*) -> IStatusWindow* {
    auto* p = new TProgress;
    p->shown = &shown;
    return p;
  });
  Build({2, 1});
  owner->Texts["TdmSingle.sConvertStat"] = "Rows to the workbook";
  const AnsiString builtIn = "查询结果转 Excel 文件进度";
  struct Case {
    const char* Export;
    // Holds the export as a function, so that it runs inside the loop after shown has been cleared
    // and not while the table is being built.
    std::function<bool()> Run;
    AnsiString Text;
  } cases[] = {
      {"head and body to a workbook", [&] { return dm->ExportHeadBodyToExcel(head, body, true, nullptr); },
       "Rows to the workbook"},
      {"head and body untyped", [&] { return dm->ExportHeadBodyToExcel(head, body, false, nullptr); },
       "Rows to the workbook"},
      {"head and body to .xls", [&] { return dm->ExportHeadBodyToXls(head, body, nullptr); }, builtIn},
      {"dataset to a workbook", [&] { return dm->ExportToExcel(head, nullptr, true); },
       "Rows to the workbook"},
      {"dataset as texts", [&] { return dm->ExportToExcelAsText(head, nullptr); }, builtIn},
      {"dataset to .xls", [&] { return dm->ExportToXlsFile(head, nullptr); }, builtIn},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Export);
    shown.clear();
    ASSERT_TRUE(c.Run());
    // Compares the whole list, so a progress window shown twice would fail as well as a wrong
    // text.
    EXPECT_EQ(shown, std::vector<AnsiString>{c.Text});
  }
  RegisterExportComponents();
}

TEST_F(HeadBodyTest, SeventyThousandLinesAreCutAtTheLimitWithAWarning) {
  Build({40000, 30000});
  // The total in the text is 40000 + 30000, and the limit is the sheet's 65536 rows less the
  // header.
  const AnsiString warning = "记录数超出65535条(共：70000条),系统将只输出前65535条记录！";
  // Too many lines are cut and still count as success here, while the export of a single dataset
  // returns false for them. The .xls file comes first this time, so it has the plain name.
  ASSERT_TRUE(dm->ExportHeadBodyToXls(head, body, nullptr));
  ASSERT_TRUE(dm->ExportHeadBodyToExcel(head, body, true, nullptr));
  EXPECT_EQ(owner->Warnings, (std::vector<AnsiString>{warning, warning}));
  for (const AnsiString& file :
       {AnsiString(kFile), AnsiString("C:\\Work\\c_data\\u01\\DIZO27_20250103080509_2.xls")}) {
    SCOPED_TRACE(file);
    xlstest::Book book = Read(file);
    EXPECT_EQ(book.Sheets.at(0).Rows, 65536);  // the header and 65535 lines
    EXPECT_EQ(At(book, 65535, 1), T + "00002");
    EXPECT_EQ(At(book, 65535, 2), N + "25535.0");
  }
}

}  // namespace
}  // namespace dizo::test
