// A string grid descendant with its own in-place editor: a pick list that
// drops down over the form, an ellipsis button, and a mask typed position
// by position; the editor validates and moves between cells.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Grids.h"

namespace vcl {
namespace {

// Column 1 picks AND/OR, column 2 has an ellipsis, column 3 a two-digit mask.
class TQueryEditor : public TInplaceEditList {
 public:
  using TInplaceEditList::TInplaceEditList;
  int lists = 0;

 protected:
  void UpdateContents() override {
    TInplaceEditList::UpdateContents();
    int col = Grid()->Col();
    SetEditStyle(col == 1 ? esPickList : col == 2 ? esEllipsis : esSimple);
  }
  void DoGetPickListItems() override {
    ++lists;
    PickList()->Items()->Clear();
    PickList()->Items()->Add("AND");
    PickList()->Items()->Add("OR");
    PickList()->Items()->Add("NOT");
  }
};

class TQueryGrid : public TStringGrid {
 public:
  explicit TQueryGrid(TComponent* owner) : TStringGrid(owner) {
    SetColCount(4);
    SetRowCount(4);
    SetOptions(Options() + TGridOptions{goEditing});
  }
  TQueryEditor* Editor() const { return static_cast<TQueryEditor*>(InplaceEditor()); }
  AnsiString GetEditMask(int ACol, int) override { return ACol == 3 ? "00;1;_" : ""; }

 protected:
  TInplaceEdit* CreateEditor() override { return new TQueryEditor(this); }
};

struct QueryForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TQueryGrid* grid = new TQueryGrid(form);
  QueryForm() {
    form->SetBounds(0, 0, 400, 300);
    grid->SetParent(form);
    grid->SetBounds(10, 10, 300, 120);
    form->Show();
    grid->SetFocus();
  }
  ~QueryForm() { form->Free(); }
};

TEST(InplaceEditList, PickListDropsDownOverTheFormAndTakesTheChosenItem) {
  QueryForm f;
  TQueryGrid* g = f.grid;
  g->SetCells(1, 1, "or");
  SendKey(f.form, VK_F2);
  TQueryEditor* e = g->Editor();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->EditStyle(), esPickList);
  EXPECT_EQ(e->ButtonRect().Width(), 16);
  SendKey(f.form, VK_DOWN, {ssAlt});
  ASSERT_TRUE(e->ListVisible());
  TCustomListBox* list = e->PickList();
  EXPECT_EQ(list->Parent(), f.form) << "the list floats over the form";
  EXPECT_TRUE(list->Visible());
  EXPECT_EQ(list->ItemIndex(), 1) << "the item equal to the text, ignoring case";
  TPoint below = e->ClientToScreen(Point(0, e->Height()));
  TPoint at = f.form->ClientToScreen(Point(list->Left(), list->Top()));
  EXPECT_EQ(at.x, below.x);
  EXPECT_EQ(at.y, below.y);
  EXPECT_EQ(list->Height(), 3 * list->ItemHeight + 4);
  EXPECT_EQ(f.form->ActiveControl(), e) << "the editor keeps the focus";
  // Keys move in the shown list; Enter takes the item and closes it.
  SendKey(f.form, VK_DOWN);
  EXPECT_EQ(list->ItemIndex(), 2);
  EXPECT_EQ(g->Row(), 1) << "the grid did not move";
  SendKey(f.form, VK_RETURN);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_FALSE(list->Visible());
  EXPECT_EQ(e->Text(), "NOT");
  EXPECT_TRUE(g->EditorMode());
  // Esc closes without taking the item.
  SendKey(f.form, VK_UP, {ssAlt});
  SendKey(f.form, VK_UP);
  SendKey(f.form, VK_ESCAPE);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), "NOT");
  // A click on the button drops it; a click on an item takes it.
  TRect b = e->ButtonRect();
  e->ClickAt(b.Left + 4, b.Top + 4);
  ASSERT_TRUE(e->ListVisible());
  TRect item = list->ItemRect(0);
  list->ClickAt(item.Left + 3, item.Top + 3);
  EXPECT_FALSE(e->ListVisible());
  EXPECT_EQ(e->Text(), "AND");
  // Leaving the cell writes it; the list never shows past its editor's cell.
  SendKey(f.form, VK_DOWN);
  EXPECT_EQ(g->Cells(1, 1), "AND");
  EXPECT_EQ(g->Row(), 2);
  EXPECT_EQ(e->lists, 3);
}

TEST(InplaceEditList, EllipsisButtonAndCtrlEnterFireTheEvent) {
  QueryForm f;
  TQueryGrid* g = f.grid;
  g->SetCol(2);
  SendText(f.form, "x");
  TQueryEditor* e = g->Editor();
  ASSERT_EQ(e->EditStyle(), esEllipsis);
  int clicks = 0;
  e->OnEditButtonClick = TNotifyEvent::Function([&](TObject*) { ++clicks; });
  TRect b = e->ButtonRect();
  e->ClickAt(b.Left + 3, b.Top + 3);
  EXPECT_EQ(clicks, 1);
  // Released outside the button: no click.
  e->MouseDown(mbLeft, {ssLeft}, b.Left + 3, b.Top + 3);
  EXPECT_TRUE(e->Pressed());
  e->MouseMove({ssLeft}, b.Left - 20, b.Top + 3);
  EXPECT_FALSE(e->Pressed());
  e->MouseUp(mbLeft, {}, b.Left - 20, b.Top + 3);
  EXPECT_EQ(clicks, 1);
  SendKey(f.form, VK_RETURN, {ssCtrl});
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(e->Text(), "x");
  // Alt+Down drops nothing in an ellipsis cell.
  SendKey(f.form, VK_DOWN, {ssAlt});
  EXPECT_FALSE(e->ListVisible());
}

TEST(InplaceEditList, MaskedCellTakesOnlyWhatItsPositionsAllowAndValidates) {
  QueryForm f;
  TQueryGrid* g = f.grid;
  g->SetCol(3);
  SendText(f.form, "a7");
  TQueryEditor* e = g->Editor();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EditText(), "7_") << "the letter is refused by the digit position";
  // One digit of two does not fit: the move is refused and the editor stays.
  EXPECT_THROW(SendKey(f.form, VK_DOWN), EDBEditError);
  EXPECT_EQ(g->Row(), 1);
  EXPECT_EQ(g->Cells(3, 1), "");
  SendText(f.form, "5");
  EXPECT_EQ(e->EditText(), "75");
  SendKey(f.form, VK_DOWN);
  EXPECT_EQ(g->Cells(3, 1), "75");
  EXPECT_EQ(g->Row(), 2);
  // The editor on another column is free text again.
  g->SetCol(2);
  SendText(f.form, "abc");
  EXPECT_EQ(g->Editor()->EditMask(), "");
  EXPECT_EQ(g->Editor()->Text(), "abc");
}

}  // namespace
}  // namespace vcl
