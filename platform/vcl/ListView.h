// The list view: in report style columns with captions and widths over rows
// of items, each a caption with sub-items for the further columns and a data
// pointer; in icon style large images with their captions below, in
// small-icon style small images with captions beside, in rows, and in list
// style the same in columns. Selection (one or several), the focused item,
// sorting by text, data or a comparison, column clicks, keyboard and mouse,
// scroll bars, and editing an item's caption in place.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/rtl/Collection.h"
#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ImgList.h"
#include "platform/vcl/ScrollBars.h"

namespace vcl {

class TCustomListView;
class TListItems;
class TCustomEdit;

class TListColumn : public TCollectionItem {
  VCL_CLASS(TListColumn, TCollectionItem)
  explicit TListColumn(TCollection* collection = nullptr);
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  int Width() const { return width_; }
  void SetWidth(int width);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  AnsiString DisplayName() const override { return caption_; }
  void Assign(const TPersistent* source) override;

 private:
  AnsiString caption_;
  int width_ = 50;
  TAlignment alignment_ = taLeftJustify;
};

class TListColumns : public TCollection {
  VCL_CLASS(TListColumns, TCollection)
  explicit TListColumns(TCustomListView* owner = nullptr);
  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(int index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  TCustomListView* Owner() const { return listView_; }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TCustomListView* listView_;
};

enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };

class TListItem : public TPersistent {
  VCL_CLASS(TListItem, TPersistent)
  explicit TListItem(TListItems* owner = nullptr);
  ~TListItem() override;
  TListItems* Owner() const { return owner_; }
  TCustomListView* ListView() const;
  // The position among the items, -1 once taken out.
  int Index() const;

  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& caption);
  // The texts of columns 1, 2, ...
  TStrings* SubItems() { return subItems_.get(); }
  void* Data() const { return data_; }
  void SetData(void* data);
  int ImageIndex = -1;

  bool Selected() const { return selected_; }
  void SetSelected(bool selected);
  bool Focused() const;
  void SetFocused(bool focused);
  // Scrolls the list so that the item is in view.
  void MakeVisible(bool partialOK = false);
  // The item's rectangle in the list's client coordinates (drLabel: the
  // caption column only).
  TRect DisplayRect(TDisplayCode code) const;
  // Frees the item (it leaves the list first).
  void Delete();
  // Opens the caption editor on the item (unless the list is read-only or
  // OnEditing refuses); true when it opened.
  bool EditCaption();
  void Assign(const TPersistent* source) override;

 private:
  friend class TListItems;
  friend class TCustomListView;
  void SubItemsChanged(TObject*);
  TListItems* owner_;
  AnsiString caption_;
  std::unique_ptr<TStringList> subItems_;
  void* data_ = nullptr;
  bool selected_ = false;
};

class TListItems : public TPersistent {
  VCL_CLASS(TListItems, TPersistent)
  explicit TListItems(TCustomListView* owner = nullptr);
  ~TListItems() override;
  TCustomListView* Owner() const { return owner_; }
  int Count() const { return int(items_.size()); }
  // Raises EListError for an index outside 0..Count-1.
  TListItem* Item(int index) const;
  TListItem* operator[](int index) const { return Item(index); }
  TListItem* Add();
  // A new item at index (0..Count), else EListError.
  TListItem* Insert(int index);
  void Delete(int index);
  void Clear();
  int IndexOf(const TListItem* item) const;
  // Changes between these are shown (and sorted) once, at the last EndUpdate.
  void BeginUpdate();
  void EndUpdate();
  void Assign(const TPersistent* source) override;

 private:
  friend class TListItem;
  friend class TCustomListView;
  // Takes the item out without freeing it.
  std::unique_ptr<TListItem> Extract(TListItem* item);
  TCustomListView* owner_;
  std::vector<std::unique_ptr<TListItem>> items_;
  int updateCount_ = 0;
};

enum TSortType { stNone, stData, stText, stBoth };
enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };
VCL_DECLARE_ENUM(TSortType)
VCL_DECLARE_ENUM(TViewStyle)

using TLVColumnClickEvent = TEvent<void(TObject* Sender, TListColumn* Column)>;
using TLVSelectItemEvent = TEvent<void(TObject* Sender, TListItem* Item, bool Selected)>;
using TLVCompareEvent =
    TEvent<void(TObject* Sender, TListItem* Item1, TListItem* Item2, int Data, int& Compare)>;
using TLVChangeEvent = TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change)>;
using TLVChangingEvent =
    TEvent<void(TObject* Sender, TListItem* Item, TItemChange Change, bool& AllowChange)>;
// The platform's sort callback: the two items (as TListItem*) and the value
// given to CustomSort.
using TLVCompare = int (*)(LPARAM Item1, LPARAM Item2, LPARAM Data);
// Before the caption editor opens (AllowEdit false refuses) and when it
// closes with Enter or by losing the focus: S becomes the caption (setting
// it back to Item's caption refuses the change). Esc closes it unasked.
using TLVEditingEvent = TEvent<void(TObject* Sender, TListItem* Item, bool& AllowEdit)>;
using TLVEditedEvent = TEvent<void(TObject* Sender, TListItem* Item, AnsiString& S)>;

class TCustomListView : public TCustomControl {
  VCL_CLASS(TCustomListView, TCustomControl)
  explicit TCustomListView(TComponent* AOwner);
  ~TCustomListView() override;

  TListColumns* Columns() { return columns_.get(); }
  TListColumn* Column(int index) const { return columns_->Items(index); }
  TListItems* Items() { return items_.get(); }
  TViewStyle ViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle v);
  // The images of the icon style, and of the other styles; an item shows
  // its ImageIndex of them.
  TImageList* LargeImages() const { return largeImages_; }
  void SetLargeImages(TImageList* images);
  TImageList* SmallImages() const { return smallImages_; }
  void SetSmallImages(TImageList* images);
  bool MultiSelect() const { return multiSelect_; }
  // Turning several-row selection off keeps only the focused (or first) row.
  void SetMultiSelect(bool v);
  bool RowSelect = false;
  bool ReadOnly = false;
  bool HideSelection = true;
  bool ShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool v);
  TBorderStyle BorderStyle = bsSingle;
  TSortType SortType() const { return sortType_; }
  // Other than stNone: sorts now, and again whenever a caption (stText,
  // stBoth) or a data pointer (stData, stBoth) changes.
  void SetSortType(TSortType v);

  // The first selected item (nullptr for none); setting selects only it.
  TListItem* Selected() const;
  void SetSelected(TListItem* item);
  int SelCount() const;
  TListItem* ItemFocused() const { return focused_; }
  void SetItemFocused(TListItem* item);
  int ItemIndex() const;
  void SetItemIndex(int index);
  void ClearSelection();
  void SelectAll();
  // The next selected item after start (nullptr: from the top).
  TListItem* GetNextSelected(TListItem* start) const;

  // Sorts by the OnCompare event, else by caption as lstrcmp does.
  bool AlphaSort();
  // Sorts by the callback with data; without one, by OnCompare with data.
  bool CustomSort(TLVCompare compare, LPARAM data);

  TListItem* TopItem() const;
  int VisibleRowCount() const;
  // The item under the point of the client area, or nullptr.
  TListItem* GetItemAt(int x, int y) const;
  // The column whose header is under the point, or -1.
  int ColumnAtPos(TPoint p) const;
  // Scrolls by dx pixels and dy pixels (rounded to whole rows).
  void Scroll(int dx, int dy);
  int RowHeight() const;
  int HeaderHeight() const;
  TStdScrollBar& HorzScrollBar() { return hbar_; }
  TStdScrollBar& VertScrollBar() { return vbar_; }
  TRect HorzScrollBarRect() const;
  TRect VertScrollBarRect() const;
  // The rows area: inside the border, below the header, beside the bars.
  TRect RowsRect() const;

  TLVColumnClickEvent OnColumnClick;
  TLVSelectItemEvent OnSelectItem;
  TLVCompareEvent OnCompare;
  // Asked before an item's caption (ctText) or selection (ctState) changes;
  // OnChange tells after it changed.
  TLVChangingEvent OnChanging;
  TLVChangeEvent OnChange;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  UINT DlgCode() const override { return DLGC_WANTARROWS; }

  // The caption editor while it is open (else nullptr) and its item.
  bool IsEditing() const;
  TCustomEdit* CaptionEditor() const { return IsEditing() ? editor_ : nullptr; }
  TListItem* EditingItem() const { return editing_; }
  // Closes the editor: accept as Enter does, or cancel as Esc does.
  void EndCaptionEdit(bool accept);

 protected:
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  VCL_MESSAGE(TCustomListView, WM_VSCROLL, WMVScroll)
  VCL_MESSAGE(TCustomListView, WM_HSCROLL, WMHScroll)
  VCL_MESSAGE(TCustomListView, WM_MOUSEWHEEL, WMMouseWheel)

 private:
  friend class TListItem;
  friend class TListItems;
  friend class TListColumns;
  int Border() const { return BorderStyle == bsSingle ? 2 : 0; }
  int ColumnsWidth() const;
  void UpdateScrollBars();
  void ItemsChanged();
  void ItemSelected(TListItem* item, bool selected);
  bool CanChange(TListItem* item, TItemChange change);
  void DeselectAllBut(TListItem* keep);
  void ItemRemoved(TListItem* item);
  void ItemChanged(TListItem* item, bool caption);
  void MoveFocus(int index, TShiftState shift);
  void SelectRange(int from, int to);
  void SortBy(const std::function<int(TListItem*, TListItem*)>& compare);
  void DrawItem(TCanvas& c, TListItem* item, const TRect& row);
  void DrawHeader(TCanvas& c, const TRect& header);
  void Notification(TComponent* component, TOperation operation) override;

  // The icon, small-icon and list styles lay the items out in cells.
  struct TCellLayout {
    int width = 1, height = 1;  // of one cell
    int perLine = 1;            // cells in a row (icon styles) or a column (list)
    bool columns = false;       // list style: lines are columns
    int imageWidth = 0, imageHeight = 0;
  };
  TCellLayout CellLayout() const;
  TImageList* StyleImages() const { return viewStyle_ == vsIcon ? largeImages_ : smallImages_; }
  TRect CellRect(int index) const;
  TRect CellPart(int index, TDisplayCode code) const;
  TListItem* CellItemAt(int x, int y) const;
  void UpdateCellScrollBars();
  void PaintCells(TCanvas& c);
  void DrawCell(TCanvas& c, TListItem* item);
  void MakeCellVisible(int index);
  bool CellKeyDown(Word key, TShiftState shift);
  void OpenEditor(TListItem* item);
  void EditorKeyDown(TObject* sender, Word& key, TShiftState shift);
  void EditorExit(TObject* sender);

  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListItems> items_;
  bool multiSelect_ = false;
  bool showColumnHeaders_ = true;
  TSortType sortType_ = stNone;
  TListItem* focused_ = nullptr;
  TListItem* anchor_ = nullptr;
  TStdScrollBar hbar_{sbHorizontal};
  TStdScrollBar vbar_{sbVertical};
  TStdScrollBar* tracking_ = nullptr;
  bool sorting_ = false;
  TViewStyle viewStyle_ = vsReport;
  TImageList* largeImages_ = nullptr;
  TImageList* smallImages_ = nullptr;
  TCustomEdit* editor_ = nullptr;
  TListItem* editing_ = nullptr;
  TListItem* editOnRelease_ = nullptr;  // a press on the focused, selected item's label
};

namespace detail {
// True while the item exists: handlers may free items the view still holds.
bool ListItemAlive(const TListItem* item);
}  // namespace detail

class TListView : public TCustomListView {
  VCL_CLASS(TListView, TCustomListView)
  explicit TListView(TComponent* AOwner);
};

}  // namespace vcl
