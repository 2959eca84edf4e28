// Edition 5.0's number classes and text export: the twelve classes with
// their decimals and formats, entries rounded to their class, the text
// export as a tab-separated file with its question and its failures, the
// typed workbook export's decimals, and the spreadsheet stand-in opening a
// text file as a workbook for the component.
#include <gtest/gtest.h>

#include "datamodules/Exporter.h"
#include "datamodules/dmDouble.h"
#include "dialogs/OleExcel.h"
#include "kernel/Brokers.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "tests/dialogs/ExportFixture.h"
#include "tests/kernel/FakeHost.h"

namespace dizo::test {
namespace {

// Checks number classes first as free functions and then through a data module whose field lists
// tie dataset fields to a class. The fixture builds an owner, a data module and a broker, then
// fixes the clock and ids so that the exports have one known file name. Exports run on the data
// module, which reports back through the owner: warnings and questions are collected there, and
// its Yes flag decides whether a saved file is opened. The tests then compare the file's bytes,
// the opened workbook or the collected texts. The world member stands in for the machine around
// the export and lists the files shown to the user.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// Plays the document window for the data module: it passes texts through unconverted, stores each
// warning and question for the tests to read, and answers questions with the Yes field.
class TExportOwner : public TFakeOwner, public IDocumentOwner {
 public:
  // Ends in a backslash; kFolder and kFile are spelled out beneath this folder and must change
  // with it.
  AnsiString Folder = "C:\\Work\\";
  // False by default, so an export stops after saving unless a test asks for the opening step.
  bool Yes = false;
  std::vector<AnsiString> Warnings, Questions;

  AnsiString ConvertToUI(const AnsiString& Text) override { return Text; }
  AnsiString ConvertToDB(const AnsiString& Text) override { return Text; }
  // The prefix marks a text that came this way, so a test can search a message for "lang:" to tell
  // it from a built-in one.
  AnsiString GetLangMessage(const AnsiString&, const AnsiString& Key, const AnsiString&) override {
    return "lang:" + Key;  // a language text would show; edition 5.0 uses none here
  }
  AnsiString WorkingFolder() const override { return Folder; }
  void ShowWarningDialog(const AnsiString& Text) override { Warnings.push_back(Text); }
  bool AskYesNo(const AnsiString& Text) override {
    Questions.push_back(Text);
    return Yes;
  }
};

constexpr const char* kFolder = "C:\\Work\\c_data\\u01";
// Built from the fixture's values: user u01 gives the folder, program DIZO27 the start of the
// name, and the clock's 2025-01-03 08:05:09 the digits 20250103080509.
constexpr const char* kFile = "C:\\Work\\c_data\\u01\\DIZO27_20250103080509.xls";

class Exports50Test : public testing::Test {
 public:
  void SetUp() override {
    owner = std::make_unique<TExportOwner>();
    dm = CreateDataModule<TdmDouble>(owner.get());
    broker = new TBrokers(owner.get());
    broker->ProgramID = "DIZO27";
    broker->UserID = "u01";
    dm->Broker = broker;
    // Without a fixed clock the file name would change with each second and kFile could not be a
    // constant.
    dm->ExportClock = [] { return EncodeDateTime(2025, 1, 3, 8, 5, 9, 0); };
  }
  // Frees the owner and with it the components it owns. Datasets made with dm as their owner go
  // the same way, which is why the tests never delete them.
  void TearDown() override { owner.reset(); }

  // Creates the field object by hand, so label and visibility can be set before CreateDataSet. A
  // size of 0 means none was given and leaves the class's own size.
  TField* Add(TClientDataSet* ds, const char* name, TFieldType type, const char* label, int size = 0) {
    auto* field = static_cast<TField*>(DefaultFieldClass(type)->NewInstance(dm));
    field->FieldName = name;
    if (size > 0) field->SetSize(size);
    field->SetDisplayLabel(label);
    field->SetDataSet(ds);
    return field;
  }
  // A dataset of the module, found by its name as the class lists name it.
  TClientDataSet* Numbers() {
    auto* ds = new TClientDataSet(dm);
    // SetDecimalGroup finds the dataset by this name; the lists in the tests start with it.
    ds->SetName("cdsNumbers");
    Add(ds, "QTY", ftFloat, "QTY");
    Add(ds, "LOOSE", ftFloat, "LOOSE");
    Add(ds, "FREE", ftFloat, "FREE");
    ds->CreateDataSet();
    return ds;
  }
  AnsiString FileText(const AnsiString& file = kFile) { return ReadFileBytes(file); }

  // Declared first, so it exists before SetUp makes the owner and outlasts it.
  ExportWorld world;
  std::unique_ptr<TExportOwner> owner;
  TdmDouble* dm = nullptr;
  TBrokers* broker = nullptr;
};

TEST(NumberClasses50, DecimalsAndFormatsOfEachClass) {
  // The index is the class: 0 to 4 have that many decimals, 5 to 10 are unfixed (-1), and 11 has
  // seven. The loop runs to NumberClassCount, so a new class needs a new entry here.
  const int decimals[] = {0, 1, 2, 3, 4, -1, -1, -1, -1, -1, -1, 7};
  for (int n = 0; n < NumberClassCount; ++n) EXPECT_EQ(NumberClassDecimals(n), decimals[n]) << n;
  // The nearest indexes outside the range 0 to 11, one at each end.
  for (int bad : {-1, 12}) {
    try {
      NumberClassDecimals(bad);
      ADD_FAILURE() << bad << " is no class";
    } catch (const EVariantError& e) {
      EXPECT_EQ(e.Message, "Variant array index out of bounds -- FNumberLength");
    }
  }
  // Decimals are optional digits (#), so trailing zeros are not shown. Unfixed decimals (-1) get
  // seven such places, and only the display format groups thousands.
  struct Case {
    int decimals;
    const char *display, *edit;
  } cases[] = {{0, "#,##0.", "##0."}, {2, "#,##0.##", "##0.##"}, {-1, "#,##0.#######", "##0.#######"}};
  for (const Case& c : cases) {
    AnsiString display, edit;
    NumberClassFormats(c.decimals, display, edit);
    EXPECT_EQ(display, c.display) << c.decimals;
    EXPECT_EQ(edit, c.edit) << c.decimals;
  }
}

TEST(NumberClasses50, EntriesReadAndRounded) {
  // Blanks and group separators are dropped before reading, and an empty text reads as 0. Halves
  // round up: 2.5 without decimals gives 3, not the even 2. With -1 all nine decimals of
  // 1.123456789 survive.
  struct Case {
    const char* text;
    int decimals;
    bool read;
    double value;
  } cases[] = {
      {"3.14159", 2, true, 3.14},     {" 1,234.567 ", 2, true, 1234.57}, {"", 2, true, 0},
      {"   ", 0, true, 0},            {"2.5", 0, true, 3},               {"1.123456789", -1, true, 1.123456789},
      {"abc", 2, false, 0},           {"1.2.3", 2, false, 0},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that the blank entries, which must give 0, show that the function really
    // wrote a result.
    double value = -1;
    EXPECT_EQ(NumberClassValue(c.text, c.decimals, value), c.read) << c.text;
    if (c.read) { EXPECT_DOUBLE_EQ(value, c.value) << c.text; }
  }
}

// The refusal names FNumberFields, the lists, whereas NumberClassDecimals names FNumberLength for
// the same bad index.
TEST_F(Exports50Test, ClassTwelveIsRefusedNamingTheFieldLists) {
  for (int bad : {12, -1}) {
    try {
      dm->SetDecimalGroup(bad, "cdsMain:TA001");
      ADD_FAILURE() << bad;
    } catch (const EVariantError& e) {
      EXPECT_EQ(e.Message, "Variant array index out of bounds -- FNumberFields");
    }
  }
  EXPECT_EQ(dm->FNumberLength[11], 7);
  EXPECT_EQ(dm->FNumberLength[5], -1);
}

TEST_F(Exports50Test, AClassFieldShowsItsFormatAndStoresRoundedEntries) {
  TClientDataSet* ds = Numbers();
  dm->SetDecimalGroup(2, "cdsNumbers:QTY");
  // Each list entry is dataset, colon, field; the blank after the colon is tolerated.
  dm->SetDecimalGroup(7, "CDSNUMBERS: LOOSE");
  auto* qty = static_cast<TNumericField*>(ds->FieldByName("QTY"));
  EXPECT_EQ(qty->DisplayFormat, "#,##0.##");
  EXPECT_EQ(qty->EditFormat, "##0.##");
  EXPECT_FALSE(bool(qty->OnGetText)) << "no display handler";
  ds->Append();
  // Setting the number directly does not go through the text entry. The optional second decimal of
  // 1234.5 is not shown, hence "1,234.5".
  qty->SetAsFloat(1234.5);
  EXPECT_EQ(qty->DisplayText(), "1,234.5");
  qty->SetText("3.14159");
  EXPECT_DOUBLE_EQ(qty->AsFloat(), 3.14);
  qty->SetText("1,000.005");
  EXPECT_DOUBLE_EQ(qty->AsFloat(), 1000.01) << "group separators removed";
  qty->SetText("");
  EXPECT_DOUBLE_EQ(qty->AsFloat(), 0) << "blank is 0";
  // The previous entry left 0, so a 2 is stored first; a failed entry that cleared the field would
  // otherwise go unnoticed.
  qty->SetAsFloat(2);
  EXPECT_THROW(qty->SetText("x1"), EConvertError);
  EXPECT_DOUBLE_EQ(qty->AsFloat(), 2) << "an unreadable entry keeps the value";
  // A class of unfixed decimals is not rounded, found without regard to case.
  ds->FieldByName("LOOSE")->SetText("1.123456789");
  EXPECT_DOUBLE_EQ(ds->FieldByName("LOOSE")->AsFloat(), 1.123456789);
  ds->Post();
  // Setting the same list again changes nothing; a field of no class keeps
  // the platform's own entry.
  dm->SetDecimalGroup(2, "cdsNumbers:QTY");
  EXPECT_EQ(dm->GetDecimalGroup(2), "cdsNumbers:QTY");
  EXPECT_FALSE(bool(ds->FieldByName("FREE")->OnSetText));
  // The second argument is the answer for a field in no class, as FREE shows. LOOSE returns -1
  // despite the 7, so -1 is a class's own value and not a sign of a missing field.
  EXPECT_EQ(dm->GetFieldDecimals("QTY", 7), 2);
  EXPECT_EQ(dm->GetFieldDecimals("LOOSE", 7), -1);
  EXPECT_EQ(dm->GetFieldDecimals("FREE", 7), 7);
}

// A tab follows each visible field except the dataset's last one, judged by position and not by
// visibility. With C hidden, B is still not last and keeps its tab, while a hidden A leaves
// nothing behind.
TEST_F(Exports50Test, TabSeparatedLinesKeepTheTabOfAnInvisibleLastField) {
  auto* ds = new TClientDataSet(dm);
  Add(ds, "A", ftInteger, "A");
  Add(ds, "B", ftString, "B", 10);
  Add(ds, "C", ftString, "C", 10)->Visible = false;
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("A")->SetAsInteger(1);
  ds->FieldByName("B")->SetAsString("x");
  ds->FieldByName("C")->SetAsString("hidden");
  ds->Post();
  auto text = [](TField* f) { return f->AsString(); };
  EXPECT_EQ(TabSeparatedLine(ds, text), "1\tx\t");
  ds->FieldByName("C")->Visible = true;
  EXPECT_EQ(TabSeparatedLine(ds, text), "1\tx\thidden") << "no tab after the last field";
  ds->FieldByName("A")->Visible = false;
  EXPECT_EQ(TabSeparatedLine(ds, text), "x\thidden");
  // Each tab, carriage return and line feed becomes one blank, so the line break leaves two.
  EXPECT_EQ(TabSeparatedValue("a\tb\r\nc"), "a b  c");
}

// Two records: a text with a tab and a line break, a number, a Boolean, a
// date (not written) and a hidden last field.
TClientDataSet* Records(Exports50Test& t, TdmDouble* dm) {
  auto* ds = new TClientDataSet(dm);
  t.Add(ds, "TA001", ftString, "单号", 20);
  t.Add(ds, "QTY", ftFloat, "数量");
  t.Add(ds, "OK", ftBoolean, "确认");
  t.Add(ds, "DAY", ftDate, "日期");
  t.Add(ds, "HIDDEN", ftString, "隐藏", 5)->Visible = false;
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("TA001")->SetAsString("变更\t单\r\n1");
  ds->FieldByName("QTY")->SetAsFloat(1234.5);
  ds->FieldByName("OK")->SetAsBoolean(true);
  ds->FieldByName("DAY")->SetAsDateTime(EncodeDate(2025, 1, 3));
  ds->FieldByName("HIDDEN")->SetAsString("h");
  ds->Post();
  // QTY and DAY stay null in this record, to give empty columns in the export.
  ds->Append();
  ds->FieldByName("TA001")->SetAsString("B");
  ds->FieldByName("OK")->SetAsBoolean(false);
  ds->FieldByName("HIDDEN")->SetAsString("h");
  ds->Post();
  // Leaves the cursor on record 2, so a test can tell a kept position from one reset to the start.
  ds->First();
  ds->Next();
  return ds;
}

TEST_F(Exports50Test, TheTextExportWritesATabSeparatedFileAndAsksExactly) {
  TClientDataSet* ds = Records(*this, dm);
  // A format with fixed decimals shows that the export writes the display text: 1234.5 becomes
  // "1,234.50".
  static_cast<TNumericField*>(ds->FieldByName("QTY"))->DisplayFormat = "#,##0.00";
  ASSERT_TRUE(dm->ExportToExcelAsText(ds, nullptr));
  // The headings are the display labels. DAY keeps its column but its value is left empty, and the
  // trailing tab on each line comes from the hidden last field.
  EXPECT_EQ(FileText(),
            "单号\t数量\t确认\t日期\t\r\n"
            "变更 单  1\t1,234.50\tY\t\t\r\n"
            "B\t\tN\t\t\r\n");
  ASSERT_EQ(owner->Questions.size(), 1u);
  EXPECT_EQ(owner->Questions[0], AnsiString("转出文档: \r") + kFile +
                                     "\r\r开启时若出现文本导入向导可直接点击完成钮进入! \r\r是否打开文档?");
  EXPECT_TRUE(world.Opened.empty()) << "No opens nothing";
  EXPECT_TRUE(owner->Warnings.empty());
  EXPECT_EQ(ds->RecNo(), 2) << "the position is kept";
}

TEST_F(Exports50Test, YesOpensTheFileInTheSpreadsheetAsAWorkbook) {
  TClientDataSet* ds = Records(*this, dm);
  owner->Yes = true;
  ASSERT_TRUE(dm->ExportToExcelAsText(ds, nullptr));
  ASSERT_EQ(world.Opened.size(), 1u) << "the visible program shows the file";
  EXPECT_EQ(world.Opened[0], kFile);
  auto* excel = dynamic_cast<TOLEExcel*>(dm->OLEExcel1);
  ASSERT_NE(excel, nullptr);
  ASSERT_TRUE(excel->WorkSheet().HasObject()) << "the opened workbook's sheet";
  // Cells count from 1: row 3 is the second record below the heading line, and column 3 is the
  // Boolean, false in that record.
  EXPECT_EQ(VarToStr(excel->WorkSheet().Get("Cells", {Variant(3), Variant(3)}).Get("Value")), "N");
  EXPECT_TRUE(owner->Warnings.empty());
}

TEST_F(Exports50Test, AFileThatCannotBeSavedOrOpenedIsReported) {
  TClientDataSet* ds = Records(*this, dm);
  // A folder under the file's name: the file cannot be written.
  ASSERT_TRUE(ForceDirectories(kFile));
  dm->ExportClock = [] { return EncodeDateTime(2025, 1, 3, 8, 5, 9, 0); };
  EXPECT_FALSE(dm->ExportToExcelAsText(ds, nullptr));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  EXPECT_EQ(owner->Warnings[0], AnsiString("保存为---->  ") + kFile + " 失败!");
  EXPECT_TRUE(owner->Questions.empty());
  // The folder has to go, or the next export would fail on the same name again.
  RemoveDir(kFile);

  // Without the spreadsheet program the saved file stays, with a warning.
  owner->Warnings.clear();
  owner->Yes = true;
  world.WriteRegistry(false);
  // The result tells whether the file was saved; failing to open it afterwards only adds a
  // warning.
  EXPECT_TRUE(dm->ExportToExcelAsText(ds, nullptr));
  EXPECT_TRUE(FileExists(kFile));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  EXPECT_EQ(owner->Warnings[0], "开启EXCEL失败!");

  // A folder that cannot be made.
  owner->Warnings.clear();
  owner->Questions.clear();
  // RemoveDir takes only an empty folder, so the exported file is deleted first. A plain file then
  // takes the folder's path, and the folder cannot be created.
  ASSERT_TRUE(DeleteFile(kFile));
  RemoveDir(kFolder);
  WriteFileAtomic(kFolder, "a file in the folder's place");
  EXPECT_FALSE(dm->ExportToExcelAsText(ds, nullptr));
  ASSERT_EQ(owner->Warnings.size(), 1u);
  EXPECT_EQ(owner->Warnings[0], AnsiString("创建目录：") + kFolder + " 失败!");
}

// Returns true without writing a file or asking, so a true result alone does not prove that a file
// exists.
TEST_F(Exports50Test, AnEmptyDatasetExportsNothing) {
  auto* ds = new TClientDataSet(dm);
  Add(ds, "A", ftInteger, "A");
  ds->CreateDataSet();
  EXPECT_TRUE(dm->ExportToExcelAsText(ds, nullptr));
  EXPECT_FALSE(FileExists(kFile));
  EXPECT_TRUE(owner->Questions.empty());
}

TEST_F(Exports50Test, TypedWorkbookCellsOfAnUnfixedClassGetSevenDecimals) {
  auto* ds = new TClientDataSet(dm);
  ds->SetName("cdsTyped");
  Add(ds, "LOOSE", ftFloat, "LOOSE");
  Add(ds, "TWO", ftFloat, "TWO");
  ds->CreateDataSet();
  dm->SetDecimalGroup(6, "cdsTyped:LOOSE");
  dm->SetDecimalGroup(2, "cdsTyped:TWO");
  ds->Append();
  ds->FieldByName("LOOSE")->SetAsFloat(1.5);
  ds->FieldByName("TWO")->SetAsFloat(2.25);
  ds->Post();
  ASSERT_TRUE(dm->ExportToExcel(ds, nullptr, true));
  xlstest::Book book = world.Read(kFile);
  ASSERT_EQ(book.Error, "");
  // Indexes here count from 0, unlike the spreadsheet's Cells: row 1 is the first record under the
  // headings.
  const xlstest::Cell* loose = book.Find(0, 1, 0);
  const xlstest::Cell* two = book.Find(0, 1, 1);
  ASSERT_NE(loose, nullptr);
  ASSERT_NE(two, nullptr);
  // Searching for seven zeros and then ruling out eight pins the number of decimals exactly,
  // whatever else the format text holds. The two-decimal column is checked the same way.
  EXPECT_NE(loose->Format.find("0.0000000"), std::string::npos) << loose->Format;
  EXPECT_EQ(loose->Format.find("0.00000000"), std::string::npos) << loose->Format;
  EXPECT_NE(two->Format.find("0.00"), std::string::npos) << two->Format;
  EXPECT_EQ(two->Format.find("0.000"), std::string::npos) << two->Format;
  // The messages are the built-in texts, not the language package's.
  ASSERT_EQ(owner->Questions.size(), 1u);
  EXPECT_EQ(owner->Questions[0].find("lang:"), AnsiString::npos);
}

// The component opens a text file through the stand-in and takes its sheet.
TEST_F(Exports50Test, OpenBookTakesTheSheetOfTheOpenedFile) {
  ASSERT_TRUE(ForceDirectories(kFolder));
  WriteFileAtomic("C:\\Work\\x.xls", "a\tb\r\n1\t2.5\r\n");
  TOLEExcel excel(nullptr);
  excel.SetConnected(true);
  excel.OpenBook("C:\\Work\\x.xls");
  ASSERT_TRUE(excel.WorkSheet().HasObject());
  // The sheet is named after the file without its extension, and "2.5" arrives as a number.
  EXPECT_EQ(VarToStr(excel.WorkSheet().Get("Name")), "x");
  EXPECT_EQ(VarToStr(excel.WorkSheet().Get("Cells", {Variant(1), Variant(2)}).Get("Value")), "b");
  EXPECT_DOUBLE_EQ(excel.WorkSheet().Get("Cells", {Variant(2), Variant(2)}).Get("Value").AsDouble(), 2.5);
  EXPECT_TRUE(world.Opened.empty()) << "an invisible program shows nothing";
  // A missing file and a binary workbook are refused naming the file.
  for (const char* file : {"C:\\Work\\missing.xls", "C:\\Work\\binary.xls"}) {
    // Only the binary file is created; the other name must stay missing for its case.
    if (AnsiString(file).find("binary") != AnsiString::npos)
      WriteFileAtomic(file, AnsiString("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    try {
      excel.OpenBook(file);
      ADD_FAILURE() << file;
    } catch (const EOleException& e) {
      EXPECT_NE(e.Message.find(file), AnsiString::npos) << e.Message;
    }
  }
  excel.SetConnected(false);
}

}  // namespace
}  // namespace dizo::test
