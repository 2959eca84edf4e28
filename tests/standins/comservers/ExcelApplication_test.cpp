// "Excel.Application" created through the registry as the program creates
// it: workbooks and sheets, cell values, number formats and fonts, the
// errors it raises, showing a saved workbook, and the files read back by xlrd.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

#include "platform/automation/ComServer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ShellAPI.h"
#include "tests/platform/report/XlsReadBack.h"

namespace {

using namespace vcl;

// Strings read back from a saved file are compared as UTF-8, hence this short form for expected
// values.
std::string Utf8(const WideString& s) { return WideToUtf8(s); }

// The scratch folder and the registry file are shared by the whole suite, while each test gets an
// application object of its own. Workbooks, visibility and settings therefore do not carry over,
// but files in the folder do, so the tests use different file names.
class ExcelTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new xlstest::ScratchFolder;
    std::ofstream reg(folder_->File("registry.reg"), std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Excel.Application]\r\n\"InprocServer32\"=\""
        << EXCEL_SERVER_LIBRARY << "\"\r\n";
    // Closed before the variable points to it, so that the text is on disk when the first
    // CreateOleObject looks up the class.
    reg.close();
    setenv("REGISTRY_FILE", folder_->File("registry.reg").c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }
  void SetUp() override {
    // Records what would be opened and returns true, so the server takes the file as shown and no
    // desktop program starts during the tests.
    previousHook_ = SetShellExecuteHook([this](const TShellCall& call) {
      opened_.push_back(call.File);
      openedArgv_.push_back(call.Argv);
      return true;
    });
    excel_ = CreateOleObject("Excel.Application");
  }
  void TearDown() override {
    SetShellExecuteHook(previousHook_);
    // One test switches the process to code page 950. Setting 936 here after every test keeps the
    // Chinese literals of the others readable, also when that test stops halfway.
    SetACP(936);
  }

  // A new workbook of one sheet, and that sheet.
  OleObject NewSheet() {
    // A new application makes three sheets per workbook; with one, the saved file holds just the
    // sheet under test.
    excel_.Set("SheetsInNewWorkbook", 1);
    book_ = excel_.Get("Workbooks").Invoke("Add");
    return book_.Get("ActiveSheet");
  }
  // Rows and columns count from 1 here, whereas Find on a file read back takes sheet, row and
  // column from 0: Cell(sheet, 1, 2) is Find(0, 0, 1).
  OleObject Cell(const OleObject& sheet, int row, int col) { return sheet.Get("Cells", {row, col}); }
  // Needs a workbook in book_, so call NewSheet first or set it by hand. A read error is reported
  // with EXPECT because ASSERT cannot be used in a function that returns a value; the Book is
  // returned even then.
  xlstest::Book SaveAndRead(const std::string& name) {
    book_.Invoke("SaveAs", {AnsiString(folder_->File(name))});
    xlstest::Book read = xlstest::ReadXls(folder_->File(name));
    EXPECT_EQ(read.Error, "");
    return read;
  }
  // The text of the EOleException that call raises.
  template <class F>
  std::string ErrorOf(F call) {
    // Only EOleException is caught; any other exception goes through and fails the test. When
    // nothing is raised the fixed text below comes back, so comparing for inequality with it means
    // "some error was raised", without tying the test to the wording.
    try {
      call();
    } catch (const EOleException& e) {
      return e.Message;
    }
    return "no EOleException";
  }

  static xlstest::ScratchFolder* folder_;
  TShellExecuteHook previousHook_;
  // The file names just as the server passed them on, one entry per opening, so the size tells how
  // often something was shown.
  std::vector<AnsiString> opened_;
  // The matching command lines, in which a Windows name has become a native path.
  std::vector<std::vector<std::string>> openedArgv_;
  OleObject excel_, book_;
};
// The definition of the static member; the folder itself is created in SetUpTestSuite and deleted
// in TearDownTestSuite.
xlstest::ScratchFolder* ExcelTest::folder_ = nullptr;

TEST_F(ExcelTest, ANewWorkbookHasItsSheetsNamedAndCounted) {
  EXPECT_FALSE(excel_.Get("Visible").AsBoolean());
  EXPECT_EQ(excel_.Get("SheetsInNewWorkbook").AsInteger(), 3);
  // Spelled with a capital B here and without one further down: member names are matched
  // regardless of case, as automation does.
  OleObject books = excel_.Get("WorkBooks");
  OleObject first = books.Invoke("Add");
  EXPECT_EQ(books.Get("Count").AsInteger(), 1);
  EXPECT_EQ(first.Get("Worksheets").Get("Count").AsInteger(), 3);
  EXPECT_EQ(VarToWideStr(first.Get("Worksheets", {3}).Get("Name")), u"Sheet3");
  // Affects only workbooks added from now on; the first one keeps its three sheets.
  excel_.Set("SheetsInNewWorkbook", 1);
  OleObject second = books.Invoke("Add");
  EXPECT_EQ(books.Get("Count").AsInteger(), 2);
  EXPECT_EQ(second.Get("Worksheets").Get("Count").AsInteger(), 1);
  EXPECT_EQ(VarToWideStr(second.Get("Name")), u"Book2");
  EXPECT_EQ(VarToWideStr(books.Get("Item", {2}).Get("Name")), u"Book2");
  EXPECT_EQ(VarToWideStr(excel_.Get("Workbooks", {1}).Get("Name")), u"Book1");
  OleObject sheet = second.Get("ActiveSheet");
  sheet.Set("Name", "DIZO27");
  EXPECT_EQ(VarToWideStr(second.Get("Worksheets", {"DIZO27"}).Get("Name")), u"DIZO27");
  // Both values lie just outside the accepted range at either end.
  for (int bad : {0, 256})
    EXPECT_NE(ErrorOf([&] { excel_.Set("SheetsInNewWorkbook", bad); }), "no EOleException");
  // Indexes count from 1, so with two workbooks 3 is the first one out of range, and 2 is for the
  // single sheet of the second workbook.
  EXPECT_NE(ErrorOf([&] { books.Get("Item", {3}); }), "no EOleException");
  EXPECT_NE(ErrorOf([&] { second.Get("Worksheets", {2}); }), "no EOleException");
}

TEST_F(ExcelTest, SheetNamesAreShortAndUnique) {
  excel_.Set("SheetsInNewWorkbook", 2);
  book_ = excel_.Get("Workbooks").Invoke("Add");
  OleObject first = book_.Get("Worksheets", {1}), second = book_.Get("Worksheets", {2});
  const WideString longest = u"变更单变更单变更单变更单变更单变更单变更单变更单变更单变更单变";
  // The limit is counted in characters, not in bytes: ten times three characters and one more make
  // 31, although the text takes about twice as many bytes in code page 936.
  ASSERT_EQ(longest.size(), 31u);
  first.Set("Name", longest);
  EXPECT_EQ(VarToWideStr(first.Get("Name")), longest);
  // One character more is refused. The name is converted to the process code page for the
  // comparison, since the message arrives as an ANSI text.
  EXPECT_EQ(ErrorOf([&] { second.Set("Name", longest + u"x"); }),
            "Cannot rename the sheet: The sheet name \"" + WideToAnsi(longest + u"x") +
                "\" has 32 characters: a sheet name has at most 31");
  EXPECT_EQ(ErrorOf([&] { second.Set("Name", longest); }),
            "Cannot rename the sheet: The sheet name \"" + WideToAnsi(longest) +
                "\" is taken by another sheet of the workbook");
  for (const char* bad : {"", "a/b", "a[1]", "x?"})
    EXPECT_NE(ErrorOf([&] { second.Set("Name", bad); }), "no EOleException") << bad;
  // A refused rename leaves the old name in place, and the saved file must show the same.
  EXPECT_EQ(VarToWideStr(second.Get("Name")), u"Sheet2");
  const xlstest::Book read = SaveAndRead("names.xls");
  ASSERT_EQ(read.Sheets.size(), 2u);
  EXPECT_EQ(read.Sheets[0].Name, Utf8(longest));
  EXPECT_EQ(read.Sheets[1].Name, "Sheet2");
}

TEST_F(ExcelTest, ValuesGoInAndComeBackAsExcelKeepsThem) {
  OleObject sheet = NewSheet();
  const TDateTime day = 45660;  // 2025-01-03
  // Each case is a value put in, what the cell gives back, and what the file holds. Whole numbers
  // come back as doubles, even one beyond 32 bits. A text that reads as a number becomes one:
  // "12.50%" turns into 0.125. The format "@" or a leading apostrophe keeps it a text, and "1,234"
  // stays a text as it is.
  struct Case {
    Variant In;
    const char* Format;  // set first, when not null
    Variant Back;
    int Type;
    std::string File;  // the value xlrd reads
  } cases[] = {
      {Variant("变更单"), nullptr, Variant(u"变更单"), xlstest::kText, Utf8(u"变更单")},
      {Variant(u"變更單"), nullptr, Variant(u"變更單"), xlstest::kText, Utf8(u"變更單")},
      {Variant(5), nullptr, Variant(5.0), xlstest::kNumber, "5.0"},
      {Variant(Int64(1) << 40), nullptr, Variant(1099511627776.0), xlstest::kNumber, "1099511627776.0"},
      {Variant(-0.1234567), nullptr, Variant(-0.1234567), xlstest::kNumber, "-0.1234567"},
      {Variant(Currency::FromScaled(123456)), nullptr, Variant(12.3456), xlstest::kNumber, "12.3456"},
      {Variant(true), nullptr, Variant(true), xlstest::kBoolean, "1"},
      {Variant(false), nullptr, Variant(false), xlstest::kBoolean, "0"},
      {Variant("00123"), "@", Variant(u"00123"), xlstest::kText, "00123"},
      {Variant("00123"), nullptr, Variant(123.0), xlstest::kNumber, "123.0"},  // as Excel reads a typed text
      {Variant("12.50%"), nullptr, Variant(0.125), xlstest::kNumber, "0.125"},
      {Variant("12.50%"), "@", Variant(u"12.50%"), xlstest::kText, "12.50%"},
      {Variant("'007"), nullptr, Variant(u"007"), xlstest::kText, "007"},
      {Variant("1,234"), nullptr, Variant(u"1,234"), xlstest::kText, "1,234"},
      {Variant::FromDateTime(day), nullptr, Variant(45660.0), 3, "45660.0"},
  };
  int row = 1;
  for (const Case& c : cases) {
    OleObject cell = Cell(sheet, row++, 2);
    // The format has to come before the value, because it decides how the text is read: under "@"
    // the text "00123" keeps its zeros, without it the cell holds 123.
    if (c.Format != nullptr) cell.Set("NumberFormatLocal", c.Format);
    cell.Set("Value", c.In);
    const Variant back = cell.Get("Value");
    // The type is compared as well, since a comparison by value alone could let an integer 5 pass
    // for the double 5.0. The messages print row - 1 because row has already moved on.
    EXPECT_EQ(back.Type(), c.Back.Type()) << row - 1;
    EXPECT_TRUE(VarSameValue(back, c.Back)) << row - 1 << ": " << VarToStr(back);
  }
  // Empty empties a cell; so does the empty text.
  Cell(sheet, 20, 1).Set("Value", 1);
  Cell(sheet, 20, 1).Set("Value", Variant());
  Cell(sheet, 21, 1).Set("Value", 1);
  Cell(sheet, 21, 1).Set("Value", "");
  EXPECT_TRUE(Cell(sheet, 20, 1).Get("Value").IsEmpty());
  EXPECT_TRUE(Cell(sheet, 21, 1).Get("Value").IsEmpty());
  // A cell that was never touched reads the same as the two that were emptied.
  EXPECT_TRUE(Cell(sheet, 22, 1).Get("Value").IsEmpty());

  const xlstest::Book read = SaveAndRead("values.xls");
  row = 0;
  for (const Case& c : cases) {
    // The cells were written to column 2 from row 1 on, which is column index 1 and row index 0 in
    // the file.
    const xlstest::Cell* cell = read.Find(0, row++, 1);
    ASSERT_NE(cell, nullptr) << row - 1;
    EXPECT_EQ(cell->Type, c.Type) << row - 1;
    EXPECT_EQ(cell->Value, c.File) << row - 1;
  }
  // Index 10 is the "12.50%" entered without a format and index 14 the date: entering such a value
  // also gives the cell a matching number format.
  EXPECT_EQ(read.Find(0, 10, 1)->Format, "0.00%");
  EXPECT_EQ(read.Find(0, 14, 1)->Format, "yyyy/m/d");
  // The emptied cells of rows 20 and 21 are left out of the file altogether, not stored as blanks.
  EXPECT_EQ(read.Find(0, 19, 0), nullptr);
  EXPECT_EQ(read.Find(0, 20, 0), nullptr);
}

TEST_F(ExcelTest, NumberFormatsOfTheExports) {
  OleObject sheet = NewSheet();
  struct Case {
    const char* Property;
    Variant Format;
    std::string File;
  } cases[] = {
      {"NumberFormatLocal", Variant("@"), "@"},
      {"NumberFormatLocal", Variant("0_ "), "0_ "},
      {"NumberFormatLocal", Variant("#,##0.00_);(#,##0.00)"), "#,##0.00_);(#,##0.00)"},
      {"NumberFormatLocal", Variant("0;0"), "0;0"},
      {"NumberFormatLocal", Variant("#,##0.00_ "), "#,##0.00_ "},
      {"NumberFormatLocal", Variant("0.0000000_ ;-0.0000000 "), "0.0000000_ ;-0.0000000 "},
      {"NumberFormatLocal", Variant("G/通用格式"), "General"},
      {"NumberFormatLocal", Variant(u"G/通用格式"), "General"},
      {"NumberFormat", Variant("General"), "General"},
      {"NumberFormat", Variant("0.00"), "0.00"},
  };
  int row = 1;
  for (const Case& c : cases) {
    OleObject cell = Cell(sheet, row++, 1);
    cell.Set(c.Property, c.Format);
    // The value goes in after the format and as a number, not as a text, so even "@" in the first
    // row does not turn it into a text.
    cell.Set("Value", 1234.5);
  }
  EXPECT_EQ(VarToWideStr(Cell(sheet, 2, 1).Get("NumberFormat")), u"0_ ");
  // Row 7 was set with the localized name of the general format. NumberFormat gives the neutral
  // name and NumberFormatLocal the Chinese one, and an untouched cell such as row 30 answers the
  // same way.
  EXPECT_EQ(VarToWideStr(Cell(sheet, 7, 1).Get("NumberFormat")), u"General");
  EXPECT_EQ(VarToWideStr(Cell(sheet, 7, 1).Get("NumberFormatLocal")), u"G/通用格式");
  EXPECT_EQ(VarToWideStr(Cell(sheet, 30, 1).Get("NumberFormatLocal")), u"G/通用格式");
  const xlstest::Book read = SaveAndRead("formats.xls");
  row = 0;
  for (const Case& c : cases) {
    const xlstest::Cell* cell = read.Find(0, row++, 0);
    ASSERT_NE(cell, nullptr) << c.File;
    EXPECT_EQ(cell->Format, c.File);
    // A number keeps being a number under the text format set after it is there.
    EXPECT_EQ(cell->Type, xlstest::kNumber) << c.File;
  }
}

TEST_F(ExcelTest, FontsAsTheExportsSetThem) {
  OleObject sheet = NewSheet();
  // The order of the exports: colour, name, style, underline, strike-out, size.
  OleObject font = Cell(sheet, 1, 1).Get("Font");
  // Colours have red in the lowest byte, so 255 is pure red. It reads back as 255 and also as
  // colour index 3.
  font.Set("Color", 255);
  font.Set("Name", "宋体");
  font.Set("FontStyle", "Bold Italic");
  font.Set("Underline", 2);
  font.Set("Strikethrough", true);
  font.Set("Size", 12);
  Cell(sheet, 1, 1).Set("Value", -5);
  EXPECT_EQ(font.Get("ColorIndex").AsInteger(), 3);
  EXPECT_EQ(font.Get("Color").AsInteger(), 255);
  EXPECT_EQ(VarToWideStr(font.Get("FontStyle")), u"Bold Italic");
  EXPECT_EQ(font.Get("Underline").AsInteger(), 2);
  EXPECT_DOUBLE_EQ(font.Get("Size").AsDouble(), 12);
  // "Error!" in red by colour index; the other cells keep the default font.
  OleObject error = Cell(sheet, 2, 1);
  error.Get("Font").Set("ColorIndex", 3);
  error.Set("Value", "Error!");
  OleObject plain = Cell(sheet, 3, 1);
  plain.Get("Font").Set("FontStyle", "Regular");
  plain.Get("Font").Set("Underline", -4142);
  plain.Get("Font").Set("Strikethrough", false);
  plain.Set("Value", "x");
  // 0x00FF10 is not in the palette, so the nearest entry, 0x00FF00, is what the cell keeps and
  // returns.
  Cell(sheet, 4, 1).Get("Font").Set("Color", 0x00FF00 + 0x10);  // nearly green: the palette's green
  Cell(sheet, 4, 1).Get("Font").Set("Underline", -4119);
  Cell(sheet, 4, 1).Set("Value", 1);
  EXPECT_EQ(Cell(sheet, 4, 1).Get("Font").Get("Color").AsInteger(), 0x00FF00);
  EXPECT_EQ(Cell(sheet, 5, 1).Get("Font").Get("ColorIndex").AsInteger(), -4105);

  // Values at or just past the edge of what is accepted, such as colour index 0 and 57 or size 0
  // and 410, besides an unknown style and a blank name.
  const struct {
    const char* Property;
    Variant Value;
  } refused[] = {{"FontStyle", Variant("Heavy")}, {"Underline", Variant(7)}, {"ColorIndex", Variant(57)},
                 {"ColorIndex", Variant(0)},      {"Size", Variant(0)},      {"Size", Variant(410)},
                 {"Color", Variant(-1)},          {"Name", Variant("")}};
  for (const auto& r : refused)
    EXPECT_NE(ErrorOf([&] { font.Set(r.Property, r.Value); }), "no EOleException") << r.Property;

  // Saved after the refused settings, so the checks below also show that none of them reached the
  // font of the first cell.
  const xlstest::Book read = SaveAndRead("fonts.xls");
  const xlstest::Cell* styled = read.Find(0, 0, 0);
  ASSERT_NE(styled, nullptr);
  // The file counts palette entries from 8 where automation counts from 1: red is 3 there and 10
  // here, and the green cell below has 11.
  EXPECT_EQ(styled->ColorIndex, 10);
  EXPECT_EQ(styled->FontName, Utf8(u"宋体"));
  EXPECT_TRUE(styled->Bold);
  EXPECT_TRUE(styled->Italic);
  // The file uses numbers of its own for underlines: 2 set through automation is stored as 1,
  // -4119 as 2 and -4142 as 0.
  EXPECT_EQ(styled->Underline, 1);
  EXPECT_TRUE(styled->StruckOut);
  // Heights are stored in twentieths of a point: 12 points make 240.
  EXPECT_EQ(styled->Height, 240);
  ASSERT_NE(read.Find(0, 1, 0), nullptr);
  EXPECT_EQ(read.Find(0, 1, 0)->ColorIndex, 10);
  EXPECT_EQ(read.Find(0, 1, 0)->Value, "Error!");
  const xlstest::Cell* plainCell = read.Find(0, 2, 0);
  ASSERT_NE(plainCell, nullptr);
  // The value that stands for the automatic colour: setting a regular style, no underline and no
  // strike-out must not give the cell a colour of its own.
  EXPECT_EQ(plainCell->ColorIndex, 0x7FFF);
  EXPECT_FALSE(plainCell->Bold);
  EXPECT_EQ(plainCell->Underline, 0);
  EXPECT_EQ(read.Find(0, 3, 0)->ColorIndex, 11);
  EXPECT_EQ(read.Find(0, 3, 0)->Underline, 2);
}

TEST_F(ExcelTest, CellsOutsideTheSheetAndNumbersThatAreNotFiniteAreRefused) {
  OleObject sheet = NewSheet();
  // The last cell of the sheet, so that both limits are proved from the inside before they are
  // crossed.
  Cell(sheet, 65536, 256).Set("Value", "末");
  // Columns may be given by letters, in either case: "IV" is 9 * 26 + 22 = 256, the last column,
  // and "b" is 2.
  sheet.Get("Cells", {1, "IV"}).Set("Value", 256);
  sheet.Get("Cells", {2, "b"}).Set("Value", 2);
  EXPECT_EQ(ErrorOf([&] { Cell(sheet, 65537, 1); }),
            "Cells(65537, 1) lies outside the sheet: rows 1 to 65536, columns 1 to 256");
  // Zero, negative numbers and one past the last column are refused when the cell is asked for,
  // before any value is set.
  for (auto [r, c] : {std::pair{0, 1}, {1, 0}, {1, 257}, {-1, -1}})
    EXPECT_NE(ErrorOf([&] { Cell(sheet, r, c); }), "no EOleException") << r << "," << c;
  // "IW" is column 257, the first one past the edge.
  EXPECT_NE(ErrorOf([&] { sheet.Get("Cells", {1, "IW"}); }), "no EOleException");
  for (double v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_NE(ErrorOf([&] { Cell(sheet, 3, 3).Set("Value", v); }), "no EOleException");
  // The refused numbers must not leave anything behind in the cell.
  EXPECT_TRUE(Cell(sheet, 3, 3).Get("Value").IsEmpty());
  // A cell takes a single value; an array is refused.
  EXPECT_NE(ErrorOf([&] { Cell(sheet, 3, 3).Set("Value", VarArrayOf({1, 2})); }), "no EOleException");
  const xlstest::Book read = SaveAndRead("corners.xls");
  ASSERT_NE(read.Find(0, 65535, 255), nullptr);
  EXPECT_EQ(read.Find(0, 65535, 255)->Value, Utf8(u"末"));
  EXPECT_EQ(read.Find(0, 0, 255)->Value, "256.0");
  EXPECT_EQ(read.Find(0, 1, 1)->Value, "2.0");
}

TEST_F(ExcelTest, TextsOfTheProcessCodePageArriveAsUnicode) {
  // Must come before the first text is passed, since ANSI texts are converted by the code page of
  // the process. Read as 936, the same bytes would give other characters.
  SetACP(950);
  OleObject sheet = NewSheet();
  sheet.Set("Name", WideToAnsi(u"變更單", 950));
  Cell(sheet, 1, 1).Set("Value", WideToAnsi(u"料號", 950));
  Cell(sheet, 2, 1).Set("Value", u"简体");  // a wide text is taken as it is
  const xlstest::Book read = SaveAndRead("big5.xls");
  ASSERT_EQ(read.Sheets.size(), 1u);
  EXPECT_EQ(read.Sheets[0].Name, Utf8(u"變更單"));
  ASSERT_NE(read.Find(0, 0, 0), nullptr);
  EXPECT_EQ(read.Find(0, 0, 0)->Value, Utf8(u"料號"));
  EXPECT_EQ(read.Find(0, 1, 0)->Value, Utf8(u"简体"));
}

TEST_F(ExcelTest, VisibleOpensTheSavedWorkbookOnceWithTheDesktopsOpener) {
  OleObject sheet = NewSheet();
  Cell(sheet, 1, 1).Set("Value", 1);
  book_.Invoke("SaveAs", {AnsiString(folder_->File("shown.xls"))});
  EXPECT_TRUE(opened_.empty());  // invisible: nothing is shown
  excel_.Set("Visible", true);
  EXPECT_TRUE(excel_.Get("Visible").AsBoolean());
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], folder_->File("shown.xls"));
  // Setting the property again while it is already true must not open the file a second time.
  excel_.Set("Visible", true);
  EXPECT_EQ(opened_.size(), 1u);
  // A workbook saved while Excel is visible is shown when saved; an unsaved one is not.
  OleObject other = excel_.Get("Workbooks").Invoke("Add");
  // The new workbook has no file yet, so there is nothing to open until SaveAs gives it one.
  EXPECT_EQ(opened_.size(), 1u);
  other.Invoke("SaveAs", {AnsiString(folder_->File("later.xls"))});
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1], folder_->File("later.xls"));
  EXPECT_EQ(VarToWideStr(other.Get("Name")), u"later.xls");
}

TEST_F(ExcelTest, AWindowsFileNameIsSavedAndShownUnderItsDrive) {
  const std::string drives = folder_->File("drives");
  // Makes the folder "drives" the root for drive letters, so that C: becomes its subfolder c. It
  // has to be set before the folders are created and the workbook is saved.
  setenv("DRIVES_ROOT", drives.c_str(), 1);
  ForceDirectories("C:\\Zarada\\Client\\c_data\\u01");
  OleObject sheet = NewSheet();
  Cell(sheet, 1, 1).Set("Value", "u01");
  const AnsiString name = "C:\\Zarada\\Client\\c_data\\u01\\DIZO27_20250103080509.xls";
  book_.Invoke("SaveAs", {name});
  const std::string native = drives + "/c/Zarada/Client/c_data/u01/DIZO27_20250103080509.xls";
  const xlstest::Book read = xlstest::ReadXls(native);
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Find(0, 0, 0)->Value, "u01");
  // The workbook keeps the Windows name it was given; the native path does not leak into FullName.
  EXPECT_EQ(VarToStr(book_.Get("FullName")), name);
  book_.Invoke("Save");  // again under its name
  excel_.Set("Visible", true);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0], name);
  // The hook gets both forms: the file under its Windows name and, as the last argument of the
  // command line, the native path that the desktop's opener can use.
  ASSERT_FALSE(openedArgv_[0].empty());
  EXPECT_EQ(openedArgv_[0].back(), native);
  book_.Invoke("Save");  // the file it shows already
  excel_.Set("Visible", true);
  // Saving again under the same name and repeating Visible leaves the count at one, because this
  // workbook is already on show.
  EXPECT_EQ(opened_.size(), 1u);
  unsetenv("DRIVES_ROOT");
}

TEST_F(ExcelTest, ASaveThatFailsSaysSoAndLeavesNoFile) {
  OleObject sheet = NewSheet();
  Cell(sheet, 1, 1).Set("Value", 1);
  const std::string missing = folder_->File("missing/x.xls");
  const std::string error = ErrorOf([&] { book_.Invoke("SaveAs", {AnsiString(missing)}); });
  // Finding the text at position 0 means that the message begins with it. The reason that follows
  // comes from the system and is left open.
  EXPECT_EQ(error.rfind("Cannot save the workbook as \"" + missing + "\": ", 0), 0u) << error;
  // SaveAs without a name is refused as well.
  EXPECT_NE(ErrorOf([&] { book_.Invoke("SaveAs"); }), "no EOleException");
  EXPECT_NE(ErrorOf([&] { book_.Invoke("Save"); }), "no EOleException");  // it has no file yet
  // After the failed attempts the workbook still has no file, so becoming visible opens nothing.
  excel_.Set("Visible", true);
  EXPECT_TRUE(opened_.empty());
}

// Workbooks.Open reads back what SaveAs wrote: small workbooks (the mini
// stream) and large ones (shared strings continued over records), texts in
// both character widths, numbers and several sheets.
TEST_F(ExcelTest, OpenReadsASavedWorkbookBack) {
  struct Case {
    const char* file;
    int rows;
  } cases[] = {{"small.xls", 3}, {"large.xls", 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    excel_.Set("SheetsInNewWorkbook", 2);
    book_ = excel_.Get("Workbooks").Invoke("Add");
    OleObject first = book_.Get("Worksheets", {1}), second = book_.Get("Worksheets", {2});
    first.Set("Name", WideString(u"变更"));
    for (int r = 1; r <= c.rows; ++r) {
      Cell(first, r, 1).Set("Value", WideString(u"单号" + AnsiToWide(IntToStr(r))));
      Cell(first, r, 2).Set("Value", "line " + IntToStr(r));
      // Multiples of 1.25 are exact in binary, so no rounding blurs the comparison after reading
      // back.
      Cell(first, r, 3).Set("Value", r * 1.25);
    }
    // A single value away from the corner of the second sheet shows that sheets and positions are
    // not mixed up.
    Cell(second, 2, 4).Set("Value", -7);
    const std::string path = folder_->File(c.file);
    book_.Invoke("SaveAs", {AnsiString(path)});
    OleObject read = excel_.Get("Workbooks").Invoke("Open", {AnsiString(path)});
    EXPECT_EQ(read.Get("ActiveSheet").Get("Name").AsWideString(), u"变更");
    OleObject sheet = read.Get("Worksheets", {1});
    // Samples the first, a middle and the last row: 1, 2 and 3 for the small file, 1, 1501 and
    // 3000 for the large one.
    for (int r : {1, c.rows / 2 + 1, c.rows}) {
      EXPECT_EQ(Cell(sheet, r, 1).Get("Value").AsWideString(), u"单号" + AnsiToWide(IntToStr(r))) << r;
      EXPECT_EQ(VarToStr(Cell(sheet, r, 2).Get("Value")), "line " + IntToStr(r)) << r;
      EXPECT_DOUBLE_EQ(Cell(sheet, r, 3).Get("Value").AsDouble(), r * 1.25) << r;
    }
    EXPECT_DOUBLE_EQ(Cell(read.Get("Worksheets", {2}), 2, 4).Get("Value").AsDouble(), -7);
    // The row after the last must be empty, so the reader has not run past the data.
    EXPECT_TRUE(Cell(sheet, c.rows + 1, 1).Get("Value").IsEmpty());
    // Closes without saving; both workbooks refer to the same file, which is not to be written
    // again.
    read.Invoke("Close", {false});
    book_.Invoke("Close", {false});
  }
}

TEST_F(ExcelTest, OpenReadsATabSeparatedFileAndRefusesWhatItCannotRead) {
  const std::string text = folder_->File("export.xls");
  // A plain text under the extension of a workbook, with a tab at the end of each line. It is
  // recognised by its content: the sheet is named after the file, and "2.5" arrives as a number.
  WriteFileAtomic(text, "a\tb\t\r\n1\t2.5\t\r\n");
  OleObject book = excel_.Get("Workbooks").Invoke("Open", {AnsiString(text)});
  OleObject sheet = book.Get("ActiveSheet");
  EXPECT_EQ(VarToStr(sheet.Get("Name")), "export");
  EXPECT_EQ(VarToStr(Cell(sheet, 1, 2).Get("Value")), "b");
  EXPECT_DOUBLE_EQ(Cell(sheet, 2, 2).Get("Value").AsDouble(), 2.5);
  EXPECT_TRUE(opened_.empty()) << "an invisible application shows nothing";
  // Made visible, it shows the opened file; a file opened while visible is
  // shown at once.
  excel_.Set("Visible", true);
  EXPECT_EQ(opened_.size(), 1u);
  // Opening the same file again counts as a second showing, since each Open makes a workbook of
  // its own.
  excel_.Get("Workbooks").Invoke("Open", {AnsiString(text)});
  EXPECT_EQ(opened_.size(), 2u);
  const std::string missing = folder_->File("missing.xls");
  // The message has to name the file, so that a user can tell which one could not be opened.
  EXPECT_NE(ErrorOf([&] { excel_.Get("Workbooks").Invoke("Open", {AnsiString(missing)}); }).find(missing),
            std::string::npos);
  const std::string broken = folder_->File("broken.xls");
  // The length 8 is given because the text is not plain characters. With 600 filler bytes behind
  // it the file gets past the choice of format, but has no usable content and must be refused with
  // a message, not read as text.
  WriteFileAtomic(broken, std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, '\xFF'));
  const std::string error = ErrorOf([&] { excel_.Get("Workbooks").Invoke("Open", {AnsiString(broken)}); });
  EXPECT_NE(error.find(broken), std::string::npos) << error;
  EXPECT_NE(error.find("not a workbook"), std::string::npos) << error;
}

TEST_F(ExcelTest, CloseAndQuitEndTheObjects) {
  OleObject sheet = NewSheet();
  Cell(sheet, 1, 1).Set("Value", "kept");
  // Taken before the workbook is closed: a reference held by the client stays valid as an object
  // but must answer with an error from then on.
  OleObject cell = Cell(sheet, 1, 1);
  // The arguments ask for saving and give the name, so closing writes the file, and the message
  // below already uses its new name.
  book_.Invoke("Close", {true, AnsiString(folder_->File("closed.xls"))});
  EXPECT_EQ(excel_.Get("Workbooks").Get("Count").AsInteger(), 0);
  EXPECT_EQ(ErrorOf([&] { cell.Get("Value"); }), "The workbook \"closed.xls\" has been closed");
  EXPECT_NE(ErrorOf([&] { sheet.Get("Name"); }), "no EOleException");
  const xlstest::Book read = xlstest::ReadXls(folder_->File("closed.xls"));
  ASSERT_EQ(read.Error, "");
  EXPECT_EQ(read.Find(0, 0, 0)->Value, "kept");

  OleObject unsaved = excel_.Get("Workbooks").Invoke("Add");
  excel_.Invoke("Quit");
  // Quit also ends workbooks that were never saved, and it does so without asking.
  EXPECT_NE(ErrorOf([&] { unsaved.Get("ActiveSheet"); }), "no EOleException");
  EXPECT_EQ(ErrorOf([&] { excel_.Get("Workbooks"); }), "Excel has quit: its objects can no longer be used");
  excel_.Invoke("Quit");  // a second Quit does nothing
  // A new application object starts afresh.
  OleObject again = CreateOleObject("Excel.Application");
  EXPECT_EQ(again.Get("Workbooks").Get("Count").AsInteger(), 0);
}

}  // namespace
