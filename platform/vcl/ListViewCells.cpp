// The list view's icon, small-icon and list styles (items laid out in
// cells), its image lists, and the in-place editor of an item's caption.
#include <algorithm>

#include "platform/vcl/ListView.h"
#include "platform/vcl/StdCtrls.h"

namespace vcl {

namespace {

constexpr int IconCellMinWidth = 75;   // the platform's icon spacing
constexpr int CellTextMaxWidth = 200;  // small-icon and list captions
constexpr int DefaultLargeImage = 32, DefaultSmallImage = 16;

// Measures on a canvas of its own, so layout can be computed outside painting. "Wg" has both a
// tall letter and a descender, so the result covers a full line.
int TextHeightOf(const TFont* font) {
  TCanvas measure;
  measure.Font()->Assign(font);
  return measure.TextHeight("Wg");
}

}  // namespace

// An open caption edit is accepted first, because the editor was placed on a label of the old
// style. The scroll positions count lines, which hold other items in another style, so both go
// back to 0.
void TCustomListView::SetViewStyle(TViewStyle v) {
  if (v == viewStyle_) return;
  EndCaptionEdit(true);
  viewStyle_ = v;
  hbar_.SetPosition(0);
  vbar_.SetPosition(0);
  ItemsChanged();
}

// The free notification lets Notification drop the pointer when the image list is destroyed. A
// null list is allowed: where StyleImages gives none, CellLayout uses the default sizes.
void TCustomListView::SetLargeImages(TImageList* images) {
  if (largeImages_ != nullptr) largeImages_->RemoveFreeNotification(this);
  largeImages_ = images;
  if (images != nullptr) images->FreeNotification(this);
  ItemsChanged();
}

void TCustomListView::SetSmallImages(TImageList* images) {
  if (smallImages_ != nullptr) smallImages_->RemoveFreeNotification(this);
  smallImages_ = images;
  if (images != nullptr) images->FreeNotification(this);
  ItemsChanged();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  // Separate tests, not an else chain, because one image list may serve as both large and small
  // images.
  if (component == largeImages_) largeImages_ = nullptr;
  if (component == smallImages_) smallImages_ = nullptr;
  // The edited item is forgotten along with the editor, so IsEditing turns false.
  if (component == editor_) editor_ = nullptr, editing_ = nullptr;
}

// ---------------------------------------------------------------------------
// Cells

TCustomListView::TCellLayout TCustomListView::CellLayout() const {
  // The layout is worked out anew on each call from the style, images, font, captions and
  // RowsRect, so a result held across a change to one of these is stale. A line is a column in the
  // list style and a row in the others.
  TCellLayout l;
  TImageList* images = StyleImages();
  int fallback = viewStyle_ == vsIcon ? DefaultLargeImage : DefaultSmallImage;
  l.imageWidth = images != nullptr ? images->Width : fallback;
  l.imageHeight = images != nullptr ? images->Height : fallback;
  int text = TextHeightOf(Font());
  if (viewStyle_ == vsIcon) {
    // With 32-pixel images this is max(75, 56) = 75; with 64-pixel images it is 88.
    l.width = std::max(IconCellMinWidth, l.imageWidth + 24);
    l.height = l.imageHeight + 6 + 2 * text + 4;  // two caption lines
  } else {
    TCanvas measure;
    measure.Font()->Assign(Font());
    int widest = 0;
    for (auto& item : items_->items_) widest = std::max(widest, measure.TextWidth(item->caption_));
    // The widest caption sets the width of all cells, up to the cap. With 16-pixel images, a
    // widest caption of 90 gives 16 + 4 + 90 + 12 = 122, and one of 300 gives 232.
    l.width = l.imageWidth + 4 + std::min(widest, CellTextMaxWidth) + 12;
    l.height = std::max(l.imageHeight, text) + 4;
  }
  l.columns = viewStyle_ == vsList;
  TRect area = RowsRect();
  // An area 300 wide with cells of 75 holds 4 to a line. The minimum of 1 matters when the area is
  // smaller than a cell, since callers divide by perLine.
  l.perLine = std::max(1, l.columns ? area.Height() / l.height : area.Width() / l.width);
  return l;
}

void TCustomListView::UpdateCellScrollBars() {
  int b = Border();
  int fullWidth = std::max(0, Width() - 2 * b), fullHeight = std::max(0, Height() - 2 * b);
  // The bar along the lines takes room across them, which may leave fewer
  // cells to a line.
  vbar_.Visible = hbar_.Visible = false;
  TCellLayout l = CellLayout();
  int count = items_->Count();
  // Rounds up so a partly filled last line counts: 10 items at 4 to a line give 13 / 4 = 3 lines.
  int lines = (count + l.perLine - 1) / l.perLine;
  if (l.columns) {
    hbar_.Visible = lines * l.width > fullWidth;
    l = CellLayout();
    lines = (count + l.perLine - 1) / l.perLine;
    TRect area = RowsRect();
    // Range, position and page are in lines, not pixels; CellRect multiplies the position by the
    // cell width. The page stays at least 1 even when no whole column fits.
    hbar_.SetRange(0, std::max(0, lines - 1), std::max(1, area.Width() / l.width));
    vbar_.SetPosition(0);
  } else {
    vbar_.Visible = lines * l.height > fullHeight;
    l = CellLayout();
    lines = (count + l.perLine - 1) / l.perLine;
    TRect area = RowsRect();
    vbar_.SetRange(0, std::max(0, lines - 1), std::max(1, area.Height() / l.height));
    hbar_.SetPosition(0);
  }
  if (!vbar_.Visible) vbar_.SetPosition(0);
  if (!hbar_.Visible) hbar_.SetPosition(0);
}

TRect TCustomListView::CellRect(int index) const {
  TCellLayout l = CellLayout();
  TRect area = RowsRect();
  int line = index / l.perLine, place = index % l.perLine;
  if (l.columns) {
    int x = area.Left + (line - hbar_.Position()) * l.width;
    return Bounds(x, area.Top + place * l.height, l.width, l.height);
  }
  int y = area.Top + (line - vbar_.Position()) * l.height;
  return Bounds(area.Left + place * l.width, y, l.width, l.height);
}

TRect TCustomListView::CellPart(int index, TDisplayCode code) const {
  TRect cell = CellRect(index);
  // An index out of range gets the plain cell, so the caption lookup below needs no further check.
  if (code == drBounds || index < 0 || index >= items_->Count()) return cell;
  TCellLayout l = CellLayout();
  const AnsiString& caption = items_->items_[size_t(index)]->caption_;
  TCanvas measure;
  measure.Font()->Assign(Font());
  TRect icon, label;
  if (viewStyle_ == vsIcon) {
    icon = Bounds(cell.Left + (cell.Width() - l.imageWidth) / 2, cell.Top + 2, l.imageWidth, l.imageHeight);
    TRect text = Rect(0, 0, cell.Width() - 4, 0);
    // DT_CALCRECT draws nothing: it grows the rectangle to the size the wrapped caption needs at
    // this width.
    DrawText(&measure, caption, -1, text, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    int w = std::min(cell.Width() - 2, text.Width() + 4);
    // At least one text line, so an empty caption still has a label, but ending no lower than 2
    // pixels above the cell's bottom.
    int h = std::min(cell.Bottom - 2 - (icon.Bottom + 4), std::max(text.Height(), measure.TextHeight("Wg")));
    label = Bounds(cell.Left + (cell.Width() - w) / 2, icon.Bottom + 4, w, h);
  } else {
    icon = Bounds(cell.Left + 2, cell.Top + (cell.Height() - l.imageHeight) / 2, l.imageWidth, l.imageHeight);
    int w = std::min(measure.TextWidth(caption) + 4, cell.Right - 2 - (icon.Right + 2));
    label = Rect(icon.Right + 2, cell.Top + 1, icon.Right + 2 + std::max(w, 4), cell.Bottom - 1);
  }
  if (code == drIcon) return icon;
  if (code == drLabel) return label;
  // The remaining codes, such as drSelectBounds, get the icon and label together.
  return Rect(std::min(icon.Left, label.Left), icon.Top, std::max(icon.Right, label.Right), label.Bottom);
}

TListItem* TCustomListView::CellItemAt(int x, int y) const {
  TRect area = RowsRect();
  if (!area.Contains({x, y})) return nullptr;
  // Only the icon and label area counts as a hit, so a point in the gap between two items finds
  // nothing.
  for (int i = 0; i < items_->Count(); ++i)
    if (CellPart(i, drSelectBounds).Contains({x, y})) return items_->items_[size_t(i)].get();
  return nullptr;
}

void TCustomListView::MakeCellVisible(int index) {
  if (index < 0) return;
  TCellLayout l = CellLayout();
  TStdScrollBar& bar = l.columns ? hbar_ : vbar_;
  int line = index / l.perLine, first = bar.Position(), shown = std::max(1, bar.Page());
  if (line < first)
    bar.SetPosition(line);
  else if (line >= first + shown)
    bar.SetPosition(line - shown + 1);
  Invalidate();
}

// Returns true for an arrow key even when the focus cannot move, and false for other keys or an
// empty list. In the list style with 5 to a line, Right goes from item 3 to item 8, and stays put
// if there are only 7 items.
bool TCustomListView::CellKeyDown(Word key, TShiftState shift) {
  int count = items_->Count();
  if (count == 0) return false;
  TCellLayout l = CellLayout();
  int current = focused_ != nullptr ? focused_->Index() : -1;
  // Across the lines moves by a line, along them by one item.
  int along = 1, across = l.perLine;
  int next;
  switch (key) {
    case VK_LEFT:
      next = current - (l.columns ? across : along);
      break;
    case VK_RIGHT:
      next = current + (l.columns ? across : along);
      break;
    case VK_UP:
      next = current - (l.columns ? along : across);
      break;
    case VK_DOWN:
      next = current + (l.columns ? along : across);
      break;
    default:
      return false;
  }
  // With no focused item, whichever arrow is pressed starts at the first item.
  if (current < 0) next = 0;
  if (next < 0 || next >= count) return true;  // at the edge: stays
  MoveFocus(next, shift);
  return true;
}

void TCustomListView::DrawCell(TCanvas& c, TListItem* item) {
  int index = item->Index();
  TRect area = RowsRect();
  TRect icon = CellPart(index, drIcon), label = CellPart(index, drLabel);
  TImageList* images = StyleImages();
  if (images != nullptr && item->ImageIndex >= 0 && item->ImageIndex < images->Count())
    images->Draw(&c, icon.Left, icon.Top, item->ImageIndex, Enabled());
  bool focused = Focused();
  c.Font()->Assign(Font());
  // Only the label is highlighted, not the icon. Without focus the selection turns grey, or is not
  // drawn when HideSelection is set.
  if (item->selected_ && (focused || !HideSelection)) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(focused ? clHighlight : clBtnFace);
    c.FillRect(label);
    c.Font()->SetColor(focused ? clHighlightText : clWindowText);
  }
  // A clear brush keeps the text from painting over the highlight just filled.
  c.Brush()->SetStyle(bsClear);
  TRect text = Rect(label.Left + 2, label.Top, label.Right - 2, label.Bottom);
  UINT flags = viewStyle_ == vsIcon ? DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS
                                    : DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS;
  DrawText(&c, item->caption_, -1, text, flags);
  if (focused && item == focused_ && label.Right > area.Left) c.DrawFocusRect(label);
}

void TCustomListView::PaintCells(TCanvas& c) {
  TRect area = RowsRect();
  for (int i = 0; i < items_->Count(); ++i) {
    TRect cell = CellRect(i);
    // Skips cells wholly outside the area; one that shows in part is still drawn.
    if (cell.Right <= area.Left || cell.Left >= area.Right || cell.Bottom <= area.Top ||
        cell.Top >= area.Bottom)
      continue;
    DrawCell(c, items_->items_[size_t(i)].get());
  }
}

// ---------------------------------------------------------------------------
// Caption editing

bool TListItem::EditCaption() {
  TCustomListView* lv = ListView();
  if (lv == nullptr || lv->ReadOnly) return false;
  // Ending the previous edit runs OnEdited, which may delete this item or take it out of the list.
  // So the item is looked up as alive before its members are used again, and once more after
  // OnEditing.
  lv->EndCaptionEdit(true);
  if (!detail::ListItemAlive(this) || ListView() != lv) return false;
  bool allow = true;
  if (lv->OnEditing) lv->OnEditing(lv, this, allow);
  if (!allow || !detail::ListItemAlive(this)) return false;
  lv->OpenEditor(this);
  return true;
}

// Both are needed: the editor is kept, hidden, between edits.
bool TCustomListView::IsEditing() const { return editing_ != nullptr && editor_ != nullptr; }

void TCustomListView::OpenEditor(TListItem* item) {
  // Scrolls first, because DisplayRect below depends on the scroll position.
  item->MakeVisible(false);
  // The editor is created on first use and then reused for later items.
  if (editor_ == nullptr) {
    auto* edit = new TEdit(this);
    edit->SetVisible(false);
    edit->SetParent(this);
    edit->OnKeyDown = TKeyEvent(this, &TCustomListView::EditorKeyDown);
    edit->OnExit = TNotifyEvent(this, &TCustomListView::EditorExit);
    editor_ = edit;
  }
  editing_ = item;
  TRect label = item->DisplayRect(drLabel);
  int height = std::max(label.Height(), TextHeightOf(Font()) + 6);
  int width = std::max(label.Width() + 20, 60);
  editor_->Font()->Assign(Font());
  // At least 60 wide, even past the right edge: a label 100 wide asks for 120, but with only 50
  // pixels left beside it the editor gets 60.
  editor_->SetBounds(label.Left, label.Top, std::min(width, std::max(60, ClientWidth() - label.Left)),
                     height);
  editor_->SetText(item->Caption());
  editor_->SetVisible(true);
  editor_->SelectAll();
  if (Focused() || (editor_->CanFocus() && GetParentForm(this) != nullptr)) editor_->SetFocus();
}

void TCustomListView::EndCaptionEdit(bool accept) {
  if (!IsEditing()) return;
  TListItem* item = editing_;
  AnsiString text = editor_->Text();
  editing_ = nullptr;  // first: the events below may open it again or end it
  bool hadFocus = editor_->Focused();
  editor_->SetVisible(false);
  // Moving the focus may fire EditorExit, which calls back here; with editing_ already null that
  // call returns at once.
  if (hadFocus && CanFocus()) SetFocus();
  if (!accept || !detail::ListItemAlive(item)) return;
  if (OnEdited) OnEdited(this, item, text);
  // Checked again because OnEdited may have deleted the item. An unchanged caption is not set
  // again.
  if (detail::ListItemAlive(item) && text != item->Caption()) item->SetCaption(text);
}

void TCustomListView::EditorKeyDown(TObject*, Word& key, TShiftState shift) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    bool accept = key == VK_RETURN;
    // Zeroing the key marks it as used, so it gets no further handling.
    key = 0;
    EndCaptionEdit(accept);
  }
}

// Leaving the editor accepts the text, as Return does; only Escape drops it.
void TCustomListView::EditorExit(TObject*) { EndCaptionEdit(true); }

}  // namespace vcl
