// Standard controls: labels, edits, memos, buttons, check boxes, radio
// buttons, group boxes, combo boxes and list boxes. Each keeps its state
// (text, caret, items, selection) itself and paints itself.
#pragma once

#include <algorithm>
#include <memory>

#include "platform/rtl/Strings.h"
#include "platform/vcl/Controls.h"
#include "platform/vcl/ScrollBars.h"

namespace vcl {

class TCustomLabel : public TGraphicControl {
  VCL_CLASS(TCustomLabel, TGraphicControl)
  explicit TCustomLabel(TComponent* AOwner);
  TWinControl* FocusControl = nullptr;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool Transparent = false;
  bool WordWrap = false;
  bool ShowAccelChar = true;

 protected:
  void Paint() override;
  bool StoreText(const AnsiString& s) override;
  // Sizes an autosized label to its caption in its font.
  virtual void AdjustBounds();
  void Notification(TComponent* component, TOperation operation) override;
  VCL_MESSAGE(TCustomLabel, CM_DIALOGCHAR, CMDialogChar)
  VCL_MESSAGE(TCustomLabel, CM_FONTCHANGED, CMFontChanged)

 private:
  bool autoSize_ = true;
};

class TLabel : public TCustomLabel {
  VCL_CLASS(TLabel, TCustomLabel)
  explicit TLabel(TComponent* AOwner);
};

enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };
VCL_DECLARE_ENUM(TEditCharCase)

class TCustomEdit : public TCustomControl {
  VCL_CLASS(TCustomEdit, TCustomControl)
  explicit TCustomEdit(TComponent* AOwner);

  int SelStart() const { return selStart_; }
  void SetSelStart(int v);
  int SelLength() const { return selLength_; }
  void SetSelLength(int v);
  AnsiString SelText() const;
  void SetSelText(const AnsiString& s);
  void SelectAll();
  void Clear() { SetText({}); }
  bool ReadOnly = false;
  int MaxLength = 0;  // bytes; 0 = no limit
  char PasswordChar = 0;
  TEditCharCase CharCase = ecNormal;
  TBorderStyle BorderStyle = bsSingle;
  bool Modified = false;
  bool AutoSelect = true;
  TNotifyEvent OnChange;

  void CutToClipboard() { Perform(WM_CUT); }
  void CopyToClipboard() { Perform(WM_COPY); }
  void PasteFromClipboard() { Perform(WM_PASTE); }
  UINT DlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }

 protected:
  void Paint() override;
  bool StoreText(const AnsiString& s) override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  void DefaultChar(char ch) override;
  virtual void Change();
  // Replaces the selection by typed or pasted text (MaxLength, CharCase,
  // ReadOnly apply); true when the text changed.
  bool ReplaceSelection(const AnsiString& s);
  void DoEnter() override;
  VCL_MESSAGE(TCustomEdit, CM_TEXTCHANGED, CMTextChanged)
  VCL_MESSAGE(TCustomEdit, WM_CUT, WMCut)
  VCL_MESSAGE(TCustomEdit, WM_COPY, WMCopy)
  VCL_MESSAGE(TCustomEdit, WM_PASTE, WMPaste)
  VCL_MESSAGE(TCustomEdit, WM_CLEAR, WMClear)

  int selStart_ = 0;
  int selLength_ = 0;
  int anchor_ = 0;
};

class TEdit : public TCustomEdit {
  VCL_CLASS(TEdit, TCustomEdit)
  explicit TEdit(TComponent* AOwner);
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
VCL_DECLARE_ENUM(TScrollStyle)

class TMemo : public TCustomEdit {
  VCL_CLASS(TMemo, TCustomEdit)
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  // The lines of the text (CR LF separated); edits through it change the text.
  TStrings* Lines() { return lines_.get(); }
  TScrollStyle ScrollBars = ssNone;
  bool WordWrap = true;
  bool WantReturns = true;
  bool WantTabs = false;
  UINT DlgCode() const override;

  // The scroll bars that ScrollBars asks for (shown, disabled while there is
  // nothing to scroll); the memo scrolls by lines and, without WordWrap,
  // sideways by pixels, with or without them.
  TStdScrollBar& VertScrollBar();
  TStdScrollBar& HorzScrollBar();
  TRect VertScrollBarRect() const;
  TRect HorzScrollBarRect() const;
  // The first line shown (counting wrapped lines) and the sideways offset.
  int TopLine() const { return topLine_; }
  int HorzOffset() const { return hOffset_; }
  int LineHeight() const;
  // The lines shown at once.
  int VisibleLineCount() const;
  // Scrolls so that the caret's line is in view.
  void ScrollCaret();

 protected:
  void Paint() override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  void DefaultChar(char ch) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  VCL_MESSAGE(TMemo, WM_VSCROLL, WMVScroll)
  VCL_MESSAGE(TMemo, WM_HSCROLL, WMHScroll)
  VCL_MESSAGE(TMemo, WM_MOUSEWHEEL, WMMouseWheel)

 private:
  // The text area: inside the border and beside the bars.
  TRect TextArea() const;
  // The shown lines of each line of the text (more than one when wrapped).
  std::vector<int> WrappedLines() const;
  void SyncScrollBars() const;
  std::unique_ptr<TStrings> lines_;
  mutable TStdScrollBar vbar_{sbVertical};
  mutable TStdScrollBar hbar_{sbHorizontal};
  TStdScrollBar* tracking_ = nullptr;
  int topLine_ = 0;
  int hOffset_ = 0;
};

class TButtonControl : public TWinControl {
  VCL_CLASS(TButtonControl, TWinControl)
  explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
  VCL_CLASS(TButton, TButtonControl)
  explicit TButton(TComponent* AOwner);
  bool Default = false;
  bool Cancel = false;
  int ModalResult = 0;
  // A click also sets the parent form's ModalResult to ModalResult.
  void Click() override;
  UINT DlgCode() const override { return DLGC_BUTTON; }
  void PaintWindow(TCanvas& canvas) override;

 protected:
  void DefaultKeyDown(Word key, TShiftState shift) override;
  // The push button's frame (a dark edge when Default or focused) with the
  // font set; returns the face inside it.
  TRect PaintButtonFrame(TCanvas& canvas, bool focused);
  // The focus rectangle inside the face.
  static void PaintButtonFocus(TCanvas& canvas, TRect face);
  VCL_MESSAGE(TButton, CM_DIALOGKEY, CMDialogKey)
  VCL_MESSAGE(TButton, CM_DIALOGCHAR, CMDialogChar)
  bool pressed_ = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
VCL_DECLARE_ENUM(TCheckBoxState)

class TCustomCheckBox : public TButtonControl {
  VCL_CLASS(TCustomCheckBox, TButtonControl)
  explicit TCustomCheckBox(TComponent* AOwner);
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  // Fires OnClick on a change, as the platform does.
  void SetState(TCheckBoxState s);
  bool AllowGrayed = false;
  TAlignment Alignment = taRightJustify;
  // Unchecked -> checked -> grayed (when allowed) -> unchecked.
  virtual void Toggle();
  void PaintWindow(TCanvas& canvas) override;

 protected:
  void Click() override;
  void DefaultChar(char ch) override;
  VCL_MESSAGE(TCustomCheckBox, CM_DIALOGCHAR, CMDialogChar)
  TCheckBoxState state_ = cbUnchecked;
  bool clicking_ = false;
};

class TCheckBox : public TCustomCheckBox {
  VCL_CLASS(TCheckBox, TCustomCheckBox)
  explicit TCheckBox(TComponent* AOwner);
};

class TRadioButton : public TButtonControl {
  VCL_CLASS(TRadioButton, TButtonControl)
  explicit TRadioButton(TComponent* AOwner);
  bool Checked() const { return checked_; }
  // Checking unchecks the other radio buttons of the same parent.
  void SetChecked(bool v);
  void PaintWindow(TCanvas& canvas) override;

 protected:
  void Click() override;
  void DefaultChar(char ch) override;
  bool checked_ = false;
  bool setting_ = false;
};

class TCustomGroupBox : public TCustomControl {
  VCL_CLASS(TCustomGroupBox, TCustomControl)
  explicit TCustomGroupBox(TComponent* AOwner);
  TRect ClientRect() const override;

 protected:
  void Paint() override;
};

class TGroupBox : public TCustomGroupBox {
  VCL_CLASS(TGroupBox, TCustomGroupBox)
  explicit TGroupBox(TComponent* AOwner);
};

enum TOwnerDrawStateItem {
  odSelected,
  odGrayed,
  odDisabled,
  odChecked,
  odFocused,
  odDefault,
  odComboBoxEdit
};
using TOwnerDrawState = Set<TOwnerDrawStateItem>;
using TDrawItemEvent = TEvent<void(TWinControl* Control, int Index, TRect Rect, TOwnerDrawState State)>;
using TMeasureItemEvent = TEvent<void(TWinControl* Control, int Index, int& Height)>;

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
VCL_DECLARE_ENUM(TComboBoxStyle)

class TCustomComboBox : public TCustomEdit {
  VCL_CLASS(TCustomComboBox, TCustomEdit)
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;
  TStrings* Items() { return items_.get(); }
  TComboBoxStyle Style = csDropDown;
  int ItemIndex() const { return itemIndex_; }
  // -1 clears; an index outside the items raises EListError... as the
  // platform ignores it, this keeps the old index.
  void SetItemIndex(int index);
  int ItemHeight = 16;
  int DropDownCount = 8;
  bool DroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool v);
  // The drop-down list's width: never narrower than the combo (also
  // CB_GETDROPPEDWIDTH and CB_SETDROPPEDWIDTH); 0 restores the default.
  int DroppedWidth() const { return std::max(droppedWidth_, Width()); }
  void SetDroppedWidth(int width) { droppedWidth_ = std::max(0, width); }
  // Where the list drops, in screen coordinates: below the combo, left
  // aligned, DropDownCount items high (fewer when there are fewer items).
  TRect DropDownRect() const;
  bool Sorted = false;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  UINT DlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  // Draws item index in rect (owner drawn: OnDrawItem).
  void DrawItem(TCanvas& canvas, int index, TRect rect, TOwnerDrawState state);

 protected:
  void Paint() override;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  void DefaultChar(char ch) override;
  void ItemsChanged(TObject*);
  void SelectItem(int index, bool byUser);
  VCL_MESSAGE(TCustomComboBox, CB_GETDROPPEDWIDTH, CBGetDroppedWidth)
  VCL_MESSAGE(TCustomComboBox, CB_SETDROPPEDWIDTH, CBSetDroppedWidth)
  std::unique_ptr<TStringList> items_;
  int itemIndex_ = -1;
  bool droppedDown_ = false;
  int droppedWidth_ = 0;
};

class TComboBox : public TCustomComboBox {
  VCL_CLASS(TComboBox, TCustomComboBox)
  explicit TComboBox(TComponent* AOwner);
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
VCL_DECLARE_ENUM(TListBoxStyle)

class TCustomListBox : public TCustomControl {
  VCL_CLASS(TCustomListBox, TCustomControl)
  explicit TCustomListBox(TComponent* AOwner);
  ~TCustomListBox() override;
  TStrings* Items() { return items_.get(); }
  TListBoxStyle Style = lbStandard;
  int ItemHeight = 16;
  int ItemIndex() const { return itemIndex_; }
  void SetItemIndex(int index);
  bool MultiSelect = false;
  bool Selected(int index) const;
  void SetSelected(int index, bool v);
  int SelCount() const;
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int v);
  bool Sorted = false;
  TBorderStyle BorderStyle = bsSingle;
  // The rectangle of the item in client coordinates (empty when out of view).
  TRect ItemRect(int index) const;
  // The item at p, or -1 (existing: only a real item; else Count when below the last).
  int ItemAtPos(TPoint p, bool existing) const;
  void Clear() { items_->Clear(); }
  TDrawItemEvent OnDrawItem;
  UINT DlgCode() const override { return DLGC_WANTARROWS | DLGC_WANTCHARS; }
  // The vertical bar, shown while the items do not all fit; its position
  // is TopIndex.
  TStdScrollBar& VertScrollBar();
  TRect VertScrollBarRect() const;

 protected:
  void Paint() override;
  virtual void DrawItem(int index, TRect rect, TOwnerDrawState state);
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
  VCL_MESSAGE(TCustomListBox, WM_VSCROLL, WMVScroll)
  VCL_MESSAGE(TCustomListBox, WM_MOUSEWHEEL, WMMouseWheel)
  void SyncScrollBar() const;
  mutable TStdScrollBar vbar_{sbVertical};
  bool tracking_ = false;
  void DefaultKeyDown(Word key, TShiftState shift) override;
  void ItemsChanged(TObject*);
  void MoveTo(int index, TShiftState shift);
  int VisibleCount() const;
  int Border() const { return BorderStyle == bsSingle ? 2 : 0; }
  std::unique_ptr<TStringList> items_;
  std::vector<bool> selected_;
  int itemIndex_ = -1;
  int topIndex_ = 0;
};

class TListBox : public TCustomListBox {
  VCL_CLASS(TListBox, TCustomListBox)
  explicit TListBox(TComponent* AOwner);
};

}  // namespace vcl
