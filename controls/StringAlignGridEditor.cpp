/*
 * Edits the grid's current cell as plain text, a check box, or a pick list searched by typing.
 * UpdateContents sets the editor up and records the cell; the later key, mouse and paint handling
 * depends on that record and does little or nothing without it. Keys pass through KeyDown first
 * and their characters through KeyPress, with eatChar_ linking the two. Picked items and check-box
 * values are written to the grid at once, while typed text is left to the grid's edit cycle. When
 * the focus leaves, the grid's FocusLeaves finishes the edit.
 */
#include "controls/StringAlignGridEditor.h"

#include <utility>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace dizo {

using vcl::TRect;

VCL_IMPLEMENT_CLASS(TPopupListbox)
VCL_IMPLEMENT_CLASS(TNewInplaceEdit)

namespace {
// The part of a pick-list line before its first tab, and the part after it.
AnsiString ShownPart(const AnsiString& line) { return line.substr(0, line.find('\t')); }
// For "DE\tGermany" the shown part is "DE" and this gives "Germany". A line without a tab serves
// as both parts.
AnsiString SecondPart(const AnsiString& line) {
  auto tab = line.find('\t');
  return tab == AnsiString::npos ? line : line.substr(tab + 1);
}
bool BeginsWith(const AnsiString& item, const AnsiString& prefix) {
  return item.size() >= prefix.size() && vcl::SameText(item.substr(0, prefix.size()), prefix);
}
}  // namespace

// With the items "Berlin" and "Bonn", b finds index 0 and a quick o makes "bo" and finds 1. A
// following x matches neither "box" nor "x", so the result is -1 and "x" stays as the search text.
// Backspace shortens the text but returns -1, so no item is selected.
int TIncrementalSearch::Find(const vcl::TStrings& items, char key) {
  // The tick count is unsigned, so the difference below stays right when the counter wraps around
  // to zero.
  vcl::DWORD now = vcl::GetTickCount();
  if (key == '\b') {
    if (!SearchText.empty()) SearchText.pop_back();
  } else if (now - SearchTick > Pause) {
    SearchText = AnsiString(1, key);
  } else if (SearchText.size() < MaxLength) {
    SearchText += key;
  }
  SearchTick = now;
  if (key == '\b') return -1;
  for (int i = 0; i < items.Count(); ++i)
    if (BeginsWith(ShownPart(items.Get(i)), SearchText)) return i;
  // Nothing begins with the longer text: the key is taken as the start of a new search.
  SearchText = AnsiString(1, key);
  for (int i = 0; i < items.Count(); ++i)
    if (BeginsWith(ShownPart(items.Get(i)), SearchText)) return i;
  return -1;
}

TPopupListbox::TPopupListbox(vcl::TComponent* AOwner) : vcl::TGridPopupList(AOwner) {
  // A starting value; DoGetPickListItems replaces it with the height of the cell's font.
  ItemHeight = 14;
  SetFloating(true);
}

// Here Backspace drops the whole search text, where Find would take off one character. Each key is
// consumed, whether or not an item matches.
void TPopupListbox::KeyPress(char& key) {
  if (key == '\b' || key == 27) {
    Search.SearchText.clear();
  } else if (vcl::Byte(key) >= 0x20) {
    int index = Search.Find(*Items(), key);
    if (index >= 0) SetItemIndex(index);
  }
  key = 0;
}

// PopupList casts the pick list to this type without a check, so the two must stay in step.
vcl::TGridPopupList* TNewInplaceEdit::CreatePickList() { return new TPopupListbox(this); }

TNewInplaceEdit::TNewInplaceEdit(vcl::TComponent* AOwner) : vcl::TInplaceEditList(AOwner) {
  SetButtonWidth(16);
}

// Null when the editor sits in some other kind of grid; the callers then fall back on the
// inherited behaviour or do nothing.
TStringAlignGrid* TNewInplaceEdit::AlignGrid() const { return dynamic_cast<TStringAlignGrid*>(Grid()); }

bool TNewInplaceEdit::IsCheckBox() const {
  TStringAlignGrid* g = AlignGrid();
  return g != nullptr && HasRecordedCell() && g->IsCheckBoxCell(EditCol, EditRow);
}

bool TNewInplaceEdit::IsListOnly() const {
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr || !HasRecordedCell()) return false;
  TGridStrings* list = g->GetCellPickList(g->Col(), g->Row());
  return list != nullptr && list->ListOnly;
}

// A ListOnly cell refuses free typing. Its value changes through EnterItem and CloseUp, which
// write to the grid directly.
bool TNewInplaceEdit::EditCanModify() {
  bool can = vcl::TInplaceEditList::EditCanModify() && (Grid() == nullptr || Grid()->CanEditModify());
  return can && !IsListOnly();
}

// Loads the current cell into the editor. A pick-list cell that has no list or is not editable
// gets the plain style, so no button appears on it.
void TNewInplaceEdit::UpdateContents() {
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr) return vcl::TInplaceEditList::UpdateContents();
  int col = g->Col(), row = g->Row();
  const TControlInfo* info = g->GetControlInfoForCell(col, row);
  if (info->Kind() == 1)
    SetEditStyle(vcl::esEllipsis);
  else if (info->Kind() == 3 && info->PickList() != nullptr && g->GetCellEditable(col, row))
    SetEditStyle(vcl::esPickList);
  else
    SetEditStyle(vcl::esSimple);
  vcl::TInplaceEditList::UpdateContents();
  // From here on the editor counts as belonging to this cell. CanEditShow compares the record with
  // the current cell to notice that the cell was left.
  EditCol = col;
  EditRow = row;
  RevertText = GridCellText(g, col, row);
  // Takes over a start that the grid announced before this editor existed, so that OnBeforeEdit
  // does not fire twice for one edit.
  if (std::exchange(g->startedBeforeEditor_, false)) EditStarted = true;
  SetFont(g->GetFontForCell(col, row));
  SetColor(g->GetCellColor(col, row));
  Multiline = g->EditMultiline;
  Modified = false;
}

void TNewInplaceEdit::BoundsChanged() {
  // The text runs from 2 pixels in to 2 short of the right edge or button.
  vcl::TInplaceEditList::BoundsChanged();
}

// Fills the items and the second parts in parallel, so that one index fits both. Without a list
// both stay empty, which also removes what an earlier cell left there.
void TNewInplaceEdit::DoGetPickListItems() {
  TStringAlignGrid* g = AlignGrid();
  vcl::TStrings* items = PickList()->Items();
  TGridStrings& values = PopupList()->Values;
  items->Clear();
  values.Clear();
  TGridStrings* list = g != nullptr ? g->GetCellPickList(g->Col(), g->Row()) : nullptr;
  if (list == nullptr) return;
  for (int i = 0; i < list->Count(); ++i) {
    items->Add(ShownPart(list->Get(i)));
    values.Add(SecondPart(list->Get(i)));
  }
  DropDownRows = std::max(1, list->DropDownCount);
  // Items as high as the text of the cell's font; the list takes the cell's colours.
  vcl::TBitmap measure;
  measure.Canvas()->Font()->Assign(g->GetFontForCell(g->Col(), g->Row()));
  PickList()->ItemHeight = std::max(14, measure.Canvas()->TextHeight("w"));
  PickList()->SetColor(g->GetCellColor(g->Col(), g->Row()));
}

void TNewInplaceEdit::EnterItem(const AnsiString& item) {
  TStringAlignGrid* g = AlignGrid();
  // The cell first: the editor's change then takes it as the text Esc restores.
  if (g != nullptr && HasRecordedCell()) g->SetEditText(EditCol, EditRow, item);
  SetText(item);
  // The cell already holds the item, so nothing is left to store.
  Modified = false;
  if (g != nullptr) g->DoComboBoxClick();
  SelectAll();
}

// Visibility and index are read before the inherited call closes the list. A list that was not
// open, a dismissed one, or one without a selection changes nothing.
void TNewInplaceEdit::CloseUp(bool Accept) {
  bool shown = ListVisible();
  int index = shown ? PickList()->ItemIndex() : -1;
  vcl::TInplaceEditList::CloseUp(Accept);
  if (!shown || !Accept || index < 0) return;
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr || !HasRecordedCell() || (!g->CanEditModify() && ReadOnly)) return;
  // The shown part of the line goes into the cell; the second part stays in the popup's Values.
  g->SetEditText(EditCol, EditRow, PickList()->Items()->Get(index));
  g->DoComboBoxClick();
  Modified = true;
}

void TNewInplaceEdit::ToggleCheckBox() {
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr || !HasRecordedCell()) return;
  const TControlInfo* info = g->GetControlInfoForCell(EditCol, EditRow);
  AnsiString text = GridCellText(g, EditCol, EditRow) == info->CheckedValue() ? info->UncheckedValue()
                                                                              : info->CheckedValue();
  // The cell is written before the editor, because Change takes the cell's stored text as the one
  // to restore.
  g->SetEditText(EditCol, EditRow, text);
  SetText(text);
  Modified = false;
  g->Invalidate();
}

void TNewInplaceEdit::KeyDown(vcl::Word& key, vcl::TShiftState shift) {
  TStringAlignGrid* g = AlignGrid();
  bool alt = shift.Contains(vcl::ssAlt), ctrl = shift.Contains(vcl::ssCtrl);
  if (g == nullptr) return vcl::TInplaceEditList::KeyDown(key, shift);
  if (EditStyle() == vcl::esPickList) {
    // Kept aside because DoDropDownKeys receives the key by reference and may change it.
    const vcl::Word pressed = key;
    if (DoDropDownKeys(key, shift)) {
      // Enter or Esc closed the list: the edit goes on without their characters.
      if (pressed == vcl::VK_RETURN || pressed == vcl::VK_ESCAPE)
        eatChar_ = pressed == vcl::VK_RETURN ? '\r' : 27;
      return;
    }
  }
  // Alt+Enter stands in for a click on the ellipsis button.
  if (EditStyle() == vcl::esEllipsis && key == vcl::VK_RETURN && shift == vcl::TShiftState{vcl::ssAlt} &&
      !Multiline) {
    key = 0;
    DoEditButtonClick();
    return;
  }
  // Enter goes to the grid, which ends the edit and may move on. If the grid took it, the
  // character that follows is dropped in KeyPress and cannot act on the newly opened cell.
  if (key == vcl::VK_RETURN && !alt && !ctrl && !Multiline) {
    g->KeyDown(key, shift);
    if (key == 0) eatChar_ = '\r';
    key = 0;
    return;
  }
  // Esc is handled as a character (KeyPress).
  if (key == vcl::VK_ESCAPE && !Multiline) return;
  // Delete would remove text that may only be one of the given values.
  if (key == vcl::VK_DELETE && !(shift == vcl::TShiftState{vcl::ssCtrl}) && (IsCheckBox() || IsListOnly())) {
    key = 0;
    return;
  }
  // These keys move the caret within the text. The inherited KeyDown could pass them to the grid,
  // which would change the cell.
  if (Multiline) {
    switch (key) {
      case vcl::VK_PRIOR:
      case vcl::VK_NEXT:
      case vcl::VK_END:
      case vcl::VK_HOME:
      case vcl::VK_LEFT:
      case vcl::VK_RIGHT:
      case vcl::VK_UP:
      case vcl::VK_DOWN:
        return;
      default:
        break;
    }
  }
  vcl::TInplaceEditList::KeyDown(key, shift);
}

void TNewInplaceEdit::KeyPress(char& key) {
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr) return vcl::TInplaceEditList::KeyPress(key);
  // The mark is cleared by the next character, whichever it is, so it can swallow one at most.
  if (const char eat = std::exchange(eatChar_, 0); eat != 0 && key == eat) {
    key = 0;
    return;
  }
  if (!HasRecordedCell()) {
    key = 0;
    return;
  }
  if (ReadOnly) return vcl::TInplaceEditList::KeyPress(key);
  if (key == '\r' && Multiline && !g->CanEditModify()) {
    key = 0;
    return;
  }
  // Esc puts the old text back and then goes on as an Enter character, so the inherited code
  // closes the editor as it does for Enter. The notice is posted and therefore arrives after this
  // key has been handled.
  if (key == 27 && !Multiline) {
    SetText(RevertText);
    Modified = false;
    vcl::PostMessage(g->Handle(), WM_EDITCANCELLED, vcl::WPARAM(EditCol), vcl::LPARAM(EditRow));
    key = '\r';
  } else if (key == '\t') {
    key = 0;
    return;
  } else if (vcl::Byte(key) >= 0x20 && !g->CanEditAcceptKey(key)) {
    key = 0;
    vcl::Beep();
    return;
  } else if ((vcl::Byte(key) >= 0x20 || key == '\b' || key == 22 || key == 24) && !g->CanEditModify()) {
    key = 0;
    return;
  }
  // Space toggles; other characters are swallowed so that they cannot overwrite the stored value.
  if (IsCheckBox()) {
    if (key == ' ') ToggleCheckBox();
    key = 0;
    return;
  }
  // Typing selects an item instead of entering text. With the list closed its items are loaded
  // first, so the search also works without dropping it down. A match is written to the cell at
  // once.
  if (EditStyle() == vcl::esPickList && IsListOnly() && key != '\r') {
    if (!ListVisible()) DoGetPickListItems();
    if (vcl::Byte(key) >= 0x20 || key == '\b') {
      int index = Search.Find(*PickList()->Items(), key);
      if (index >= 0) {
        if (ListVisible()) PickList()->SetItemIndex(index);
        EnterItem(PickList()->Items()->Get(index));
      }
    }
    key = 0;
    return;
  }
  vcl::TInplaceEditList::KeyPress(key);
}

// Clicks on the button go to the inherited code. For a ListOnly cell, a left click elsewhere opens
// the list, or closes it without accepting.
void TNewInplaceEdit::MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) {
  if (IsCheckBox()) return ToggleCheckBox();
  TRect b = ButtonRect();
  bool inButton = x >= b.Left && x < b.Right && y >= b.Top && y < b.Bottom;
  // A ListOnly pick list drops down from anywhere in the editor.
  if (button == vcl::mbLeft && EditStyle() == vcl::esPickList && IsListOnly() && !inButton) {
    if (ListVisible())
      CloseUp(false);
    else
      DropDown();
    return;
  }
  vcl::TInplaceEditList::MouseDown(button, shift, x, y);
}

void TNewInplaceEdit::Change() {
  vcl::TInplaceEditList::Change();
  if (TStringAlignGrid* g = AlignGrid(); g != nullptr && HasRecordedCell())
    RevertText = GridCellText(g, EditCol, EditRow);
}

void TNewInplaceEdit::DoEditButtonClick() {
  vcl::TInplaceEditList::DoEditButtonClick();
  if (TStringAlignGrid* g = AlignGrid()) g->DoEditButtonClick();
}

// A real exit closes the list without accepting and lets the grid end the edit. Focus moves within
// the grid, or an editor that is already hidden, take the inherited path only.
void TNewInplaceEdit::DoExit() {
  TStringAlignGrid* g = AlignGrid();
  if (g == nullptr || g->MovingFocus() || !Visible()) return vcl::TInplaceEditList::DoExit();
  CloseUp(false);
  g->FocusLeaves();
}

void TNewInplaceEdit::Paint() {
  TStringAlignGrid* g = AlignGrid();
  if (g != nullptr && IsCheckBox()) {
    // The check box of the cell with a focus rectangle instead of the text.
    TRect r = ClientRect();
    g->DrawCheckBoxOn(*Canvas(), EditCol, EditRow, r);
    Canvas()->DrawFocusRect(r);
    return;
  }
  vcl::TInplaceEditList::Paint();
}

}  // namespace dizo
