// Grids painted with their lines kept as pixels and their fills held back
// draw what they draw with every line drawn by its glyphs and every fill
// drawn at once: pixel for pixel, for grids of every kind and state.
#include <gtest/gtest.h>

#include <functional>

#include "platform/db/wwClientDataSet.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/DBGrids.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"
#include "platform/vcl/wwDBGrid.h"
#include "tests/platform/vcl/SamePixels.h"

namespace vcl {
namespace {

// The form as shown, with the cheaper drawing on or off.
std::unique_ptr<TBitmap> Shot(TForm* form, bool cheaper) {
  // The switch is global, not per form. It is set before the painting it should affect and turned
  // back on before returning, so code after a shot runs with the savings on.
  EnablePaintSavings(cheaper);
  // Marks the whole form for painting, so that the window, and not just the image below, is drawn
  // under the chosen setting.
  form->Invalidate();
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  EnablePaintSavings(true);
  return shot;
}

// Takes a reference without savings and two shots with them: the first draws its lines and can
// keep them, the second can copy what was kept. Both must equal the reference. Pass copies as
// false for a form whose second shot is not expected to copy any text.
void ExpectSameEitherWay(TForm* form, const char* what, bool copies = true) {
  SCOPED_TRACE(what);
  form->Show();
  Application->ProcessMessages();
  auto want = Shot(form, false);
  auto first = Shot(form, true);
  // Read between the two shots, so that copies made during the first do not count.
  const long before = KeptTextCopies();
  auto second = Shot(form, true);
  EXPECT_TRUE(SamePixels(*first, *want));
  EXPECT_TRUE(SamePixels(*second, *want));
  if (copies) {
    EXPECT_GT(KeptTextCopies(), before) << "the second shot copies kept lines";
  }
}

// The font is set before the controls are made, so that those using their parent's font draw with
// this face and charset. The negative height asks for characters of 12 pixels rather than a line
// of 12 pixels.
TForm* NewForm(const char* face, TFontCharset charset) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->Font()->SetName(face);
  form->Font()->SetCharset(charset);
  form->Font()->SetHeight(-12);
  form->SetBounds(0, 0, 360, 200);
  return form;
}

TEST(GridPixels, StringGridsOfEveryKind) {
  // One grid setup: options added to and taken from the grid's own, the number of fixed columns
  // and rows, and whether the grid has the focus and a selection when it is drawn.
  struct Case {
    const char* what;
    TGridOptions add, remove;
    int fixedCols, fixedRows;
    bool focused;
    const char* face;
  };
  const Case cases[] = {
      {"lines on", {}, {}, 1, 1, false, "MS Sans Serif"},
      {"lines off",
       {},
       {goVertLine, goHorzLine, goFixedVertLine, goFixedHorzLine},
       1,
       1,
       false,
       "MS Sans Serif"},
      {"focused, range selected", {goRangeSelect}, {}, 1, 1, true, "MS Sans Serif"},
      {"row select, focus drawn selected",
       {goRowSelect, goDrawFocusSelected},
       {},
       1,
       1,
       true,
       "MS Sans Serif"},
      {"no fixed cells", {}, {}, 0, 0, true, "MS Sans Serif"},
      {"two fixed columns and rows", {}, {}, 2, 2, false, "SimSun"},
  };
  for (const Case& c : cases) {
    TForm* form = NewForm(c.face, GB2312_CHARSET);
    auto* g = new TStringGrid(form);
    g->SetParent(form);
    g->SetBounds(4, 4, 340, 180);
    g->SetColCount(5);
    g->SetRowCount(7);
    g->SetFixedCols(c.fixedCols);
    g->SetFixedRows(c.fixedRows);
    // The removal comes last, so an option named in both sets would end up off.
    g->SetOptions(g->Options() + c.add - c.remove);
    const char* texts[] = {"P-1", "1,234.50", "工程变更子单身档", "A text far too long for its cell",
                           "混合 Mixed"};
    // The texts shift by one per row: column 0 starts with text 0, then text 1 in the next row.
    // With seven rows every column meets all five texts, the overlong one included.
    for (int r = 0; r < 7; ++r)
      for (int k = 0; k < 5; ++k) g->SetCells(k, r, texts[(r + k) % 5]);
    form->Show();
    // The focus needs a visible window, so this waits until the form is shown.
    if (c.focused) {
      g->SetFocus();
      g->SetSelection({2, 2, 3, 4});
    }
    ExpectSameEitherWay(form, c.what);
    form->Free();
  }
}

TEST(GridPixels, DataGridsWithTitlesIndicatorAndTheCurrentRecord) {
  // Both grid classes go through the same data and checks; they differ just in how columns and
  // titles are set up.
  for (bool ww : {false, true}) {
    TForm* form = NewForm("SimSun", GB2312_CHARSET);
    auto* cds = new TwwClientDataSet(form);
    cds->FieldDefs().Add("TB003", ftString, 20);
    cds->FieldDefs().Add("TB004", ftString, 30);
    cds->FieldDefs().Add("TB009", ftFloat);
    cds->CreateDataSet();
    const char* names[] = {"六角螺栓", "A name much wider than the column shows", "锁紧螺母", "平垫圈"};
    for (int i = 0; i < 4; ++i) {
      cds->Append();
      cds->FieldByName("TB003")->SetAsString("P-" + std::to_string(i + 1));
      cds->FieldByName("TB004")->SetAsString(names[i]);
      cds->FieldByName("TB009")->SetAsFloat(12.5 * (i + 1));
      cds->Post();
    }
    cds->First();
    // Makes the second record current, so that its mark and highlight have ordinary rows above and
    // below them.
    cds->Next();
    auto* src = new TDataSource(form);
    src->SetDataSet(cds);
    TCustomDBGrid* grid = nullptr;
    if (ww) {
      auto* g = new TwwDBGrid(form);
      // An entry holds field name, width and title, separated by tabs.
      g->Selected()->Add("TB003\t8\t品号");
      g->Selected()->Add("TB004\t12\t品名");
      g->Selected()->Add("TB009\t8\t数量");
      g->TitleFont()->Assign(form->Font());
      grid = g;
    } else {
      grid = new TDBGrid(form);
    }
    grid->SetParent(form);
    grid->SetBounds(2, 2, 330, 150);
    grid->SetDataSource(src);
    form->Show();
    grid->SetFocus();
    ExpectSameEitherWay(form, ww ? "package grid" : "data grid");
    // Editing a record: the other rows are read where they lie.
    cds->Edit();
    // The new text is not posted: the current row must show it while the other rows show their
    // stored records.
    cds->FieldByName("TB004")->SetAsString("改了");
    ExpectSameEitherWay(form, ww ? "package grid, editing" : "data grid, editing");
    // Back to browsing with the old text before the marks are compared.
    cds->Cancel();
    // The current record's mark, drawn as the rows it covers, is the
    // triangle Qt's polygon draws (a pen of the inside-frame style is drawn
    // solid, by the polygon), in rows of even and odd heights.
    for (int height : {13, 18, 21}) {
      SCOPED_TRACE(height);
      grid->SetDefaultRowHeight(height);
      auto rows = Shot(form, true);
      // The style set on the grid's own canvas lasts into the next paint and so reaches the code
      // that draws the mark. It is set back to solid below, or the next height would compare the
      // polygon with itself.
      grid->Canvas()->Pen()->SetStyle(psInsideFrame);
      auto polygon = Shot(form, true);
      grid->Canvas()->Pen()->SetStyle(psSolid);
      EXPECT_TRUE(SamePixels(*rows, *polygon));
    }
    form->Free();
  }
}

// A window's paint as its widget paints it, on a bitmap of another colour
// first: the background filled, then the window's own face.
std::unique_ptr<TBitmap> Painted(TCustomControl* control, bool cheaper) {
  EnablePaintSavings(cheaper);
  auto b = std::make_unique<TBitmap>();
  b->SetSize(control->Width(), control->Height());
  // Neither the background nor the grid is given this colour, so a pixel that both leave out
  // stands out in the comparison.
  b->Canvas()->Brush()->SetColor(clFuchsia);
  b->Canvas()->FillRect(Rect(0, 0, b->Width(), b->Height()));
  // With savings on, this fill may still be held when the grid starts to paint, and it must reach
  // the bitmap wherever the grid leaves a gap.
  FillBackground(*b->Canvas(), Rect(0, 0, control->Width(), control->Height()), control->Color());
  control->PaintWindow(*b->Canvas());
  EnablePaintSavings(true);
  return b;
}

// A grid that fills its whole client area leaves nothing of the background
// under it to show; one with gaps (lines off, cells of no size, its own
// drawing) shows the background in them either way.
TEST(GridPixels, GridsShowTheBackgroundWhereTheyLeaveGaps) {
  // One way to leave gaps or none. A hiddenCol of -1 hides no column.
  struct Case {
    const char* what;
    TGridOptions remove;
    int fixedCols, fixedRows, hiddenCol, leftCol;
    bool defaultDrawing;
  };
  const Case cases[] = {
      {"lines on", {}, 1, 1, -1, 1, true},
      {"no vertical lines", {goVertLine}, 1, 1, -1, 1, true},
      {"no fixed horizontal lines", {goFixedHorzLine}, 1, 1, -1, 1, true},
      {"a column of no width", {}, 1, 1, 2, 1, true},
      {"scrolled, two fixed", {}, 2, 2, -1, 3, true},
      {"no fixed cells", {}, 0, 0, -1, 0, true},
      {"not drawn by default", {}, 1, 1, -1, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TForm* form = NewForm("MS Sans Serif", DEFAULT_CHARSET);
    auto* g = new TStringGrid(form);
    g->SetParent(form);
    g->SetBounds(4, 4, 300, 150);
    g->SetColCount(8);
    g->SetRowCount(5);
    g->SetFixedCols(c.fixedCols);
    g->SetFixedRows(c.fixedRows);
    g->SetOptions(g->Options() - c.remove);
    g->DefaultDrawing = c.defaultDrawing;
    if (c.hiddenCol >= 0) g->SetColWidths(c.hiddenCol, 0);
    // An unusual background colour, so that a background wrongly left out changes pixels that can
    // be told from the cells.
    g->SetColor(clAqua);
    for (int r = 0; r < 5; ++r)
      for (int k = 0; k < 8; ++k) g->SetCells(k, r, "R" + std::to_string(r) + "C" + std::to_string(k));
    form->Show();
    // Scrolls just in the case "scrolled, two fixed", where 3 > 2; in the others leftCol equals
    // the number of fixed columns.
    if (c.leftCol > c.fixedCols) g->SetLeftCol(c.leftCol);
    // Both pictures are taken after the scroll, so they see the same state of the grid and differ
    // in the drawing alone.
    auto want = Painted(g, false);
    auto got = Painted(g, true);
    EXPECT_TRUE(SamePixels(*got, *want));
    form->Free();
  }
}

TEST(GridPixels, PanelsBevelsAndStatusBars) {
  TForm* form = NewForm("SimSun", GB2312_CHARSET);
  struct Look {
    TBevelCut outer, inner;
    int bevel, border;
    TBorderStyle style;
  };
  const Look looks[] = {{bvRaised, bvNone, 1, 0, bsNone},
                        {bvLowered, bvRaised, 2, 1, bsNone},
                        {bvSpace, bvLowered, 3, 2, bsSingle}};
  int x = 2;
  // The panels stand at x = 2, 112 and 222. x also picks the bevel: a box on the first panel,
  // frames on the other two.
  for (const Look& l : looks) {
    auto* panel = new TPanel(form);
    panel->SetParent(form);
    panel->SetBounds(x, 2, 100, 60);
    panel->BevelOuter = l.outer;
    panel->BevelInner = l.inner;
    panel->BevelWidth = l.bevel;
    panel->BorderWidth = l.border;
    panel->BorderStyle = l.style;
    panel->SetCaption("工具列 Tools");
    auto* bevel = new TBevel(panel);
    bevel->SetParent(panel);
    bevel->SetBounds(10, 36, 60, 16);
    bevel->Shape = x == 2 ? bsBox : bsFrame;
    x += 110;
  }
  auto* bar = new TStatusBar(form);
  bar->SetParent(form);
  // An empty text, one too long for its 80 pixels and all three alignments, so that clipping and
  // placing are both compared.
  const char* texts[] = {"模式: 修改", "", "FG-1040 components of the largest bill", "12"};
  const TAlignment aligns[] = {taLeftJustify, taCenter, taLeftJustify, taRightJustify};
  for (int i = 0; i < 4; ++i) {
    TStatusPanel& p = bar->AddPanel();
    p.Text = texts[i];
    p.Width = 80;
    p.Alignment = aligns[i];
  }
  auto* simple = new TStatusBar(form);
  simple->SetParent(form);
  // The second bar shows one text instead of panels, which puts both ways of drawing a bar into
  // the same shot.
  simple->SimplePanel = true;
  simple->SetSimpleText("就绪 Ready");
  ExpectSameEitherWay(form, "panels, bevels and status bars");
  form->Free();
}

// A fill held back is drawn before anything else uses the painter: what
// the canvas draws over it, beside it and through it shows as drawn at once.
TEST(GridPixels, HeldFillsDrawInOrder) {
  // One drawing sequence. It runs three times, on a fresh 40 by 40 bitmap each time, so it must
  // depend on nothing but the canvas it is given.
  struct Step {
    const char* what;
    std::function<void(TCanvas&)> draw;
  };
  const Step steps[] = {
      {"covered by an opaque fill",
       [](TCanvas& c) {
         // Red spans 2 to 20, inside blue's 0 to 30 on both axes, so it could be left out
         // altogether without a visible change.
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 20, 20));
         c.Brush()->SetColor(clBlue);
         c.FillRect(Rect(0, 0, 30, 30));
       }},
      {"partly covered",
       [](TCanvas& c) {
         // Blue begins at 5, so red must remain in columns and rows 2 to 4.
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 20, 20));
         c.Brush()->SetColor(clBlue);
         c.FillRect(Rect(5, 5, 30, 30));
       }},
      {"covered by a pattern",
       [](TCanvas& c) {
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 20, 20));
         c.Brush()->SetColor(clBlue);
         // The rectangles are those of the first step, but with a hatch on top: lying inside the
         // covering rectangle is not enough reason to drop the red.
         c.Brush()->SetStyle(bsCross);
         c.FillRect(Rect(0, 0, 30, 30));
       }},
      {"covered in xor mode",
       [](TCanvas& c) {
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 20, 20));
         // A xor fill combines with the pixels beneath it, so the red has to be on the bitmap
         // first, although the later rectangle covers it.
         c.Pen()->SetMode(pmXor);
         c.Brush()->SetColor(clBlue);
         c.FillRect(Rect(0, 0, 30, 30));
         c.Pen()->SetMode(pmCopy);
       }},
      {"a clear brush covers nothing",
       [](TCanvas& c) {
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 20, 20));
         // The clear brush draws nothing, so the red must survive a rectangle that would hide it
         // with a solid brush.
         c.Brush()->SetStyle(bsClear);
         c.FillRect(Rect(0, 0, 30, 30));
       }},
      {"text and lines over a fill",
       [](TCanvas& c) {
         c.Brush()->SetColor(clYellow);
         c.FillRect(Rect(0, 0, 40, 20));
         TRect r = Rect(0, 0, 40, 20);
         c.Brush()->SetStyle(bsClear);
         DrawText(&c, "Ab", -1, r, DT_SINGLELINE | DT_VCENTER);
         c.Brush()->SetStyle(bsSolid);
         c.MoveTo(0, 10);
         c.LineTo(40, 10);
         TRect e = Rect(0, 20, 40, 40);
         DrawEdge(&c, e, EDGE_RAISED, BF_RECT);
         // This fill lies inside the edge just drawn, 10 to 30 by 22 to 38 within 0 to 40 by 20 to
         // 40, and must leave the border standing.
         c.Brush()->SetColor(clGreen);
         c.FillRect(Rect(10, 22, 30, 38));
       }},
      {"single lines in their cells, reaching out of them or not, and drawing after them",
       [](TCanvas& c) {
         c.Brush()->SetColor(clWindow);
         c.FillRect(Rect(0, 0, 40, 40));
         c.Font()->SetName("DejaVu Sans");
         c.Font()->SetHeight(-13);
         struct Cell {
           TRect r;
           UINT flags;
           TFontStyles style;
           TColor color;
         };
         const Cell cells[] = {
             {Rect(1, 1, 39, 14), DT_SINGLELINE | DT_VCENTER, {}, clWindowText},
             {Rect(2, 15, 12, 22), DT_SINGLELINE | DT_RIGHT, {}, clRed},
             {Rect(14, 15, 38, 26), DT_SINGLELINE | DT_CENTER | DT_NOCLIP, {fsItalic}, clNavy},
             {Rect(3, 27, 20, 39), DT_SINGLELINE | DT_BOTTOM, {fsItalic, fsBold}, clGreen},
             {Rect(22, 28, 38, 38), DT_SINGLELINE | DT_END_ELLIPSIS, {fsBold}, clMaroon}};
         const char* texts[] = {"Wf|jy", "1,234.50", "fff", "Wyf", "A long text"};
         // A wide pen of the first line's colour left on the painter.
         c.Pen()->SetColor(clWindowText);
         c.Pen()->SetWidth(3);
         c.MoveTo(0, 39);
         c.LineTo(40, 39);
         c.Pen()->SetWidth(1);
         for (int i = 0; i < 5; ++i) {
           // The table is const and DrawText takes its rectangle by reference, so a copy is
           // passed.
           TRect r = cells[i].r;
           c.Font()->SetStyle(cells[i].style);
           c.Font()->SetColor(cells[i].color);
           c.Brush()->SetStyle(i % 2 == 0 ? bsClear : bsSolid);
           c.Brush()->SetColor(clInfoBk);
           DrawText(&c, texts[i], -1, r, cells[i].flags);
         }
         c.Brush()->SetStyle(bsSolid);
         c.Pen()->SetColor(clBlue);
         // Crosses the cell of "fff", which spans rows 15 to 26, so that text must be on the
         // bitmap before the line.
         c.MoveTo(0, 24);
         c.LineTo(40, 24);
         c.Brush()->SetStyle(bsClear);
         // With the clear brush this is an outline, and the text of the first cell must stay
         // visible inside it.
         c.Rectangle(5, 5, 35, 20);
         c.Font()->SetStyle({});
         c.TextOut(2, 26, "Ab");
       }},
      {"shapes after fills",
       [](TCanvas& c) {
         c.Brush()->SetColor(clAqua);
         c.FillRect(Rect(0, 0, 40, 40));
         c.Pen()->SetColor(clMaroon);
         c.Brush()->SetStyle(bsClear);
         c.Rectangle(2, 2, 30, 30);
         c.Brush()->SetColor(clLime);
         // The outline of the ellipse drawn next cuts through this square, so the fill has to
         // reach the bitmap before it.
         c.FillRect(Rect(4, 4, 12, 12));
         c.Ellipse(5, 5, 35, 35);
         c.Polygon({Point(0, 39), Point(20, 20), Point(39, 39)});
         c.Brush()->SetColor(clNavy);
         // The polyline below runs from (0,0) to (39,10) and crosses this fill from x = 20 to
         // about 31, where it passes y = 8. Drawn late, the fill would hide that part.
         c.FillRect(Rect(20, 0, 40, 8));
         c.Polyline({Point(0, 0), Point(39, 10)});
         c.DrawFocusRect(Rect(1, 1, 39, 39));
       }},
      {"bevels and frames of every width and size",
       [](TCanvas& c) {
         c.Brush()->SetColor(clBtnFace);
         c.FillRect(Rect(0, 0, 40, 40));
         // Sizes at the limit of what a frame can be: one pixel (20,20,21,21), no width
         // (30,2,30,9), and two rectangles reaching out of the bitmap at opposite corners.
         const TRect rects[] = {Rect(1, 1, 39, 39), Rect(3, 5, 9, 7), Rect(20, 20, 21, 21), Rect(30, 2, 30, 9),
                                Rect(12, 30, 38, 38), Rect(-2, -2, 6, 6), Rect(36, 36, 44, 44)};
         int width = 1;
         for (const TRect& at : rects) {
           TRect r = at;
           Frame3D(c, r, clBtnHighlight, clBtnShadow, width);
           // Frame3D draws in the two colours it is given and must leave the pen's own colour as
           // it was.
           EXPECT_EQ(c.Pen()->Color(), clBlack);
           TRect e = at;
           // Takes one pixel off each side. The one-pixel rectangle turns inside out this way,
           // from 21 back to 20, and must still come out alike both ways.
           InflateRect(e, -1, -1);
           // BF_ADJUST moves e to the inside of the edge, so the frame below is drawn within it.
           DrawEdge(&c, e, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
           c.Brush()->SetColor(clMaroon);
           c.FrameRect(e);
           // Cycles through 1, 2 and 3, so the seven rectangles get the widths 1, 2, 3, 1, 2, 3,
           // 1.
           width = width % 3 + 1;
         }
         TRect r = Rect(4, 4, 16, 16);
         Frame3D(c, r, clRed, clBlue, 2);
         // Two pixels come off each side: 4 + 2 = 6 and 16 - 2 = 14.
         EXPECT_EQ(r, Rect(6, 6, 14, 14));
         // The pen position is part of the result, since a later LineTo starts from it, so it must
         // be the same with the savings on or off.
         EXPECT_EQ(c.PenPos(), Point(4, 14));
         // A dotted pen here and xor mode further down: states in which replacing a bevel's lines
         // by plain solid fills could change the picture.
         c.Pen()->SetStyle(psDot);
         r = Rect(18, 2, 36, 18);
         Frame3D(c, r, clNavy, clGreen, 2);
         c.Pen()->SetStyle(psSolid);
         c.Pen()->SetMode(pmXor);
         r = Rect(2, 20, 18, 36);
         Frame3D(c, r, clWhite, clYellow, 1);
         c.Pen()->SetMode(pmCopy);
       }},
      {"fills one after another, overlapping, in changing compositions",
       [](TCanvas& c) {
         const TColor colors[] = {clRed, clBlue, clLime, clYellow, clNavy, clTeal, clMaroon};
         // More fills than are held at once, each overlapping the one before.
         for (int i = 0; i < 40; ++i) {
           c.Brush()->SetColor(colors[i % 7]);
           c.FillRect(Rect(i % 30, (i * 7) % 30, i % 30 + 10, (i * 7) % 30 + 6));
         }
         // One covering two fills but not the one between them, which
         // reaches out of it.
         c.Brush()->SetColor(clRed);
         c.FillRect(Rect(2, 2, 8, 8));
         c.Brush()->SetColor(clBlue);
         c.FillRect(Rect(6, 6, 20, 12));
         c.Brush()->SetColor(clLime);
         c.FillRect(Rect(10, 3, 14, 9));
         c.Brush()->SetColor(clYellow);
         // Red (2 to 8) and lime (10 to 14 by 3 to 9) lie inside this fill; blue runs on to 20 by
         // 12 and must stay visible past it.
         c.FillRect(Rect(0, 0, 16, 10));
         // A pattern between two solid fills, then covered in part.
         c.Brush()->SetColor(clGreen);
         c.FillRect(Rect(0, 20, 20, 30));
         c.Brush()->SetStyle(bsDiagCross);
         c.Brush()->SetColor(clPurple);
         c.FillRect(Rect(5, 18, 25, 34));
         c.Brush()->SetStyle(bsSolid);
         c.Brush()->SetColor(clOlive);
         // Crosses the hatch and sticks out of it on the right, 30 against 25, so neither may be
         // dropped for the other.
         c.FillRect(Rect(10, 22, 30, 26));
         // Xor fills between copying ones, and a bevel among them.
         c.Pen()->SetMode(pmXor);
         c.Brush()->SetColor(clWhite);
         c.FillRect(Rect(3, 3, 30, 30));
         c.Pen()->SetMode(pmCopy);
         c.Brush()->SetColor(clAqua);
         c.FillRect(Rect(20, 20, 40, 40));
         TRect e = Rect(22, 22, 38, 38);
         DrawEdge(&c, e, EDGE_RAISED, BF_RECT | BF_ADJUST);
         c.Pen()->SetMode(pmXor);
         c.Brush()->SetColor(clYellow);
         c.FillRect(Rect(24, 24, 36, 30));
         // BF_ADJUST changed e in the DrawEdge above, so it is set anew.
         e = Rect(0, 30, 18, 40);
         DrawEdge(&c, e, EDGE_SUNKEN, BF_RECT);
         c.Pen()->SetMode(pmCopy);
         c.Brush()->SetColor(clFuchsia);
         c.FillRect(Rect(26, 32, 34, 36));
         // A bevel covered by a fill, one partly covered.
         e = Rect(30, 0, 40, 10);
         DrawEdge(&c, e, EDGE_RAISED, BF_RECT);
         e = Rect(30, 10, 40, 20);
         DrawEdge(&c, e, EDGE_SUNKEN, BF_RECT);
         c.Brush()->SetColor(clNavy);
         // Spans 29 to 40 by 0 to 10 and hides the first bevel wholly. The next fill starts at
         // (32,12) and leaves the top two rows and left two columns of the second bevel.
         c.FillRect(Rect(29, 0, 40, 10));
         c.FillRect(Rect(32, 12, 40, 22));
       }},
      {"fills covered but for a column or a row at one side",
       [](TCanvas& c) {
         // Paired by index with over, each pair leaving a strip one pixel wide: column 12, column
         // 1, row 24 and row 27. A cover test that is off by one at any side would lose its strip.
         const TRect under[] = {Rect(2, 2, 13, 8), Rect(1, 10, 12, 16), Rect(2, 18, 12, 25),
                                Rect(2, 27, 12, 34)};
         const TRect over[] = {Rect(2, 2, 12, 8), Rect(2, 10, 12, 16), Rect(2, 18, 12, 24),
                               Rect(2, 28, 12, 34)};
         for (int i = 0; i < 4; ++i) {
           c.Brush()->SetColor(clMaroon);
           c.FillRect(under[i]);
           c.Brush()->SetColor(clSilver);
           c.FillRect(over[i]);
         }
       }},
      {"texts over the fill held last, within it, reaching out of it, over a pattern and in xor",
       [](TCanvas& c) {
         c.Brush()->SetColor(clWhite);
         c.FillRect(Rect(0, 0, 40, 40));
         c.Font()->SetName("DejaVu Sans");
         c.Font()->SetHeight(-11);
         struct Cell {
           TRect fill;
           TRect text;
           TBrushStyle style;
           TPenMode mode;
         };
         // The same line over a fill of the same colour that covers it and
         // over one that leaves white around it.
         const Cell cells[] = {{Rect(0, 0, 40, 12), Rect(0, 0, 40, 12), bsSolid, pmCopy},
                               {Rect(0, 12, 40, 24), Rect(0, 12, 40, 24), bsSolid, pmCopy},
                               {Rect(0, 12, 40, 24), Rect(0, 40, 40, 40), bsSolid, pmCopy},
                               {Rect(3, 14, 40, 22), Rect(0, 12, 40, 24), bsSolid, pmCopy},
                               {Rect(0, 24, 40, 32), Rect(0, 24, 40, 40), bsCross, pmCopy},
                               {Rect(0, 30, 40, 40), Rect(0, 30, 40, 40), bsSolid, pmXor}};
         const TColor grounds[] = {clInfoBk, clSilver, clWhite, clSilver, clNavy, clYellow};
         for (int i = 0; i < 6; ++i) {
           c.Brush()->SetStyle(cells[i].style);
           c.Brush()->SetColor(grounds[i]);
           c.Pen()->SetMode(cells[i].mode);
           c.FillRect(cells[i].fill);
           // Back to copying before the text, so that the xor applies to the ground alone and the
           // line is drawn over it in the normal way.
           c.Pen()->SetMode(pmCopy);
           c.Brush()->SetStyle(bsClear);
           TRect r = cells[i].text;
           DrawText(&c, "Wg1", -1, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_CENTER);
           c.Brush()->SetStyle(bsSolid);
         }
       }},
      {"texts out, empty ones among them",
       [](TCanvas& c) {
         c.Brush()->SetColor(clWhite);
         c.FillRect(Rect(0, 0, 40, 40));
         c.TextOut(2, 2, "");
         // An empty text still moves the pen to its starting point, with nothing added for width.
         EXPECT_EQ(c.PenPos(), Point(2, 2));
         c.TextOut(2, 2, "Ab");
         // The pen ends behind the text, at 2 plus its width, so "cd" below follows on without a
         // gap on its own ground.
         EXPECT_EQ(c.PenPos(), Point(2 + c.TextWidth("Ab"), 2));
         c.Brush()->SetColor(clHighlight);
         c.Font()->SetColor(clHighlightText);
         c.TextOut(c.PenPos().x, 2, "cd");
         c.Brush()->SetStyle(bsClear);
         c.TextOut(4, 20, "");
         c.TextOut(4, 20, "Ef");
       }},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Runs the step on a new bitmap with the savings on or off, and turns them on again for what
    // follows, since the switch is global.
    auto paint = [&](bool held) {
      EnablePaintSavings(held);
      auto b = std::make_unique<TBitmap>();
      b->SetSize(40, 40);
      s.draw(*b->Canvas());
      EnablePaintSavings(true);
      return b;
    };
    auto want = paint(false);
    auto got = paint(true);
    EXPECT_TRUE(SamePixels(*got, *want));
    // Again, with the lines kept by the first.
    auto again = paint(true);
    EXPECT_TRUE(SamePixels(*again, *want));
  }
}

}  // namespace
}  // namespace vcl
