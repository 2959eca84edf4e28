// TSelectPanel: a group box that collects the values of one query
// condition as a range (a from and a to edit, each with a lookup button),
// as a list of single values (a list view with a lookup, a delete and a
// clear button), or as the user's choice between the two through a check
// box in its frame. It puts a typed range in order when it is left, removes
// duplicate list values and asks its owner form for lookups with the lookup
// message; it builds no query text: the owner reads the edits and the list.
#pragma once

#include <memory>

#include "controls/BitCheckBox.h"
#include "controls/F2Button.h"
#include "controls/GSpeedButton.h"
#include "platform/rtl/DateUtils.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/ListView.h"
#include "platform/vcl/MaskEdit.h"
#include "platform/vcl/Messages.h"
#include "platform/vcl/StdCtrls.h"

namespace dizo {

using vcl::AnsiString;
using vcl::TObject;

enum TSelectStyle { sp_Range, sp_Discrete, sp_UserChoice };
enum TValueType { vt_String, vt_Number, vt_Date, vt_Time, vt_Float, vt_OtherMask };
enum TSelectDateType { dt_NoneCare, dt_YYYYMMDD, dt_MMDDYYYY, dt_DDMMYYYY, dt_YYMMDD, dt_YYYMMDD };
enum TCheckDuplicate { cd_None, cd_CheckCase, cd_CaseInsensitive };
VCL_DECLARE_ENUM(TSelectStyle)
VCL_DECLARE_ENUM(TValueType)
VCL_DECLARE_ENUM(TSelectDateType)
VCL_DECLARE_ENUM(TCheckDuplicate)

// How a range is put in order.
struct TRangeRules {
  TValueType ValueType = vt_String;
  TSelectDateType DateType = dt_NoneCare;
  AnsiString DateSign = "/";
  bool AutoChangeDateSite = true;
  bool UseDiscard = false;
  AnsiString Discard;
  AnsiString EmptyMaskText;  // what an empty edit shows under the mask
};

// A typed date by the layout and separator: one separator adds the day
// "01" (after the month for month-first layouts, in front for day-first),
// two keep the text; the two-digit and three-digit year layouts count from
// 1911. False for no date (empty, the empty-mask text, another number of
// separators, a part that is no number, an impossible date, dt_NoneCare).
bool ReadSelectDate(const AnsiString& Text, TSelectDateType Type, const AnsiString& Sign,
                    const AnsiString& EmptyMaskText, vcl::TDateTime& Date);
// Whether the from and to texts are to be swapped. Numbers are 64-bit
// integers (0 for no number); a date that cannot be read counts as the
// earliest; decimals compare as typed (EConvertError for a text that is no
// decimal number); other masks are never swapped.
bool RangeOutOfOrder(const TRangeRules& Rules, const AnsiString& From, const AnsiString& To);

class TSelectPanel;

// The inner controls.
class TRuoCheckBox : public TBitCheckBox {
  VCL_CLASS(TRuoCheckBox, TBitCheckBox)
  using TBitCheckBox::TBitCheckBox;
};

class TRuoMaskEdit : public vcl::TMaskEdit {
  VCL_CLASS(TRuoMaskEdit, vcl::TMaskEdit)
  using vcl::TMaskEdit::TMaskEdit;
  // While the panel changes the mask, the change event is not fired.
  bool SuppressChange = false;

 protected:
  void Change() override;
};

class TRuoListView : public vcl::TListView {
  VCL_CLASS(TRuoListView, vcl::TListView)
  using vcl::TListView::TListView;

 protected:
  // Takes the focus first; the press is handled only when it got it.
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y) override;
};

// A lookup button of the panel: the lookup message for its control, then
// the panel's OnOpenWinClick.
class TSelectLookupButton : public TF2Button {
  VCL_CLASS(TSelectLookupButton, TF2Button)
  using TF2Button::TF2Button;
  TSelectPanel* Panel = nullptr;
  vcl::TWinControl* Target = nullptr;  // when the button does not place itself
  void Click() override;
};

using TOpenWinClickEvent = vcl::TEvent<void(TObject* SenderParent, TObject* Sender)>;
using TDeleteClickEvent = vcl::TEvent<void(TObject* Sender, bool& Accept)>;
using TStyleChangingEvent =
    vcl::TEvent<void(TObject* Sender, TSelectStyle NowStyle, TSelectStyle& NewStyle, bool& Accept)>;
using TStyleChangeEvent = vcl::TEvent<void(TObject* Sender, TSelectStyle OldStyle, TSelectStyle NewStyle)>;
using TListViewSelectItemEvent =
    vcl::TEvent<void(TObject* Sender, vcl::TListItem* xItem, int xIndex, bool xIsSelect)>;

class TSelectPanel : public vcl::TCustomGroupBox {
  VCL_CLASS(TSelectPanel, vcl::TCustomGroupBox)
  explicit TSelectPanel(vcl::TComponent* AOwner);
  ~TSelectPanel() override;

  // --- Inner controls, in the order of ChildHints.
  TRuoCheckBox* ChoiceBox = nullptr;
  TRuoMaskEdit* FromEdit = nullptr;
  TSelectLookupButton* FromButton = nullptr;
  TRuoMaskEdit* ToEdit = nullptr;
  TSelectLookupButton* ToButton = nullptr;
  TRuoListView* ValueList = nullptr;
  TSelectLookupButton* ListButton = nullptr;
  TGSpeedButton* DeleteButton = nullptr;
  TGSpeedButton* ClearButton = nullptr;
  vcl::TLabel* FromLabel = nullptr;
  vcl::TLabel* ToLabel = nullptr;
  vcl::TPanel* RangePanel = nullptr;
  vcl::TPanel* ListPanel = nullptr;

  // --- Properties.
  TSelectStyle Style() const { return style_; }
  // Asks OnStyleChanging (which may change the style or refuse), shows the
  // style's controls, swaps the size with OtherWidth and OtherHeight when
  // the range style is entered or left (not with UseVertical, not while
  // loading), lays out, then OnStyleChange.
  void SetStyle(TSelectStyle Value);
  bool UserChoice() const { return userChoice_; }
  // Only in sp_UserChoice: as a click on the choice box.
  void SetUserChoice(bool Value);
  const AnsiString& HintWord() const { return hintWord_; }
  void SetHintWord(const AnsiString& Value);
  vcl::TStrings* BeginWords() const { return beginWords_.get(); }
  vcl::TStrings* FinalWords() const { return finalWords_.get(); }
  vcl::TStrings* ChildHints() const { return childHints_.get(); }
  bool UseVertical() const { return useVertical_; }
  // Only in sp_Range; swaps the size (not while loading) and lays out.
  void SetUseVertical(bool Value);
  int OtherWidth = 200;
  int OtherHeight = 105;
  bool CanOpenWin() const { return canOpenWin_; }
  void SetCanOpenWin(bool Value);
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int Value);
  TRangeRules Rules;  // ValueType, DateType, DateSign, AutoChangeDateSite, UseDiscard, Discard
  const AnsiString& EditMask() const { return editMask_; }
  void SetEditMask(const AnsiString& Value);
  TCheckDuplicate CheckDuplicate() const { return checkDuplicate_; }
  void SetCheckDuplicate(TCheckDuplicate Value);
  bool SortListBox() const { return sortListBox_; }
  void SetSortListBox(bool Value);
  vcl::TListItems* Items() const { return ValueList->Items(); }
  bool ColumnsAutoSize = true;  // kept only

  // Range mode: sp_Range, or sp_UserChoice with the choice box checked.
  bool InRangeMode() const;
  // Removes duplicate list captions (unless in range mode).
  void RemoveDuplicates();
  // Sorts the list by a column (0: the caption); the same column again
  // reverses the order.
  void SortByColumn(int Column);
  void SetFocus();
  void SetEnabled(bool Value) override;
  void SetBounds(int Left, int Top, int Width, int Height) override;
  // Lays the inner controls out for the style.
  void LayoutControls();

  // --- Events.
  TOpenWinClickEvent OnOpenWinClick;
  vcl::TNotifyEvent OnClearClick;
  TDeleteClickEvent OnDeleteClick;
  vcl::TNotifyEvent OnTypeClick;
  TStyleChangingEvent OnStyleChanging;
  TStyleChangeEvent OnStyleChange;
  TListViewSelectItemEvent OnItemSelect;
  vcl::TLVChangeEvent OnItemChange;
  vcl::TLVChangingEvent OnItemChanging;

  // The lookup of a button: the control focused, the message sent, then
  // OnOpenWinClick.
  void LookupClicked(vcl::TWinControl* Control);

 protected:
  void DoExit() override;
  void Loaded() override;
  void Resize() override;
  VCL_MESSAGE(TSelectPanel, vcl::CM_FONTCHANGED, CMFontChanged)

 private:
  void ApplyHints(TObject*);
  void WordsChanged(TObject*);
  void ChoiceClick(TObject*);
  void DeleteClick(TObject*);
  void ClearClick(TObject*);
  void ListColumnClick(TObject*, vcl::TListColumn* Column);
  void ListSelectItem(TObject*, vcl::TListItem* Item, bool Selected);
  void ListChange(TObject*, vcl::TListItem* Item, vcl::TItemChange Change);
  void ListChanging(TObject*, vcl::TListItem* Item, vcl::TItemChange Change, bool& Allow);
  void InnerKeyDown(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void InnerKeyUp(TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void InnerKeyPress(TObject* Sender, char& Key);
  void InnerClick(TObject* Sender);
  void InnerDblClick(TObject* Sender);
  void InnerMouseDown(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void InnerMouseUp(TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, int X, int Y);
  void InnerMouseMove(TObject* Sender, vcl::TShiftState Shift, int X, int Y);
  // The Sender an inner control's mouse event names, and its position.
  TObject* MouseSender(TObject* Sender, int& X, int& Y);
  void UpdateVisibility();
  void SwapSize();
  void LayoutRange(bool Vertical);
  void LayoutList();
  AnsiString WordLine(const vcl::TStrings* Words, int Line) const;
  void UpdateWordCaptions();
  int CaptionHeight();

  TSelectStyle style_ = sp_Range;
  bool userChoice_ = true;
  AnsiString hintWord_;
  std::unique_ptr<vcl::TStringList> beginWords_, finalWords_, childHints_;
  bool useVertical_ = false;
  bool canOpenWin_ = true;
  int glyphIndex_ = 8;
  AnsiString editMask_;
  TCheckDuplicate checkDuplicate_ = cd_None;
  bool sortListBox_ = false;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
  bool laying_ = false;
};

}  // namespace dizo
