/*
 * Implements a list view: columns, items with sub-item texts, selection, sorting, scrolling, input
 * and painting. Report style is laid out here, while the other styles branch to cell routines.
 * Items and columns report changes to the view through ItemChanged, ItemRemoved and ItemsChanged,
 * which re-sort, refit the scroll bars or repaint. Within a view the selection changes through
 * ItemSelected, which asks OnChanging first and raises the events afterwards. Event handlers may
 * delete items, so a raw item pointer has to be tested with Alive before it is used after an
 * event.
 */
#include "platform/vcl/ListView.h"

#include <algorithm>
#include <unordered_set>

#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TListColumn)
VCL_IMPLEMENT_CLASS(TListColumns)
VCL_IMPLEMENT_CLASS(TListItem)
VCL_IMPLEMENT_CLASS(TListItems)
VCL_IMPLEMENT_CLASS(TCustomListView)
VCL_IMPLEMENT_CLASS(TListView)

VCL_IMPLEMENT_ENUM(TSortType, "stNone", "stData", "stText", "stBoth")
VCL_IMPLEMENT_ENUM(TViewStyle, "vsIcon", "vsSmallIcon", "vsList", "vsReport")

VCL_PUBLISHED(TCustomListView) {
  // Properties with a setter can act on the view at once, as SortType does by sorting; the plain
  // fields take effect when they are next read.
  Prop("ViewStyle", &TCustomListView::ViewStyle, &TCustomListView::SetViewStyle);
  Prop("MultiSelect", &TCustomListView::MultiSelect, &TCustomListView::SetMultiSelect);
  Prop("RowSelect", &TCustomListView::RowSelect);
  Prop("ReadOnly", &TCustomListView::ReadOnly);
  Prop("HideSelection", &TCustomListView::HideSelection);
  Prop("ShowColumnHeaders", &TCustomListView::ShowColumnHeaders, &TCustomListView::SetShowColumnHeaders);
  Prop("BorderStyle", &TCustomListView::BorderStyle);
  Prop("SortType", &TCustomListView::SortType, &TCustomListView::SetSortType);
  Prop("OnColumnClick", &TCustomListView::OnColumnClick);
  Prop("OnSelectItem", &TCustomListView::OnSelectItem);
  Prop("OnCompare", &TCustomListView::OnCompare);
  Prop("OnChanging", &TCustomListView::OnChanging);
  Prop("OnChange", &TCustomListView::OnChange);
  Prop("OnEditing", &TCustomListView::OnEditing);
  Prop("OnEdited", &TCustomListView::OnEdited);
}

namespace {

TRect Intersect(const TRect& a, const TRect& b) {
  TRect r = Rect(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                 std::min(a.Bottom, b.Bottom));
  // Rectangles that do not meet give an empty one instead of a negative size: 0..10 with 20..30
  // becomes 20..20. Callers rely on this when they test for a width of 0.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

[[noreturn]] void IndexError(int index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// The items that exist: an event handler may delete items (or clear the
// list) while the view is working through them.
std::unordered_set<const TListItem*>& LiveItems() {
  // One set serves the items of all views. TListItem's constructor and destructor maintain it, and
  // a lookup compares only the address, so a pointer to a deleted item can be tested without
  // reading through it.
  static std::unordered_set<const TListItem*> items;
  return items;
}
bool Alive(const TListItem* item) { return item != nullptr && LiveItems().count(item) > 0; }

}  // namespace

bool detail::ListItemAlive(const TListItem* item) { return Alive(item); }

// ---------------------------------------------------------------------------
// Columns

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

void TListColumn::SetCaption(const AnsiString& caption) {
  caption_ = caption;
  Changed(false);
}

void TListColumn::SetWidth(int width) {
  // Width never goes below 0, so ColumnsWidth and the running x of the painting code only grow
  // from column to column.
  width_ = std::max(0, width);
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Changed(false);
}

void TListColumn::Assign(const TPersistent* source) {
  if (auto* c = dynamic_cast<const TListColumn*>(source)) {
    // The fields are copied directly, not through the setters, so one Changed call covers all
    // three.
    caption_ = c->caption_;
    width_ = c->width_;
    alignment_ = c->alignment_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

TListColumns::TListColumns(TCustomListView* owner)
    : TCollection(TListColumn::StaticClass(), owner), listView_(owner) {}

void TListColumns::Update(TCollectionItem*) {
  // A column's width decides whether the horizontal bar is needed, so a column change is handled
  // like a change of the item list.
  if (listView_ != nullptr) listView_->ItemsChanged();
}

// ---------------------------------------------------------------------------
// Items

TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(std::make_unique<TStringList>()) {
  // Callers edit the string list directly; this event is how the view learns that it must repaint.
  subItems_->OnChange = TNotifyEvent(this, &TListItem::SubItemsChanged);
  LiveItems().insert(this);
}

TListItem::~TListItem() {
  LiveItems().erase(this);
  // The handler is taken off before the string list is destroyed, so the list cannot call back
  // into an item that is going away.
  subItems_->OnChange = nullptr;
}

TCustomListView* TListItem::ListView() const { return owner_ != nullptr ? owner_->Owner() : nullptr; }

// The position is searched for on each call and not stored, so inserting, removing and sorting
// need no renumbering. The cost grows with the length of the list. An extracted item gives -1.
int TListItem::Index() const { return owner_ != nullptr ? owner_->IndexOf(this) : -1; }

void TListItem::SetCaption(const AnsiString& caption) {
  if (caption == caption_) return;
  // OnChanging may refuse the new text, and the old caption then stays. An item without a view
  // takes the text unasked.
  if (TCustomListView* lv = ListView(); lv != nullptr && !lv->CanChange(this, ctText)) return;
  caption_ = caption;
  if (TCustomListView* lv = ListView()) lv->ItemChanged(this, true);
}

void TListItem::SetData(void* data) {
  if (data == data_) return;
  data_ = data;
  // Data has no veto and raises no OnChange, but it can re-sort the view when the sort type
  // includes data.
  if (TCustomListView* lv = ListView()) lv->ItemChanged(this, false);
}

void TListItem::SubItemsChanged(TObject*) {
  // The built-in comparisons do not look at sub-items, so a repaint is enough and no sort is
  // started.
  if (TCustomListView* lv = ListView()) lv->Invalidate();
}

void TListItem::SetSelected(bool selected) {
  if (selected == selected_) return;
  TCustomListView* lv = ListView();
  // Without a view there is nobody to ask or tell, so only the flag is stored.
  if (lv == nullptr) {
    selected_ = selected;
    return;
  }
  // In single selection the others are deselected first. Their events may delete this very item,
  // which is why Alive is tested before the next step.
  if (selected && !lv->MultiSelect()) lv->DeselectAllBut(this);
  if (Alive(this)) lv->ItemSelected(this, selected);
}

bool TListItem::Focused() const {
  TCustomListView* lv = ListView();
  return lv != nullptr && lv->ItemFocused() == this;
}

void TListItem::SetFocused(bool focused) {
  TCustomListView* lv = ListView();
  if (lv == nullptr) return;
  if (focused)
    lv->SetItemFocused(this);
  else if (lv->ItemFocused() == this)
    lv->SetItemFocused(nullptr);
}

void TListItem::MakeVisible(bool partialOK) {
  TCustomListView* lv = ListView();
  if (lv == nullptr) return;
  (void)partialOK;  // rows scroll whole, so a shown row is never partial
  if (lv->viewStyle_ != vsReport) return lv->MakeCellVisible(Index());
  int index = Index(), top = lv->vbar_.Position(), rows = lv->VisibleRowCount();
  // Scrolls by the least that shows the row. With top 10 and 5 rows showing, item 7 becomes the
  // new top, while item 16 gives 16 - 5 + 1 = 12, so rows 12 to 16 show.
  if (index < top)
    lv->vbar_.SetPosition(index);
  else if (index >= top + rows)
    lv->vbar_.SetPosition(index - rows + 1);
  lv->Invalidate();
}

TRect TListItem::DisplayRect(TDisplayCode code) const {
  TCustomListView* lv = ListView();
  if (lv == nullptr) return {};
  if (lv->viewStyle_ != vsReport) return lv->CellPart(Index(), code);
  TRect rows = lv->RowsRect();
  int h = lv->RowHeight();
  // The vertical bar counts rows and the horizontal one pixels. Item 7 with top 5 and a row height
  // of 20 lies 40 below the top of the rows. The result is not clipped, so a row scrolled away
  // gets a place outside the list.
  int y = rows.Top + (Index() - lv->vbar_.Position()) * h;
  int x = rows.Left - lv->hbar_.Position();
  int width = lv->ColumnsWidth();
  if (code == drLabel || code == drIcon) width = lv->Columns()->Count() > 0 ? lv->Column(0)->Width() : width;
  return Rect(x, y, x + width, y + h);
}

void TListItem::Delete() {
  // This destroys the item itself, so nothing may touch its members after the call.
  if (owner_ != nullptr) owner_->Delete(Index());
}

void TListItem::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TListItem*>(source)) {
    // Caption and data go through their setters: OnChanging can refuse the caption, and a sorted
    // view may re-sort unless an update is under way.
    SetCaption(s->caption_);
    subItems_->Assign(s->subItems_.get());
    SetData(s->data_);
    ImageIndex = s->ImageIndex;
    return;
  }
  TPersistent::Assign(source);
}

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}

TListItems::~TListItems() = default;

TListItem* TListItems::Item(int index) const {
  if (index < 0 || index >= Count()) IndexError(index);
  return items_[size_t(index)].get();
}

TListItem* TListItems::Add() { return Insert(Count()); }

TListItem* TListItems::Insert(int index) {
  // An index equal to Count is allowed and appends.
  if (index < 0 || index > Count()) IndexError(index);
  auto item = std::make_unique<TListItem>(this);
  TListItem* raw = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  // The new item stays at the index asked for, even in a sorted view; setting its caption or data
  // later is what may move it.
  if (owner_ != nullptr) owner_->ItemsChanged();
  return raw;
}

void TListItems::Delete(int index) {
  TListItem* item = Item(index);
  // The item lives until gone leaves scope, by which time the view has dropped its pointers to it.
  std::unique_ptr<TListItem> gone = Extract(item);
}

std::unique_ptr<TListItem> TListItems::Extract(TListItem* item) {
  auto it = std::find_if(items_.begin(), items_.end(), [&](auto& p) { return p.get() == item; });
  if (it == items_.end()) return nullptr;
  std::unique_ptr<TListItem> owned = std::move(*it);
  items_.erase(it);
  // The item is already out of the list here, so its Index is -1, but owner_ is still set so that
  // it can reach the view while an edit is ended. Only then is the link cut and ownership passed
  // to the caller.
  if (owner_ != nullptr) owner_->ItemRemoved(item);
  owned->owner_ = nullptr;
  return owned;
}

void TListItems::Clear() {
  if (items_.empty()) return;
  if (owner_ != nullptr) {
    // The view must let go of its items before they are destroyed. The edit ends first, while the
    // item being edited still exists.
    owner_->EndCaptionEdit(false);
    owner_->editOnRelease_ = nullptr;
    owner_->focused_ = nullptr;
    owner_->anchor_ = nullptr;
  }
  items_.clear();
  if (owner_ != nullptr) owner_->ItemsChanged();
}

int TListItems::IndexOf(const TListItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].get() == item) return int(i);
  return -1;
}

void TListItems::BeginUpdate() { ++updateCount_; }

void TListItems::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored. Calls nest, and only the outermost one
  // does the work that was held back: one sort, then one refit of the scroll bars.
  if (updateCount_ == 0) return;
  if (--updateCount_ == 0 && owner_ != nullptr) {
    if (owner_->sortType_ != stNone) owner_->SetSortType(owner_->sortType_);
    owner_->ItemsChanged();
  }
}

void TListItems::Assign(const TPersistent* source) {
  if (auto* s = dynamic_cast<const TListItems*>(source)) {
    // Without the update bracket, a sorted view would sort again for each copied caption.
    BeginUpdate();
    Clear();
    for (auto& item : s->items_) Add()->Assign(item.get());
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

// ---------------------------------------------------------------------------
// The list view

TCustomListView::TCustomListView(TComponent* AOwner)
    : TCustomControl(AOwner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)) {
  SetBounds(0, 0, 250, 150);
  SetColor(clWindow);
  SetTabStop(true);
  ControlStyle.Include(csDoubleClicks);
}

TCustomListView::~TCustomListView() {
  // The items and columns call back into the view while they go.
  items_.reset();
  // reset stores null before it deletes, so a call to ItemsChanged that arrives during the
  // teardown finds the null pointer and returns.
  columns_.reset();
}

TListView::TListView(TComponent* AOwner) : TCustomListView(AOwner) {}

void TCustomListView::SetMultiSelect(bool v) {
  if (v == multiSelect_) return;
  multiSelect_ = v;
  if (v) return;
  // When multiple selection is turned off, one item may stay selected: the focused one if it is
  // selected, otherwise the first selected one.
  TListItem* keep = focused_ != nullptr && focused_->selected_ ? focused_ : Selected();
  DeselectAllBut(keep);
}

void TCustomListView::DeselectAllBut(TListItem* keep) {
  // By index, so that a handler that deletes items cannot pull the list away.
  for (size_t i = 0; i < items_->items_.size(); ++i) {
    TListItem* other = items_->items_[i].get();
    if (other != keep && other->selected_) ItemSelected(other, false);
  }
}

void TCustomListView::SetShowColumnHeaders(bool v) {
  showColumnHeaders_ = v;
  ItemsChanged();
}

// An unchanged value is not skipped, because ItemChanged and EndUpdate call this with the current
// type to sort again.
void TCustomListView::SetSortType(TSortType v) {
  sortType_ = v;
  // During an update only the type is stored; EndUpdate does the sorting.
  if (v == stNone || items_->updateCount_ > 0) return;
  SortBy([this](TListItem* a, TListItem* b) {
    int r = 0;
    // A handler decides alone, whatever the sort type is, as long as it is not stNone.
    if (OnCompare) {
      OnCompare(this, a, b, 0, r);
      return r;
    }
    // With stBoth the caption decides and the data only breaks ties. The data is compared as a
    // pointer, not by what it points to.
    if (sortType_ == stText || sortType_ == stBoth) r = AnsiCompareStr(a->caption_, b->caption_);
    if (r == 0 && (sortType_ == stData || sortType_ == stBoth))
      r = a->data_ < b->data_ ? -1 : a->data_ > b->data_ ? 1 : 0;
    return r;
  });
}

TListItem* TCustomListView::Selected() const { return GetNextSelected(nullptr); }

void TCustomListView::SetSelected(TListItem* item) {
  DeselectAllBut(item);
  // Deselecting the others ran event handlers, so the item may be gone by now. A null item also
  // ends here: the selection is cleared, but the focus stays where it was.
  if (Alive(item) && item->owner_ == items_.get()) {
    if (!item->selected_) ItemSelected(item, true);
    // The item becomes the focus and the anchor of later Shift ranges, even when OnChanging
    // refused to select it.
    if (Alive(item)) focused_ = anchor_ = item;
  }
  Invalidate();
}

int TCustomListView::SelCount() const {
  return int(
      std::count_if(items_->items_.begin(), items_->items_.end(), [](auto& i) { return i->selected_; }));
}

void TCustomListView::SetItemFocused(TListItem* item) {
  if (item != nullptr && item->owner_ != items_.get()) return;
  focused_ = item;
  Invalidate();
}

int TCustomListView::ItemIndex() const {
  TListItem* s = Selected();
  return s != nullptr ? s->Index() : -1;
}

void TCustomListView::SetItemIndex(int index) {
  // A negative index clears the selection, whereas one past the end raises EListError through
  // Item.
  if (index < 0) return ClearSelection();
  SetSelected(items_->Item(index));
}

void TCustomListView::ClearSelection() { SetSelected(nullptr); }

void TCustomListView::SelectAll() {
  if (!multiSelect_) return;
  for (size_t i = 0; i < items_->items_.size(); ++i)
    if (!items_->items_[i]->selected_) ItemSelected(items_->items_[i].get(), true);
}

TListItem* TCustomListView::GetNextSelected(TListItem* start) const {
  // The search starts after start. An item that is not in the list has index -1, so it starts at 0
  // just as null does.
  int from = start != nullptr ? items_->IndexOf(start) + 1 : 0;
  for (int i = from; i < items_->Count(); ++i)
    if (items_->items_[size_t(i)]->selected_) return items_->items_[size_t(i)].get();
  return nullptr;
}

bool TCustomListView::CanChange(TListItem* item, TItemChange change) {
  bool allow = true;
  if (OnChanging) OnChanging(this, item, change, allow);
  return allow;
}

void TCustomListView::ItemSelected(TListItem* item, bool selected) {
  if (item->selected_ == selected) return;
  // OnChanging may refuse, or may delete the item, so both are checked before the flag is written.
  // OnChange can delete it too, hence the second Alive test before OnSelectItem.
  if (!CanChange(item, ctState) || !Alive(item)) return;
  item->selected_ = selected;
  Invalidate();
  if (OnChange) OnChange(this, item, ctState);
  if (OnSelectItem && Alive(item)) OnSelectItem(this, item, selected);
}

void TCustomListView::ItemRemoved(TListItem* item) {
  // The pointers the view keeps to this item must go now, since the caller may destroy it right
  // afterwards.
  if (editing_ == item) EndCaptionEdit(false);
  if (editOnRelease_ == item) editOnRelease_ = nullptr;
  if (focused_ == item) focused_ = nullptr;
  if (anchor_ == item) anchor_ = nullptr;
  ItemsChanged();
}

void TCustomListView::ItemChanged(TListItem* item, bool caption) {
  // sorting_ blocks a sort within a sort, which a compare handler would start by setting a
  // caption. During an update the sort waits for EndUpdate.
  if (!sorting_ && items_->updateCount_ == 0) {
    bool resort =
        caption ? (sortType_ == stText || sortType_ == stBoth) : (sortType_ == stData || sortType_ == stBoth);
    if (resort) SetSortType(sortType_);
  }
  Invalidate();
  // OnChange comes after the sort, so the handler sees the item at its new index.
  if (caption && OnChange) OnChange(this, item, ctText);
}

void TCustomListView::ItemsChanged() {
  // During an update nothing is refitted or repainted from here; EndUpdate calls this again at the
  // end.
  if (items_ == nullptr || columns_ == nullptr || items_->updateCount_ > 0) return;
  UpdateScrollBars();
  Invalidate();
}

void TCustomListView::SortBy(const std::function<int(TListItem*, TListItem*)>& compare) {
  sorting_ = true;
  try {
    // A stable sort keeps items that compare equal in their order. Only the owning pointers move,
    // so focused_ and anchor_ still point at the same items. The comparison must not add or remove
    // items, because the vector is being rearranged.
    std::stable_sort(items_->items_.begin(), items_->items_.end(),
                     [&](const auto& a, const auto& b) { return compare(a.get(), b.get()) < 0; });
  } catch (...) {
    // If the flag stayed set after an exception, later caption and data changes would no longer
    // re-sort.
    sorting_ = false;
    throw;
  }
  sorting_ = false;
  Invalidate();
}

bool TCustomListView::AlphaSort() {
  // Sorts once and leaves SortType alone, so with stNone later changes do not keep this order.
  SortBy([this](TListItem* a, TListItem* b) {
    int r = 0;
    if (OnCompare)
      OnCompare(this, a, b, 0, r);
    else
      r = AnsiCompareStr(a->caption_, b->caption_);
    return r;
  });
  return true;
}

bool TCustomListView::CustomSort(TLVCompare compare, LPARAM data) {
  SortBy([&](TListItem* a, TListItem* b) {
    // The callback receives the item pointers as LPARAMs. Without one, OnCompare decides, and
    // without that the caption.
    if (compare != nullptr) return compare(LPARAM(a), LPARAM(b), data);
    int r = 0;
    if (OnCompare)
      OnCompare(this, a, b, int(data), r);
    else
      r = AnsiCompareStr(a->caption_, b->caption_);
    return r;
  });
  return true;
}

// ---------------------------------------------------------------------------
// Geometry and scrolling

int TCustomListView::RowHeight() const {
  TCanvas measure;
  measure.Font()->Assign(Font());
  // The result is a divisor in the hit testing and paging code, so it must not be 0.
  return std::max(1, measure.TextHeight("Wg") + 4);
}

int TCustomListView::HeaderHeight() const {
  return showColumnHeaders_ && viewStyle_ == vsReport ? RowHeight() + 4 : 0;
}

int TCustomListView::ColumnsWidth() const {
  int w = 0;
  for (int i = 0; i < columns_->Count(); ++i) w += Column(i)->Width();
  return w;
}

TRect TCustomListView::RowsRect() const {
  int b = Border();
  // The max calls keep a control smaller than its own border from getting a negative area.
  TRect r = Rect(b, b + HeaderHeight(), std::max(b, Width() - b), std::max(b, Height() - b));
  if (vbar_.Visible) r.Right = std::max(r.Left, r.Right - ScrollBarSize);
  if (hbar_.Visible) r.Bottom = std::max(r.Top, r.Bottom - ScrollBarSize);
  return r;
}

TRect TCustomListView::VertScrollBarRect() const {
  if (!vbar_.Visible) return {};
  int b = Border();
  return Rect(Width() - b - ScrollBarSize, b, Width() - b,
              Height() - b - (hbar_.Visible ? ScrollBarSize : 0));
}

TRect TCustomListView::HorzScrollBarRect() const {
  if (!hbar_.Visible) return {};
  int b = Border();
  return Rect(b, Height() - b - ScrollBarSize, Width() - b - (vbar_.Visible ? ScrollBarSize : 0),
              Height() - b);
}

int TCustomListView::VisibleRowCount() const {
  TRect r = RowsRect();
  // A row cut off at the bottom does not count: 110 pixels at 20 a row give 5. At least 1 is
  // returned so that paging has a size.
  return std::max(1, r.Height() / RowHeight());
}

void TCustomListView::UpdateScrollBars() {
  if (viewStyle_ != vsReport) return UpdateCellScrollBars();
  int b = Border();
  int fullWidth = std::max(0, Width() - 2 * b);
  int fullHeight = std::max(0, Height() - 2 * b - HeaderHeight());
  int rowHeight = RowHeight();
  int count = items_->Count(), columnsWidth = ColumnsWidth();
  // A bar takes room from the other direction, which may call for the other bar.
  bool v = false, h = false;
  // Example with a bar size of 16: five rows of 20 just fit a height of 100, but columns of 210
  // exceed a width of 200. Pass one sets only h. Pass two sees 100 > 84 and sets v as well.
  for (int pass = 0; pass < 2; ++pass) {
    v = count * rowHeight > fullHeight - (h ? ScrollBarSize : 0);
    h = columnsWidth > fullWidth - (v ? ScrollBarSize : 0);
  }
  vbar_.Visible = v;
  hbar_.Visible = h;
  // RowsRect reads both Visible flags, so they have to be set before this call.
  TRect rows = RowsRect();
  vbar_.SetRange(0, std::max(0, count - 1), std::max(1, rows.Height() / rowHeight));
  hbar_.SetRange(0, std::max(0, columnsWidth - 1), std::max(1, rows.Width()));
  // A hidden bar must stand at 0, or the part scrolled away could not be brought back.
  if (!v) vbar_.SetPosition(0);
  if (!h) hbar_.SetPosition(0);
}

void TCustomListView::Resize() {
  UpdateScrollBars();
  TCustomControl::Resize();
}

TListItem* TCustomListView::TopItem() const {
  int top = vbar_.Position();
  return top < items_->Count() ? items_->items_[size_t(top)].get() : nullptr;
}

TListItem* TCustomListView::GetItemAt(int x, int y) const {
  if (viewStyle_ != vsReport) return CellItemAt(x, y);
  TRect rows = RowsRect();
  if (!rows.Contains({x, y})) return nullptr;
  // The space right of the last column belongs to no item, so a left press there without a bar or
  // header clears the selection.
  if (x + hbar_.Position() - rows.Left >= ColumnsWidth()) return nullptr;
  // With top 3 and a row height of 20, a point 45 below the top of the rows hits item 3 + 2 = 5.
  int index = vbar_.Position() + (y - rows.Top) / RowHeight();
  return index < items_->Count() ? items_->items_[size_t(index)].get() : nullptr;
}

int TCustomListView::ColumnAtPos(TPoint p) const {
  if (!showColumnHeaders_) return -1;
  int b = Border();
  TRect rows = RowsRect();
  if (p.y < b || p.y >= b + HeaderHeight() || p.x < rows.Left || p.x >= rows.Right) return -1;
  // The header scrolls sideways with the rows, so the search starts from the same shifted x that
  // the painting uses.
  int x = rows.Left - hbar_.Position();
  for (int i = 0; i < columns_->Count(); ++i) {
    int w = Column(i)->Width();
    if (p.x >= x && p.x < x + w) return i;
    x += w;
  }
  return -1;
}

void TCustomListView::Scroll(int dx, int dy) {
  if (viewStyle_ != vsReport) {
    TCellLayout l = CellLayout();
    bool moved = hbar_.SetPosition(hbar_.Position() + dx / l.width);
    moved |= vbar_.SetPosition(vbar_.Position() + dy / l.height);
    if (moved) Invalidate();
    return;
  }
  bool changed = hbar_.SetPosition(hbar_.Position() + dx);
  // Rows scroll whole: a dy of 45 at 20 a row moves two rows, and less than one row moves nothing.
  // The |= form makes sure the second bar is moved even if the first one already did.
  changed |= vbar_.SetPosition(vbar_.Position() + dy / RowHeight());
  if (changed) Invalidate();
}

void TCustomListView::WMMouseWheel(TMessage& m) {
  ScrollByWheel(this, m.WParam);
  m.Result = 1;
}

void TCustomListView::WMVScroll(TMessage& m) {
  if (vbar_.Scroll(m.WParam, 1)) Invalidate();
}

void TCustomListView::WMHScroll(TMessage& m) {
  // Report style scrolls by pixels, list style by columns.
  if (hbar_.Scroll(m.WParam, viewStyle_ == vsReport ? 8 : 1)) Invalidate();
}

// ---------------------------------------------------------------------------
// Mouse and keys

void TCustomListView::SelectRange(int from, int to) {
  if (from > to) std::swap(from, to);
  // All items are visited, not only the range, so that those outside it are deselected.
  for (int i = 0; i < items_->Count(); ++i) {
    TListItem* item = items_->items_[size_t(i)].get();
    bool in = i >= from && i <= to;  // by index: handlers may delete items
    if (item->selected_ != in) ItemSelected(item, in);
  }
}

void TCustomListView::MoveFocus(int index, TShiftState shift) {
  if (items_->Count() == 0) return;
  // Callers may pass positions off either end: Up on the first row asks for -1 and stays at 0.
  index = std::clamp(index, 0, items_->Count() - 1);
  TListItem* item = items_->items_[size_t(index)].get();
  if (multiSelect_ && shift.Contains(ssShift) && anchor_ != nullptr) {
    // The anchor stays put, so repeated Shift moves grow or shrink the range from the same item.
    SelectRange(anchor_->Index(), index);
    focused_ = item;
  } else if (multiSelect_ && shift.Contains(ssCtrl)) {
    // Ctrl moves the focus and leaves the selection alone; Ctrl+Space can then toggle the focused
    // item.
    focused_ = item;
  } else {
    SetSelected(item);
  }
  if (Alive(item)) item->MakeVisible(false);
  Invalidate();
}

void TCustomListView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft) {
    // The bars are asked before header and rows. tracking_ is set only if the press began a drag,
    // and it routes later moves and the release to that bar.
    if (vbar_.MouseDown(this, VertScrollBarRect(), {x, y})) {
      tracking_ = vbar_.Dragging() ? &vbar_ : nullptr;
      return TCustomControl::MouseDown(button, shift, x, y);
    }
    if (hbar_.MouseDown(this, HorzScrollBarRect(), {x, y})) {
      tracking_ = hbar_.Dragging() ? &hbar_ : nullptr;
      return TCustomControl::MouseDown(button, shift, x, y);
    }
    int column = ColumnAtPos({x, y});
    if (column >= 0) {
      if (OnColumnClick) OnColumnClick(this, Column(column));
    } else if (TListItem* item = GetItemAt(x, y)) {
      int index = item->Index();
      // A second press on the focused, selected item's caption edits it.
      editOnRelease_ = !ReadOnly && shift == TShiftState{ssLeft} && item == focused_ && item->selected_ &&
                               Focused() && item->DisplayRect(drLabel).Contains({x, y})
                           ? item
                           : nullptr;
      if (multiSelect_ && shift.Contains(ssCtrl)) {
        // A Ctrl press toggles this one item, keeps the others and makes it the new anchor.
        ItemSelected(item, !item->selected_);
        if (Alive(item)) focused_ = anchor_ = item;
        Invalidate();
      } else {
        // In single selection the shift state is dropped, so the press simply selects the item.
        MoveFocus(index, multiSelect_ ? shift : TShiftState{});
      }
    } else if (RowsRect().Contains({x, y})) {
      // A press on the empty part of the list clears the selection.
      DeselectAllBut(nullptr);
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomListView::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_) vbar_.MouseMove(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_) hbar_.MouseMove(this, HorzScrollBarRect(), {x, y});
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomListView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_ == &vbar_) vbar_.MouseUp(this, VertScrollBarRect(), {x, y});
  if (tracking_ == &hbar_) hbar_.MouseUp(this, HorzScrollBarRect(), {x, y});
  tracking_ = nullptr;
  TListItem* edit = editOnRelease_;
  // Cleared before the edit starts, so one press leads to at most one edit. The release must also
  // be over the same item, which must still exist.
  editOnRelease_ = nullptr;
  if (edit != nullptr && button == mbLeft && Alive(edit) && GetItemAt(x, y) == edit) edit->EditCaption();
  TCustomControl::MouseUp(button, shift, x, y);
}

void TCustomListView::DefaultKeyDown(Word key, TShiftState shift) {
  if (key == VK_F2 && shift.Empty() && focused_ != nullptr) {
    focused_->EditCaption();
    return;
  }
  // The cell routine goes first in the other styles; keys it does not handle fall through to the
  // switch.
  if (viewStyle_ != vsReport && CellKeyDown(key, shift)) return;
  // Without a focused item this is -1, so Down goes to 0; Up needs its own case to get there.
  int current = focused_ != nullptr ? focused_->Index() : -1;
  int page = VisibleRowCount();
  switch (key) {
    case VK_UP:
      return MoveFocus(current < 0 ? 0 : current - 1, shift);
    case VK_DOWN:
      return MoveFocus(current + 1, shift);
    case VK_HOME:
      return MoveFocus(0, shift);
    case VK_END:
      return MoveFocus(items_->Count() - 1, shift);
    case VK_PRIOR:
      // The step is one row less than a page: from row 10 with 5 rows showing, Page Up goes to 6
      // and Page Down to 14.
      return MoveFocus(current - page + 1, shift);
    case VK_NEXT:
      return MoveFocus(current + page - 1, shift);
    case VK_SPACE:
      if (multiSelect_ && shift.Contains(ssCtrl) && focused_ != nullptr)
        ItemSelected(focused_, !focused_->selected_);
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------------------
// Painting

void TCustomListView::DrawHeader(TCanvas& c, const TRect& header) {
  int x = header.Left - hbar_.Position();
  for (int i = 0; i < columns_->Count(); ++i) {
    TListColumn* col = Column(i);
    TRect cell = Rect(x, header.Top, x + col->Width(), header.Bottom);
    x += col->Width();
    if (cell.Right <= header.Left || cell.Width() == 0) continue;
    // x already lies past the right edge here, so the filler after the loop is not drawn either.
    if (cell.Left >= header.Right) break;
    DrawFrameControl(&c, cell, DFC_BUTTON, DFCS_BUTTONPUSH);
    TRect text = Intersect(Rect(cell.Left + 4, cell.Top, cell.Right - 4, cell.Bottom), header);
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsClear);
    UINT align = col->Alignment() == taCenter         ? DT_CENTER
                 : col->Alignment() == taRightJustify ? DT_RIGHT
                                                      : DT_LEFT;
    DrawText(&c, col->Caption(), -1, text,
             align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  // The part of the header to the right of the last column is filled with a blank button.
  if (x < header.Right)
    DrawFrameControl(&c, Rect(std::max(x, header.Left), header.Top, header.Right, header.Bottom), DFC_BUTTON,
                     DFCS_BUTTONPUSH);
}

void TCustomListView::DrawItem(TCanvas& c, TListItem* item, const TRect& row) {
  TRect rows = RowsRect();
  bool focused = Focused();
  // Without the keyboard focus the selection shows only if HideSelection is off, and then in the
  // button face colour.
  bool showSelection = item->selected_ && (focused || !HideSelection);
  TColor back = focused ? clHighlight : clBtnFace;
  TColor fore = focused ? clHighlightText : clWindowText;
  int x = row.Left;
  // A list without columns is drawn as one cell as wide as the row, holding the caption.
  int count = std::max(1, columns_->Count());
  for (int i = 0; i < count; ++i) {
    int w = columns_->Count() > 0 ? Column(i)->Width() : row.Width();
    TRect cell = Rect(x, row.Top, x + w, row.Bottom);
    x += w;
    TRect shown = Intersect(cell, rows);
    if (shown.Width() == 0) continue;
    // Column 0 shows the caption and column i the sub-item i - 1; a missing sub-item leaves the
    // cell blank.
    AnsiString text = i == 0                             ? item->caption_
                      : i - 1 < item->subItems_->Count() ? item->subItems_->Get(i - 1)
                                                         : AnsiString();
    // The font is set anew for each cell because a highlighted cell changes its colour.
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(Color());
    int textLeft = cell.Left + 2;
    if (i == 0 && smallImages_ != nullptr) {
      if (item->ImageIndex >= 0 && item->ImageIndex < smallImages_->Count())
        smallImages_->Draw(&c, cell.Left + 2, cell.Top + (cell.Height() - smallImages_->Height) / 2,
                           item->ImageIndex, Enabled());
      // The room for the picture is kept even when the item has no valid image index, so that
      // captions line up.
      textLeft += smallImages_->Width + 2;
    }
    bool highlight = showSelection && (RowSelect || i == 0);
    TRect fill = shown;
    // Without RowSelect the highlight covers just the caption text with 2 pixels on either side,
    // cut to the visible cell.
    if (highlight && !RowSelect)
      fill = Intersect(Rect(textLeft - 2, cell.Top, textLeft + c.TextWidth(text) + 2, cell.Bottom), shown);
    if (highlight) {
      c.Brush()->SetColor(back);
      c.FillRect(fill);
      c.Font()->SetColor(fore);
    }
    c.Brush()->SetStyle(bsClear);
    TRect textRect = Intersect(Rect(textLeft, cell.Top, cell.Right - 2, cell.Bottom), shown);
    TAlignment a = columns_->Count() > 0 ? Column(i)->Alignment() : taLeftJustify;
    UINT align = a == taCenter ? DT_CENTER : a == taRightJustify ? DT_RIGHT : DT_LEFT;
    DrawText(&c, text, -1, textRect, align | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  if (focused && item == focused_) {
    // After the loop x is the right end of the last column, so with RowSelect the focus frame
    // spans the columns.
    TRect f =
        Intersect(RowSelect ? Rect(row.Left, row.Top, x, row.Bottom) : item->DisplayRect(drLabel), rows);
    if (f.Width() > 0) c.DrawFocusRect(f);
  }
}

void TCustomListView::Paint() {
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Color());
  if (viewStyle_ != vsReport) {
    PaintCells(c);
  } else {
    TRect rows = RowsRect();
    if (showColumnHeaders_) DrawHeader(c, Rect(rows.Left, Border(), rows.Right, rows.Top));
    int h = RowHeight();
    int x = rows.Left - hbar_.Position();
    // Rows are at least as wide as the visible area, which the single cell of a list without
    // columns relies on.
    int width = std::max(ColumnsWidth(), rows.Width());
    for (int i = vbar_.Position(), y = rows.Top; i < items_->Count() && y < rows.Bottom; ++i, y += h)
      DrawItem(c, items_->items_[size_t(i)].get(), Rect(x, y, x + width, y + h));
  }
  bool enabled = Enabled();
  if (vbar_.Visible) vbar_.Paint(c, VertScrollBarRect(), enabled);
  if (hbar_.Visible) hbar_.Paint(c, HorzScrollBarRect(), enabled);
  if (vbar_.Visible && hbar_.Visible) {
    TRect v = VertScrollBarRect();
    // Where both bars show, neither covers the corner between them, so it is filled here.
    FillBackground(c, Rect(v.Left, v.Bottom, v.Right, v.Bottom + ScrollBarSize), clBtnFace);
  }
  // The edge is drawn last, over whatever reached the border.
  if (BorderStyle == bsSingle) DrawEdge(&c, r, EDGE_SUNKEN, BF_RECT);
}

}  // namespace vcl
