/*
 * Draws a table of cells on one window and keeps a single in-place editor that moves over the
 * current cell. Keys and clicks become a target cell, which passes through one routine that asks
 * permission, stores the text being edited, moves the current cell and anchor, scrolls and then
 * reloads the editor. The editor forwards navigation keys to the grid and hands its text back
 * through the grid's virtual get and set methods, which a descendant answers with events or with a
 * sparse map of strings. Grid and editor share the edit mode flag, the cell being edited and a
 * flag set while focus passes between them. Pending text has to be stored before cells move or the
 * edited cell changes, since it is written to the remembered cell coordinates.
 */
#include "platform/vcl/Grids.h"

#include <algorithm>

#include "platform/db/Mask.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Forms.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TInplaceEdit)
VCL_IMPLEMENT_CLASS(TGridPopupList)
VCL_IMPLEMENT_CLASS(TInplaceEditList)
VCL_IMPLEMENT_ENUM(TEditStyle, "esSimple", "esEllipsis", "esPickList")
VCL_IMPLEMENT_ENUM(TGridOption, "goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                   "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing", "goRowMoving",
                   "goColMoving", "goEditing", "goTabs", "goRowSelect", "goAlwaysShowEditor",
                   "goThumbTracking")

VCL_PUBLISHED(TCustomGrid) {
  Prop("ColCount", &TCustomGrid::ColCount, &TCustomGrid::SetColCount);
  Prop("RowCount", &TCustomGrid::RowCount, &TCustomGrid::SetRowCount);
  // SetFixedCols and SetFixedRows throw unless the value is below the matching count, so a larger
  // ColCount or RowCount has to be in place before the fixed count that needs it.
  Prop("FixedCols", &TCustomGrid::FixedCols, &TCustomGrid::SetFixedCols);
  Prop("FixedRows", &TCustomGrid::FixedRows, &TCustomGrid::SetFixedRows);
  Prop("DefaultColWidth", &TCustomGrid::DefaultColWidth, &TCustomGrid::SetDefaultColWidth);
  Prop("DefaultRowHeight", &TCustomGrid::DefaultRowHeight, &TCustomGrid::SetDefaultRowHeight);
  Prop("GridLineWidth", &TCustomGrid::GridLineWidth, &TCustomGrid::SetGridLineWidth);
  Prop("Options", &TCustomGrid::Options, &TCustomGrid::SetOptions, "TGridOptions");
  Prop("FixedColor", &TCustomGrid::FixedColor, "TColor");
  Prop("DefaultDrawing", &TCustomGrid::DefaultDrawing);
  Prop("BorderStyle", &TCustomGrid::BorderStyle);
}

VCL_PUBLISHED(TDrawGrid) {
  Prop("OnDrawCell", &TDrawGrid::OnDrawCell);
  Prop("OnSelectCell", &TDrawGrid::OnSelectCell);
  Prop("OnGetEditText", &TDrawGrid::OnGetEditText);
  Prop("OnGetEditMask", &TDrawGrid::OnGetEditMask);
  Prop("OnSetEditText", &TDrawGrid::OnSetEditText);
  Prop("OnTopLeftChanged", &TDrawGrid::OnTopLeftChanged);
  Prop("OnColumnMoved", &TDrawGrid::OnColumnMoved);
  Prop("OnRowMoved", &TDrawGrid::OnRowMoved);
}
VCL_IMPLEMENT_CLASS(TCustomGrid)
VCL_IMPLEMENT_CLASS(TDrawGrid)
VCL_IMPLEMENT_CLASS(TStringGridStrings)
VCL_IMPLEMENT_CLASS(TStringGrid)

// ---------------------------------------------------------------------------
// TInplaceEdit

TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomMaskEdit(AOwner) {
  // The editor starts borderless, hidden and out of the tab order; it appears only when the grid
  // calls Move with a cell rectangle.
  BorderStyle = bsNone;
  SetTabStop(false);
  SetVisibleFlag(false);
}

void TInplaceEdit::Move(const TRect& loc) {
  SetBounds(loc.Left, loc.Top, loc.Width(), loc.Height());
  SetVisible(true);
  BoundsChanged();
}

// Loads the grid's current cell. The mask is set before the text so that the text is taken under
// the new cell's mask, and original_ is read back from Text() so that Esc restores what the editor
// really held. Clearing Modified last marks the loaded text as unchanged, which keeps UpdateText
// from writing it back.
void TInplaceEdit::UpdateContents() {
  if (grid_ == nullptr) return;
  SetEditMask(grid_->GetEditMask(grid_->Col(), grid_->Row()));
  SetText(grid_->GetEditText(grid_->Col(), grid_->Row()));
  original_ = Text();
  Modified = false;
}

// Claims arrows and characters from dialog navigation. Tab is claimed only with goTabs; otherwise
// it keeps moving the focus between the form's controls.
UINT TInplaceEdit::DlgCode() const {
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (grid_ != nullptr && grid_->Options().Contains(goTabs)) code |= DLGC_WANTTAB;
  return code;
}

// Decides for each key whether the editor keeps it or the grid gets it. The inherited handler runs
// first and may consume the key by zeroing it. A key passed to the grid is zeroed afterwards, so
// it is not handled a second time here.
void TInplaceEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0 || grid_ == nullptr) return;
  int len = int(EditText().size());
  bool toGrid = false;
  switch (key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      // A single-line editor has no use for vertical movement, so these keys change the row; a
      // multiline one keeps them for its own text.
      toGrid = !Multiline;
      break;
    case VK_TAB:
      toGrid = grid_->Options().Contains(goTabs);
      break;
    case VK_ESCAPE:
      // Back to the text the cell had; the grid closes the editor.
      SetText(original_);
      SelectAll();
      toGrid = !grid_->Options().Contains(goAlwaysShowEditor);
      if (toGrid) {
        // The edited cell is forgotten and movingFocus_ raised before the editor hides, so the
        // focus change this causes runs neither the store in DoExit nor the reopening in the
        // grid's DoEnter.
        grid_->editorMode_ = false;
        grid_->editCell_ = {-1, -1};
        grid_->movingFocus_ = true;
        Hide();
        if (grid_->CanFocus()) grid_->SetFocus();
        grid_->movingFocus_ = false;
        key = 0;
        return;
      }
      break;
    case VK_HOME:
    case VK_END:
      toGrid = shift.Contains(ssCtrl);
      break;
    // Left leaves the cell only when the caret stands before the first character with nothing
    // selected. Shift keeps the key here for selecting text.
    case VK_LEFT:
      toGrid = SelStart() == 0 && SelLength() == 0 && !shift.Contains(ssShift);
      break;
    // The mirror case of Left: with five characters, a caret at 5 and no selection, 5 + 0 >= 5
    // holds and the grid moves one column on. At caret 4 the key just moves the caret.
    case VK_RIGHT:
      toGrid = SelStart() + SelLength() >= len && SelLength() == 0 && !shift.Contains(ssShift);
      break;
    case VK_DELETE:
      if (!grid_->CanEditModify()) key = 0;
      break;
    default:
      break;
  }
  if (toGrid) {
    grid_->KeyDown(key, shift);
    key = 0;
  }
}

// The grid sees each character first and may consume it, for instance Enter closing the editor.
// What is left is checked for permission to edit before the masked edit receives it.
void TInplaceEdit::KeyPress(char& key) {
  if (grid_ == nullptr) return TCustomMaskEdit::KeyPress(key);
  grid_->KeyPress(key);
  if (key == 0) return;
  // The codes 8, 22 and 24 are Backspace, Ctrl+V and Ctrl+X, which change the text although they
  // lie below the printable range. The Byte cast keeps characters from 0x80 up from comparing as
  // negative where char is signed.
  if (Byte(key) >= 0x20 || key == 8 || key == 22 || key == 24) {
    // Typing puts the cell into editing (a data grid starts editing its record).
    if (!grid_->CanEditAcceptKey(key) || !grid_->CanEditModify()) key = 0;
  }
  switch (key) {
    // Tab and Esc were dealt with as key-down events, so their characters are dropped here instead
    // of reaching the text.
    case 9:
    case 27:
      key = 0;
      break;
    case 13:
      // A multiline editor without a mask lets Enter through, and DefaultChar turns it into a line
      // break. Otherwise Enter selects the whole text and goes no further.
      if (Multiline && !IsMasked()) break;
      SelectAll();
      key = 0;
      break;
    default:
      break;
  }
  if (key != 0) TCustomMaskEdit::KeyPress(key);
}

void TInplaceEdit::DefaultChar(char ch) {
  if (ch == '\r' && Multiline && !IsMasked()) {
    ReplaceSelection("\r\n");
    return;
  }
  TCustomMaskEdit::DefaultChar(ch);
}

// Only the unmasked multiline case is painted here, as word-wrapped text inset by two pixels; the
// rest is left to the masked edit.
void TInplaceEdit::Paint() {
  if (!Multiline || IsMasked()) return TCustomMaskEdit::Paint();
  TCanvas& c = *Canvas();
  TRect r = ClientRect();
  FillBackground(c, r, Enabled() ? Color() : clBtnFace);
  c.Brush()->SetStyle(bsClear);
  c.Font()->SetColor(Enabled() ? Font()->Color() : clGrayText);
  TRect text = Rect(r.Left + 2, r.Top + 2, r.Right - 2, r.Bottom - 2);
  DrawText(&c, Text(), -1, text, DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX);
}

void TInplaceEdit::DoExit() {
  // The grid validates as it takes the text (below), not the masked edit.
  TCustomEdit::DoExit();
  // While the grid itself moves the focus it also looks after the text and the editor's state, so
  // nothing is stored or hidden here in that case.
  if (grid_ == nullptr || grid_->movingFocus_ || !Visible()) return;
  // The focus leaves the grid: the text goes into its cell (an invalid text
  // raises and keeps the focus here).
  grid_->UpdateText();
  // Reached only if UpdateText did not raise, so a rejected text leaves the editor open on its
  // cell. With goAlwaysShowEditor the editor stays on view after the focus has gone.
  if (!grid_->Options().Contains(goAlwaysShowEditor)) {
    grid_->editorMode_ = false;
    grid_->editCell_ = {-1, -1};
    Hide();
  }
}

// ---------------------------------------------------------------------------
// TGridPopupList

TGridPopupList::TGridPopupList(TComponent* AOwner) : TCustomListBox(AOwner) {
  SetTabStop(false);
  SetVisibleFlag(false);
  ItemHeight = 16;
}

// A floating list is a top-level window, so its parent is dropped here; DropDown gives a
// non-floating list its form as parent each time it opens.
void TGridPopupList::SetFloating(bool value) {
  if (value == floating_) return;
  floating_ = value;
  if (value) SetParent(nullptr);
  // The window is made again with the styles of its new kind.
  if (HandleAllocated()) DestroyHandle();
}

void TGridPopupList::CreateParams(TCreateParams& params) {
  TCustomListBox::CreateParams(params);
  if (!floating_) return;
  // WS_EX_NOACTIVATE keeps a click on the popup from activating it, so the editor can hold the
  // focus while the list is used.
  params.Style |= WS_POPUP;
  params.ExStyle |= WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = 0;
}

void TGridPopupList::MouseDown(TMouseButton button, TShiftState, int x, int y) {
  // No focus for the list: the item under the pointer is chosen.
  if (button != mbLeft) return;
  int index = ItemAtPos(Point(x, y), true);
  if (index >= 0) SetItemIndex(index);
}

// Dragging with the left button held moves the choice along with the pointer. Outside the items
// the last choice stays, and MouseUp then decides whether it counts.
void TGridPopupList::MouseMove(TShiftState shift, int x, int y) {
  if (!shift.Contains(ssLeft)) return;
  int index = ItemAtPos(Point(x, y), true);
  if (index >= 0) SetItemIndex(index);
}

// The release ends the drop-down either way: over an item the choice is accepted, elsewhere the
// list closes and the editor's text is unchanged.
void TGridPopupList::MouseUp(TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft || editor_ == nullptr) return;
  // Released inside the list: its item is taken.
  editor_->CloseUp(x >= 0 && y >= 0 && x < Width() && y < Height() && ItemAtPos(Point(x, y), true) >= 0);
}

// ---------------------------------------------------------------------------
// TInplaceEditList

TInplaceEditList::TInplaceEditList(TComponent* AOwner) : TInplaceEdit(AOwner) {}

// The list points back to this editor. Clearing that pointer lets a list that is still alive
// ignore a later mouse release, as its MouseUp tests for null.
TInplaceEditList::~TInplaceEditList() {
  if (pickList_ != nullptr) pickList_->editor_ = nullptr;
}

// Forgets a list that is being destroyed. PickList() then makes a new one on the next request, and
// listVisible_ no longer claims a list is open.
void TInplaceEditList::Notification(TComponent* component, TOperation operation) {
  TInplaceEdit::Notification(component, operation);
  if (operation == opRemove && component == pickList_) {
    pickList_ = nullptr;
    listVisible_ = false;
  }
}

// The open list is closed without taking its choice before the style changes, because the list
// belongs to the old style.
void TInplaceEditList::SetEditStyle(TEditStyle value) {
  if (value == style_) return;
  CloseUp(false);
  style_ = value;
  Invalidate();
}

void TInplaceEditList::SetButtonWidth(int value) {
  if (value < 0) throw EInvalidOperation(Format("Invalid button width %d", {value}));
  buttonWidth_ = value;
  Invalidate();
}

TGridPopupList* TInplaceEditList::CreatePickList() { return new TGridPopupList(this); }

// Creates the list on first use and links it both ways: editor_ lets the list report a choice, and
// FreeNotification makes sure Notification hears of its destruction. Descendants can supply
// another list class through CreatePickList.
TCustomListBox* TInplaceEditList::PickList() {
  if (pickList_ == nullptr) {
    pickList_ = CreatePickList();
    pickList_->editor_ = this;
    pickList_->FreeNotification(this);
  }
  return pickList_;
}

TCustomListBox* TInplaceEditList::ActiveList() { return style_ == esPickList ? PickList() : nullptr; }

// The button lies at the right edge and is never wider than the editor: with a client width of 60
// and a button width of 80, the left edge becomes max(0, -20) = 0. The simple style has an empty
// rectangle.
TRect TInplaceEditList::ButtonRect() const {
  if (style_ == esSimple) return {};
  TRect r = ClientRect();
  return Rect(std::max(r.Left, r.Right - buttonWidth_), r.Top, r.Right, r.Bottom);
}

UINT TInplaceEditList::DlgCode() const {
  UINT code = TInplaceEdit::DlgCode();
  // Enter and Esc belong to a shown list.
  if (listVisible_) code |= DLGC_WANTALLKEYS;
  return code;
}

void TInplaceEditList::DoEditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TInplaceEditList::DoGetPickListItems() {
  if (OnGetPickListItems && grid_ != nullptr)
    OnGetPickListItems(grid_->Col(), grid_->Row(), PickList()->Items());
}

// Fills, sizes, places and shows the list. ActiveList() returns null unless the style is
// esPickList, and otherwise creates the list, so the items can be requested after it.
void TInplaceEditList::DropDown() {
  if (listVisible_ || ActiveList() == nullptr) return;
  DoGetPickListItems();
  TGridPopupList* list = pickList_;
  if (list == nullptr || !ControlExists(this)) return;
  TCustomForm* form = list->Floating() ? nullptr : GetParentForm(this);
  if (!list->Floating()) list->SetParent(form);
  list->SetFont(Font());
  list->SetColor(Color());
  int count = list->Items()->Count();
  // The height covers the items up to DropDownRows, and at least one row even for an empty list.
  // Five items with DropDownRows at 8 and an ItemHeight of 16 give 5 * 16 + 4 = 84 pixels.
  int rows = std::max(1, std::min(count, std::max(1, DropDownRows)));
  int width = Width();
  for (int i = 0; i < count; ++i) width = std::max(width, Canvas()->TextWidth(list->Items()->Get(i)) + 8);
  int height = rows * list->ItemHeight + 4;
  // Below the editor, or above it when the form has no room below.
  TPoint at = ClientOrigin();
  int x = at.x, y = at.y + Height();
  if (form != nullptr) {
    TPoint origin = form->ClientOrigin();
    x -= origin.x;
    y -= origin.y;
    // For example, an editor 20 high at y 180 in a form 240 high puts the list at 200. A list of
    // 84 would end at 284, so it moves to 200 - 20 - 84 = 96 and ends at the editor's top. If it
    // fits in neither place, it stays below.
    if (y + height > form->ClientHeight() && y - Height() - height >= 0) y = y - Height() - height;
  } else if (list->Floating() && Screen != nullptr && y + height > Screen->Height()) {
    // Screen coordinates: above the editor when it would pass the screen's bottom.
    y = y - Height() - height;
  }
  list->SetBounds(x, y, width, height);
  int index = -1;
  for (int i = 0; i < count && index < 0; ++i)
    if (SameText(list->Items()->Get(i), Text())) index = i;
  // Preselects the first item equal to the editor's text, ignoring case. Without a match the first
  // item is chosen, and an empty list gets -1, which CloseUp takes as nothing to accept.
  list->SetItemIndex(count > 0 ? std::max(0, index) : -1);
  list->SetVisible(true);
  list->BringToFront();
  listVisible_ = true;
  Invalidate();
}

// Closes the list and, with Accept, copies the chosen item into the editor. The flag is cleared
// first so that a call made while the list is being hidden returns at once. Accepting still needs
// CanEditModify, and setting Modified is what makes UpdateText carry the new text into the cell.
void TInplaceEditList::CloseUp(bool Accept) {
  if (!listVisible_) return;
  listVisible_ = false;
  pressed_ = false;
  AnsiString value;
  int index = -1;
  if (pickList_ != nullptr) {
    index = pickList_->ItemIndex();
    if (index >= 0) value = pickList_->Items()->Get(index);
    pickList_->SetVisible(false);
  }
  Invalidate();
  if (!Accept || index < 0) return;
  if (grid_ != nullptr && !grid_->CanEditModify()) return;
  SetText(value);
  Modified = true;
  SelectAll();
}

// Handles keys for the pick list and returns true when the key is used up. Alt+Up and Alt+Down
// open the list, or close it and accept; the other keys count only while it is open.
bool TInplaceEditList::DoDropDownKeys(Word& key, TShiftState shift) {
  if (style_ != esPickList) return false;
  if ((key == VK_DOWN || key == VK_UP) && shift.Contains(ssAlt)) {
    if (listVisible_)
      CloseUp(true);
    else
      DropDown();
    key = 0;
    return true;
  }
  if (!listVisible_ || pickList_ == nullptr) return false;
  if ((key == VK_RETURN || key == VK_ESCAPE) && !shift.Contains(ssAlt)) {
    // The key's character must not reach the grid as well.
    eatChar_ = key == VK_RETURN ? '\r' : '\x1b';
    CloseUp(key == VK_RETURN);
    key = 0;
    return true;
  }
  int count = pickList_->Items()->Count(), index = pickList_->ItemIndex();
  // A page is one row less than the list shows, so one item stays in sight: 20 items with
  // DropDownRows at 8 move by 7. The lower bound of 1 keeps the page keys working on a one-row
  // list.
  int page = std::max(1, std::min(count, DropDownRows) - 1);
  switch (key) {
    case VK_UP:
      index = std::max(0, index - 1);
      break;
    case VK_DOWN:
      index = std::min(count - 1, index + 1);
      break;
    case VK_PRIOR:
      index = std::max(0, index - page);
      break;
    case VK_NEXT:
      index = std::min(count - 1, index + page);
      break;
    case VK_HOME:
      index = 0;
      break;
    case VK_END:
      index = count - 1;
      break;
    default:
      return false;
  }
  if (count > 0) pickList_->SetItemIndex(index);
  key = 0;
  return true;
}

// An open list was filled for the cell being left, so it is closed without a choice before the new
// cell's text is loaded.
void TInplaceEditList::UpdateContents() {
  CloseUp(false);
  TInplaceEdit::UpdateContents();
}

void TInplaceEditList::KeyDown(Word& key, TShiftState shift) {
  // A character is swallowed only right after the key press that asked for it, so each new key
  // press starts by clearing the request.
  eatChar_ = 0;
  if (DoDropDownKeys(key, shift)) return;
  // Ctrl+Enter is the keyboard equivalent of clicking the ellipsis button. The key is zeroed
  // before the handler runs.
  if (style_ == esEllipsis && key == VK_RETURN && shift == TShiftState{ssCtrl}) {
    key = 0;
    DoEditButtonClick();
    return;
  }
  TInplaceEdit::KeyDown(key, shift);
}

// Swallows the Enter or Esc character that follows a key already used to close the list. Without
// this, Enter would go on to the grid and close the editor too.
void TInplaceEditList::KeyPress(char& key) {
  char eat = eatChar_;
  eatChar_ = 0;
  if (eat != 0 && key == eat) {
    key = 0;
    return;
  }
  TInplaceEdit::KeyPress(key);
}

void TInplaceEditList::DoExit() {
  CloseUp(false);
  TInplaceEdit::DoExit();
}

// A press on the button is handled here and never reaches the text. The pick-list button acts on
// the press itself, while the ellipsis button starts tracking and acts on release.
void TInplaceEditList::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TRect b = ButtonRect();
  if (button == mbLeft && style_ != esSimple && x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom) {
    if (style_ == esPickList) {
      if (listVisible_) {
        CloseUp(false);
      } else {
        pressed_ = true;
        DropDown();
      }
    } else {
      tracking_ = true;
      pressed_ = true;
    }
    Invalidate();
    return;
  }
  TInplaceEdit::MouseDown(button, shift, x, y);
}

void TInplaceEditList::MouseMove(TShiftState shift, int x, int y) {
  if (tracking_) {
    TRect b = ButtonRect();
    // While tracking, pressed_ follows the pointer, so sliding off the button shows it released
    // and MouseUp then fires no click. Sliding back arms it again.
    bool inside = x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
    if (inside != pressed_) {
      pressed_ = inside;
      Invalidate();
    }
    return;
  }
  TInplaceEdit::MouseMove(shift, x, y);
}

void TInplaceEditList::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (tracking_ && button == mbLeft) {
    // The state is saved and reset before the click event, so a handler that opens a dialog does
    // not leave the button tracking the mouse.
    bool click = pressed_;
    tracking_ = false;
    pressed_ = false;
    Invalidate();
    if (click) DoEditButtonClick();
    return;
  }
  if (style_ == esPickList && !listVisible_) pressed_ = false;
  TInplaceEdit::MouseUp(button, shift, x, y);
}

void TInplaceEditList::Paint() {
  TInplaceEdit::Paint();
  if (style_ == esSimple || buttonWidth_ == 0) return;
  TCanvas& c = *Canvas();
  TRect b = ButtonRect();
  if (style_ == esPickList) {
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (pressed_ || listVisible_) state |= DFCS_FLAT | DFCS_PUSHED;
    DrawFrameControl(&c, b, DFC_SCROLL, state);
    return;
  }
  DrawFrameControl(&c, b, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed_ ? DFCS_FLAT : 0));
  // Three dots, each an eighth of the button's smaller side.
  int side = std::max(2, std::min(b.Width(), b.Height()) / 8);
  int total = 3 * side + 4;
  int x = b.Left + (b.Width() - total) / 2 + (pressed_ ? 1 : 0);
  int y = b.Top + (b.Height() - side) / 2;
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(clBlack);
  for (int i = 0; i < 3; ++i) c.FillRect(Rect(x + i * (side + 2), y, x + i * (side + 2) + side, y + side));
}

// ---------------------------------------------------------------------------
// TCustomGrid

TCustomGrid::TCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 320, 120);
  SetColor(clWindow);
  SetTabStop(true);
  ControlStyle.Include(csCaptureMouse).Include(csOpaque).Include(csDoubleClicks);
}

TCustomGrid::~TCustomGrid() = default;

// Drops the pointer to an editor that is being destroyed, together with the cell it was editing.
// UpdateEdit creates another when one is needed.
void TCustomGrid::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation == opRemove && component == editor_) {
    editor_ = nullptr;
    editCell_ = {-1, -1};
  }
}

// The size vectors may be empty or shorter than the grid; an index they do not hold has the
// default size.
int TCustomGrid::SizeOf(const std::vector<int>& sizes, int index, int def) const {
  return index >= 0 && index < int(sizes.size()) ? sizes[size_t(index)] : def;
}

int TCustomGrid::ColWidths(int index) const { return SizeOf(colWidths_, index, defaultColWidth_); }
int TCustomGrid::RowHeights(int index) const { return SizeOf(rowHeights_, index, defaultRowHeight_); }

// The first individual width fills the vector with the current default for the existing columns,
// then one entry is replaced. Negative widths become 0, and setting the width a column already has
// causes no event or repaint once the vector is filled.
void TCustomGrid::SetColWidths(int index, int value) {
  if (index < 0 || index >= colCount_)
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {index}));
  if (value < 0) value = 0;
  if (colWidths_.size() < size_t(colCount_)) colWidths_.resize(size_t(colCount_), defaultColWidth_);
  if (colWidths_[size_t(index)] == value) return;
  colWidths_[size_t(index)] = value;
  ColWidthsChanged();
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetRowHeights(int index, int value) {
  if (index < 0 || index >= rowCount_)
    throw EInvalidGridOperation(Format("Grid row index %d out of range", {index}));
  if (value < 0) value = 0;
  if (rowHeights_.size() < size_t(rowCount_)) rowHeights_.resize(size_t(rowCount_), defaultRowHeight_);
  if (rowHeights_[size_t(index)] == value) return;
  rowHeights_[size_t(index)] = value;
  RowHeightsChanged();
  UpdateEditorPosition();
  Invalidate();
}

// Changing the default discards the individually set widths, so it has to be set before them if
// they are to survive. SetDefaultRowHeight treats heights the same way.
void TCustomGrid::SetDefaultColWidth(int value) {
  defaultColWidth_ = std::max(0, value);
  colWidths_.clear();
  ColWidthsChanged();
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetDefaultRowHeight(int value) {
  defaultRowHeight_ = std::max(0, value);
  rowHeights_.clear();
  RowHeightsChanged();
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetGridLineWidth(int value) {
  gridLineWidth_ = std::max(0, value);
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetOptions(TGridOptions value) {
  if (value == options_) return;
  options_ = value;
  if (!options_.Contains(goEditing) || options_.Contains(goRowSelect)) HideEditor();
  // Row selection does not extend over several rows by key or drag, so the anchor is brought back
  // to the current cell.
  if (options_.Contains(goRowSelect)) anchor_ = cur_;
  if (options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) {
    editorMode_ = true;
    if (IsActiveControl()) ShowEditor();
  }
  Invalidate();
}

// Brings the dependent state into line after a count has changed. Both counts and the fixed counts
// are already new here. Surplus sizes are cut, then the current cell, anchor and view origin are
// pulled back into the scrolling area: with 3 columns left and 1 fixed, column 7 becomes 2.
void TCustomGrid::Resized(int oldCols, int oldRows) {
  if (colWidths_.size() > size_t(colCount_)) colWidths_.resize(size_t(colCount_));
  if (tabStops_.size() > size_t(colCount_)) tabStops_.resize(size_t(colCount_));
  if (rowHeights_.size() > size_t(rowCount_)) rowHeights_.resize(size_t(rowCount_));
  auto clampCoord = [&](TGridCoord& c, bool fixedToo) {
    int minX = fixedToo ? 0 : fixedCols_, minY = fixedToo ? 0 : fixedRows_;
    c.X = std::clamp(c.X, std::min(minX, colCount_ - 1), std::max(minX, colCount_ - 1));
    c.Y = std::clamp(c.Y, std::min(minY, rowCount_ - 1), std::max(minY, rowCount_ - 1));
  };
  clampCoord(cur_, false);
  clampCoord(anchor_, false);
  clampCoord(topLeft_, false);
  if (editCell_.X >= colCount_ || editCell_.Y >= rowCount_) HideEditor();
  SizeChanged(oldCols, oldRows);
  ClampInView();
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetColCount(int value) {
  if (value < 1) throw EInvalidGridOperation(Format("Invalid grid column count %d", {value}));
  if (value == colCount_) return;
  int old = colCount_;
  // Keeps at least one scrolling column: shrinking to 3 columns with 3 fixed leaves 2 fixed.
  // Resized relies on this when it clamps the current cell.
  if (value <= fixedCols_) fixedCols_ = value - 1;
  colCount_ = value;
  Resized(old, rowCount_);
}

void TCustomGrid::SetRowCount(int value) {
  if (value < 1) throw EInvalidGridOperation(Format("Invalid grid row count %d", {value}));
  if (value == rowCount_) return;
  int old = rowCount_;
  if (value <= fixedRows_) fixedRows_ = value - 1;
  rowCount_ = value;
  Resized(colCount_, old);
}

void TCustomGrid::SetFixedCols(int value) {
  if (value < 0 || value >= colCount_)
    throw EInvalidGridOperation("Fixed column count must be less than column count");
  if (value == fixedCols_) return;
  // A new count starts the view, the current cell and the anchor at the
  // first scrolling column.
  fixedCols_ = value;
  cur_.X = value;
  anchor_.X = value;
  topLeft_.X = value;
  ClampInView();
  UpdateEditorPosition();
  Invalidate();
}

void TCustomGrid::SetFixedRows(int value) {
  if (value < 0 || value >= rowCount_)
    throw EInvalidGridOperation("Fixed row count must be less than row count");
  if (value == fixedRows_) return;
  // A new count starts the view, the current cell and the anchor at the
  // first scrolling row.
  fixedRows_ = value;
  cur_.Y = value;
  anchor_.Y = value;
  topLeft_.Y = value;
  ClampInView();
  UpdateEditorPosition();
  Invalidate();
}

// --- Geometry

int TCustomGrid::FixedWidth() const {
  int w = 0;
  for (int c = 0; c < fixedCols_; ++c) w += ColWidths(c) + gridLineWidth_;
  return w;
}

int TCustomGrid::FixedHeight() const {
  int h = 0;
  for (int r = 0; r < fixedRows_; ++r) h += RowHeights(r) + gridLineWidth_;
  return h;
}

// Counts the cells from first that fit whole, each with its grid line, into the space beside the
// fixed ones. With 320 pixels and cells of 64 plus a line of 1, four fit (260) and a fifth would
// need 325. The result is 0 when even the first is too large.
int TCustomGrid::FitCount(bool cols, int first) const {
  int extent = cols ? ClientWidth() - FixedWidth() : ClientHeight() - FixedHeight();
  int count = cols ? colCount_ : rowCount_;
  int n = 0;
  for (int i = first; i < count; ++i) {
    extent -= (cols ? ColWidths(i) : RowHeights(i)) + gridLineWidth_;
    if (extent < 0) break;
    ++n;
  }
  return n;
}

int TCustomGrid::VisibleColCount() const {
  int rest = colCount_ - topLeft_.X;
  if (rest <= 0) return 0;
  // At least 1 is reported even if the first column is only partly visible, so callers that page
  // by this number always move. The earlier test for rest keeps the clamp's upper bound from
  // falling below 1.
  return std::clamp(FitCount(true, topLeft_.X), 1, rest);
}

int TCustomGrid::VisibleRowCount() const {
  int rest = rowCount_ - topLeft_.Y;
  if (rest <= 0) return 0;
  return std::clamp(FitCount(false, topLeft_.Y), 1, rest);
}

// Gives the cell's client rectangle without its grid lines. It is empty for an index out of range,
// a cell scrolled behind the fixed ones and one that starts beyond the client area; a partly
// visible cell keeps its full size. With one fixed column, widths of 64, lines of 1 and a left
// column of 3, column 4 starts at 65 + 65 = 130.
TRect TCustomGrid::CellRect(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= colCount_ || ARow < 0 || ARow >= rowCount_) return {};
  if ((ACol >= fixedCols_ && ACol < topLeft_.X) || (ARow >= fixedRows_ && ARow < topLeft_.Y)) return {};
  int x = 0;
  if (ACol < fixedCols_) {
    for (int c = 0; c < ACol; ++c) x += ColWidths(c) + gridLineWidth_;
  } else {
    x = FixedWidth();
    for (int c = topLeft_.X; c < ACol; ++c) x += ColWidths(c) + gridLineWidth_;
  }
  int y = 0;
  if (ARow < fixedRows_) {
    for (int r = 0; r < ARow; ++r) y += RowHeights(r) + gridLineWidth_;
  } else {
    y = FixedHeight();
    for (int r = topLeft_.Y; r < ARow; ++r) y += RowHeights(r) + gridLineWidth_;
  }
  if (x >= ClientWidth() || y >= ClientHeight()) return {};
  return Rect(x, y, x + ColWidths(ACol), y + RowHeights(ARow));
}

// Finds the cell under a point, or {-1, -1} when either direction has none. Each grid line counts
// as part of the cell before it, so points between cells still hit.
TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
  TGridCoord result{-1, -1};
  if (X < 0 || Y < 0 || X >= ClientWidth() || Y >= ClientHeight()) return result;
  auto find = [&](bool cols, int pos) {
    int count = cols ? colCount_ : rowCount_;
    int fixed = cols ? fixedCols_ : fixedRows_;
    int first = cols ? topLeft_.X : topLeft_.Y;
    int edge = 0;
    for (int i = 0; i < count; ++i) {
      // After the fixed cells the walk jumps to the first scrolled one. With one fixed column, a
      // left column of 5 and cells of 65 pixels with their line, position 70 passes column 0 and
      // lands in column 5.
      if (i == fixed) i = first;
      if (i >= count) break;
      int size = (cols ? ColWidths(i) : RowHeights(i)) + gridLineWidth_;
      if (pos < edge + size) return i;
      edge += size;
    }
    return -1;
  };
  result.X = find(true, X);
  result.Y = find(false, Y);
  if (result.X < 0 || result.Y < 0) return {-1, -1};
  return result;
}

void TCustomGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  TGridCoord c = MouseCoord(X, Y);
  ACol = c.X;
  ARow = c.Y;
}

// --- The current cell

TGridRect TCustomGrid::Selection() const {
  TGridRect r{std::min(anchor_.X, cur_.X), std::min(anchor_.Y, cur_.Y), std::max(anchor_.X, cur_.X),
              std::max(anchor_.Y, cur_.Y)};
  if (options_.Contains(goRowSelect)) {
    r.Left = fixedCols_;
    r.Right = colCount_ - 1;
  }
  return r;
}

// The right and bottom corner becomes the current cell and the left and top corner the anchor,
// both clamped into the scrolling area. The anchor is set after the move because FocusCell moves
// it along. If the move is refused, the selection stays as it was.
void TCustomGrid::SetSelection(const TGridRect& value) {
  auto inX = [&](int x) { return std::clamp(x, fixedCols_, std::max(fixedCols_, colCount_ - 1)); };
  auto inY = [&](int y) { return std::clamp(y, fixedRows_, std::max(fixedRows_, rowCount_ - 1)); };
  TGridCoord anchor{inX(value.Left), inY(value.Top)};
  if (!FocusCell(inX(value.Right), inY(value.Bottom), true)) return;
  if (options_.Contains(goRangeSelect)) anchor_ = anchor;
  Invalidate();
}

// Returns whether the cell really became current: false for fixed or outside cells, and when
// SelectCell refuses. Unlike SetCol and SetRow it does not throw for a bad index.
bool TCustomGrid::FocusCell(int ACol, int ARow, bool moveAnchor) {
  if (ACol < fixedCols_ || ACol >= colCount_ || ARow < fixedRows_ || ARow >= rowCount_) return false;
  MoveCurrent(ACol, ARow, moveAnchor, true);
  return cur_.X == ACol && cur_.Y == ARow;
}

void TCustomGrid::SetCol(int value) {
  if (value == cur_.X) return;
  if (value < fixedCols_ || value >= colCount_)
    throw EInvalidGridOperation(Format("Grid column %d out of range", {value}));
  MoveCurrent(value, cur_.Y, true, true);
}

void TCustomGrid::SetRow(int value) {
  if (value == cur_.Y) return;
  if (value < fixedRows_ || value >= rowCount_)
    throw EInvalidGridOperation(Format("Grid row %d out of range", {value}));
  MoveCurrent(cur_.X, value, true, true);
}

// The path for moves of the current cell by key, mouse or property. While SelectCell runs,
// inSelect_ makes nested moves do nothing, so a handler cannot recurse into another move; the flag
// is restored on an exception too. Naming the cell that is already current asks nobody and at most
// collapses the range.
void TCustomGrid::MoveCurrent(int ACol, int ARow, bool moveAnchor, bool show) {
  if (inSelect_) return;
  if (ACol == cur_.X && ARow == cur_.Y) {
    if (moveAnchor && !(anchor_ == cur_)) {
      anchor_ = cur_;
      Invalidate();
    }
    return;
  }
  {
    inSelect_ = true;
    bool can = false;
    try {
      can = SelectCell(ACol, ARow);
    } catch (...) {
      inSelect_ = false;
      throw;
    }
    inSelect_ = false;
    if (!can) return;
  }
  // The text being edited goes into the cell it belongs to first.
  if (editCell_.X >= 0) UpdateText();
  cur_ = {ACol, ARow};
  if (moveAnchor || !options_.Contains(goRangeSelect)) anchor_ = cur_;
  if (show) ClampInView();
  Invalidate();
  CurrentCellChanged();
  // Runs last because it reads cur_ and the scrolled position to load and place the editor.
  if (editorMode_) UpdateEdit();
}

// Scrolls by the least amount that shows the current cell whole. If four columns fit, the left
// column is 1 and the current one 6, it steps past 2 (2 + 4 <= 6) to 3 (3 + 4 > 6). The loop also
// ends at the current cell itself, so one larger than the view is shown from its start.
void TCustomGrid::ClampInView() {
  TGridCoord old = topLeft_;
  if (cur_.X >= fixedCols_) {
    if (cur_.X < topLeft_.X) topLeft_.X = cur_.X;
    while (topLeft_.X < cur_.X && topLeft_.X + FitCount(true, topLeft_.X) <= cur_.X) ++topLeft_.X;
  }
  if (cur_.Y >= fixedRows_) {
    if (cur_.Y < topLeft_.Y) topLeft_.Y = cur_.Y;
    while (topLeft_.Y < cur_.Y && topLeft_.Y + FitCount(false, topLeft_.Y) <= cur_.Y) ++topLeft_.Y;
  }
  if (!(old == topLeft_)) {
    UpdateEditorPosition();
    Invalidate();
    TopLeftChanged();
  }
}

// Scrolls without moving the current cell, which may go out of view. Values outside the scrolling
// rows are clamped, not rejected, so the arrow keys can ask for one step too many.
void TCustomGrid::SetTopRow(int value) {
  value = std::clamp(value, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  if (value == topLeft_.Y) return;
  topLeft_.Y = value;
  UpdateEditorPosition();
  Invalidate();
  TopLeftChanged();
}

void TCustomGrid::SetLeftCol(int value) {
  value = std::clamp(value, fixedCols_, std::max(fixedCols_, colCount_ - 1));
  if (value == topLeft_.X) return;
  topLeft_.X = value;
  UpdateEditorPosition();
  Invalidate();
  TopLeftChanged();
}

// --- Structure

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || FromIndex >= colCount_ || ToIndex < 0 || ToIndex >= colCount_)
    throw EInvalidGridOperation(Format("Grid column index %d or %d out of range", {FromIndex, ToIndex}));
  if (FromIndex == ToIndex) return;
  // Stores the open text while the edited cell still has its old index; after MoveCells the same
  // coordinates would name other data. An exception from an invalid text stops the move before
  // anything has changed.
  HideEditor();
  if (colWidths_.size() < size_t(colCount_)) colWidths_.resize(size_t(colCount_), defaultColWidth_);
  int w = colWidths_[size_t(FromIndex)];
  colWidths_.erase(colWidths_.begin() + FromIndex);
  colWidths_.insert(colWidths_.begin() + ToIndex, w);
  if (!tabStops_.empty()) {
    // A column's tab stop moves with it.
    tabStops_.resize(size_t(colCount_), true);
    bool stop = tabStops_[size_t(FromIndex)];
    tabStops_.erase(tabStops_.begin() + FromIndex);
    tabStops_.insert(tabStops_.begin() + ToIndex, stop);
  }
  MoveCells(true, FromIndex, ToIndex);
  ColumnMoved(FromIndex, ToIndex);
  Invalidate();
}

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
  if (FromIndex < 0 || FromIndex >= rowCount_ || ToIndex < 0 || ToIndex >= rowCount_)
    throw EInvalidGridOperation(Format("Grid row index %d or %d out of range", {FromIndex, ToIndex}));
  if (FromIndex == ToIndex) return;
  HideEditor();
  if (rowHeights_.size() < size_t(rowCount_)) rowHeights_.resize(size_t(rowCount_), defaultRowHeight_);
  int h = rowHeights_[size_t(FromIndex)];
  rowHeights_.erase(rowHeights_.begin() + FromIndex);
  rowHeights_.insert(rowHeights_.begin() + ToIndex, h);
  MoveCells(false, FromIndex, ToIndex);
  RowMoved(FromIndex, ToIndex);
  Invalidate();
}

// Moves the column to the end, empties it there and cuts the end off, so the columns after it
// close up with their widths and contents. The last remaining column is only emptied, as the count
// cannot fall below 1. ColumnMoved is called as well unless the column was already last.
void TCustomGrid::DeleteColumn(int ACol) {
  if (ACol < 0 || ACol >= colCount_)
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {ACol}));
  MoveColumn(ACol, colCount_ - 1);
  ClearCells(true, colCount_ - 1);
  if (colCount_ > 1) SetColCount(colCount_ - 1);
}

void TCustomGrid::DeleteRow(int ARow) {
  if (ARow < 0 || ARow >= rowCount_)
    throw EInvalidGridOperation(Format("Grid row index %d out of range", {ARow}));
  MoveRow(ARow, rowCount_ - 1);
  ClearCells(false, rowCount_ - 1);
  if (rowCount_ > 1) SetRowCount(rowCount_ - 1);
}

// Adds an empty row at the end and moves it into place, which pushes the rows from ARow on down by
// one. ARow may equal the row count, which appends; the move then has nothing to do.
void TCustomGrid::InsertRow(int ARow) {
  if (ARow < 0 || ARow > rowCount_)
    throw EInvalidGridOperation(Format("Grid row index %d out of range", {ARow}));
  SetRowCount(rowCount_ + 1);
  ClearCells(false, rowCount_ - 1);
  MoveRow(rowCount_ - 1, ARow);
}

void TCustomGrid::InsertColumn(int ACol) {
  if (ACol < 0 || ACol > colCount_)
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {ACol}));
  SetColCount(colCount_ + 1);
  ClearCells(true, colCount_ - 1);
  MoveColumn(colCount_ - 1, ACol);
}

// --- Editor

bool TCustomGrid::IsActiveControl() const {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return true;
  return Focused() || (editor_ != nullptr && editor_->Focused());
}

// A column without an entry has a tab stop; SetTabStops fills the gaps it creates with true for
// the same reason.
bool TCustomGrid::TabStops(int ACol) const {
  return ACol < 0 || ACol >= int(tabStops_.size()) || tabStops_[size_t(ACol)];
}

void TCustomGrid::SetTabStops(int ACol, bool value) {
  if (ACol < 0 || ACol >= colCount_)
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {ACol}));
  if (ACol >= int(tabStops_.size())) tabStops_.resize(size_t(ACol) + 1, true);
  tabStops_[size_t(ACol)] = value;
}

// True only while a cell is really being edited. The flag alone can be set with no cell open, for
// example with goAlwaysShowEditor while the grid is inactive.
bool TCustomGrid::EditorMode() const { return editorMode_ && editCell_.X >= 0; }

void TCustomGrid::SetEditorMode(bool value) {
  if (value)
    ShowEditor();
  else
    HideEditor();
}

bool TCustomGrid::CanEditShow() {
  return options_.Contains(goEditing) && !options_.Contains(goRowSelect) && editorMode_ && IsActiveControl();
}

bool TCustomGrid::CanEditModify() { return options_.Contains(goEditing); }
bool TCustomGrid::CanEditAcceptKey(char) { return true; }

TInplaceEdit* TCustomGrid::CreateEditor() { return new TInplaceEdit(this); }

void TCustomGrid::ShowEditor() {
  if (!options_.Contains(goEditing) || options_.Contains(goRowSelect)) return;
  editorMode_ = true;
  UpdateEdit();
}

// Brings the editor into line with the current cell: creates it if needed, loads the cell, places
// and focuses it. When editing is not allowed there, an editor left on another cell is hidden
// instead; MoveCurrent has stored its text by then.
void TCustomGrid::UpdateEdit() {
  if (!CanEditShow()) {
    // The new cell has no editor: the old one goes out of sight.
    if (editor_ != nullptr && editCell_.X >= 0 && !(editCell_ == cur_)) {
      editCell_ = {-1, -1};
      movingFocus_ = true;
      bool hadFocus = editor_->Focused();
      editor_->Hide();
      if (hadFocus && CanFocus()) SetFocus();
      movingFocus_ = false;
    }
    return;
  }
  if (editor_ == nullptr) {
    editor_ = CreateEditor();
    editor_->SetGrid(this);
    editor_->FreeNotification(this);
    editor_->SetParent(this);
    editor_->SetFont(Font());
  }
  // Contents are loaded only when the cell changes, so repeated calls for the same cell keep what
  // has been typed. Selecting everything lets the next character replace the old text.
  if (!(editCell_ == cur_)) {
    editCell_ = cur_;
    editor_->UpdateContents();
    editor_->SelectAll();
  }
  editor_->Move(CellRect(cur_.X, cur_.Y));
  // The focus goes to the editor only if the grid itself has it, so placing the editor does not
  // take the focus from another control. The flag keeps DoExit from closing the editor that is
  // just opening.
  if (Focused() && editor_->CanFocus()) {
    movingFocus_ = true;
    try {
      editor_->SetFocus();
    } catch (...) {
      movingFocus_ = false;
      throw;
    }
    movingFocus_ = false;
  }
}

void TCustomGrid::UpdateEditorPosition() {
  if (editor_ == nullptr || editCell_.X < 0) return;
  TRect r = CellRect(editCell_.X, editCell_.Y);
  if (r.Width() <= 0)
    editor_->SetBounds(0, 0, 0, 0);  // scrolled out of view: keep it, unseen
  else
    editor_->SetBounds(r.Left, r.Top, r.Width(), r.Height());
}

// Writes the editor's text to the cell it was loaded from, which need not be the current one.
// ValidateEdit comes first and raises for a text that breaks the mask, so nothing is stored.
// Unmodified text causes no call to SetEditText.
void TCustomGrid::UpdateText() {
  if (editor_ == nullptr || editCell_.X < 0) return;
  editor_->ValidateEdit();
  // The masked editor's Text is already the stored form.
  AnsiString text = editor_->Text();
  if (editor_->Modified) {
    SetEditText(editCell_.X, editCell_.Y, text);
    // SetEditText can run event handlers, and Notification clears editor_ if the editor is
    // destroyed there, so the pointer is tested again.
    if (editor_ != nullptr) editor_->Modified = false;
  }
}

void TCustomGrid::HideEditor() {
  if (editor_ == nullptr || editCell_.X < 0) {
    // With no open cell there is nothing to store. The mode flag survives only under
    // goAlwaysShowEditor, so a plain hide request also cancels a mode that was only pending.
    editorMode_ = options_.Contains(goAlwaysShowEditor) && editorMode_;
    return;
  }
  UpdateText();
  // The focus is read before hiding, because a hidden editor can no longer hold it. Clearing
  // editCell_ before Hide turns a further UpdateText from the editor's DoExit into a no-op.
  bool hadFocus = editor_->Focused();
  editorMode_ = false;
  editCell_ = {-1, -1};
  editor_->Hide();
  if (hadFocus && CanFocus()) {
    movingFocus_ = true;
    SetFocus();
    movingFocus_ = false;
  }
}

AnsiString TCustomGrid::GetEditText(int, int) { return {}; }
void TCustomGrid::SetEditText(int, int, const AnsiString&) {}
AnsiString TCustomGrid::GetEditMask(int, int) { return {}; }
bool TCustomGrid::SelectCell(int, int) { return true; }

// Entering from another control opens the editor under goAlwaysShowEditor. When the focus merely
// returns from the editor, movingFocus_ prevents it from being opened again.
void TCustomGrid::DoEnter() {
  TCustomControl::DoEnter();
  if (movingFocus_) return;
  if (options_.Contains(goAlwaysShowEditor) && options_.Contains(goEditing)) {
    editorMode_ = true;
    UpdateEdit();
  }
}

void TCustomGrid::DoExit() {
  TCustomControl::DoExit();
  if (movingFocus_) return;
  if (!options_.Contains(goAlwaysShowEditor)) HideEditor();
}

// A change to one cell, row or column repaints the whole grid.
void TCustomGrid::InvalidateCell(int, int) { Invalidate(); }
void TCustomGrid::InvalidateRow(int) { Invalidate(); }
void TCustomGrid::InvalidateCol(int) { Invalidate(); }

UINT TCustomGrid::DlgCode() const {
  UINT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (options_.Contains(goTabs)) code |= DLGC_WANTTAB;
  return code;
}

// --- Keys and mouse

void TCustomGrid::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == 0 || !ControlExists(this)) return;
  bool ctrl = shift.Contains(ssCtrl);
  bool extend =
      shift.Contains(ssShift) && options_.Contains(goRangeSelect) && !options_.Contains(goRowSelect);
  int col = cur_.X, row = cur_.Y;
  int page = std::max(1, VisibleRowCount());
  bool move = true;
  switch (key) {
    case VK_UP:
      --row;
      break;
    case VK_DOWN:
      ++row;
      break;
    case VK_LEFT:
      // With whole rows selected, the column has no meaning for the user, so Left and Right scroll
      // the view instead of moving the cell.
      if (options_.Contains(goRowSelect)) {
        SetLeftCol(topLeft_.X - 1);
        move = false;
      } else {
        --col;
      }
      break;
    case VK_RIGHT:
      if (options_.Contains(goRowSelect)) {
        SetLeftCol(topLeft_.X + 1);
        move = false;
      } else {
        ++col;
      }
      break;
    case VK_PRIOR:
      row -= page;
      break;
    case VK_NEXT:
      row += page;
      break;
    case VK_HOME:
      if (ctrl) row = fixedRows_;
      col = fixedCols_;
      break;
    case VK_END:
      if (ctrl) row = rowCount_ - 1;
      col = colCount_ - 1;
      break;
    case VK_TAB:
      if (!options_.Contains(goTabs) || ctrl) return;
      extend = false;
      // The next cell whose column has a tab stop (at most one round).
      for (int steps = 0; steps < colCount_ * rowCount_; ++steps) {
        // Shift+Tab goes backwards, wrapping to the last column of the row above. Running past the
        // first or last row returns without a move, so Tab stops at the grid's ends and does not
        // wrap around.
        if (shift.Contains(ssShift)) {
          if (--col < fixedCols_) {
            col = colCount_ - 1;
            if (--row < fixedRows_) return;
          }
        } else if (++col >= colCount_) {
          col = fixedCols_;
          if (++row >= rowCount_) return;
        }
        if (TabStops(col)) break;
      }
      break;
    case VK_F2:
      if (options_.Contains(goEditing)) ShowEditor();
      return;
    default:
      return;
  }
  if (!move) return;
  // Lets the cases above overshoot freely: in a grid of 20 rows, a page of 5 from row 17 gives 22,
  // which becomes 19. Fixed cells can never become current this way.
  col = std::clamp(col, fixedCols_, std::max(fixedCols_, colCount_ - 1));
  row = std::clamp(row, fixedRows_, std::max(fixedRows_, rowCount_ - 1));
  MoveCurrent(col, row, !extend, true);
}

void TCustomGrid::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == 0 || !options_.Contains(goEditing) || options_.Contains(goRowSelect)) return;
  // Enter toggles the editor: it stores and closes an open one and opens a closed one. With
  // goAlwaysShowEditor the key is left for the editor to treat.
  if (key == 13) {
    if (options_.Contains(goAlwaysShowEditor)) return;
    if (EditorMode())
      HideEditor();
    else
      ShowEditor();
    key = 0;
    return;
  }
  if (Byte(key) >= 0x20 && !EditorMode() && Focused()) {
    // The first character opens the editor and goes into it.
    if (!CanEditAcceptKey(key)) return;
    // Opening selects the whole text, so the character sent next replaces it. The editor's
    // KeyPress calls this method again with the same character, but EditorMode() is true by then
    // and it passes through. Clearing key keeps the character from being handled twice.
    ShowEditor();
    if (EditorMode() && editor_ != nullptr) {
      char ch = key;
      key = 0;
      editor_->Perform(WM_CHAR, Byte(ch));
    }
  }
}

void TCustomGrid::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button == mbLeft && CanFocus() && !Focused() && !(editor_ != nullptr && editor_->Focused())) {
    SetFocus();
    // Taking the focus can run handlers that destroy the grid, so its existence is checked before
    // any member is touched again.
    if (!ControlExists(this)) return;
  }
  if (button == mbLeft) {
    TGridCoord cell = MouseCoord(x, y);
    drag_ = Drag::None;
    // Near a column's right edge in the fixed rows: size the column.
    if (options_.Contains(goColSizing) && cell.Y >= 0 && cell.Y < fixedRows_ && cell.X >= 0) {
      TRect r = CellRect(cell.X, cell.Y);
      // The grip covers the last three pixels of the cell and its line: a column from 0 to 64 with
      // a line of 1 is sized from x 61 to 64. Sizing is tested before moving, so the grip wins
      // where both options are on.
      if (x >= r.Right - 3) {
        drag_ = Drag::ColSize;
        dragIndex_ = cell.X;
        dragStart_ = x;
        dragOrigSize_ = ColWidths(cell.X);
      }
    }
    if (drag_ == Drag::None && options_.Contains(goRowSizing) && cell.X >= 0 && cell.X < fixedCols_ &&
        cell.Y >= 0) {
      TRect r = CellRect(cell.X, cell.Y);
      if (y >= r.Bottom - 3) {
        drag_ = Drag::RowSize;
        dragIndex_ = cell.Y;
        dragStart_ = y;
        dragOrigSize_ = RowHeights(cell.Y);
      }
    }
    if (drag_ == Drag::None && cell.X >= 0) {
      if (cell.Y < fixedRows_ && cell.X >= fixedCols_ && options_.Contains(goColMoving)) {
        drag_ = Drag::ColMove;
        dragIndex_ = cell.X;
      } else if (cell.X < fixedCols_ && cell.Y >= fixedRows_ && options_.Contains(goRowMoving)) {
        drag_ = Drag::RowMove;
        dragIndex_ = cell.Y;
      } else if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) {
        // Read before the move, since afterwards the clicked cell is always current if the move
        // succeeded. A first click therefore only selects, and a second click on the same cell
        // opens the editor.
        bool wasCurrent = cell == cur_;
        bool extend = shift.Contains(ssShift) && options_.Contains(goRangeSelect);
        MoveCurrent(cell.X, cell.Y, !extend, true);
        if (!ControlExists(this)) return;
        drag_ = Drag::Select;
        if (wasCurrent && options_.Contains(goEditing) && !shift.Contains(ssDouble)) ShowEditor();
      }
    }
  }
  TCustomControl::MouseDown(button, shift, x, y);
}

void TCustomGrid::MouseMove(TShiftState shift, int x, int y) {
  switch (drag_) {
    case Drag::ColSize:
      // The size comes from the width at the start and the whole distance moved, so rounding or
      // clamping does not add up: 64 pressed at x 62 and dragged to 82 gives 84. The minimum of 1
      // keeps the column from vanishing.
      SetColWidths(dragIndex_, std::max(1, dragOrigSize_ + x - dragStart_));
      break;
    case Drag::RowSize:
      SetRowHeights(dragIndex_, std::max(1, dragOrigSize_ + y - dragStart_));
      break;
    case Drag::Select:
      if (options_.Contains(goRangeSelect) && !options_.Contains(goRowSelect)) {
        TGridCoord cell = MouseCoord(x, y);
        // The anchor stays where the button went down, so the range spans from there to the
        // pointer. Fixed cells and points outside leave it unchanged.
        if (cell.X >= fixedCols_ && cell.Y >= fixedRows_) MoveCurrent(cell.X, cell.Y, false, true);
      }
      break;
    default:
      break;
  }
  TCustomControl::MouseMove(shift, x, y);
}

void TCustomGrid::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  // The drag is cleared before the column or row moves, so handlers called by the move find no
  // drag under way. A drop on fixed cells, outside the grid or on the starting line moves nothing.
  Drag drag = drag_;
  drag_ = Drag::None;
  TGridCoord cell = MouseCoord(x, y);
  if (drag == Drag::ColMove && cell.X >= fixedCols_ && cell.X != dragIndex_) MoveColumn(dragIndex_, cell.X);
  if (drag == Drag::RowMove && cell.Y >= fixedRows_ && cell.Y != dragIndex_) MoveRow(dragIndex_, cell.Y);
  if (!ControlExists(this)) return;
  TCustomControl::MouseUp(button, shift, x, y);
}

// A smaller window can push the current cell out of view, so the view is scrolled to it again,
// even if the user had scrolled away from it.
void TCustomGrid::Resize() {
  TCustomControl::Resize();
  ClampInView();
  UpdateEditorPosition();
}

// --- Painting

void TCustomGrid::DrawCell(int, int, TRect, TGridDrawState) {}

// Checks whether cells and lines will cover the client area without a gap, which Paint needs to
// know before it drops the held fill. A single missing line kind, a hidden cell or a cell not
// starting where the last line ended makes the answer false.
bool TCustomGrid::TilesClient(TCanvas& c, const std::vector<int>& rows, const std::vector<int>& cols) const {
  // Every cell filled, every line drawn, each fill opaque.
  if (gridLineWidth_ <= 0 || c.Pen()->Mode() == pmXor || c.Pen()->Mode() == pmNot || rows.empty() ||
      cols.empty())
    return false;
  for (TGridOption o : {goVertLine, goHorzLine, goFixedVertLine, goFixedHorzLine})
    if (!options_.Contains(o)) return false;
  // The cells side by side from the client's corner, each line after the
  // one before; the area beyond the last column and row is filled too.
  int x = 0;
  for (int k : cols) {
    const TRect r = CellRect(k, rows.front());
    if (r.Left != x || r.Width() <= 0) return false;
    x = r.Right + gridLineWidth_;
  }
  int y = 0;
  for (int row : rows) {
    const TRect r = CellRect(cols.front(), row);
    if (r.Top != y || r.Height() <= 0) return false;
    y = r.Bottom + gridLineWidth_;
  }
  const TRect client = ClientRect();
  return client.Left == 0 && client.Top == 0;
}

void TCustomGrid::Paint() {
  TCanvas& c = *Canvas();
  TRect client = ClientRect();
  TGridRect sel = Selection();
  bool focused = IsActiveControl();
  int right = 0, bottom = 0;
  auto paintCell = [&](int col, int row) {
    TRect r = CellRect(col, row);
    // Only a rectangle empty in both directions is skipped; a column of width 0 still has its grid
    // lines drawn.
    if (r.Width() <= 0 && r.Height() <= 0) return;
    right = std::max(right, r.Right + gridLineWidth_);
    bottom = std::max(bottom, r.Bottom + gridLineWidth_);
    bool fixed = col < fixedCols_ || row < fixedRows_;
    TGridDrawState state;
    bool isCur = col == cur_.X && row == cur_.Y;
    if (fixed) {
      state.Include(gdFixed);
    } else {
      bool inSel = col >= sel.Left && col <= sel.Right && row >= sel.Top && row <= sel.Bottom;
      if (isCur && focused) state.Include(gdFocused);
      // The focused current cell is left unhighlighted so that it stands out from the rest of the
      // range, unless goDrawFocusSelected or goRowSelect asks for the highlight.
      if (inSel &&
          (!(isCur && focused) || options_.Contains(goDrawFocusSelected) || options_.Contains(goRowSelect)))
        state.Include(gdSelected);
    }
    // Font and brush are set again for each cell, because DrawCell hands the same canvas to
    // handlers that may change them.
    c.Font()->Assign(Font());
    c.Brush()->SetStyle(bsSolid);
    if (state.Contains(gdFixed)) {
      c.Brush()->SetColor(FixedColor);
    } else if (state.Contains(gdSelected)) {
      c.Brush()->SetColor(clHighlight);
      c.Font()->SetColor(clHighlightText);
    } else {
      c.Brush()->SetColor(Color());
    }
    if (DefaultDrawing) c.FillRect(r);
    // Runs after the background and before the raised edge, focus rectangle and lines, which are
    // drawn over it. With DefaultDrawing off the cell gets no background here, but its grid lines
    // are still drawn.
    DrawCell(col, row, r, state);
    if (DefaultDrawing && fixed && Ctl3D) {
      TRect e = r;
      DrawEdge(&c, e, BDR_RAISEDINNER, BF_RECT);
    }
    if (DefaultDrawing && state.Contains(gdFocused) && !EditorMode() && !options_.Contains(goRowSelect)) {
      TRect focus = FocusRect(col, row, r);
      if (focus.Width() > 0 && focus.Height() > 0) c.DrawFocusRect(focus);
    }
    // Grid lines right of and below the cell.
    if (gridLineWidth_ > 0) {
      bool vert = options_.Contains(fixed ? goFixedVertLine : goVertLine);
      bool horz = options_.Contains(fixed ? goFixedHorzLine : goHorzLine);
      c.Brush()->SetStyle(bsSolid);
      c.Brush()->SetColor(fixed ? clBlack : clSilver);
      if (vert) c.FillRect(Rect(r.Right, r.Top, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
      if (horz) c.FillRect(Rect(r.Left, r.Bottom, r.Right + gridLineWidth_, r.Bottom + gridLineWidth_));
    }
  };
  std::vector<int> rows, cols;
  for (int r = 0; r < fixedRows_; ++r) rows.push_back(r);
  // Collects rows from the first scrolled one until the client height is used up, so a last row
  // that is only partly visible is included.
  for (int r = topLeft_.Y, y = FixedHeight(); r < rowCount_ && y < client.Bottom; ++r) {
    rows.push_back(r);
    y += RowHeights(r) + gridLineWidth_;
  }
  for (int k = 0; k < fixedCols_; ++k) cols.push_back(k);
  for (int k = topLeft_.X, x = FixedWidth(); k < colCount_ && x < client.Right; ++k) {
    cols.push_back(k);
    x += ColWidths(k) + gridLineWidth_;
  }
  if (DefaultDrawing && TilesClient(c, rows, cols)) c.DropHeldFill(client);
  for (int r : rows)
    for (int k : cols) paintCell(k, r);
  // The area beyond the last column and row.
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(Color());
  // The strip on the right takes the full height; the one below ends where it begins, so the
  // corner is not filled twice.
  if (right < client.Right) c.FillRect(Rect(right, 0, client.Right, client.Bottom));
  if (bottom < client.Bottom) {
    const TRect below = Rect(0, bottom, std::min(right, client.Right), client.Bottom);
    // What the frame covers need not be covered below the rows again.
    TRect inner = below;
    if (BorderStyle == bsSingle) {
      inner.Left = std::max(inner.Left, client.Left + 1);
      inner.Right = std::min(inner.Right, client.Right - 1);
      inner.Bottom = std::min(inner.Bottom, client.Bottom - 1);
    }
    if (!CoversBelowRows(inner)) c.FillRect(below);
  }
  if (BorderStyle == bsSingle) {
    c.Brush()->SetColor(clBtnShadow);
    c.FrameRect(client);
  }
}

// ---------------------------------------------------------------------------
// TDrawGrid

TDrawGrid::TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

void TDrawGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

// Permits the move unless a handler sets the value to false, so a grid without a handler can
// select each scrolling cell.
bool TDrawGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

AnsiString TDrawGrid::GetEditText(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

AnsiString TDrawGrid::GetEditMask(int ACol, int ARow) {
  AnsiString value;
  if (OnGetEditMask) OnGetEditMask(this, ACol, ARow, value);
  return value;
}

void TDrawGrid::TopLeftChanged() {
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}
void TDrawGrid::ColumnMoved(int FromIndex, int ToIndex) {
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}
void TDrawGrid::RowMoved(int FromIndex, int ToIndex) {
  if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

// ---------------------------------------------------------------------------
// TStringGrid

TStringGridStrings::TStringGridStrings(TStringGrid* grid, bool isColumn, int index)
    : grid_(grid), isColumn_(isColumn), index_(index) {}

// The list is a view of one grid line and stores no strings itself: a column has as many entries
// as the grid has rows, and a row as many as there are columns. Its length changes only with the
// grid.
int TStringGridStrings::Count() const { return isColumn_ ? grid_->RowCount() : grid_->ColCount(); }

AnsiString TStringGridStrings::Get(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
  return isColumn_ ? grid_->Cells(index_, index) : grid_->Cells(index, index_);
}

void TStringGridStrings::Put(int index, const AnsiString& s) {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
  if (isColumn_)
    grid_->SetCells(index_, index, s);
  else
    grid_->SetCells(index, index_, s);
}

TObject* TStringGridStrings::GetObject(int index) const {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
  return isColumn_ ? grid_->Objects(index_, index) : grid_->Objects(index, index_);
}

void TStringGridStrings::PutObject(int index, TObject* object) {
  if (index < 0 || index >= Count()) throw EStringListError(Format("List index out of bounds (%d)", {index}));
  if (isColumn_)
    grid_->SetObjects(index_, index, object);
  else
    grid_->SetObjects(index, index_, object);
}

void TStringGridStrings::Insert(int, const AnsiString&) {
  throw EInvalidGridOperation("Cannot insert into a grid line");
}

// Puts the text into the first cell holding neither text nor object and returns its index; with
// "a", "", "c" that is 1. The line cannot grow, so a full one raises. Adding an empty text leaves
// the cell free, so the next Add returns the same index.
int TStringGridStrings::Add(const AnsiString& s) {
  for (int k = 0; k < Count(); ++k)
    if (Get(k).empty() && GetObject(k) == nullptr) {
      Put(k, s);
      return k;
    }
  throw EInvalidGridOperation("The grid line is full");
}

void TStringGridStrings::Delete(int) { throw EInvalidGridOperation("Cannot delete from a grid line"); }

// Empties the cells but keeps the line's length, since Count() follows the grid.
void TStringGridStrings::Clear() {
  for (int k = 0; k < Count(); ++k) {
    Put(k, {});
    PutObject(k, nullptr);
  }
}

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {}
TStringGrid::~TStringGrid() = default;

void TStringGrid::CheckCell(int ACol, int ARow) const {
  if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount())
    throw EInvalidGridOperation(Format("Grid cell (%d, %d) out of range", {ACol, ARow}));
}

// Cells without an entry read as empty, and so do coordinates outside the grid; only writing
// checks the range.
AnsiString TStringGrid::Cells(int ACol, int ARow) const {
  auto it = cells_.find({ACol, ARow});
  return it == cells_.end() ? AnsiString() : it->second.text;
}

void TStringGrid::SetCells(int ACol, int ARow, const AnsiString& value) {
  CheckCell(ACol, ARow);
  auto it = cells_.find({ACol, ARow});
  // The map holds an entry only for a cell with a text or an object. Clearing the text removes the
  // entry unless an object still needs it, and SetObjects applies the same rule the other way
  // round.
  if (value.empty() && (it == cells_.end() || it->second.object == nullptr)) {
    if (it != cells_.end()) cells_.erase(it);
  } else {
    cells_[{ACol, ARow}].text = value;
  }
  // The editor of the cell shows the new text.
  if (editor_ != nullptr && editCell_.X == ACol && editCell_.Y == ARow) editor_->UpdateContents();
  InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  auto it = cells_.find({ACol, ARow});
  return it == cells_.end() ? nullptr : it->second.object;
}

// Stores the pointer only; replacing it or erasing the entry deletes no object here. The call does
// not repaint.
void TStringGrid::SetObjects(int ACol, int ARow, TObject* value) {
  CheckCell(ACol, ARow);
  auto it = cells_.find({ACol, ARow});
  if (value == nullptr && (it == cells_.end() || it->second.text.empty())) {
    if (it != cells_.end()) cells_.erase(it);
  } else {
    cells_[{ACol, ARow}].object = value;
  }
}

// Line lists are made on first request and kept under the direction and index. The grid owns them,
// and a pointer handed out stays good until the line is cut off by a smaller count or the grid
// goes. Moving columns leaves the list at its index, where it shows the new contents.
TStrings* TStringGrid::Cols(int index) {
  if (index < 0 || index >= ColCount())
    throw EInvalidGridOperation(Format("Grid column index %d out of range", {index}));
  auto& line = lines_[{true, index}];
  if (!line) line = std::make_unique<TStringGridStrings>(this, true, index);
  return line.get();
}

TStrings* TStringGrid::Rows(int index) {
  if (index < 0 || index >= RowCount())
    throw EInvalidGridOperation(Format("Grid row index %d out of range", {index}));
  auto& line = lines_[{false, index}];
  if (!line) line = std::make_unique<TStringGridStrings>(this, false, index);
  return line.get();
}

// Gives each cell its new key for a moved line. Moving 1 to 3 sends 1 to 3, 2 to 1 and 3 to 2;
// moving 3 to 1 sends 3 to 1, 1 to 2 and 2 to 3. No two indices meet, so no cell overwrites
// another, and a new map is built because map keys cannot be changed in place.
void TStringGrid::MoveCells(bool isColumn, int FromIndex, int ToIndex) {
  std::map<std::pair<int, int>, Cell> moved;
  auto map = [&](int i) {
    if (i == FromIndex) return ToIndex;
    if (FromIndex < ToIndex && i > FromIndex && i <= ToIndex) return i - 1;
    if (FromIndex > ToIndex && i >= ToIndex && i < FromIndex) return i + 1;
    return i;
  };
  for (auto& [key, cell] : cells_) {
    auto k = key;
    if (isColumn)
      k.first = map(k.first);
    else
      k.second = map(k.second);
    moved[k] = std::move(cell);
  }
  cells_ = std::move(moved);
}

void TStringGrid::ClearCells(bool isColumn, int index) {
  std::erase_if(cells_, [&](const auto& entry) {
    return (isColumn ? entry.first.first : entry.first.second) == index;
  });
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
  // Cells beyond the new size are gone, as are their line lists.
  std::erase_if(cells_,
                [&](const auto& e) { return e.first.first >= ColCount() || e.first.second >= RowCount(); });
  std::erase_if(lines_,
                [&](const auto& e) { return e.first.second >= (e.first.first ? ColCount() : RowCount()); });
  TDrawGrid::SizeChanged(OldColCount, OldRowCount);
}

void TStringGrid::DrawCell(int ACol, int ARow, TRect ARect, TGridDrawState AState) {
  // Draws the cell text over the background Paint has filled. The clear brush keeps that colour
  // visible behind the letters, and the OnDrawCell handler runs afterwards, so it can draw on top.
  if (DefaultDrawing) {
    TCanvas& c = *Canvas();
    TRect r = Rect(ARect.Left + 2, ARect.Top, ARect.Right - 2, ARect.Bottom);
    c.Brush()->SetStyle(bsClear);
    DrawText(&c, Cells(ACol, ARow), -1, r, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    c.Brush()->SetStyle(bsSolid);
  }
  TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

// The handler starts from the stored text and may replace it, so the editor can show something
// other than the cell does.
AnsiString TStringGrid::GetEditText(int ACol, int ARow) {
  AnsiString value = Cells(ACol, ARow);
  if (OnGetEditText) OnGetEditText(this, ACol, ARow, value);
  return value;
}

void TStringGrid::SetEditText(int ACol, int ARow, const AnsiString& Value) {
  AnsiString old = Cells(ACol, ARow);
  if (old != Value) {
    // Writing the cell must not reload the editor that is writing it.
    auto* editor = editor_;
    // With editor_ null, SetCells skips its reload. The pointer is put back on the exception path
    // too, or the grid would lose its editor.
    editor_ = nullptr;
    try {
      SetCells(ACol, ARow, Value);
    } catch (...) {
      editor_ = editor;
      throw;
    }
    editor_ = editor;
  }
  // The event fires even when the text equals the stored one, as long as the editor was marked
  // modified.
  TDrawGrid::SetEditText(ACol, ARow, Value);
}

}  // namespace vcl
