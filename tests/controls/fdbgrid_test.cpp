// The data grid and its ledger cells: amount columns by name and decimals,
// the boxes, lines and digits of a ledger cell (also as pixels), amounts
// read from values, row colours, Boolean cells, the blank rows below the
// records and the click there that appends.
#include "controls/FDBGrid.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/TypInfo.h"
#include "tests/controls/ControlShot.h"

namespace dizo {
namespace {

using namespace vcl;
using test::ControlShot;
using test::CountColor;

TEST(CurrencyStyle, DefaultsAndListedFields) {
  TCurrencyStyle s;
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.CurrencyNames(), ";;");
  EXPECT_EQ(s.DigitalNumber(), 10);
  EXPECT_EQ(s.DecimalNumber(), 2);
  EXPECT_TRUE(s.FixColWidth());
  EXPECT_EQ(s.GridLineColor(), TColor(0xC0C0C0));
  EXPECT_EQ(s.KilobitSeparatorColor(), TColor(0x8000));
  EXPECT_EQ(s.DecimalSeparatorColor(), TColor(0xFF));
  EXPECT_TRUE(s.ColorUseGridCellColor());
  EXPECT_TRUE(s.ShowNegativeSign());
  EXPECT_EQ(s.TextLayout(), tlCenter);
  EXPECT_EQ(s.MaxLength(), 18);
  EXPECT_GT(s.ENGWidth(), 0);
  EXPECT_GT(s.ENGHeight(), 0);
  int d = -1;
  EXPECT_FALSE(s.FindCurrencyField("AMT", d)) << "the default names list no column";
  EXPECT_FALSE(s.FindCurrencyField("", d));

  struct Case {
    const char* names;
    const char* field;
    bool listed;
    int decimals;
  };
  const Case cases[] = {
      {"TB010=4", "TB010", true, 4},          {"TB010", "TB010", true, 2},
      {"tb010=3;TC005", "TB010", true, 3},    {"TA001;TC005", "TC005", true, 2},
      {"TA001\r\nTC005=0", "TC005", true, 0}, {" TC005 = 1 ", "TC005", true, 1},
      {"TC005=x", "TC005", true, 2},          {"TC005=99", "TC005", true, 15},
      {"TC005=-3", "TC005", true, 0},         {"TC0055", "TC005", false, 0},
  };
  for (const Case& c : cases) {
    s.SetCurrencyNames(c.names);
    d = -1;
    EXPECT_EQ(s.FindCurrencyField(c.field, d), c.listed) << c.names;
    if (c.listed) {
      EXPECT_EQ(d, c.decimals) << c.names;
    }
  }
  SetStrProp(&s, "CurrencyNames", "A=1");
  SetPropValue(&s, "_Enabled", true);
  EXPECT_TRUE(s.Enabled());
  EXPECT_EQ(s.CurrencyNames(), "A=1");
}

std::vector<AnsiString> Tail(const TLedgerLayout& l, int n) {
  return std::vector<AnsiString>(l.Chars.end() - n, l.Chars.end());
}

TEST(CurrencyStyle, LayoutOfBoxesLinesAndDigits) {
  TCurrencyStyle s;
  s.SetFixColWidth(false);
  // 1234.5 with two decimals in ten boxes.
  TLedgerLayout l = s.Layout(205, 2, 1234.5);
  ASSERT_EQ(l.Count, 10);
  EXPECT_EQ(l.BoxWidth, (205 - 9) / 10);
  EXPECT_EQ(l.FirstWidth, 205 - 9 * (l.BoxWidth + 1)) << "the first box takes the remaining pixels";
  EXPECT_EQ(l.Left[1], l.FirstWidth + 1);
  EXPECT_EQ(l.Left[9] - l.Left[8], l.BoxWidth + 1);
  EXPECT_EQ(Tail(l, 6), (std::vector<AnsiString>{"1", "2", "3", "4", "5", "0"}));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(l.Chars[size_t(k)], "") << k;
  EXPECT_EQ(l.LineColors[8], TColor(0xFF)) << "the decimal line before the last two boxes";
  EXPECT_EQ(l.LineColors[5], TColor(0x8000)) << "a thousand line three boxes further left";
  EXPECT_EQ(l.LineColors[2], TColor(0x8000));
  for (int j : {1, 3, 4, 6, 7, 9}) EXPECT_EQ(l.LineColors[size_t(j)], TColor(0xC0C0C0)) << j;

  // No decimals: no decimal line, thousands counted from the right edge.
  l = s.Layout(205, 0, 1234567);
  EXPECT_EQ(Tail(l, 7), (std::vector<AnsiString>{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(l.LineColors[7], TColor(0x8000));
  EXPECT_EQ(l.LineColors[4], TColor(0x8000));
  EXPECT_EQ(l.LineColors[9], TColor(0xC0C0C0));
  // Four decimals.
  l = s.Layout(205, 4, 1.5);
  EXPECT_EQ(Tail(l, 5), (std::vector<AnsiString>{"1", "5", "0", "0", "0"}));
  EXPECT_EQ(l.LineColors[6], TColor(0xFF));
  EXPECT_EQ(l.LineColors[3], TColor(0x8000));
  // Too long for the boxes (one is kept for a symbol): "#" in every box.
  l = s.Layout(205, 2, 123456789.0);
  EXPECT_EQ(l.Chars, std::vector<AnsiString>(10, "#"));
  l = s.Layout(205, 2, 1234567.0);
  EXPECT_EQ(l.Chars[0], "") << "nine characters still fit";
  EXPECT_EQ(l.Chars[1], "1");
  // Negative amounts keep their sign as one more character, or lose it.
  l = s.Layout(205, 2, -12.0);
  EXPECT_EQ(Tail(l, 5), (std::vector<AnsiString>{"-", "1", "2", "0", "0"}));
  s.SetShowNegativeSign(false);
  l = s.Layout(205, 2, -12.0);
  EXPECT_EQ(Tail(l, 5), (std::vector<AnsiString>{"", "1", "2", "0", "0"}));
  // Zero empty.
  l = s.Layout(205, 2, 0);
  EXPECT_EQ(Tail(l, 3), (std::vector<AnsiString>{"0", "0", "0"}));
  s.SetZeroEmpty(true);
  l = s.Layout(205, 2, 0);
  EXPECT_EQ(l.Chars, std::vector<AnsiString>(10, ""));
  s.SetZeroEmpty(false);
  // The currency symbol before the first digit, or in the first box.
  s.SetCurrencySymbol("￥");
  l = s.Layout(205, 2, 12.0);
  EXPECT_EQ(l.Chars[5], "￥");
  s.SetCurrencySymbolAligned(true);
  l = s.Layout(205, 2, 12.0);
  EXPECT_EQ(l.Chars[0], "￥");
  EXPECT_EQ(l.Chars[5], "");
  // Not a number: "#".
  l = s.Layout(205, 2, std::numeric_limits<double>::infinity());
  EXPECT_EQ(l.Chars[3], "#");
  // No room or no boxes: nothing to lay out.
  EXPECT_EQ(s.Layout(5, 2, 1).Count, 0);
  s.SetDigitalNumber(0);
  EXPECT_EQ(s.Layout(205, 2, 1).Count, 0);
}

TEST(CurrencyStyle, FixedColumnWidthComesFromTheDigit) {
  TCurrencyStyle s;
  int box = s.ENGWidth() + 1;
  TLedgerLayout l = s.Layout(120, 2, 5);
  EXPECT_EQ(l.Count, 120 / (1 + box));
  EXPECT_EQ(l.BoxWidth, box);
  s.SetGridLineWidth(2);
  l = s.Layout(120, 2, 5);
  EXPECT_EQ(l.Count, 120 / (2 + box));
  EXPECT_EQ(l.Left[2] - l.Left[1], box + 2);
}

// Columns of the bitmap between x0 and x1 that hold ink other than the background.
bool HasInk(TBitmap& b, int x0, int x1, int y0, int y1, TColor background) {
  return test::Ink(b, Rect(x0, y0, x1, y1), background) > 0;
}

TEST(CurrencyStyle, LedgerCellPixels) {
  TCurrencyStyle s;
  s.SetFixColWidth(false);
  s.SetEnabled(true);
  s.SetCurrencyNames("AMT");
  s.CurrencyFont()->SetHeight(-12);
  TBitmap b;
  b.SetSize(205, 20);
  TCanvas& c = *b.Canvas();
  c.Brush()->SetColor(clBlack);
  c.FillRect(Rect(0, 0, 205, 20));
  c.Font()->SetColor(clPurple);
  EXPECT_FALSE(s.DrawCell(c, Rect(0, 0, 205, 20), "OTHER", 1234.5, clWhite)) << "not listed";
  EXPECT_EQ(CountColor(b, Rect(0, 0, 205, 20), clBlack), 205 * 20) << "and not drawn";
  ASSERT_TRUE(s.DrawCell(c, Rect(0, 0, 205, 20), "amt", 1234.5, clWhite));
  b.SaveToFile(std::string(TEST_BINARY_DIR) + "/ledger_cell.png");
  TLedgerLayout l = s.Layout(205, 2, 1234.5);
  // Lines: decimal red, thousands green, others grey, full height.
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[8] - 1, 10)), TColor(0xFF));
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[5] - 1, 10)), TColor(0x8000));
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[7] - 1, 1)), TColor(0xC0C0C0));
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[7] - 1, 19)), TColor(0xC0C0C0));
  // Digits in the last six boxes, none in the first four.
  for (int k = 0; k < 10; ++k) {
    int x0 = l.Left[size_t(k)], x1 = x0 + (k == 0 ? l.FirstWidth : l.BoxWidth);
    EXPECT_EQ(HasInk(b, x0, x1, 0, 20, clWhite), k >= 4) << "box " << k;
  }
  // The canvas's brush and font are restored.
  EXPECT_EQ(c.Brush()->Color(), clBlack);
  EXPECT_EQ(c.Font()->Color(), clPurple);
  // A negative amount on the negative colour.
  s.SetShowNegativeColor(true);
  s.DrawCell(c, Rect(0, 0, 205, 20), "AMT", -3, clWhite);
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[1] + 2, 3)), TColor(0xFF));
  // ColorUseGridCellColor false: the style's own colour.
  s.SetShowNegativeColor(false);
  s.SetColorUseGridCellColor(false);
  s.SetColor(clYellow);
  s.DrawCell(c, Rect(0, 0, 205, 20), "AMT", 3, clWhite);
  EXPECT_EQ(ColorToRGB(b.Canvas()->Pixels(l.Left[1] + 2, 3)), ColorToRGB(clYellow));
}

TEST(FDBGrid, LedgerAmountsComeFromValues) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("AMT", ftFloat);
  ds.FieldDefs().Add("TXT", ftString, 20);
  ds.FieldDefs().Add("QTY", ftInteger);
  ds.CreateDataSet();
  auto* amt = static_cast<TFloatField*>(ds.FieldByName("AMT"));
  amt->DisplayFormat = "#,##0.00";
  ds.Append();
  amt->SetAsFloat(1234567.5);
  ds.FieldByName("TXT")->SetAsString("12.25");
  ds.FieldByName("QTY")->SetAsInteger(42);
  ds.Post();
  EXPECT_EQ(amt->DisplayText(), "1,234,567.50") << "the formatted text has separators";
  EXPECT_DOUBLE_EQ(LedgerAmount(amt), 1234567.5) << "the ledger reads the value";
  EXPECT_DOUBLE_EQ(LedgerAmount(ds.FieldByName("TXT")), 12.25);
  EXPECT_DOUBLE_EQ(LedgerAmount(ds.FieldByName("QTY")), 42);
  ds.Edit();
  ds.FieldByName("TXT")->SetAsString("n/a");
  amt->Clear();
  ds.Post();
  EXPECT_EQ(LedgerAmount(ds.FieldByName("TXT")), 0) << "no number";
  EXPECT_EQ(LedgerAmount(amt), 0) << "null";
  EXPECT_EQ(LedgerAmount(nullptr), 0);
}

struct Grid {
  TForm* form = CreateForm<TForm>(nullptr);
  TClientDataSet* ds = new TClientDataSet(form);
  TDataSource* src = new TDataSource(form);
  TFDBGrid* grid = new TFDBGrid(form);
  explicit Grid(int records = 4) {
    ds->FieldDefs().Add("TC004", ftString, 10);
    ds->FieldDefs().Add("TC008", ftFloat);
    ds->FieldDefs().Add("TC020", ftBoolean);
    ds->CreateDataSet();
    static_cast<TFloatField*>(ds->FieldByName("TC008"))->DisplayFormat = "#,##0.00";
    for (int i = 1; i <= records; ++i) {
      ds->Append();
      ds->FieldByName("TC004")->SetAsString("P-" + std::to_string(i));
      ds->FieldByName("TC008")->SetAsFloat(i * 1234.5);
      ds->FieldByName("TC020")->SetAsBoolean(i % 2 == 1);
      ds->Post();
    }
    ds->First();
    src->SetDataSet(ds);
    form->SetBounds(0, 0, 520, 320);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 500, 280);
    grid->Selected()->Add("TC004\t10\tItem");
    grid->Selected()->Add("TC008\t14\tAmount");
    grid->Selected()->Add("TC020\t6\tDone");
    grid->KeyOptions.Include(dgAllowInsert);
    grid->SetDataSource(src);
  }
  ~Grid() { form->Free(); }
  TRect Cell(int dataCol, int record) {
    return grid->CellRect(grid->DataColumnToGrid(dataCol), record - 1 + grid->TitleOffset());
  }
  TColor Inside(TBitmap& shot, const TRect& cell) {
    return ColorToRGB(shot.Canvas()->Pixels(cell.Left + 2, cell.Bottom - 2));
  }
};

TEST(FDBGrid, RowColours) {
  Grid g;
  EXPECT_EQ(g.grid->GridColors()->OddRecColor(), TColor(0x00ECFFFB));
  EXPECT_EQ(g.grid->GridColors()->EvenRecColor(), TColor(0x00E7F9CE));
  EXPECT_EQ(g.grid->GridColors()->FocusRecColor(), TColor(0x00F2DCB7));
  EXPECT_TRUE(g.grid->GrawGridInBlank());
  g.ds->RecNo();
  g.ds->Last();
  g.ds->Prior();  // record 3 is the active row
  auto shot = ControlShot(g.form, g.grid, "fdbgrid_colours");
  EXPECT_EQ(g.Inside(*shot, g.Cell(0, 1)), TColor(0x00ECFFFB)) << "record 1 odd";
  EXPECT_EQ(g.Inside(*shot, g.Cell(0, 2)), TColor(0x00E7F9CE)) << "record 2 even";
  EXPECT_EQ(g.Inside(*shot, g.Cell(0, 3)), TColor(0x00F2DCB7)) << "the active row";
  EXPECT_EQ(g.Inside(*shot, g.Cell(0, 4)), TColor(0x00E7F9CE));
  EXPECT_EQ(g.grid->RowColor(5, false), TColor(0x00ECFFFB));
  // A change of colour shows.
  SetOrdProp(g.grid->GridColors(), "OddRecColor", clYellow);
  auto again = ControlShot(g.form, g.grid);
  EXPECT_EQ(g.Inside(*again, g.Cell(0, 1)), ColorToRGB(clYellow));
}

TEST(FDBGrid, BooleanCellsShowTheCheckPictures) {
  Grid g;
  g.ds->Last();  // keep the first rows in their own colours
  auto shot = ControlShot(g.form, g.grid, "fdbgrid_boolean");
  TRect on = g.Cell(2, 1), off = g.Cell(2, 2);
  // The picture centred (+2, +1): 13 pixels wide.
  int x = on.Left + (on.Width() - 13) / 2 + 2, y = on.Top + (on.Height() - 13) / 2 + 1;
  TRect tick = Rect(x + 3, y + 3, x + 10, y + 10);
  EXPECT_GT(CountColor(*shot, tick, clWindowText), 3) << "checked";
  TRect tickOff = tick;
  OffsetRect(tickOff, 0, off.Top - on.Top);
  EXPECT_EQ(CountColor(*shot, tickOff, clWindowText), 0) << "unchecked";
  EXPECT_EQ(CountColor(*shot, Rect(x, y, x + 13, y + 13), clFuchsia), 0) << "drawn transparently";
}

TEST(FDBGrid, LedgerColumnsInTheGrid) {
  Grid g;
  TCurrencyStyle* s = g.grid->CHNCurrencyFields();
  s->SetFixColWidth(false);
  s->SetCurrencyNames("TC008");
  g.ds->Last();  // record 1 in the odd colour
  auto plain = ControlShot(g.form, g.grid);
  TRect cell = g.Cell(1, 1);
  TLedgerLayout l = s->Layout(cell.Width(), 2, 1234.5);
  EXPECT_NE(ColorToRGB(plain->Canvas()->Pixels(cell.Left + l.Left[8] - 1, cell.Top + 5)), TColor(0xFF))
      << "not enabled: no ledger cell";
  s->SetEnabled(true);
  auto shot = ControlShot(g.form, g.grid, "fdbgrid_ledger");
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(cell.Left + l.Left[8] - 1, cell.Top + 5)), TColor(0xFF));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(cell.Left + l.Left[5] - 1, cell.Top + 5)), TColor(0x8000));
  // The digits of 1,234.50 sit in the last six boxes although the text has a separator.
  for (int k = 0; k < l.Count; ++k) {
    int x0 = cell.Left + l.Left[size_t(k)] + 1, x1 = cell.Left + l.Left[size_t(k)] + l.BoxWidth - 1;
    bool ink = test::Ink(*shot, Rect(x0, cell.Top + 2, x1, cell.Bottom - 2), 0x00ECFFFB) > 0;
    EXPECT_EQ(ink, k >= l.Count - 6) << "box " << k;
  }
  // The ledger background is the row's colour.
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(cell.Left + l.Left[1] + 1, cell.Top + 2)), TColor(0x00ECFFFB));
}

// A painted row reads each cell's amount for the ledger where it shows one,
// and where reading it runs the field's own OnGetText (a text field's);
// the displayed text's reading is the grid's in every case.
TEST(FDBGrid, LedgerAmountsAreReadWhereTheyShowOrRunAHandler) {
  struct Case {
    const char* what;
    const char* ledgerNames;
    bool enabled;
  };
  const Case cases[] = {
      {"no ledger", "TC008", false},
      {"a ledger of another column", "TC008", true},
      {"the text column as a ledger", "TC004", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g;
    int reads = 0, displays = 0;
    g.ds->FieldByName("TC004")->OnGetText =
        TFieldGetTextEvent::Function([&](TField* f, AnsiString& text, bool display) {
          text = f->AsString();
          ++(display ? displays : reads);
        });
    g.grid->CHNCurrencyFields()->SetCurrencyNames(c.ledgerNames);
    g.grid->CHNCurrencyFields()->SetEnabled(c.enabled);
    ControlShot(g.form, g.grid);
    reads = displays = 0;
    g.grid->Invalidate();
    ControlShot(g.form, g.grid);
    // Each painted cell of TC004 reads its text once for the ledger, once to show.
    EXPECT_GE(displays, 4);
    EXPECT_EQ(reads, displays);
  }
}

TEST(FDBGrid, BlankRowsContinueBelowTheRecords) {
  Grid g(2);
  g.ds->First();
  EXPECT_GT(g.grid->BlankRowCount(), 3);
  TRect blank = g.grid->BlankArea();
  TRect last = g.Cell(0, 2);
  EXPECT_EQ(blank.Top, last.Bottom + 1);
  auto shot = ControlShot(g.form, g.grid, "fdbgrid_blank");
  int rowStep = last.Height() + 1;
  // Blank row 1 stands for record 3 (odd), row 2 for record 4 (even).
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(last.Left + 3, blank.Top + 3)), TColor(0x00ECFFFB));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(last.Left + 3, blank.Top + rowStep + 3)), TColor(0x00E7F9CE));
  // The indicator column in the title colour; a grid line between the rows.
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(4, blank.Top + 5)), ColorToRGB(g.grid->TitleColor));
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(last.Left + 3, blank.Top + last.Height())),
            ColorToRGB(clSilver));
  // Off: the platform leaves the area in the grid's colour.
  g.grid->SetGrawGridInBlank(false);
  auto off = ControlShot(g.form, g.grid);
  EXPECT_EQ(ColorToRGB(off->Canvas()->Pixels(last.Left + 3, blank.Top + 3)), ColorToRGB(g.grid->Color()));
  // A grid full of records has no blank area.
  Grid full(40);
  EXPECT_EQ(full.grid->BlankRowCount(), 0);
}

// Every pixel of the blank rows: each cell in its row's colour (the
// indicator in the title colour), the lines between columns and between
// rows in silver (black beside the indicator), each kind of line only when
// the grid draws it.
// The grid's paint as its widget paints it, on a bitmap of another colour
// first: the background filled, then the grid with the canvas's savings on
// or off.
std::unique_ptr<TBitmap> PaintedOverAnotherColour(TFDBGrid* grid, bool cheaper) {
  EnablePaintSavings(cheaper);
  auto b = std::make_unique<TBitmap>();
  b->SetSize(grid->Width(), grid->Height());
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
  FillBackground(*b->Canvas(), Rect(0, 0, grid->Width(), grid->Height()), grid->Color());
  grid->PaintWindow(*b->Canvas());
  EnablePaintSavings(true);
  return b;
}

// Below the records the blank rows, where they cover every pixel, take the
// place of the grid's own fill there: the same pixels with every line
// option, frame and fixed column.
TEST(FDBGrid, BlankRowsLeaveNothingOfWhatTheyCover) {
  struct Case {
    const char* what;
    bool colLines, rowLines;
    TBorderStyle border;
    bool indicator;
  };
  const Case cases[] = {{"both lines", true, true, bsSingle, true},
                        {"both lines, no frame", true, true, bsNone, true},
                        {"both lines, no indicator", true, true, bsSingle, false},
                        {"column lines", true, false, bsSingle, true},
                        {"row lines", false, true, bsNone, true},
                        {"no lines", false, false, bsSingle, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Grid g(2);
    TDBGridOptions options = g.grid->Options();
    c.colLines ? options.Include(dgColLines) : options.Exclude(dgColLines);
    c.rowLines ? options.Include(dgRowLines) : options.Exclude(dgRowLines);
    c.indicator ? options.Include(dgIndicator) : options.Exclude(dgIndicator);
    g.grid->SetOptions(options);
    g.grid->BorderStyle = c.border;
    g.form->Show();
    ASSERT_GT(g.grid->BlankRowCount(), 2);
    auto want = PaintedOverAnotherColour(g.grid, false);
    auto got = PaintedOverAnotherColour(g.grid, true);
    int wrong = 0;
    for (int y = 0; y < want->Height(); ++y)
      for (int x = 0; x < want->Width(); ++x)
        if (got->Canvas()->Pixels(x, y) != want->Canvas()->Pixels(x, y) && ++wrong <= 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got->Canvas()->Pixels(x, y)
                        << " for " << want->Canvas()->Pixels(x, y);
  }
}

TEST(FDBGrid, BlankRowsArePaintedCellByCellWithTheirLines) {
  struct Case {
    const char* what;
    bool colLines, rowLines;
  };
  for (const Case& lines : {Case{"both lines", true, true}, Case{"column lines", true, false},
                            Case{"row lines", false, true}, Case{"no lines", false, false}}) {
    SCOPED_TRACE(lines.what);
    Grid g(2);
    TDBGridOptions options = g.grid->Options();
    lines.colLines ? options.Include(dgColLines) : options.Exclude(dgColLines);
    lines.rowLines ? options.Include(dgRowLines) : options.Exclude(dgRowLines);
    g.grid->SetOptions(options);
    auto shot = ControlShot(g.form, g.grid);
    const TRect blank = g.grid->BlankArea();
    const int line = g.grid->GridLineWidth(), height = g.Cell(0, 2).Height();
    ASSERT_GT(g.grid->BlankRowCount(), 2);
    ASSERT_EQ(line, 1);
    int wrong = 0;
    auto expect = [&](int x, int y, TColor want) {
      if (ColorToRGB(shot->Canvas()->Pixels(x, y)) != ColorToRGB(want) && ++wrong <= 5)
        ADD_FAILURE() << "pixel " << x << "," << y;
    };
    const TRect indicator = g.grid->CellRect(0, 2 - 1 + g.grid->TitleOffset());
    for (int i = 0; i < g.grid->BlankRowCount(); ++i) {
      const int top = blank.Top + i * (height + line);
      if (top + height + line > shot->Height()) break;
      const TColor rowColor = g.grid->RowColor(2 + 1 + i, false);
      expect((indicator.Left + indicator.Right) / 2, top + height / 2, g.grid->TitleColor);
      for (int y = top; y < top + height + line; ++y) expect(indicator.Right, y, clBlack);
      for (int col = 0; col < 3; ++col) {
        const TRect span = g.Cell(col, 2);
        for (int y = top; y < top + height; ++y)
          for (int x = span.Left; x < span.Right; ++x) expect(x, y, rowColor);
        if (lines.colLines)
          for (int y = top; y < top + height + line; ++y) expect(span.Right, y, clSilver);
        if (lines.rowLines)
          for (int x = span.Left; x < span.Right + line; ++x) expect(x, top + height, clSilver);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(FDBGrid, AClickBelowTheRecordsAppendsOnce) {
  Grid g(2);
  g.form->Show();
  g.grid->SetFocus();
  TRect blank = g.grid->BlankArea();
  TRect amount = g.Cell(1, 1);
  g.grid->ClickAt(amount.Left + 5, blank.Top + 30);
  EXPECT_EQ(g.ds->State(), dsInsert);
  EXPECT_EQ(g.ds->RecordCount(), 3);
  EXPECT_EQ(g.grid->SelectedIndex(), 1) << "the column under the click";
  // A second click there selects the column without appending again.
  blank = g.grid->BlankArea();
  TRect item = g.Cell(0, 1);
  g.grid->ClickAt(item.Left + 5, blank.Top + 5);
  EXPECT_EQ(g.ds->RecordCount(), 3);
  EXPECT_EQ(g.ds->State(), dsInsert);
  EXPECT_EQ(g.grid->SelectedIndex(), 0);
  // A click beside the data columns or on the indicator does nothing.
  g.ds->Cancel();
  blank = g.grid->BlankArea();
  g.grid->ClickAt(3, blank.Top + 5);
  EXPECT_EQ(g.ds->State(), dsBrowse);
  g.grid->ClickAt(blank.Right + 5, blank.Top + 5);
  EXPECT_EQ(g.ds->State(), dsBrowse);
}

TEST(FDBGrid, NoAppendWhereTheGridOrDatasetForbidIt) {
  struct Case {
    const char* what;
    std::function<void(Grid&)> setup;
  };
  const Case cases[] = {
      {"read-only grid", [](Grid& g) { g.grid->SetReadOnly(true); }},
      {"no appending", [](Grid& g) { g.grid->KeyOptions.Exclude(dgAllowInsert); }},
      {"no editing", [](Grid& g) { g.grid->SetOptions(g.grid->Options() - TDBGridOptions{dgEditing}); }},
      {"read-only dataset", [](Grid& g) { g.ds->ReadOnly = true; }},
  };
  for (const Case& c : cases) {
    Grid g(2);
    c.setup(g);
    g.form->Show();
    TRect blank = g.grid->BlankArea();
    g.grid->ClickAt(g.Cell(0, 1).Left + 5, blank.Top + 5);
    EXPECT_EQ(g.ds->State(), dsBrowse) << c.what;
    EXPECT_EQ(g.ds->RecordCount(), 2) << c.what;
  }
}

}  // namespace
}  // namespace dizo
