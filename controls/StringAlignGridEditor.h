// The string align grid's in-place editor: plain text, edit masks, an
// ellipsis button, a drop-down pick list with incremental search, and check-
// box cells toggled by Space or any mouse button. It records the cell it was
// set up for and the text that Esc restores.
#pragma once

#include "controls/StringAlignGrid.h"

namespace dizo {

// Incremental search over a list's items: a key more than 2000 ms after the
// last starts a new search text, which holds at most 32 characters.
struct TIncrementalSearch {
  AnsiString SearchText;
  vcl::DWORD SearchTick = 0;
  static constexpr vcl::DWORD Pause = 2000;
  static constexpr size_t MaxLength = 32;
  // The first item that begins with the search text after the key (ignoring
  // case), else the first that begins with the key alone; -1 when none.
  int Find(const vcl::TStrings& items, char key);
};

// The drop-down list of a pick-list cell: a parentless tool window on top of
// the forms, so that it can pass the form's edges; the editor keeps the
// focus. It keeps the second parts of the pick-list lines beside the items.
class TPopupListbox : public vcl::TGridPopupList {
  VCL_CLASS(TPopupListbox, vcl::TGridPopupList)
  explicit TPopupListbox(vcl::TComponent* AOwner);
  AnsiString Delimiter = "\t";
  TGridStrings Values;
  TIncrementalSearch Search;

 protected:
  void KeyPress(char& key) override;
};

class TNewInplaceEdit : public vcl::TInplaceEditList {
  VCL_CLASS(TNewInplaceEdit, vcl::TInplaceEditList)
  explicit TNewInplaceEdit(vcl::TComponent* AOwner);

  TStringAlignGrid* AlignGrid() const;
  TMyAlign Alignment = alLeft;
  int EditCol = -1, EditRow = -1;  // the recorded cell
  bool EditStarted = false;
  AnsiString RevertText;
  TIncrementalSearch Search;
  // The drop-down list (made at the first pick-list cell).
  TPopupListbox* PopupList() { return static_cast<TPopupListbox*>(PickList()); }

  bool HasRecordedCell() const { return EditCol >= 0 && EditRow >= 0; }
  void ForgetCell() { EditCol = EditRow = -1; }
  bool EditCanModify() override;
  void UpdateContents() override;
  // Space and the mouse on a check-box cell: checked becomes unchecked, any
  // other text checked.
  void ToggleCheckBox();
  void MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y) override;
  // An accepted item also goes into the cell and fires OnComboBoxClick.
  void CloseUp(bool Accept) override;

 protected:
  void BoundsChanged() override;
  void DoGetPickListItems() override;
  void KeyDown(vcl::Word& key, vcl::TShiftState shift) override;
  void KeyPress(char& key) override;
  void DoExit() override;
  void DoEditButtonClick() override;
  void Paint() override;
  vcl::TGridPopupList* CreatePickList() override;
  // Each change takes the cell's stored text as the text Esc restores (a
  // pick-list value has gone into the cell already).
  void Change() override;

 private:
  bool IsCheckBox() const;
  bool IsListOnly() const;
  // Enters the item: the editor text and the cell take it.
  void EnterItem(const AnsiString& item);
  // The character of a key that was handled as a key (Enter taken by the
  // grid, Enter or Esc closing the list): dropped when it follows.
  char eatChar_ = 0;
};

}  // namespace dizo
