// The spreadsheet component: its float formats, its float comparison and
// font styles, and the cells it writes through the Excel stand-in, read
// back by xlrd (formats on the cell written, fonts, red negatives, texts of
// another code page); without the program it does nothing, and a program
// that cannot start fails clearly.
#include "dialogs/OleExcel.h"

#include <cmath>
#include <functional>
#include <iterator>

#include "platform/vcl/Graphics.h"
#include "tests/dialogs/ExportFixture.h"

namespace dizo::test {
namespace {

TEST(OleExcelFormats, FloatFormatsByShapeDecimalsAndThousandSign) {
  // The number part is built from the thousand sign and the decimals, and the type adds how
  // negatives look. With "," and 2 it is "#,##0.00", and tp_Number4 makes that "#,##0.00_ ". Types
  // 1 and 2 give the same format here.
  struct Case {
    TNumberType Type;
    int Decimals;
    const char* Thousand;
    const char* Format;
  } cases[] = {
      {tp_Number1, 2, ",", "#,##0.00_);(#,##0.00)"},
      {tp_Number2, 2, ",", "#,##0.00_);(#,##0.00)"},
      {tp_Number3, 0, "", "0;0"},
      {tp_Number3, 2, ",", "#,##0.00;#,##0.00"},
      {tp_Number4, 2, ",", "#,##0.00_ "},
      {tp_Number4, 0, "", "0_ "},
      {tp_Number5, 0, ",", "#,##0_ ;-#,##0 "},
      {tp_Number5, 2, "", "0.00_ ;-0.00 "},
      {tp_Number1, 0, "", "0_);(0)"},
      {tp_Number4, 7, ",", "#,##0.0000000_ "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Format);
    EXPECT_EQ(NumberFormatOf(c.Decimals, c.Thousand, c.Type), c.Format);
    // The same case goes through the free function and through a new component's settings, so the
    // two ways must agree and no setting is left from the case before.
    TOLEExcel excel(nullptr);
    excel.NumberType = c.Type;
    excel.SetDecimals(c.Decimals);
    excel.ThousandSign = c.Thousand;
    EXPECT_EQ(excel.GetNumberFormat(), c.Format);
  }
}

TEST(OleExcelFormats, FloatComparisonAndFontStyles) {
  // The sign is the reverse of the usual comparison: -1 means A is the greater, as in 2 against 1.
  // A difference of 1e-9 counts as equal while 1e-7 does not, so the tolerance lies between them.
  struct Compare {
    double A, B;
    int Result;
  } compares[] = {{0, -0.000000001, 0}, {0, 0.000000001, 0}, {0, -0.0000001, -1}, {0, 0.0000001, 1},
                  {1.5, 1.5, 0},        {2, 1, -1},          {-1, 1, 1}};
  for (const Compare& c : compares)
    EXPECT_EQ(TOLEExcel::CompareFloat(c.A, c.B), c.Result) << c.A << " " << c.B;
  EXPECT_EQ(FontStyleName(true, false), "Bold");
  EXPECT_EQ(FontStyleName(false, true), "Italic");
  EXPECT_EQ(FontStyleName(true, true), "Bold Italic");
  EXPECT_EQ(FontStyleName(false, false), "");
}

TEST(OleExcelFormats, PublishesItsDesignSettings) {
  TOLEExcel excel(nullptr);
  struct Case {
    const char* Name;
    const char* Value;
  } cases[] = {{"AutoCloseExcel", "True"}, {"Visible", "False"},         {"Decimals", "0"},
               {"ThousandSign", ","},      {"NumberType", "tp_Number4"}, {"ExceptRaise", "True"},
               {"UICodePage", "936"}};
  for (const Case& c : cases) {
    ASSERT_NE(GetPropInfo(&excel, c.Name), nullptr) << c.Name;
    // The last argument asks for text, so the enumeration and the booleans come back as names such
    // as "tp_Number4" and "True" and can share one table with the numbers.
    EXPECT_EQ(VarToStr(GetPropValue(&excel, c.Name, true)), c.Value) << c.Name;
  }
  SetStrProp(&excel, "UICodePage", "950");
  SetOrdProp(&excel, "ExceptRaise", 0);
  EXPECT_EQ(excel.UICodePage, "950");
  EXPECT_FALSE(excel.ExceptRaise);
}

class OleExcelTest : public testing::Test {
 protected:
  // Connects with a new workbook whose sheet is named.
  void Start() {
    excel.SetConnected(true);
    // A fatal assertion needs a function returning void, which is why Start returns nothing and
    // SaveAndRead, which returns the book, uses EXPECT.
    ASSERT_TRUE(excel.Connected());
    excel.SetVisible(false);
    excel.NewBook();
    excel.SetSheetName("DIZO27");
  }
  xlstest::Book SaveAndRead() {
    const AnsiString file = "C:\\Out\\cells.xls";
    ForceDirectories("C:\\Out");
    excel.SaveBookAs(file);
    xlstest::Book book = world.Read(file);
    EXPECT_EQ(book.Error, "");
    return book;
  }
  ExportWorld world;
  TOLEExcel excel{nullptr};
};

TEST_F(OleExcelTest, CellsCarryTheirValuesFormatsAndFonts) {
  Start();
  TFont font;
  font.SetName("Arial");
  font.SetSize(12);
  font.SetStyle(TFontStyles{fsBold, fsItalic, fsUnderline, fsStrikeOut});
  // The flag after the text chooses the text format "@". With true the cell stays text, and with
  // false the program reads the content itself, so "12" becomes the number 12.
  excel.WriteString(1, 1, "名称", true, &font);
  excel.WriteString(1, 2, "007", true, nullptr);  // a text format keeps the zeros
  excel.WriteString(1, 3, "12", false, nullptr);  // a General cell takes the number
  excel.WriteInteger(2, 1, 5, true);
  excel.WriteInteger(2, 2, 6, false);
  // Decimals is raised after the integers and before the float, so 1234.5 gets "#,##0.00_ ". The
  // integer 5 has "0_ ", without a thousand sign although "," is the default.
  excel.SetDecimals(2);
  excel.WriteFloat(2, 3, 1234.5, true, nullptr);
  TFont plain;
  plain.SetName("Arial");
  plain.SetSize(10);
  excel.WriteFloat(3, 1, -3.25, false, &plain);         // negative: red
  excel.WriteFloat(3, 2, -0.000000001, false, &plain);  // as good as 0: not red
  excel.WriteString(3, 3, "Error!", true, nullptr);
  // The colour is set after the write. It uses Excel's own index, where 3 is red, and the reader
  // reports the same colour as 10.
  excel.SetCellColorIndex(3, 3, 3);
  // This is the Chinese program's name for the General format. The file must hold it as plain
  // "General", and 7.5 written with false must leave that format alone and arrive as a number.
  excel.SetCellFormat(3, 4, "G/通用格式");
  excel.WriteString(3, 4, "7.5", false, nullptr);

  xlstest::Book book = SaveAndRead();
  ASSERT_EQ(book.Sheets.size(), 1u);
  EXPECT_EQ(book.Sheets[0].Name, "DIZO27");
  struct Case {
    int Row, Col, Type;
    std::string Value, Format;
  } cases[] = {
      {0, 0, xlstest::kText, Utf8("名称"), "@"},    {0, 1, xlstest::kText, "007", "@"},
      {0, 2, xlstest::kNumber, "12.0", "General"},  {1, 0, xlstest::kNumber, "5.0", "0_ "},
      {1, 1, xlstest::kNumber, "6.0", "General"},   {1, 2, xlstest::kNumber, "1234.5", "#,##0.00_ "},
      {2, 0, xlstest::kNumber, "-3.25", "General"}, {2, 1, xlstest::kNumber, "-1e-09", "General"},
      {2, 2, xlstest::kText, "Error!", "@"},        {2, 3, xlstest::kNumber, "7.5", "General"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.Row << " col " << c.Col);
    // The component counts rows and columns from 1 and the reader from 0, so the cell written at
    // (3, 1) is found at (2, 0).
    const xlstest::Cell* cell = book.Find(0, c.Row, c.Col);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Type, c.Type);
    EXPECT_EQ(cell->Value, c.Value);
    EXPECT_EQ(cell->Format, c.Format);
  }
  const xlstest::Cell* styled = book.Find(0, 0, 0);
  EXPECT_EQ(styled->FontName, "Arial");
  // The reader gives font heights in twentieths of a point: 12 * 20 = 240.
  EXPECT_EQ(styled->Height, 240);
  EXPECT_TRUE(styled->Bold);
  EXPECT_TRUE(styled->Italic);
  EXPECT_TRUE(styled->StruckOut);
  EXPECT_EQ(styled->Underline, 1);
  EXPECT_EQ(book.Find(0, 2, 0)->ColorIndex, 10);  // the palette's red
  // The value is negative, but it is within the tolerance CompareFloat allows around 0, so it must
  // not be coloured red. The cell still keeps the value -1e-09.
  EXPECT_NE(book.Find(0, 2, 1)->ColorIndex, 10);
  EXPECT_EQ(book.Find(0, 2, 2)->ColorIndex, 10);
  EXPECT_EQ(book.Find(0, 1, 0)->ColorIndex, book.Find(0, 0, 1)->ColorIndex);  // no font given: untouched
}

TEST_F(OleExcelTest, AWriteThatSetsAFormatSelectsTheFirstCellFirst) {
  // Which cell is active after each write into row 5 + n, C4 selected
  // before it; the format stays the written cell's.
  Start();
  TFont font;
  font.SetName("Arial");
  font.SetSize(10);
  struct Case {
    const char* Write;
    std::function<void(int Row)> Run;
    int ActiveRow, ActiveCol;
    std::string Format;
  } cases[] = {
      {"text as text", [&](int r) { excel.WriteString(r, 6, "x", true, nullptr); }, 1, 1, "@"},
      {"text as it reads", [&](int r) { excel.WriteString(r, 6, "x", false, &font); }, 4, 3, "General"},
      {"integer with format", [&](int r) { excel.WriteInteger(r, 6, 1, true); }, 1, 1, "0_ "},
      {"integer without", [&](int r) { excel.WriteInteger(r, 6, 1, false); }, 4, 3, "General"},
      {"float with format", [&](int r) { excel.WriteFloat(r, 6, 1.5, true, nullptr); }, 1, 1, "#,##0_ "},
      {"float without", [&](int r) { excel.WriteFloat(r, 6, -1.5, false, &font); }, 4, 3, "General"},
  };
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].Write);
    // Selecting C4 before each write makes the effect visible: the active cell is then either
    // still (4, 3) or has moved to (1, 1). Without this reset one write's selection would hide the
    // next one's.
    excel.SelectCell(4, 3);
    cases[n].Run(5 + int(n));
    const OleObject active = excel.ExcelApp().Get("ActiveCell");
    EXPECT_EQ(active.Get("Row").AsInteger(), cases[n].ActiveRow);
    EXPECT_EQ(active.Get("Column").AsInteger(), cases[n].ActiveCol);
  }
  xlstest::Book book = SaveAndRead();
  EXPECT_EQ(book.Find(0, 0, 0), nullptr);  // the first cell is only selected
  for (size_t n = 0; n < std::size(cases); ++n) {
    SCOPED_TRACE(cases[n].Write);
    // Write n went to row 5 + n, column 6, which is (4 + n, 5) counted from 0. This shows that
    // selecting the first cell did not carry the format there.
    const xlstest::Cell* cell = book.Find(0, 4 + int(n), 5);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->Format, cases[n].Format);
  }
}

TEST_F(OleExcelTest, TextsOfTheInterfaceCodePageReachTheFileAsUnicode) {
  // The default page is 936. Big5 bytes read under it would become other characters, so the page
  // is set before any text is written.
  excel.UICodePage = "950";
  Start();
  excel.SetSheetName(WideToAnsi(u"變更單", 950));
  excel.WriteString(1, 1, WideToAnsi(u"變更單號", 950), true, nullptr);
  xlstest::Book book = SaveAndRead();
  EXPECT_EQ(book.Sheets.at(0).Name, Utf8("變更單"));
  ASSERT_NE(book.Find(0, 0, 0), nullptr);
  EXPECT_EQ(book.Find(0, 0, 0)->Value, Utf8("變更單號"));
}

TEST_F(OleExcelTest, WithoutTheProgramNothingIsWrittenAndDisconnectingQuits) {
  // Not connected: every operation is a no-op.
  excel.NewBook();
  excel.SetSheetName("X");
  excel.WriteString(1, 1, "x", true, nullptr);
  excel.WriteFloat(1, 1, 1, true, nullptr);
  excel.SaveBookAs("C:\\Out\\none.xls");
  excel.SetVisible(true);
  // SetVisible(true) was called without a program, and the property still reads false: visibility
  // follows the connection and is not remembered as a wish.
  EXPECT_FALSE(excel.GetVisible());
  EXPECT_FALSE(FileExists("C:\\Out\\none.xls"));

  Start();
  // A second reference is taken before disconnecting, because the component clears its own.
  // Through it the test can see that the program has really quit and was not merely released.
  OleObject app = excel.ExcelApp();
  excel.SetConnected(false);
  EXPECT_FALSE(excel.Connected());
  EXPECT_FALSE(excel.ExcelApp().HasObject());
  EXPECT_FALSE(excel.WorkBook().HasObject());
  EXPECT_FALSE(excel.WorkSheet().HasObject());
  // AutoCloseExcel quit the program: its objects refuse further calls.
  EXPECT_THROW(app.Get("Workbooks"), EOleError);
}

TEST_F(OleExcelTest, VisibleShowsTheSavedWorkbookAndErrorsReachTheCaller) {
  Start();
  excel.WriteString(1, 1, "x", true, nullptr);
  SaveAndRead();
  excel.SetVisible(true);
  EXPECT_TRUE(excel.GetVisible());
  ASSERT_EQ(world.Opened.size(), 1u);
  EXPECT_NE(world.Opened[0].find("cells.xls"), AnsiString::npos);
  // A cell beyond the sheet: the stand-in's error reaches the caller, or
  // is dropped without ExceptRaise.
  EXPECT_THROW(excel.WriteInteger(70000, 1, 1, false), EOleError);
  EXPECT_THROW(excel.WriteFloat(2, 1, std::nan(""), false, nullptr), EOleError);
  // The same write as above, to row 70000 of a sheet that holds 65536 in this file format, now has
  // to return quietly. The setting takes effect at once, without reconnecting.
  excel.ExceptRaise = false;
  EXPECT_NO_THROW(excel.WriteInteger(70000, 1, 1, false));
}

TEST(OleExcelMissing, AProgramThatIsNotRegisteredFailsToConnect) {
  // The argument false builds a world in which the program is not registered, so connecting must
  // raise an error and leave the component unconnected.
  ExportWorld world(false);
  TOLEExcel excel(nullptr);
  EXPECT_THROW(excel.SetConnected(true), EOleError);
  EXPECT_FALSE(excel.Connected());
}

}  // namespace
}  // namespace dizo::test
