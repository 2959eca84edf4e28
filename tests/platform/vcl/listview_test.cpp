// The report-style list view: items and columns, selection and its events,
// sorting, keys, mouse, scroll bars and what it draws.
#include "platform/vcl/ListView.h"

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace vcl {
namespace {

// A report-style list of the given number of rows: "item0", "item1" and so on, with 100, 99 and so
// on in the second column. The columns take 120 and 80 of the list's 300 pixels, so there is no
// need to scroll sideways. Each selection change is logged as "+" or "-" and the caption.
struct ListForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TListView* list = new TListView(form);
  std::vector<std::string> log;

  explicit ListForm(int rows = 5) {
    form->SetBounds(0, 0, 400, 300);
    list->SetParent(form);
    list->SetBounds(10, 10, 300, 200);
    list->Columns()->Add()->SetCaption("Name");
    list->Column(0)->SetWidth(120);
    list->Columns()->Add()->SetCaption("Qty");
    list->Column(1)->SetWidth(80);
    for (int i = 0; i < rows; ++i) {
      TListItem* item = list->Items()->Add();
      item->SetCaption("item" + std::to_string(i));
      item->SubItems()->Add(std::to_string(100 - i));
    }
    // Set after the rows are filled in, so the log starts empty.
    list->OnSelectItem = TLVSelectItemEvent::Function([this](TObject*, TListItem* item, bool selected) {
      log.push_back((selected ? "+" : "-") + item->Caption());
    });
    form->Show();
    list->SetFocus();
  }
  ~ListForm() { form->Free(); }
  // The middle of the row of item index (in view).
  TPoint RowPoint(int index) {
    // The rectangle follows the scroll position, which is why the row has to be in view for a
    // click there to hit it.
    TRect r = list->Items()->Item(index)->DisplayRect(drBounds);
    return {r.Left + 10, (r.Top + r.Bottom) / 2};
  }
  // The captions in list order, each followed by a space: "a b c ".
  std::string Captions() {
    std::string s;
    for (int i = 0; i < list->Items()->Count(); ++i) s += list->Items()->Item(i)->Caption() + " ";
    return s;
  }
};

TEST(ListView, ItemsAndColumnsKeepTheirTextsAndData) {
  ListForm f(3);
  TListItems* items = f.list->Items();
  ASSERT_EQ(items->Count(), 3);
  EXPECT_EQ(f.list->Columns()->Count(), 2);
  EXPECT_EQ(f.list->Column(1)->Caption(), "Qty");
  int payload = 7;
  // The rows from 1 on move down by one: "item1" is now at 2 and "item2" at 3, whose sub-item is
  // 100 - 2 = 98.
  TListItem* inserted = items->Insert(1);
  inserted->SetCaption("new");
  inserted->SetData(&payload);
  EXPECT_EQ(inserted->Index(), 1);
  EXPECT_EQ(items->Item(2)->Caption(), "item1");
  EXPECT_EQ(items->Item(1)->Data(), &payload);
  EXPECT_EQ(inserted->ListView(), f.list);
  EXPECT_EQ(items->Item(3)->SubItems()->Get(0), "98");
  // Four items are present, so 0 to 3 are valid and both neighbours of that range must throw.
  for (int bad : {-1, 4, 100}) EXPECT_THROW(items->Item(bad), EListError) << bad;
  EXPECT_THROW(items->Insert(6), EListError);
  // Taking out the first row moves the inserted one from index 1 to 0: an item's index follows its
  // present place.
  items->Item(0)->Delete();
  EXPECT_EQ(items->Count(), 3);
  EXPECT_EQ(inserted->Index(), 0);
  items->Clear();
  EXPECT_EQ(items->Count(), 0);
  EXPECT_EQ(f.list->Selected(), nullptr);
}

TEST(ListView, SelectionFiresSelectItemForEachChange) {
  ListForm f(4);
  TListItems* items = f.list->Items();
  // With a single selection the old row is let go before the new one is taken, so "-item1" comes
  // before "+item2".
  f.list->SetSelected(items->Item(1));
  items->Item(2)->SetSelected(true);  // one row at a time without MultiSelect
  EXPECT_EQ(f.log, (std::vector<std::string>{"+item1", "-item1", "+item2"}));
  EXPECT_EQ(f.list->SelCount(), 1);
  EXPECT_EQ(f.list->ItemIndex(), 2);

  f.log.clear();
  // Item 2 is still selected from before, so two more make three. Selected gives the first of them
  // in list order, and GetNextSelected goes on from the item passed to it, skipping item 1.
  f.list->SetMultiSelect(true);
  items->Item(0)->SetSelected(true);
  items->Item(3)->SetSelected(true);
  EXPECT_EQ(f.list->SelCount(), 3);
  EXPECT_EQ(f.list->Selected(), items->Item(0));
  EXPECT_EQ(f.list->GetNextSelected(items->Item(0)), items->Item(2));
  // Decides which row is kept when MultiSelect goes off: rows 0 and 2 are dropped and row 3 stays.
  f.list->SetItemFocused(items->Item(3));
  f.list->SetMultiSelect(false);  // the focused row stays selected
  EXPECT_EQ(f.list->SelCount(), 1);
  EXPECT_TRUE(items->Item(3)->Selected());

  // A deleted item is no longer focused or selected; the rest keeps its state.
  items->Item(3)->Delete();
  EXPECT_EQ(f.list->ItemFocused(), nullptr);
  EXPECT_EQ(f.list->Selected(), nullptr);
  // -1 stands for no row and is accepted. With three items left, 3 is already past the end.
  f.list->SetItemIndex(-1);
  EXPECT_EQ(f.list->SelCount(), 0);
  EXPECT_THROW(f.list->SetItemIndex(3), EListError);
}

TEST(ListView, OnChangingMayRefuseCaptionAndSelectionChanges) {
  ListForm f(3);
  // Takes the events of both handlers, so that their order can be checked as well.
  std::vector<std::string> events;
  bool allow = false;
  f.list->OnChanging =
      TLVChangingEvent::Function([&](TObject*, TListItem* item, TItemChange change, bool& ok) {
        events.push_back("changing " + item->Caption() + (change == ctText ? " text" : " state"));
        ok = allow;
      });
  f.list->OnChange = TLVChangeEvent::Function([&](TObject*, TListItem* item, TItemChange change) {
    events.push_back("change " + item->Caption() + (change == ctText ? " text" : " state"));
  });
  TListItem* item = f.list->Items()->Item(1);
  // Both changes are refused: OnChanging is asked, the item stays as it was, and neither OnChange
  // nor OnSelectItem follows.
  item->SetCaption("renamed");
  item->SetSelected(true);
  EXPECT_EQ(item->Caption(), "item1");
  EXPECT_FALSE(item->Selected());
  EXPECT_TRUE(f.log.empty());
  allow = true;
  item->SetSelected(true);
  item->SetCaption("renamed");
  // The first two entries are the refused tries. After them each "changing" has its "change", and
  // the text change is reported with the new caption because OnChange comes after it is stored.
  EXPECT_EQ(events,
            (std::vector<std::string>{"changing item1 text", "changing item1 state", "changing item1 state",
                                      "change item1 state", "changing item1 text", "change renamed text"}));
  EXPECT_EQ(f.log, (std::vector<std::string>{"+item1"}));
  // The published properties reach the same state by name.
  SetEnumProp(f.list, "SortType", "stText");
  EXPECT_EQ(f.list->SortType(), stText);
  // In text order the captions are item0, item2, renamed, so the renamed item is now last.
  EXPECT_EQ(f.list->Items()->Item(2)->Caption(), "renamed");
  SetOrdProp(f.list, "MultiSelect", 1);
  EXPECT_TRUE(f.list->MultiSelect());
  EXPECT_TRUE(IsPublishedProp(f.list, "OnColumnClick"));
  EXPECT_TRUE(IsPublishedProp(f.list, "ShowColumnHeaders"));
}

TEST(ListView, HandlersThatDeleteItemsLeaveTheListSound) {
  ListForm f(6);
  f.list->SetMultiSelect(true);
  f.list->SelectAll();
  // Each deselection deletes the next item; clearing the selection walks a shrinking list.
  f.list->OnSelectItem = TLVSelectItemEvent::Function([&](TObject*, TListItem* item, bool selected) {
    // Of the rows 0 to 5, letting go of 0 deletes 1, letting go of 2 deletes 3 and letting go of 4
    // deletes 5. Three rows are left, and the walk must cope with the count falling under it.
    int i = item->Index();
    if (!selected && i + 1 < f.list->Items()->Count()) f.list->Items()->Delete(i + 1);
  });
  f.list->ClearSelection();
  EXPECT_EQ(f.list->SelCount(), 0);
  EXPECT_EQ(f.list->Items()->Count(), 3);
  // A change handler that deletes the item being selected: no select event for it.
  int selects = 0;
  f.list->OnChange =
      TLVChangeEvent::Function([&](TObject*, TListItem* item, TItemChange) { item->Delete(); });
  f.list->OnSelectItem = TLVSelectItemEvent::Function([&](TObject*, TListItem*, bool) { ++selects; });
  // OnChange deletes the item in the middle of its selection, so the list must not touch it
  // afterwards: no OnSelectItem, and no focus left on it.
  f.list->SetSelected(f.list->Items()->Item(1));
  EXPECT_EQ(selects, 0);
  EXPECT_EQ(f.list->Items()->Count(), 2);
  EXPECT_EQ(f.list->ItemFocused(), nullptr);
  // The handler is still in place: the row this key selects is deleted as well, which takes the
  // count from two to one.
  SendKey(f.form, VK_DOWN);  // still usable
  EXPECT_EQ(f.list->Items()->Count(), 1);
}

TEST(ListView, SortsByTextDataCallbackAndCompareEvent) {
  ListForm f(0);
  TListItems* items = f.list->Items();
  // The elements lie in rising address order. Sorting by data compares these addresses, not the
  // numbers stored there.
  int data[] = {3, 1, 2};
  const char* captions[] = {"b", "c", "a"};
  for (int i = 0; i < 3; ++i) {
    TListItem* item = items->Add();
    item->SetCaption(captions[i]);
    item->SetData(&data[i]);
    // The sub-items are in mixed case, so that the sort by column at the end shows whether case is
    // ignored.
    item->SubItems()->Add(i == 0 ? "Zed" : i == 1 ? "alpha" : "Beta");
  }
  f.list->SetSortType(stText);
  EXPECT_EQ(f.Captions(), "a b c ");
  // A sorted list stays sorted as captions change and items come.
  items->Item(0)->SetCaption("d");
  EXPECT_EQ(f.Captions(), "b c d ");
  items->Add()->SetCaption("a");
  EXPECT_EQ(f.Captions(), "a b c d ");
  items->Item(0)->Delete();

  // The items are now b, c, d. This gives them the addresses of data[2], data[1] and data[0], so
  // the order by data is the reverse of the order by caption.
  items->Item(0)->SetData(&data[2]);
  items->Item(2)->SetData(&data[0]);
  f.list->SetSortType(stData);
  EXPECT_EQ(f.Captions(), "d c b ");  // by the data pointers
  // Automatic sorting is switched off before the list is put in orders of the test's own.
  f.list->SetSortType(stNone);

  // By caption through the platform's callback; its data gives the direction.
  auto byCaption = [](LPARAM a, LPARAM b, LPARAM dir) {
    // The first two arguments are the items themselves, the third is the number passed to
    // CustomSort: 1 keeps the sign of the comparison, -1 turns it round.
    return int(dir) * AnsiCompareStr(reinterpret_cast<TListItem*>(a)->Caption(),
                                     reinterpret_cast<TListItem*>(b)->Caption());
  };
  f.list->CustomSort(byCaption, 1);
  EXPECT_EQ(f.Captions(), "b c d ");
  f.list->CustomSort(byCaption, -1);
  EXPECT_EQ(f.Captions(), "d c b ");
  // A column click sorts by that column's sub-item, ignoring case.
  f.list->OnColumnClick = TLVColumnClickEvent::Function([&](TObject*, TListColumn* column) {
    int col = column->Index();
    // The column is captured by value because this handler stays installed after the click handler
    // has returned. AlphaSort below then compares through it.
    f.list->OnCompare = TLVCompareEvent::Function([col](TObject*, TListItem* a, TListItem* b, int, int& r) {
      auto text = [col](TListItem* i) {
        // Column 0 is the caption, so column n is sub-item n - 1. A missing sub-item counts as
        // empty text.
        return col == 0 ? i->Caption() : col - 1 < i->SubItems()->Count() ? i->SubItems()->Get(col - 1) : "";
      };
      r = CompareText(text(a), text(b));
    });
    f.list->AlphaSort();
  });
  // The first column is 120 wide, so 125 from the left edge of the rows lies in the second header.
  TPoint header = {f.list->RowsRect().Left + 125, 4};
  f.list->ClickAt(header.x, header.y);
  EXPECT_EQ(f.Captions(), "c d b ");  // alpha, Beta, Zed
}

TEST(ListView, KeysMoveTheSelectionAndScrollIntoView) {
  ListForm f(40);
  ASSERT_TRUE(f.list->Focused());
  ASSERT_TRUE(f.list->VertScrollBar().Visible);
  SendKey(f.form, VK_DOWN);  // nothing focused yet: the first row
  EXPECT_EQ(f.list->ItemIndex(), 0);
  SendKey(f.form, VK_DOWN);
  SendKey(f.form, VK_DOWN);
  EXPECT_EQ(f.list->ItemIndex(), 2);
  SendKey(f.form, VK_UP);
  EXPECT_EQ(f.list->ItemIndex(), 1);
  EXPECT_EQ(f.list->ItemFocused(), f.list->Items()->Item(1));
  SendKey(f.form, VK_END);
  EXPECT_EQ(f.list->ItemIndex(), 39);
  // The list scrolls until the last row is the bottom one, not further. The top row is then the
  // total less the rows in view.
  EXPECT_EQ(f.list->TopItem()->Index(), 40 - f.list->VisibleRowCount());
  SendKey(f.form, VK_DOWN);  // stays on the last row
  EXPECT_EQ(f.list->ItemIndex(), 39);
  SendKey(f.form, VK_HOME);
  EXPECT_EQ(f.list->ItemIndex(), 0);
  EXPECT_EQ(f.list->TopItem()->Index(), 0);
  // The first entry comes from the very first Down, the last one from Home.
  EXPECT_EQ(f.log.front(), "+item0");
  EXPECT_EQ(f.log.back(), "+item0");
  EXPECT_EQ(f.list->SelCount(), 1);

  // Shift extends from the anchor with several rows selectable.
  f.list->SetMultiSelect(true);
  // The anchor is row 0, where Home left the selection. Two steps down with Shift select rows 0, 1
  // and 2.
  SendKey(f.form, VK_DOWN, {ssShift});
  SendKey(f.form, VK_DOWN, {ssShift});
  EXPECT_EQ(f.list->SelCount(), 3);
  EXPECT_EQ(f.list->ItemFocused()->Index(), 2);
}

TEST(ListView, MouseSelectsClicksHeadersAndDoubleClicks) {
  ListForm f(5);
  std::vector<int> columns;
  int dbl = 0;
  f.list->OnColumnClick =
      TLVColumnClickEvent::Function([&](TObject*, TListColumn* c) { columns.push_back(c->Index()); });
  f.list->OnDblClick = TNotifyEvent::Function([&](TObject*) { ++dbl; });
  TPoint p = f.RowPoint(2);
  f.list->ClickAt(p.x, p.y);
  EXPECT_EQ(f.list->ItemIndex(), 2);
  // The first column ends 120 pixels in, so 130 is in the second header and 5 in the first.
  f.list->ClickAt(130, 4);  // the second header
  f.list->ClickAt(5, 4);    // the first
  EXPECT_EQ(columns, (std::vector<int>{1, 0}));
  EXPECT_EQ(f.list->ItemIndex(), 2);  // header clicks leave the selection

  f.list->SetMultiSelect(true);
  TPoint q = f.RowPoint(4);
  // Ctrl adds row 4 to the selected row 2, and the same click again takes it away but leaves the
  // anchor there. The Shift click on row 0 then spans 0 to 4.
  f.list->ClickAt(q.x, q.y, mbLeft, {ssCtrl});
  EXPECT_EQ(f.list->SelCount(), 2);
  f.list->ClickAt(q.x, q.y, mbLeft, {ssCtrl});  // again: off
  EXPECT_EQ(f.list->SelCount(), 1);
  TPoint r = f.RowPoint(0);
  f.list->ClickAt(r.x, r.y, mbLeft, {ssShift});
  EXPECT_EQ(f.list->SelCount(), 5);  // rows 0..4: a ctrl-click moves the anchor

  // The message carries x and y packed into one value. Without Shift or Ctrl the double click also
  // leaves row 2 as the only one selected.
  f.list->Perform(WM_LBUTTONDBLCLK, 0, MakeLParam(Word(p.x), Word(p.y)));
  EXPECT_EQ(dbl, 1);
  EXPECT_EQ(f.list->ItemIndex(), 2);
  // Below the last row: the selection is cleared.
  f.list->ClickAt(20, 190);
  EXPECT_EQ(f.list->SelCount(), 0);
}

TEST(ListView, ScrollMessagesAndTheScrollBarMoveTheRows) {
  ListForm f(100);
  TStdScrollBar& bar = f.list->VertScrollBar();
  ASSERT_TRUE(bar.Visible);
  EXPECT_FALSE(f.list->HorzScrollBar().Visible);
  int rows = f.list->VisibleRowCount();
  // A scroll message and the index of the top row after it. The cases share one list, so each
  // starts from where the last one ended.
  struct Case {
    WPARAM wParam;
    int top;
  };
  // A page is the number of rows in view, and the last possible top row is 100 - rows. The thumb
  // messages carry the position in the high word; 5000 is cut back to that last top row.
  const Case cases[] = {
      {SB_LINEDOWN, 1},
      {SB_LINEDOWN, 2},
      {SB_PAGEDOWN, 2 + rows},
      {SB_LINEUP, 1 + rows},
      {SB_BOTTOM, 100 - rows},
      {SB_LINEDOWN, 100 - rows},  // never past the last page
      {SB_TOP, 0},
      {SB_LINEUP, 0},
      {WPARAM(SB_THUMBPOSITION) | (WPARAM(50) << 16), 50},
      {WPARAM(SB_THUMBTRACK) | (WPARAM(5000) << 16), 100 - rows},
  };
  for (const Case& c : cases) {
    f.list->Perform(WM_VSCROLL, c.wParam, 0);
    EXPECT_EQ(f.list->TopItem()->Index(), c.top) << LoWord(c.wParam);
  }
  // The arrows and the track of the drawn bar send the same messages.
  f.list->Perform(WM_VSCROLL, SB_TOP, 0);
  TRect vr = f.list->VertScrollBarRect();
  // Four pixels above the bar's lower end is its arrow. One ScrollBarSize further up is the track,
  // where a click moves by a page.
  f.list->ClickAt(vr.Left + 8, vr.Bottom - 4);  // the down arrow
  EXPECT_EQ(f.list->TopItem()->Index(), 1);
  f.list->ClickAt(vr.Left + 8, vr.Bottom - ScrollBarSize - 4);  // the track below the thumb
  EXPECT_EQ(f.list->TopItem()->Index(), 1 + rows);
  // Dragging the thumb to the end of the track.
  TRect thumb = bar.ThumbRect(vr);
  // The thumb is gripped in its middle and the mouse taken to the end of the bar, which must reach
  // the last page and not go past it.
  int mid = (thumb.Top + thumb.Bottom) / 2;
  f.list->Perform(WM_LBUTTONDOWN, 0, MakeLParam(Word(vr.Left + 8), Word(mid)));
  f.list->Perform(WM_MOUSEMOVE, 0, MakeLParam(Word(vr.Left + 8), Word(vr.Bottom)));
  f.list->Perform(WM_LBUTTONUP, 0, MakeLParam(Word(vr.Left + 8), Word(vr.Bottom)));
  EXPECT_EQ(f.list->TopItem()->Index(), 100 - rows);
  // A row under the bar is not a row.
  EXPECT_EQ(f.list->GetItemAt(vr.Left + 2, 40), nullptr);

  // Columns wider than the list give the horizontal bar.
  f.list->Column(1)->SetWidth(400);
  ASSERT_TRUE(f.list->HorzScrollBar().Visible);
  f.list->Perform(WM_HSCROLL, SB_LINEDOWN, 0);
  // One line step sideways is 8 pixels. That is why 115 now falls in the second column: 115 + 8 =
  // 123, past the first column's 120.
  EXPECT_EQ(f.list->HorzScrollBar().Position(), 8);
  EXPECT_EQ(f.list->ColumnAtPos({f.list->RowsRect().Left + 115, 4}), 1);
}

TEST(ListView, DrawsHeaderRowsSelectionAndScrollBar) {
  ListForm f(30);
  f.list->RowSelect = true;
  f.list->SetItemIndex(1);
  Application->ProcessMessages();
  auto shot = f.form->GetFormImage();
  // The height of what lies above the client area in the form's picture. Adding it to the list's
  // position lets pixel() take coordinates of the list itself.
  int menu = shot->Height() - f.form->ClientHeight();
  TPoint origin = {f.list->Left(), f.list->Top() + menu};
  // The picture is captured by reference, so after shot is replaced further down this reads the
  // new one.
  auto pixel = [&](int x, int y) { return ColorToRGB(shot->Canvas()->Pixels(origin.x + x, origin.y + y)); };
  TRect row = f.list->Items()->Item(1)->DisplayRect(drBounds);
  // 180 is in the second column, which is highlighted only because RowSelect carries the selection
  // across the whole row.
  EXPECT_EQ(pixel(row.Left + 180, row.Top + 3), ColorToRGB(clHighlight));  // the whole row
  TRect other = f.list->Items()->Item(3)->DisplayRect(drBounds);
  EXPECT_EQ(pixel(other.Left + 180, other.Top + 3), ColorToRGB(clWindow));
  int ink = 0;
  for (int y = other.Top; y < other.Bottom; ++y)
    for (int x = other.Left; x < other.Left + 60; ++x) ink += pixel(x, y) != ColorToRGB(clWindow);
  EXPECT_GT(ink, 10) << "row text";
  EXPECT_EQ(pixel(100, 2 + f.list->HeaderHeight() / 2), ColorToRGB(clBtnFace)) << "header";
  TRect vr = f.list->VertScrollBarRect();
  EXPECT_NE(pixel(vr.Left + 8, vr.Top + 8), ColorToRGB(clWindow)) << "scroll bar";

  // Without the focus and with HideSelection the selection is not shown.
  f.list->HideSelection = true;
  // Any control that can take the focus will do here; a second list view is used.
  auto* edit = new TListView(f.form);
  edit->SetParent(f.form);
  edit->SetBounds(320, 10, 50, 50);
  edit->SetFocus();
  Application->ProcessMessages();
  shot = f.form->GetFormImage();
  // The same pixel as above, now back to the plain window colour although row 1 is still selected.
  EXPECT_EQ(pixel(row.Left + 180, row.Top + 3), ColorToRGB(clWindow));
}

}  // namespace
}  // namespace vcl
