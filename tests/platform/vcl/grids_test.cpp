// The string and draw grids: geometry, counts, the current cell and the
// selection by key and mouse, the in-place editor of a descendant with an
// edit mask, structure changes and drawing states; a screenshot of Chinese
// cells with a coloured row.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

namespace vcl {
namespace {

// An editor that records that the grid created it.
class TQtyEdit : public TInplaceEdit {
 public:
  using TInplaceEdit::TInplaceEdit;
  int contents = 0;
  void UpdateContents() override {
    TInplaceEdit::UpdateContents();
    ++contents;
  }
};

// A grid with its own editor: column 2 takes three digits, cell (1, 3) cannot be selected.
class TQtyGrid : public TStringGrid {
 public:
  using TStringGrid::TStringGrid;
  std::vector<std::string> sets;
  TQtyEdit* Editor() const { return static_cast<TQtyEdit*>(InplaceEditor()); }
  AnsiString GetEditMask(int ACol, int) override { return ACol == 2 ? "000;1;_" : ""; }
  bool SelectCell(int ACol, int ARow) override { return !(ACol == 1 && ARow == 3); }
  void SetEditText(int ACol, int ARow, const AnsiString& Value) override {
    sets.push_back(std::to_string(ACol) + "," + std::to_string(ARow) + "=" + Value);
    TStringGrid::SetEditText(ACol, ARow, Value);
  }

 protected:
  TInplaceEdit* CreateEditor() override { return new TQtyEdit(this); }
};

struct GridForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TQtyGrid* grid = new TQtyGrid(form);
  GridForm() {
    form->SetBounds(0, 0, 400, 300);
    grid->SetParent(form);
    grid->SetBounds(0, 0, 300, 200);
    grid->SetDefaultRowHeight(20);
    grid->SetDefaultColWidth(60);
    grid->SetColCount(4);
    grid->SetRowCount(6);
    grid->SetOptions(grid->Options() + TGridOptions{goEditing, goTabs});
    form->Show();
    grid->SetFocus();
  }
  ~GridForm() { form->Free(); }
};

TEST(Grids, CellGeometryAndHitTestingFollowSizesAndScrolling) {
  TStringGrid g(nullptr);
  g.SetBounds(0, 0, 200, 100);
  g.SetColCount(10);
  g.SetRowCount(20);
  g.SetDefaultColWidth(40);
  g.SetDefaultRowHeight(18);
  g.SetColWidths(0, 30);
  // Fixed column 0 is 30 wide, the line 1: column 1 starts at 31.
  struct Case {
    int col, row;
    TRect rect;
  };
  for (const Case& c : {Case{0, 0, Rect(0, 0, 30, 18)}, Case{1, 0, Rect(31, 0, 71, 18)},
                        Case{2, 3, Rect(72, 57, 112, 75)}, Case{10, 0, {}}, Case{-1, 0, {}}}) {
    EXPECT_EQ(g.CellRect(c.col, c.row), c.rect) << c.col << "," << c.row;
    if (c.rect.Width() > 0) {
      TGridCoord hit = g.MouseCoord(c.rect.Left + 1, c.rect.Bottom - 1);
      EXPECT_EQ(hit, (TGridCoord{c.col, c.row}));
    }
  }
  EXPECT_EQ(g.MouseCoord(500, 5), (TGridCoord{-1, -1}));
  // (200 - 31) / 41 = 4 whole columns, (100 - 19) / 19 = 4 whole rows.
  EXPECT_EQ(g.VisibleColCount(), 4);
  EXPECT_EQ(g.VisibleRowCount(), 4);
  // Moving to a cell out of view scrolls it in; scrolled-out cells have no rectangle.
  g.SetRow(10);
  EXPECT_EQ(g.TopRow(), 7);
  EXPECT_EQ(g.CellRect(1, 2), TRect{});
  EXPECT_EQ(g.CellRect(1, 7).Top, 19);
  g.SetCol(9);
  EXPECT_EQ(g.LeftCol(), 6);
  EXPECT_EQ(g.MouseCoord(32, 20), (TGridCoord{6, 7}));
}

TEST(Grids, CountsAreCheckedAndShrinkingKeepsTheCurrentCellInside) {
  TStringGrid g(nullptr);
  EXPECT_THROW(g.SetColCount(0), EInvalidGridOperation);
  EXPECT_THROW(g.SetFixedRows(5), EInvalidGridOperation);
  EXPECT_THROW(g.SetFixedCols(-1), EInvalidGridOperation);
  EXPECT_THROW(g.SetCol(0), EInvalidGridOperation);  // a fixed column is never current
  EXPECT_THROW(g.SetCells(5, 0, "x"), EInvalidGridOperation);
  EXPECT_EQ(g.Cells(99, 99), "");
  g.SetCells(4, 4, "corner");
  g.SetCol(4);
  g.SetRow(4);
  g.SetColCount(3);
  g.SetRowCount(2);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.Row(), 1);
  g.SetColCount(5);
  g.SetRowCount(5);
  EXPECT_EQ(g.Cells(4, 4), "") << "cells cut off by shrinking are gone";
  // A column count at or below the fixed columns lowers them.
  g.SetColCount(1);
  EXPECT_EQ(g.FixedCols(), 0);
}

TEST(Grids, ANewFixedCountStartsTheViewAndTheCurrentCellAtTheFirstScrollingCell) {
  TStringGrid g(nullptr);
  g.SetCol(3);
  g.SetRow(2);
  g.SetFixedCols(1);  // unchanged: the current cell stays
  EXPECT_EQ(g.Col(), 3);
  g.SetFixedCols(0);
  g.SetFixedRows(0);
  EXPECT_EQ(g.Col(), 0);
  EXPECT_EQ(g.Row(), 0);
  EXPECT_EQ(g.LeftCol(), 0);
  EXPECT_EQ(g.TopRow(), 0);
  g.SetFixedCols(2);
  EXPECT_EQ(g.Col(), 2);
  EXPECT_EQ(g.LeftCol(), 2);
}

TEST(Grids, KeysMoveTheCurrentCellSelectCellRefusesAndShiftExtendsTheSelection) {
  GridForm f;
  TQtyGrid* g = f.grid;
  g->SetOptions(g->Options() - TGridOptions{goEditing});
  SendKey(f.form, VK_RIGHT);
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{2, 1}));
  SendKey(f.form, VK_DOWN);
  SendKey(f.form, VK_END);
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{3, 2}));
  // Tab wraps to the next row, whose first cell (1, 3) SelectCell refuses.
  SendKey(f.form, VK_TAB);
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{3, 2}));
  SendKey(f.form, VK_TAB, {ssShift});
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{2, 2}));
  SendKey(f.form, VK_HOME, {ssCtrl});
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{1, 1}));
  SendKey(f.form, VK_NEXT);
  EXPECT_EQ(g->Row(), 5);
  SendKey(f.form, VK_DOWN);  // at the last row
  EXPECT_EQ(g->Row(), 5);
  // Shift extends a range from the anchor; a plain key collapses it.
  SendKey(f.form, VK_UP, {ssShift});
  SendKey(f.form, VK_RIGHT, {ssShift});
  EXPECT_EQ(g->Selection(), (TGridRect{1, 4, 2, 5}));
  SendKey(f.form, VK_LEFT);
  EXPECT_EQ(g->Selection(), (TGridRect{1, 4, 1, 4}));
  // Row selection covers every non-fixed column.
  g->SetOptions(g->Options() + TGridOptions{goRowSelect});
  EXPECT_EQ(g->Selection(), (TGridRect{1, 4, 3, 4}));
  // A click selects the cell under the mouse.
  TRect r = g->CellRect(3, 2);
  g->ClickAt(r.Left + 2, r.Top + 2);
  EXPECT_EQ((TGridCoord{g->Col(), g->Row()}), (TGridCoord{3, 2}));
}

TEST(Grids, TheDescendantsEditorEditsValidatesItsMaskAndMovesBetweenCells) {
  GridForm f;
  TQtyGrid* g = f.grid;
  g->SetCells(1, 1, "bolt");
  // Typing opens the descendant's editor over the cell and replaces the text.
  SendText(f.form, "nut");
  ASSERT_NE(g->Editor(), nullptr);
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(f.form->ActiveControl(), g->Editor());
  EXPECT_EQ(g->Editor()->Text(), "nut");
  EXPECT_EQ(g->Editor()->BoundsRect(), g->CellRect(1, 1));
  EXPECT_EQ(g->Cells(1, 1), "bolt") << "the text goes into the cell when it is left";
  // Right at the end of the text moves to the next cell, writing the text.
  SendKey(f.form, VK_RIGHT);
  EXPECT_EQ(g->Cells(1, 1), "nut");
  EXPECT_EQ(g->sets, std::vector<std::string>{"1,1=nut"});
  EXPECT_EQ(g->Col(), 2);
  EXPECT_TRUE(g->EditorMode()) << "the editor follows to the next cell";
  EXPECT_EQ(g->Editor()->EditMask(), "000;1;_");
  EXPECT_EQ(g->Editor()->BoundsRect(), g->CellRect(2, 1));
  // An incomplete quantity does not fit the mask: the move is refused.
  SendText(f.form, "12");
  EXPECT_THROW(SendKey(f.form, VK_DOWN), EDBEditError);
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(g->Cells(2, 1), "");
  SendText(f.form, "3");
  SendKey(f.form, VK_DOWN);
  EXPECT_EQ(g->Cells(2, 1), "123");
  EXPECT_EQ(g->Row(), 2);
  // Esc restores the cell's text and closes the editor; nothing is written.
  g->SetCells(2, 2, "456");
  SendText(f.form, "9");
  EXPECT_EQ(g->Editor()->EditText(), "9__") << "typed into the mask's first position";
  SendKey(f.form, VK_ESCAPE);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(2, 2), "456");
  EXPECT_EQ(f.form->ActiveControl(), g);
  // Enter opens the editor on the cell's text, a second Enter writes and closes it.
  SendKey(f.form, VK_RETURN);
  ASSERT_TRUE(g->EditorMode());
  EXPECT_EQ(g->Editor()->Text(), "456");
  g->Editor()->SetSelStart(3);
  SendKey(f.form, VK_BACK);
  SendText(f.form, "7");
  SendKey(f.form, VK_RETURN);
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(2, 2), "457");
  // Without goEditing no editor opens.
  g->SetOptions(g->Options() - TGridOptions{goEditing});
  SendText(f.form, "x");
  EXPECT_FALSE(g->EditorMode());
  EXPECT_EQ(g->Cells(2, 2), "457");
}

TEST(Grids, LeavingTheGridWritesTheEditorsTextAndAlwaysShowEditorKeepsItOpen) {
  GridForm f;
  auto* other = new TEdit(f.form);
  other->SetParent(f.form);
  other->SetTop(250);
  TQtyGrid* g = f.grid;
  SendText(f.form, "abc");
  other->SetFocus();
  EXPECT_EQ(g->Cells(1, 1), "abc");
  EXPECT_FALSE(g->EditorMode());
  g->SetOptions(g->Options() + TGridOptions{goAlwaysShowEditor});
  g->SetFocus();
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(f.form->ActiveControl(), g->Editor());
  SendKey(f.form, VK_DOWN);
  EXPECT_TRUE(g->EditorMode());
  EXPECT_EQ(g->Editor()->BoundsRect(), g->CellRect(1, 2));
}

TEST(Grids, MovingInsertingAndDeletingCarryTextsAndSizes) {
  TStringGrid g(nullptr);
  g.SetColCount(3);
  g.SetRowCount(5);
  for (int r = 0; r < 5; ++r) g.Cols(1)->Put(r, "r" + std::to_string(r));
  g.SetRowHeights(1, 30);
  std::vector<std::pair<int, int>> moved;
  g.OnRowMoved = TMovedEvent::Function([&](TObject*, int a, int b) { moved.push_back({a, b}); });
  auto column = [&] {
    std::string s;
    for (int r = 0; r < g.RowCount(); ++r) s += g.Cells(1, r) + " ";
    return s;
  };
  g.MoveRow(1, 3);
  EXPECT_EQ(column(), "r0 r2 r3 r1 r4 ");
  EXPECT_EQ(g.RowHeights(3), 30);
  EXPECT_EQ(moved, (std::vector<std::pair<int, int>>{{1, 3}}));
  g.InsertRow(2);
  EXPECT_EQ(g.RowCount(), 6);
  EXPECT_EQ(column(), "r0 r2  r3 r1 r4 ");
  g.DeleteRow(0);
  EXPECT_EQ(column(), "r2  r3 r1 r4 ");
  EXPECT_EQ(g.Rows(4)->Get(1), "r4");
  g.MoveColumn(1, 2);
  EXPECT_EQ(g.Cells(2, 0), "r2");
  EXPECT_EQ(g.Cells(1, 0), "");
  EXPECT_THROW(g.MoveRow(0, 9), EInvalidGridOperation);
  // A line list can be filled with Add but not grow.
  TStrings* row = g.Rows(4);
  row->Clear();
  EXPECT_EQ(row->Add("a"), 0);
  EXPECT_EQ(row->Add("b"), 1);
  EXPECT_EQ(row->Add("c"), 2);
  EXPECT_THROW(row->Add("d"), EInvalidGridOperation);
  EXPECT_THROW(row->Get(3), EStringListError);
}

TEST(Grids, DrawingStatesMarkFixedFocusedAndSelectedCells) {
  GridForm f;
  TQtyGrid* g = f.grid;
  g->SetOptions(g->Options() - TGridOptions{goEditing});
  g->SetSelection(TGridRect{1, 1, 2, 2});
  std::map<std::pair<int, int>, TGridDrawState> states;
  g->OnDrawCell = TDrawCellEvent::Function([&](TObject*, int c, int r, TRect, TGridDrawState s) {
    states[{c, r}] = s;
  });
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  ASSERT_FALSE(states.empty());
  EXPECT_EQ((states[{0, 0}]), TGridDrawState{gdFixed});
  EXPECT_EQ((states[{1, 0}]), TGridDrawState{gdFixed});
  EXPECT_EQ((states[{1, 1}]), TGridDrawState{gdSelected});
  EXPECT_EQ((states[{2, 2}]), TGridDrawState{gdFocused}) << "the focused cell is not drawn selected";
  EXPECT_EQ((states[{3, 3}]), TGridDrawState{});
  g->SetOptions(g->Options() + TGridOptions{goDrawFocusSelected});
  states.clear();
  shot = f.form->GetFormImage();
  EXPECT_EQ((states[{2, 2}]), (TGridDrawState{gdFocused, gdSelected}));
}

TEST(Grids, ScreenshotOfChineseCellsWithAColouredRow) {
  TForm* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 360, 200);
  auto* g = new TStringGrid(form);
  g->SetParent(form);
  g->SetAlign(alClient);
  g->Font()->SetName("SimSun");
  g->Font()->SetCharset(GB2312_CHARSET);
  g->Font()->SetHeight(-12);
  g->SetColCount(3);
  g->SetRowCount(4);
  g->SetDefaultColWidth(100);
  g->SetColWidths(0, 20);
  const char* texts[4][2] = {{"料号", "品名"}, {"A-001", "螺丝"}, {"A-002", "垫片"}, {"B-010", "弹簧"}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 2; ++c) g->SetCells(c + 1, r, texts[r][c]);
  const TColor rowColour = TColor(0x00CEF9E7);
  g->OnDrawCell = TDrawCellEvent::Function([&](TObject*, int c, int r, TRect rect, TGridDrawState s) {
    if (r != 2 || s.Contains(gdFixed)) return;
    TCanvas& cv = *g->Canvas();
    cv.Brush()->SetColor(rowColour);
    cv.Font()->SetColor(clBlack);
    cv.TextRect(rect, rect.Left + 2, rect.Top + 4, g->Cells(c, r));
  });
  form->Show();
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  std::filesystem::path file = std::filesystem::path(TEST_BINARY_DIR) / "grid_chinese.png";
  shot->SaveToFile(file.string());
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
  TPoint origin = g->ClientOrigin(), formOrigin = form->ClientOrigin();
  int dy = shot->Height() - form->ClientHeight() + origin.y - formOrigin.y, dx = origin.x - formOrigin.x;
  // The coloured row carries its colour and ink; the other rows are white with ink.
  TRect coloured = g->CellRect(2, 2);
  EXPECT_EQ(ColorToRGB(shot->Canvas()->Pixels(coloured.Right - 3 + dx, coloured.Top + 2 + dy)), rowColour);
  for (int r = 0; r < 4; ++r) {
    TRect cell = g->CellRect(2, r);
    int ink = 0;
    TColor bg = ColorToRGB(shot->Canvas()->Pixels(cell.Right - 3 + dx, cell.Top + 2 + dy));
    for (int y = cell.Top; y < cell.Bottom; ++y)
      for (int x = cell.Left; x < cell.Right - 1; ++x)
        ink += ColorToRGB(shot->Canvas()->Pixels(x + dx, y + dy)) != bg;
    EXPECT_GT(ink, 20) << "row " << r;
  }
  form->Free();
}

TEST(Grids, TabStopsPerColumnAreSkippedAndMoveWithTheirColumn) {
  GridForm f;
  TQtyGrid* g = f.grid;
  g->SetOptions(g->Options() - TGridOptions{goEditing});
  EXPECT_TRUE(g->TabStops(2)) << "on by default";
  g->SetTabStops(2, false);
  EXPECT_THROW(g->SetTabStops(9, false), EInvalidGridOperation);
  g->FocusCell(1, 1);
  SendKey(f.form, VK_TAB);
  EXPECT_EQ(g->Col(), 3);
  SendKey(f.form, VK_TAB, {ssShift});
  EXPECT_EQ(g->Col(), 1);
  g->MoveColumn(2, 3);
  EXPECT_TRUE(g->TabStops(2));
  EXPECT_FALSE(g->TabStops(3));
}

}  // namespace
}  // namespace vcl
