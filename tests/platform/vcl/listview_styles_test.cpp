// The list view's icon, small-icon and list styles with their image lists,
// and editing an item's caption in place.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {
namespace {

// Adds one image filled with a single colour, in the list's present image size. Width and Height
// must therefore be set before the call.
void AddSquare(TImageList* list, TColor color) {
  TBitmap b;
  b.SetSize(list->Width, list->Height);
  b.Canvas()->Brush()->SetColor(color);
  b.Canvas()->FillRect(Rect(0, 0, list->Width, list->Height));
  list->Add(&b, nullptr);
}

// A form with a list view of count items in two columns, each item with image 0. The large images
// are navy and the small ones green, so a picture shows which image list a style draws from.
struct StyleForm {
  TForm* form = CreateForm<TForm>(nullptr);
  TListView* list = new TListView(form);
  TImageList* large = new TImageList(form);
  TImageList* small = new TImageList(form);

  explicit StyleForm(int count = 6) {
    form->SetBounds(0, 0, 420, 320);
    list->SetParent(form);
    list->SetBounds(10, 10, 300, 200);
    // Set before the square is added, as AddSquare reads the size. The small list keeps its
    // default, which the layout test expects to be 16.
    large->Width = large->Height = 32;
    AddSquare(large, clNavy);
    AddSquare(small, clGreen);
    list->SetLargeImages(large);
    list->SetSmallImages(small);
    list->Columns()->Add()->SetCaption("Name");
    list->Column(0)->SetWidth(150);
    list->Columns()->Add()->SetCaption("Date");
    list->Column(1)->SetWidth(90);
    for (int i = 0; i < count; ++i) {
      TListItem* item = list->Items()->Add();
      item->SetCaption("方案" + std::to_string(i));
      item->SubItems()->Add("2024/01/0" + std::to_string(i));
      item->ImageIndex = 0;
    }
    form->Show();
    list->SetFocus();
  }
  ~StyleForm() { form->Free(); }
  TListItem* Item(int i) { return list->Items()->Item(i); }
  // The centre of one part of an item, in the list's coordinates. It holds for the present style
  // and scroll position only, so it is asked for anew after either changes.
  TPoint Middle(int i, TDisplayCode code) {
    TRect r = Item(i)->DisplayRect(code);
    return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

// Lets pending messages run first, so the picture shows the latest state. The file is renamed into
// place from a name with the process id, so processes running at once do not write into each
// other's picture.
void Save(TForm* form, const std::string& name) {
  Application->ProcessMessages();
  auto shot = form->GetFormImage();
  std::filesystem::path file = std::filesystem::path(TEST_BINARY_DIR) / (name + ".png");
  std::filesystem::path own = file;
  own.replace_extension(std::to_string(getpid()) + ".png");
  shot->SaveToFile(own.string());
  std::filesystem::rename(own, file);
}

// Pixels of the colour in r of the list's picture.
int CountColor(TBitmap& shot, TRect r, TColor color) {
  // The rectangle is cut to the picture, so one that reaches outside it is counted only as far as
  // it goes. Both sides pass through ColorToRGB, as a system colour such as clHighlight is not a
  // pixel value itself.
  int n = 0;
  for (int y = std::max(0, r.Top); y < std::min(shot.Height(), r.Bottom); ++y)
    for (int x = std::max(0, r.Left); x < std::min(shot.Width(), r.Right); ++x)
      n += ColorToRGB(shot.Canvas()->Pixels(x, y)) == ColorToRGB(color);
  return n;
}

TEST(ListViewStyles, CellsAreLaidOutInRowsOrColumnsByStyle) {
  StyleForm f;
  struct Case {
    TViewStyle style;
    bool sameRowFor01;  // item 1 beside item 0
  };
  // Both icon styles fill a row from left to right, the list style a column from top to bottom. In
  // each the next cell begins exactly where the last one ends, without a gap.
  for (Case k : {Case{vsIcon, true}, Case{vsSmallIcon, true}, Case{vsList, false}}) {
    f.list->SetViewStyle(k.style);
    TRect a = f.Item(0)->DisplayRect(drBounds), b = f.Item(1)->DisplayRect(drBounds);
    if (k.sameRowFor01) {
      EXPECT_EQ(a.Top, b.Top) << k.style;
      EXPECT_EQ(b.Left, a.Right) << k.style;
    } else {
      EXPECT_EQ(a.Left, b.Left) << k.style;
      EXPECT_EQ(b.Top, a.Bottom) << k.style;
    }
    // The icon and the label lie within the cell and do not overlap.
    TRect icon = f.Item(0)->DisplayRect(drIcon), label = f.Item(0)->DisplayRect(drLabel);
    // Right and Bottom lie just outside a rectangle, so its last pixel is one less in each
    // direction.
    EXPECT_TRUE(a.Contains({icon.Left, icon.Top}) && a.Contains({label.Right - 1, label.Bottom - 1}))
        << k.style;
    // The large icon stands above its label; in the other two styles the icon stands to the left
    // of it.
    EXPECT_TRUE(k.style == vsIcon ? label.Top >= icon.Bottom : label.Left >= icon.Right) << k.style;
    EXPECT_EQ(icon.Width(), k.style == vsIcon ? 32 : 16);
    // Hits on icons and labels find their items, the space between none.
    for (int i : {0, 1, 4}) {
      EXPECT_EQ(f.list->GetItemAt(f.Middle(i, drIcon).x, f.Middle(i, drIcon).y), f.Item(i)) << k.style;
      EXPECT_EQ(f.list->GetItemAt(f.Middle(i, drLabel).x, f.Middle(i, drLabel).y), f.Item(i)) << k.style;
    }
    TRect r = f.list->RowsRect();
    // Six items do not fill the rows area, so its lower right corner belongs to none of them.
    EXPECT_EQ(f.list->GetItemAt(r.Right - 3, r.Bottom - 3), nullptr) << k.style;
  }
  // Back in report style the items are rows one under the other again. The header takes up height
  // there, and none in the list style.
  f.list->SetViewStyle(vsReport);
  EXPECT_EQ(f.Item(1)->DisplayRect(drBounds).Top, f.Item(0)->DisplayRect(drBounds).Bottom);
  EXPECT_GT(f.list->HeaderHeight(), 0);
  f.list->SetViewStyle(vsList);
  EXPECT_EQ(f.list->HeaderHeight(), 0);
}

TEST(ListViewStyles, ArrowsClicksAndScrollingFollowTheLayout) {
  // Forty items are too many for the control, so the icon style must scroll vertically and the
  // list style horizontally.
  StyleForm f(40);
  f.list->SetViewStyle(vsIcon);
  f.list->SetItemIndex(0);
  f.list->SetItemFocused(f.Item(0));
  // The row length is taken from the layout itself: the index of the first item whose top differs
  // from that of item 0. The limit of 40 keeps the loop from asking for an item that does not
  // exist.
  int perRow = 0;
  while (perRow < 40 && f.Item(perRow)->DisplayRect(drBounds).Top == f.Item(0)->DisplayRect(drBounds).Top)
    ++perRow;
  ASSERT_GT(perRow, 1);
  // Right goes to the next item, while Down keeps the place in the row and so adds perRow: from 1
  // to 1 + perRow.
  f.list->Perform(WM_KEYDOWN, VK_RIGHT);
  EXPECT_EQ(f.list->ItemIndex(), 1);
  f.list->Perform(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(f.list->ItemIndex(), 1 + perRow);
  f.list->Perform(WM_KEYDOWN, VK_UP);
  f.list->Perform(WM_KEYDOWN, VK_UP);  // at the top row: stays
  EXPECT_EQ(f.list->ItemIndex(), 1);
  EXPECT_TRUE(f.list->VertScrollBar().Visible);
  f.list->Perform(WM_KEYDOWN, VK_END);
  EXPECT_EQ(f.list->ItemIndex(), 39);
  EXPECT_GT(f.list->VertScrollBar().Position(), 0);  // scrolled to show it
  EXPECT_TRUE(f.list->RowsRect().Contains({f.Middle(39, drIcon)}));

  // In the list style the arrows change roles: Down goes to the next item and Right jumps a whole
  // column.
  f.list->SetViewStyle(vsList);
  EXPECT_TRUE(f.list->HorzScrollBar().Visible);
  EXPECT_FALSE(f.list->VertScrollBar().Visible);
  f.list->SetItemIndex(0);
  f.list->SetItemFocused(f.Item(0));
  f.list->Perform(WM_KEYDOWN, VK_DOWN);
  EXPECT_EQ(f.list->ItemIndex(), 1);
  f.list->Perform(WM_KEYDOWN, VK_RIGHT);
  // Counted after the jump. Item 0's left edge is read along with the others, so the count holds
  // even if the list has scrolled.
  int perColumn = 0;
  while (f.Item(perColumn)->DisplayRect(drBounds).Left == f.Item(0)->DisplayRect(drBounds).Left) ++perColumn;
  EXPECT_EQ(f.list->ItemIndex(), 1 + perColumn);
  TPoint p = f.Middle(3, drLabel);
  f.list->ClickAt(p.x, p.y);
  EXPECT_EQ(f.list->ItemIndex(), 3);
}

TEST(ListViewStyles, PicturesOfTheFourStyles) {
  StyleForm f;
  // Item 1 shows the selection colour behind its caption; item 0 stays unselected, so its icon can
  // be counted in its plain colour.
  f.Item(1)->SetSelected(true);
  f.list->SetItemFocused(f.Item(1));
  for (TViewStyle style : {vsIcon, vsSmallIcon, vsList, vsReport}) {
    f.list->SetViewStyle(style);
    // Indexed by the style's value, so the names have to stand in the order of the enumeration.
    const char* names[] = {"icon", "smallicon", "list", "report"};
    Save(f.form, std::string("listview_") + names[style]);
    auto shot = f.form->GetFormImage();
    TPoint o = f.list->ClientOrigin(), fo = f.form->ClientOrigin();
    // Turns the list's coordinates into those of the picture. The picture is taller than the
    // client area by what lies above it, so that difference is added to dy.
    int dx = o.x - fo.x, dy = shot->Height() - f.form->ClientHeight() + o.y - fo.y;
    TRect icon = f.Item(0)->DisplayRect(drIcon);
    // In report style only a 16 by 16 square, two pixels in from the corner of the icon's
    // rectangle, is counted.
    if (style == vsReport) icon = Bounds(icon.Left + 2, icon.Top + 2, 16, 16);
    OffsetRect(icon, dx, dy);
    // The icon style alone uses the large images.
    TColor expected = style == vsIcon ? clNavy : clGreen;
    EXPECT_GT(CountColor(*shot, icon, expected), 100) << style;
    TRect label = f.Item(1)->DisplayRect(drLabel);
    OffsetRect(label, dx, dy);
    EXPECT_GT(CountColor(*shot, label, clHighlight), 20) << style;  // the selected caption
  }
}

// Adds handlers for caption editing to the icon style form. OnEditing answers with allowEdit,
// OnEdited may put another text in place of the typed one, and both log the caption the item has
// at that moment.
struct EditForm : StyleForm {
  std::vector<std::string> log;
  bool allowEdit = true;
  AnsiString replaceWith;  // what OnEdited makes of the text ("" keeps it)
  EditForm() {
    list->SetViewStyle(vsIcon);
    list->OnEditing = TLVEditingEvent::Function([this](TObject*, TListItem* item, bool& allow) {
      log.push_back("editing " + item->Caption());
      allow = allowEdit;
    });
    list->OnEdited = TLVEditedEvent::Function([this](TObject*, TListItem* item, AnsiString& s) {
      log.push_back("edited " + item->Caption() + " -> " + s);
      if (!replaceWith.empty()) s = replaceWith;
    });
  }
  // Ends an open edit as a user would: puts the text into the editor and sends the key to the
  // editor, not to the list.
  void Type(const AnsiString& text, Word key) {
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_NE(list->CaptionEditor(), nullptr);
    list->CaptionEditor()->SetText(text);
    list->CaptionEditor()->Perform(WM_KEYDOWN, key);
  }
};

TEST(ListViewEditing, EnterAcceptsEscCancelsAndTheHandlersMayRefuse) {
  struct Case {
    bool allow;
    Word key;
    const char* replace;
    const char* caption;  // of item 0 afterwards
    size_t events;
  };
  // Enter fires both events, so two are logged. Esc and a refused OnEditing stop after the first.
  // In the third case the handler puts the old name back, so the caption is unchanged although
  // both events came.
  const Case cases[] = {{true, VK_RETURN, "", "新名", 2},
                        {true, VK_ESCAPE, "", "方案0", 1},
                        {true, VK_RETURN, "方案0", "方案0", 2},
                        {true, VK_RETURN, "另名", "另名", 2},
                        {false, VK_RETURN, "", "方案0", 1}};
  for (const Case& k : cases) {
    // A new form for each case, so the log and the captions start afresh.
    EditForm f;
    f.allowEdit = k.allow;
    f.replaceWith = k.replace;
    bool opened = f.Item(0)->EditCaption();
    EXPECT_EQ(opened, k.allow);
    EXPECT_EQ(f.list->IsEditing(), k.allow);
    if (opened) {
      EXPECT_EQ(f.list->EditingItem(), f.Item(0));
      EXPECT_EQ(f.list->CaptionEditor()->Text(), "方案0");
      EXPECT_TRUE(f.list->CaptionEditor()->Visible());
      f.Type("新名", k.key);
      EXPECT_FALSE(f.list->IsEditing());
    }
    EXPECT_EQ(f.Item(0)->Caption(), k.caption) << k.caption;
    EXPECT_EQ(f.log.size(), k.events);
  }
}

TEST(ListViewEditing, F2AndASecondClickOpenTheEditorLosingFocusAcceptsAndReadOnlyRefuses) {
  EditForm f;
  auto* other = new TEdit(f.form);
  other->SetParent(f.form);
  // The list ends at 310, so this edit stands clear of it on the right.
  other->SetBounds(320, 10, 80, 21);
  f.list->SetItemIndex(2);
  f.list->SetItemFocused(f.Item(2));
  f.list->Perform(WM_KEYDOWN, VK_F2);
  ASSERT_TRUE(f.list->IsEditing());
  EXPECT_EQ(f.list->EditingItem(), f.Item(2));
  f.list->CaptionEditor()->SetText("改名");
  other->SetFocus();  // leaving the editor keeps the text
  EXPECT_FALSE(f.list->IsEditing());
  EXPECT_EQ(f.Item(2)->Caption(), "改名");

  f.list->SetFocus();
  // Item 2 is the selected one here. The first click on item 3 therefore only selects it, and the
  // next one finds it selected and opens the editor.
  TPoint p = f.Middle(3, drLabel);
  f.list->ClickAt(p.x, p.y);  // the first click selects
  EXPECT_FALSE(f.list->IsEditing());
  f.list->ClickAt(p.x, p.y);  // the second edits
  EXPECT_TRUE(f.list->IsEditing());
  // Closed before ReadOnly is set, so that the checks below start without an editor.
  f.list->EndCaptionEdit(false);

  f.list->ReadOnly = true;
  f.list->Perform(WM_KEYDOWN, VK_F2);
  f.list->ClickAt(p.x, p.y);
  EXPECT_FALSE(f.list->IsEditing());
  // ReadOnly holds for a call from code too, not just for F2 and clicks.
  EXPECT_FALSE(f.Item(0)->EditCaption());
}

TEST(ListViewEditing, DeletingTheEditedItemClosesTheEditor) {
  EditForm f;
  // Replaces the logging handler: the item is deleted while its own edit is being finished.
  f.list->OnEdited =
      TLVEditedEvent::Function([&](TObject*, TListItem* item, AnsiString&) { item->Delete(); });
  ASSERT_TRUE(f.Item(1)->EditCaption());
  f.Type("x", VK_RETURN);  // the handler frees the item: nothing is written to it
  // Six items less the one the handler deleted.
  EXPECT_EQ(f.list->Items()->Count(), 5);
  ASSERT_TRUE(f.Item(1)->EditCaption());
  // This time the items go while the editor is still open.
  f.list->Items()->Clear();
  EXPECT_FALSE(f.list->IsEditing());
}

}  // namespace
}  // namespace vcl
