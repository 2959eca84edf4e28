// Drawing of the string align grid, as offscreen pictures: alignments at the
// top of the cell, word wrap and ellipsis, masked empty cells, cell buttons
// only with goEditing, check boxes, selection colours and the colour event.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "controls/StringAlignGrid.h"
#include "controls/StringAlignGridEditor.h"
#include "platform/vcl/Forms.h"
#include "tests/controls/ControlShot.h"

namespace dizo {
namespace {

using test::ControlShot;
using test::CountColor;
using test::Ink;
using vcl::TForm;
using vcl::TRect;

// A form with one grid, made and freed per test. Four columns of 120 and five rows of 40 pixels
// fit into the 540 by 290 grid, so nothing scrolls, and the pixel ranges in the tests rely on this
// cell size.
struct Grid {
  TForm* form = vcl::CreateForm<TForm>(nullptr);
  // Declared after the form because members are set up in order of declaration and the grid takes
  // the form as its owner.
  TStringAlignGrid* grid = new TStringAlignGrid(form);
  Grid(int cols = 4, int rows = 5) {
    form->SetBounds(0, 0, 560, 320);
    grid->SetParent(form);
    grid->SetBounds(4, 4, 540, 290);
    grid->SetColCount(cols);
    grid->SetRowCount(rows);
    grid->SetDefaultColWidth(120);
    grid->SetDefaultRowHeight(40);
    grid->Font()->SetName("宋体");
    grid->Font()->SetHeight(-13);
    // Copies the font after its name and height are set, so the fixed cells get the same type as
    // the others.
    grid->FixedFont()->Assign(grid->Font());
  }
  ~Grid() { form->Free(); }
  // The cell's part of a picture of the grid.
  static TRect Part(const TRect& cell, int left, int top, int right, int bottom) {
    // All four values are offsets from the cell's top left corner, not margins. For a cell at Left
    // 100, the values 80 and 118 give the columns 180 to 218.
    return vcl::Rect(cell.Left + left, cell.Top + top, cell.Left + right, cell.Top + bottom);
  }
};

TEST(StringAlignGridDraw, AlignmentsAtTheTopOfTheCell) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetCells(1, 0, "左 Left");
  s->SetCells(2, 0, "中 Centre");
  s->SetCells(3, 0, "右 Right");
  s->SetFixedRowAlignment(0, alCenter);
  for (int c = 1; c < 4; ++c) s->SetCells(c, 1, "物料");
  s->SetCellAlignment(1, 1, alLeft);
  // Column 2 gets its alignment from the column and its neighbours from the single cell, so both
  // ways of setting it appear in one picture.
  s->SetColAlignment(2, alCenter);
  s->SetCellAlignment(3, 1, alRight);
  s->SetCells(0, 1, "行 1");
  // Moves the current cell to row 3, so that the cells measured in row 1 keep the plain background
  // that the ink is measured against.
  s->SetRow(3);
  s->SetCol(3);
  auto shot = ControlShot(g.form, s, "stringaligngrid_alignments");
  vcl::TColor bg = s->Color();
  auto ink = [&](int c, int x0, int x1, int y0, int y1) {
    return Ink(*shot, Grid::Part(s->CellRect(c, 1), x0, y0, x1, y1), bg);
  };
  // The 120-pixel cell is looked at in parts: each alignment must leave ink in its own part, and
  // none in the part where a wrong alignment would put it.
  EXPECT_GT(ink(1, 0, 40, 0, 22), 0) << "left: at the left";
  EXPECT_EQ(ink(1, 80, 118, 0, 40), 0);
  EXPECT_GT(ink(3, 80, 118, 0, 22), 0) << "right: at the right";
  EXPECT_EQ(ink(3, 0, 40, 0, 40), 0);
  EXPECT_GT(ink(2, 40, 80, 0, 22), 0) << "centred";
  EXPECT_EQ(ink(2, 0, 30, 0, 40), 0);
  for (int c = 1; c < 4; ++c) {
    // A 13-pixel text centred in a 40-pixel row would cover about 13 to 27 and so reach this
    // strip, which starts at 24. At the top of the cell it ends well above.
    EXPECT_EQ(ink(c, 0, 120, 24, 39), 0) << "text at the top, not centred: " << c;
    EXPECT_EQ(ink(c, 0, 120, 0, 2), 0) << "2 pixels in from the top: " << c;
  }
}

TEST(StringAlignGridDraw, WordWrapEllipsisAndMasks) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  const char* longText = "工程变更单 change order text that is long";
  // The three rows hold the same text, so any difference between them in the picture comes from
  // the wrap mode alone.
  for (int r = 1; r < 4; ++r) s->SetCells(1, r, longText);
  s->SetCellWordwrap(1, 1, ww_wordwrap);
  s->SetCellWordwrap(1, 2, ww_ellipsis);
  s->SetCellWordwrap(1, 3, ww_none);
  s->SetColAlignment(2, alRight);
  s->SetCellEditMask(2, 1, "!99/99/99;1;_");
  s->SetCells(2, 2, "12/31/26");
  s->SetCellEditMask(2, 2, "!99/99/99;1;_");
  s->SetCells(2, 3, "plain");
  s->SetCells(0, 1, "换行");
  s->SetCells(0, 2, "省略");
  s->SetCells(0, 3, "截断");
  // The current cell is put into a column and row that are not measured, to keep its highlight out
  // of the counts.
  s->SetCol(3);
  s->SetRow(4);
  auto shot = ControlShot(g.form, s, "stringaligngrid_wrap_masks");
  vcl::TColor bg = s->Color();
  // Leaves out one pixel at the left and right of the cell, so that its edges do not count as ink.
  auto ink = [&](int c, int r, int y0, int y1) {
    return Ink(*shot, Grid::Part(s->CellRect(c, r), 1, y0, 119, y1), bg);
  };
  // One line of the 13-pixel font starts near the top and ends before pixel 20. Ink from 20 to 38
  // therefore means a second line.
  EXPECT_GT(ink(1, 1, 20, 38), 0) << "word wrap: a second line";
  EXPECT_EQ(ink(1, 2, 20, 38), 0) << "ellipsis: one line";
  EXPECT_EQ(ink(1, 3, 20, 38), 0);
  EXPECT_EQ(s->DisplayText(2, 1), "") << "a masked empty cell shows nothing";
  EXPECT_EQ(ink(2, 1, 0, 38), 0);
  EXPECT_EQ(s->DisplayText(2, 2), "12/31/26");
  EXPECT_GT(ink(2, 2, 0, 20), 0);
  // Set after the picture was taken and checked through DisplayText alone. The text holds just the
  // separators of the mask, which is the same as no value.
  s->SetCells(2, 1, "  /  /  ");
  EXPECT_EQ(s->DisplayText(2, 1), "") << "a text that formats like an empty value";
}

TEST(StringAlignGridDraw, ButtonsCheckBoxesAndSelection) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetOptions(s->Options() + vcl::TGridOptions{vcl::goEditing, vcl::goDrawFocusSelected});
  // The row -1 gives the control to the whole column. The last number picks the kind: 3 a pick
  // list, 2 a check box, 1 an ellipsis button. For a check box the text before the semicolon
  // stands for checked and the one after it for unchecked.
  SetGridCellControl(s, 1, -1, true, "AND\r\nOR", 3);
  SetGridCellControl(s, 2, -1, false, "Y;N", 2);
  SetGridCellControl(s, 3, -1, false, "", 1);
  s->SetCells(0, 1, "组合");
  s->SetCells(0, 2, "勾选");
  s->SetCells(1, 1, "AND");
  s->SetCells(2, 1, "Y");
  s->SetCells(2, 2, "N");
  s->SetCells(2, 3, "other");
  s->SetCells(3, 1, "...");
  // Selects columns 1 to 3 of row 1, so that each kind of control is drawn once on the selection
  // colour, while the rows below show the plain look.
  s->SetSelection({1, 1, 3, 1});
  auto shot = ControlShot(g.form, s, "stringaligngrid_controls_selection");
  // The selected cells: the selection colours and their buttons.
  vcl::TColor selected = s->SelectedCellColor();
  // The area is 88 by 36, or 3168 pixels. Asking for 1000 of them leaves room for the text and for
  // differences between fonts.
  EXPECT_GT(CountColor(*shot, Grid::Part(s->CellRect(1, 1), 2, 2, 90, 38), selected), 1000);
  TRect combo = s->CellRect(1, 1);
  EXPECT_GT(
      CountColor(*shot, vcl::Rect(combo.Right - 16, combo.Top, combo.Right, combo.Bottom), vcl::clBtnFace),
      100)
      << "the combo button at the right";
  TRect ellipsis = s->CellRect(3, 1);
  EXPECT_GT(CountColor(*shot, vcl::Rect(ellipsis.Right - 16, ellipsis.Top, ellipsis.Right, ellipsis.Bottom),
                       vcl::clBlack),
            8)
      << "three black squares";
  // Check boxes: checked and unchecked pictures, no text.
  auto box = [&](int r) { return Grid::Part(s->CellRect(2, r), 50, 10, 72, 32); };
  // Each box is measured against its own background: row 1 is selected and row 2 is not. With the
  // wrong colour the whole area would count as ink.
  int checkedInk = Ink(*shot, box(1), selected);
  int uncheckedInk = Ink(*shot, box(2), s->Color());
  EXPECT_GT(checkedInk, uncheckedInk) << "the tick";
  // "other" is neither Y nor N. Equal ink with the unchecked box in row 2 shows that both get the
  // same picture.
  EXPECT_EQ(Ink(*shot, box(3), s->Color()), uncheckedInk) << "any other text draws unchecked";
  EXPECT_EQ(Ink(*shot, Grid::Part(s->CellRect(2, 2), 2, 2, 40, 38), s->Color()), 0) << "no text";
  EXPECT_EQ(CountColor(*shot, Grid::Part(s->CellRect(1, 2), 2, 2, 118, 38), selected), 0);

  // Without goEditing no cell draws a button.
  s->SetOptions(s->Options() - vcl::TGridOptions{vcl::goEditing});
  auto plain = ControlShot(g.form, s);
  // The cell rectangle from before is still valid, since only the options changed. Two pixels are
  // left out at the top and bottom to keep the cell's edges out of the count.
  EXPECT_EQ(CountColor(*plain, vcl::Rect(combo.Right - 16, combo.Top + 2, combo.Right, combo.Bottom - 2),
                       vcl::clBtnFace),
            0);
}

TEST(StringAlignGridDraw, OnDrawCellSkipsCheckBoxesOnlyWhenTheGridDrawsThem) {
  Grid g(3, 3);
  TStringAlignGrid* s = g.grid;
  SetGridCellControl(s, 1, -1, false, "Y;N", 2);
  s->SetCells(1, 1, "Y");
  // A set, because a cell may be painted more than once for one picture and the test asks only
  // whether it was drawn.
  std::set<std::pair<int, int>> drawn;
  s->OnDrawCell = vcl::TDrawCellEvent::Function([&](vcl::TObject*, int c, int r, TRect, vcl::TGridDrawState) {
    drawn.insert({c, r});
  });
  for (bool defaultDrawing : {true, false}) {
    SCOPED_TRACE(defaultDrawing);
    // With DefaultDrawing on, the grid paints the check box itself and the event is not called for
    // that cell. With it off, the handler has to draw all cells, so the check box cell arrives
    // too.
    s->DefaultDrawing = defaultDrawing;
    drawn.clear();
    ControlShot(g.form, s);
    EXPECT_EQ(drawn.count({1, 1}), defaultDrawing ? 0u : 1u) << "the check-box cell";
    // The column's control does not cover its header: the fixed cell in row 0 is drawn like a
    // plain one and reaches the event in both modes.
    EXPECT_EQ(drawn.count({1, 0}), 1u) << "a fixed cell of the column";
    EXPECT_EQ(drawn.count({2, 1}), 1u) << "a plain cell";
  }
}

TEST(StringAlignGridDraw, CalcCellColorsChangesFontAndBrush) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetCells(1, 2, "红");
  int calls = 0;
  s->OnCalcCellColors = TCalcCellColorsEvent::Function(
      [&](vcl::TObject*, int c, int r, TRect, vcl::TGridDrawState, vcl::TFont* font, vcl::TBrush* brush) {
        ++calls;
        // Changes the colours of one cell only. For other cells the handler leaves font and brush
        // as they come in, so the row brush set below can show through.
        if (c == 1 && r == 2) {
          brush->SetColor(vcl::clYellow);
          font->SetColor(vcl::clRed);
        }
      });
  s->GetRowBrush(3)->SetColor(vcl::clAqua);
  s->SetCol(3);
  s->SetRow(4);
  auto shot = ControlShot(g.form, s, "stringaligngrid_calc_colors");
  EXPECT_GT(calls, 0);
  // The area is 116 by 36, or 4176 pixels. The bound of 3000 requires the brush to fill most of it
  // and leaves the rest to the text.
  EXPECT_GT(CountColor(*shot, Grid::Part(s->CellRect(1, 2), 2, 2, 118, 38), vcl::clYellow), 3000);
  EXPECT_GT(Ink(*shot, Grid::Part(s->CellRect(1, 2), 2, 2, 118, 38), vcl::clYellow), 5) << "the text";
  EXPECT_EQ(CountColor(*shot, Grid::Part(s->CellRect(1, 2), 2, 2, 118, 38), vcl::clBlack), 0)
      << "drawn in red";
  EXPECT_GT(CountColor(*shot, Grid::Part(s->CellRect(2, 3), 2, 2, 118, 38), vcl::clAqua), 3000)
      << "a row's brush";
}

TEST(StringAlignGridDraw, TheDroppedPickList) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetOptions(s->Options() + vcl::TGridOptions{vcl::goEditing});
  // Each line holds the item shown and, after a tab, a second part. The last two lines have no
  // tab, and their text then serves as both, as the check for "(" shows.
  SetGridCellControl(s, 1, -1, false, "AND\t并且\r\nOR\t或者\r\n(\r\n)", 3);
  s->SetCells(0, 1, "条件");
  s->SetCells(1, 1, "OR");
  // The order matters: the form must be visible before the grid can take the focus, and the cell
  // is chosen before the editor opens in it.
  g.form->Show();
  s->SetFocus();
  s->FocusCell(1, 1);
  s->ShowEditor();
  TNewInplaceEdit* e = s->Editor();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->EditStyle(), vcl::esPickList);
  e->DropDown();
  ASSERT_TRUE(e->ListVisible());
  vcl::TCustomListBox* list = e->PickList();
  EXPECT_EQ(list->Items()->Count(), 4);
  EXPECT_EQ(list->Items()->Get(0), "AND") << "the part before the tab";
  EXPECT_EQ(e->PopupList()->Values.Get(1), "或者") << "the second parts beside";
  EXPECT_EQ(e->PopupList()->Values.Get(2), "(");
  EXPECT_EQ(list->ItemIndex(), 1) << "the editor's text is selected";
  EXPECT_EQ(list->Parent(), nullptr) << "a parentless window over the form";
  EXPECT_TRUE(e->Focused()) << "the editor keeps the focus";
  // The form's picture with the floating list painted where it shows.
  auto form = ControlShot(g.form, g.form);
  // The list has no parent, so its Left and Top are screen positions. Subtracting the form's
  // client origin turns them into positions in the picture: Left 300 with an origin at 260 gives
  // 40.
  vcl::TPoint origin = g.form->ClientOrigin();
  int lx = list->Left() - origin.x, ly = list->Top() - origin.y;
  auto picture = std::make_unique<vcl::TBitmap>();
  // The list may reach past the form, so the picture grows to hold whichever of the two extends
  // further.
  picture->SetSize(std::max(form->Width(), lx + list->Width()),
                   std::max(form->Height(), ly + list->Height()));
  picture->Canvas()->Brush()->SetColor(vcl::clGray);
  picture->Canvas()->FillRect(vcl::Rect(0, 0, picture->Width(), picture->Height()));
  picture->Canvas()->CopyRect(vcl::Rect(0, 0, form->Width(), form->Height()), *form->Canvas(),
                              vcl::Rect(0, 0, form->Width(), form->Height()));
  vcl::TBitmap listPicture;
  listPicture.SetSize(list->Width(), list->Height());
  // PaintWindow gets a bare canvas, so the background and the font are prepared here before the
  // list paints its items on it.
  listPicture.Canvas()->Brush()->SetColor(list->Color());
  listPicture.Canvas()->FillRect(vcl::Rect(0, 0, list->Width(), list->Height()));
  listPicture.Canvas()->Font()->Assign(list->Font());
  list->PaintWindow(*listPicture.Canvas());
  picture->Canvas()->Draw(lx, ly, &listPicture);
  picture->SaveToFile((std::filesystem::path(TEST_BINARY_DIR) / "stringaligngrid_dropped_list.png").string());
  // Choosing an item changes nothing in the cell until CloseUp(true) accepts it. The cell then
  // gets "AND", the part before the tab.
  list->SetItemIndex(0);
  e->CloseUp(true);
  EXPECT_EQ(s->Cells(1, 1), "AND");
}

TEST(StringAlignGridDraw, EditorsOfCheckBoxAndEllipsisCells) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetOptions(s->Options() + vcl::TGridOptions{vcl::goEditing});
  SetGridCellControl(s, 1, -1, false, "Y;N", 2);
  SetGridCellControl(s, 2, -1, false, "", 1);
  s->SetCells(1, 1, "Y");
  s->SetCells(2, 2, "选择…");
  s->SetCells(0, 1, "勾选");
  s->SetCells(0, 2, "按钮");
  g.form->Show();
  s->SetFocus();
  s->FocusCell(1, 1);
  s->ShowEditor();
  TNewInplaceEdit* e = s->Editor();
  ASSERT_TRUE(e->Visible());
  auto box = ControlShot(g.form, s, "stringaligngrid_checkbox_editor");
  TRect cell = s->CellRect(1, 1);
  // The editor now covers the cell, so this picture shows the editor's own drawing: ink in the
  // middle, where the box belongs, and none at the left, where the text "Y" would start.
  EXPECT_GT(Ink(*box, Grid::Part(cell, 50, 10, 72, 32), s->Color()), 20) << "the check box, not a text";
  EXPECT_EQ(Ink(*box, Grid::Part(cell, 4, 6, 40, 34), s->Color()), 0);
  // Moving the cell is enough while the editor is open: the same editor object follows and takes
  // the style of the new column.
  s->FocusCell(2, 2);
  ASSERT_EQ(e->EditStyle(), vcl::esEllipsis);
  auto ellipsis = ControlShot(g.form, s, "stringaligngrid_ellipsis_editor");
  cell = s->CellRect(2, 2);
  EXPECT_GT(
      CountColor(*ellipsis, vcl::Rect(cell.Right - 16, cell.Top, cell.Right, cell.Bottom), vcl::clBlack), 8)
      << "the editor's button with three squares";
  // Stops 18 pixels before the right edge, which leaves out the 16-pixel button and a little more,
  // so the ink found is the text.
  EXPECT_GT(Ink(*ellipsis, vcl::Rect(cell.Left, cell.Top, cell.Right - 18, cell.Bottom), s->Color()), 20)
      << "the editor's text";
}

TEST(StringAlignGridDraw, FocusRectanglesLeaveOutButtonsAndCheckBoxes) {
  Grid g;
  TStringAlignGrid* s = g.grid;
  s->SetOptions(s->Options() + vcl::TGridOptions{vcl::goEditing});
  SetGridCellControl(s, 1, -1, false, "Y;N", 2);
  SetGridCellControl(s, 2, -1, false, "A\r\nB", 3);
  // A made-up rectangle of 120 by 40. FocusRect works out its answer from the column's control and
  // the options, so nothing has to be painted.
  TRect r = vcl::Rect(10, 10, 130, 50);
  EXPECT_EQ(s->FocusRect(3, 1, r), r);
  EXPECT_EQ(s->FocusRect(1, 1, r).Width(), 0) << "none on a check box";
  // The right edge moves from 130 to 130 - 16 = 114, while the other three edges stay.
  EXPECT_EQ(s->FocusRect(2, 1, r), vcl::Rect(10, 10, 114, 50)) << "the 16-pixel button left out";
  s->SetOptions(s->Options() - vcl::TGridOptions{vcl::goEditing});
  EXPECT_EQ(s->FocusRect(2, 1, r), r) << "no button without goEditing";
}

TEST(StringAlignGridDraw, TheListDropsBelowOrAboveByTheScreen) {
  struct Case {
    int formTop;
    bool above;
  };
  const int screen = vcl::Screen->Height();
  // The first form sits at the top of the screen, with room below. The second starts 200 pixels
  // above the bottom, and row 3 ends some 160 pixels down in the form, so less than 40 pixels
  // remain under the editor and six rows do not fit.
  for (Case c : {Case{0, false}, Case{screen - 200, true}}) {
    Grid g;
    TStringAlignGrid* s = g.grid;
    s->SetOptions(s->Options() + vcl::TGridOptions{vcl::goEditing});
    SetGridCellControl(s, 1, -1, false, "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", 3);
    s->GetColControlInfo(1)->PickList()->DropDownCount = 6;
    g.form->SetBounds(40, c.formTop, 560, 180);
    g.form->Show();
    s->SetFocus();
    s->FocusCell(1, 3);
    s->ShowEditor();
    TNewInplaceEdit* e = s->Editor();
    e->DropDown();
    vcl::TCustomListBox* list = e->PickList();
    vcl::TPoint at = e->ClientOrigin();
    // Ten items but six rows shown. The height is six times the item height plus 4 pixels.
    EXPECT_EQ(list->Height(), 6 * list->ItemHeight + 4) << "at most DropDownCount rows";
    EXPECT_EQ(list->Left(), at.x);
    if (c.above) {
      // Both sides are screen positions, so the bottom of the list must meet the top of the editor
      // exactly, without a gap or overlap.
      EXPECT_EQ(list->Top() + list->Height(), at.y) << "above the editor near the screen's bottom";
    } else {
      EXPECT_EQ(list->Top(), at.y + e->Height()) << "below the editor";
      EXPECT_GT(list->Top() + list->Height(), g.form->ClientOrigin().y + g.form->ClientHeight())
          << "beyond the form's edge";
    }
    e->CloseUp(false);
    EXPECT_FALSE(list->Visible());
  }
}

}  // namespace
}  // namespace dizo
