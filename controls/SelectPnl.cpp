/*
 * Lets the user enter either a from-to range or a list of values. The style, together with the
 * choice box in sp_UserChoice, decides which of two inner panels shows; setters then run
 * UpdateVisibility and LayoutControls, and the laying_ flag keeps layout passes from nesting. Two
 * free functions read dates and tell whether a range is reversed; DoExit uses them with Rules to
 * exchange the two edits. Events of the inner controls are raised again as the panel's own, and
 * lookup buttons send a message to the owner form.
 */
#include "controls/SelectPnl.h"

#include <algorithm>

#include "controls/LookupMessages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_ENUM(TSelectStyle, "sp_Range", "sp_Discrete", "sp_UserChoice")
VCL_IMPLEMENT_ENUM(TValueType, "vt_String", "vt_Number", "vt_Date", "vt_Time", "vt_Float", "vt_OtherMask")
VCL_IMPLEMENT_ENUM(TSelectDateType, "dt_NoneCare", "dt_YYYYMMDD", "dt_MMDDYYYY", "dt_DDMMYYYY", "dt_YYMMDD",
                   "dt_YYYMMDD")
VCL_IMPLEMENT_ENUM(TCheckDuplicate, "cd_None", "cd_CheckCase", "cd_CaseInsensitive")
VCL_IMPLEMENT_CLASS(TRuoCheckBox)
VCL_IMPLEMENT_CLASS(TRuoMaskEdit)
VCL_IMPLEMENT_CLASS(TRuoListView)
VCL_IMPLEMENT_CLASS(TSelectLookupButton)
VCL_IMPLEMENT_CLASS(TSelectPanel)

VCL_PUBLISHED(TSelectPanel) {
  // SetUserChoice and SetUseVertical ignore calls that do not fit the current style, so Style has
  // to be set before either of them.
  Prop("Style", &TSelectPanel::Style, &TSelectPanel::SetStyle);
  Prop("UserChoice", &TSelectPanel::UserChoice, &TSelectPanel::SetUserChoice);
  Prop("HintWord", &TSelectPanel::HintWord, &TSelectPanel::SetHintWord);
  Prop("BeginWords", [](TSelectPanel& p) { return p.BeginWords(); });
  Prop("FinalWords", [](TSelectPanel& p) { return p.FinalWords(); });
  Prop("ChildHints", [](TSelectPanel& p) { return p.ChildHints(); });
  Prop("UseVertical", &TSelectPanel::UseVertical, &TSelectPanel::SetUseVertical);
  Prop("OtherWidth", &TSelectPanel::OtherWidth);
  Prop("OtherHeight", &TSelectPanel::OtherHeight);
  Prop("CanOpenWin", &TSelectPanel::CanOpenWin, &TSelectPanel::SetCanOpenWin);
  Prop("GlyphIndex", &TSelectPanel::GlyphIndex, &TSelectPanel::SetGlyphIndex);
  Prop("EditMask", &TSelectPanel::EditMask, &TSelectPanel::SetEditMask);
  Prop("CheckDuplicate", &TSelectPanel::CheckDuplicate, &TSelectPanel::SetCheckDuplicate);
  Prop("SortListBox", &TSelectPanel::SortListBox, &TSelectPanel::SetSortListBox);
  Prop("ColumnsAutoSize", &TSelectPanel::ColumnsAutoSize);
  Prop("OnOpenWinClick", &TSelectPanel::OnOpenWinClick);
  Prop("OnClearClick", &TSelectPanel::OnClearClick);
  Prop("OnDeleteClick", &TSelectPanel::OnDeleteClick);
  Prop("OnTypeClick", &TSelectPanel::OnTypeClick);
  Prop("OnStyleChanging", &TSelectPanel::OnStyleChanging);
  Prop("OnStyleChange", &TSelectPanel::OnStyleChange);
}

// --- Pure rules

bool ReadSelectDate(const AnsiString& Text, TSelectDateType Type, const AnsiString& Sign,
                    const AnsiString& EmptyMaskText, TDateTime& Date) {
  AnsiString t = Trim(Text);
  // An untouched mask counts as empty, and dt_NoneCare or an empty separator gives no way to split
  // the text, so none of these yields a date.
  if (t.empty() || t == Trim(EmptyMaskText) || Type == dt_NoneCare || Sign.empty()) return false;
  int separators = 0;
  for (std::size_t at = t.find(Sign); at != AnsiString::npos; at = t.find(Sign, at + Sign.size()))
    ++separators;
  // One separator means the day is left out and the first of the month is used. With "/" as Sign,
  // "03/2024" becomes "03/01/2024" for dt_MMDDYYYY, which takes the month as two characters, and
  // "01/03/2024" for dt_DDMMYYYY; "2024/03" becomes "2024/03/01".
  if (separators == 1) {
    if (Type == dt_MMDDYYYY)
      t = t.substr(0, 2) + Sign + "01" + t.substr(2);
    else if (Type == dt_DDMMYYYY)
      t = "01" + Sign + t;
    else
      t = t + Sign + "01";
  } else if (separators != 2) {
    return false;
  }
  Int64 part[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t end = i < 2 ? t.find(Sign, start) : AnsiString::npos;
    if (!TryStrToInt64(Trim(t.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start)),
                       part[i]))
      return false;
    start = end == AnsiString::npos ? t.size() : end + Sign.size();
  }
  Int64 year = 0, month = 0, day = 0;
  switch (Type) {
    case dt_YYYYMMDD:
      year = part[0], month = part[1], day = part[2];
      break;
    case dt_MMDDYYYY:
      month = part[0], day = part[1], year = part[2];
      break;
    case dt_DDMMYYYY:
      day = part[0], month = part[1], year = part[2];
      break;
    case dt_YYMMDD:
    case dt_YYYMMDD:
      // Both types add 1911 to the year, whatever its digit count: 113 becomes 2024.
      year = part[0] + 1911, month = part[1], day = part[2];
      break;
    default:
      return false;
  }
  // Checked before the casts, because Word would wrap a large value: 65537 would turn into 1. Days
  // that the month lacks, such as 31 April, are left to TryEncodeDate.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  return TryEncodeDate(Word(year), Word(month), Word(day), Date);
}

bool RangeOutOfOrder(const TRangeRules& Rules, const AnsiString& From, const AnsiString& To) {
  // Asked for strings, times and dates: a side that is still the empty mask, or equals the discard
  // text when that is in use, has no order, so the range is not called reversed.
  const auto plain = [&] {
    if (From == Rules.EmptyMaskText || To == Rules.EmptyMaskText) return false;
    return !(Rules.UseDiscard && (Trim(From) == Rules.Discard || Trim(To) == Rules.Discard));
  };
  switch (Rules.ValueType) {
    case vt_Number:
      // Text that is no number counts as 0, so 5 to "x" is reversed.
      return StrToInt64Def(Trim(To), 0) < StrToInt64Def(Trim(From), 0);
    case vt_String:
    case vt_Time:
      // Compared as text: "9" to "10" is reversed, so times need equal digit counts, as in "09:30"
      // and "10:15".
      return plain() && From > To;
    case vt_Date: {
      if (!Rules.AutoChangeDateSite || !plain()) return false;
      if (Rules.DateType == dt_NoneCare) return From > To;
      // A text that gives no date counts as the earliest date.
      TDateTime from = 0, to = 0;
      if (!ReadSelectDate(From, Rules.DateType, Rules.DateSign, Rules.EmptyMaskText, from)) return false;
      if (!ReadSelectDate(To, Rules.DateType, Rules.DateSign, Rules.EmptyMaskText, to)) return true;
      return from > to;
    }
    case vt_Float:
      return StrToFloat(Trim(To)) < StrToFloat(Trim(From));
    default:
      return false;
  }
}

// --- Inner controls

void TRuoMaskEdit::Change() {
  // SetEditMask raises the flag while it empties and refills the first edit, so that passing texts
  // raise no change event.
  if (!SuppressChange) TMaskEdit::Change();
}

void TRuoListView::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (Button == mbLeft) {
    if (CanFocus()) TWinControl::SetFocus();
    // The focus can stay elsewhere, for instance when another control keeps it; the press is then
    // dropped before the list handles it.
    if (!Focused()) return;
  }
  TListView::MouseDown(Button, Shift, X, Y);
}

void TSelectLookupButton::Click() {
  TGSpeedButton::Click();
  // The inherited click runs the assigned handler, which might free this button, so its existence
  // is tested before a member is read.
  if (!ControlExists(this) || Panel == nullptr) return;
  Panel->LookupClicked(Target != nullptr ? Target : F2Control());
}

// --- The panel

namespace {
// The order must match the control array in ApplyHints, which pairs them by index.
const char* const kDefaultHints[] = {"用户自定输入方式",  "区间选择-起始信息",     "区间选择-起始信息开窗",
                                     "区间选择-截止信息", "区间选择-截止信息开窗", "多选-己选择的信息",
                                     "多选-信息开窗",     "多选-删除一笔信息",     "多选-删除己选信息"};

TPanel* NewInnerPanel(TSelectPanel* owner) {
  auto* p = new TPanel(owner);
  p->SetParent(owner);
  p->BevelOuter = bvNone;
  p->BevelInner = bvNone;
  p->SetCaption(" ");
  return p;
}
}  // namespace

TSelectPanel::TSelectPanel(TComponent* AOwner)
    : TCustomGroupBox(AOwner),
      hintWord_("区间选择"),
      beginWords_(std::make_unique<TStringList>()),
      finalWords_(std::make_unique<TStringList>()),
      childHints_(std::make_unique<TStringList>()) {
  // Holds LayoutControls back until the inner controls exist, since the SetBounds below can
  // already lead to Resize.
  laying_ = true;
  TCustomGroupBox::SetBounds(Left(), Top(), 353, 45);
  ChoiceBox = new TRuoCheckBox(this);
  ChoiceBox->SetParent(this);
  ChoiceBox->SetCaption(hintWord_);
  // Ticked before OnClick is attached, so that ChoiceClick does not run on a half-built panel.
  ChoiceBox->SetChecked(true);
  ChoiceBox->OnClick = TNotifyEvent(this, &TSelectPanel::ChoiceClick);
  RangePanel = NewInnerPanel(this);
  ListPanel = NewInnerPanel(this);
  FromLabel = new TLabel(this);
  FromLabel->SetParent(RangePanel);
  FromLabel->SetAutoSize(true);
  ToLabel = new TLabel(this);
  ToLabel->SetParent(RangePanel);
  ToLabel->SetAutoSize(true);
  auto edit = [this] {
    auto* e = new TRuoMaskEdit(this);
    e->SetParent(RangePanel);
    e->SetHeight(24);
    e->OnKeyDown = TKeyEvent(this, &TSelectPanel::InnerKeyDown);
    e->OnKeyUp = TKeyEvent(this, &TSelectPanel::InnerKeyUp);
    e->OnKeyPress = TKeyPressEvent(this, &TSelectPanel::InnerKeyPress);
    return e;
  };
  auto lookup = [this](TWinControl* parent, TWinControl* control, bool places) {
    auto* b = new TSelectLookupButton(this);
    b->SetParent(parent);
    b->SetFlat(true);
    b->SetBounds(0, 0, 23, 23);
    b->Panel = this;
    if (places)
      b->SetF2Control(control);
    else
      b->Target = control;
    return b;
  };
  FromEdit = edit();
  FromButton = lookup(RangePanel, FromEdit, true);
  ToEdit = edit();
  ToButton = lookup(RangePanel, ToEdit, true);
  ValueList = new TRuoListView(this);
  ValueList->SetParent(ListPanel);
  ValueList->SetViewStyle(vsReport);
  ValueList->SetMultiSelect(true);
  ValueList->RowSelect = true;
  ValueList->SetShowColumnHeaders(false);
  ValueList->ReadOnly = true;
  ValueList->HideSelection = false;
  ValueList->SetCursor(crHandPoint);
  ValueList->Columns()->Add()->SetCaption("Data");
  ValueList->OnColumnClick = TLVColumnClickEvent(this, &TSelectPanel::ListColumnClick);
  ValueList->OnSelectItem = TLVSelectItemEvent(this, &TSelectPanel::ListSelectItem);
  ValueList->OnChange = TLVChangeEvent(this, &TSelectPanel::ListChange);
  ValueList->OnChanging = TLVChangingEvent(this, &TSelectPanel::ListChanging);
  ValueList->OnKeyDown = TKeyEvent(this, &TSelectPanel::InnerKeyDown);
  ValueList->OnKeyUp = TKeyEvent(this, &TSelectPanel::InnerKeyUp);
  ValueList->OnKeyPress = TKeyPressEvent(this, &TSelectPanel::InnerKeyPress);
  ListButton = lookup(ListPanel, ValueList, false);
  DeleteButton = new TGSpeedButton(this);
  DeleteButton->SetParent(ListPanel);
  DeleteButton->SetFlat(true);
  DeleteButton->SetBounds(0, 0, 23, 23);
  DeleteButton->SetGlyphIndex(47);
  // SetGlyphIndex works out the glyph count from the image's shape, so a fixed count has to come
  // after it.
  DeleteButton->SetNumGlyphs(1);
  DeleteButton->OnClick = TNotifyEvent(this, &TSelectPanel::DeleteClick);
  ClearButton = new TGSpeedButton(this);
  ClearButton->SetParent(ListPanel);
  ClearButton->SetFlat(true);
  ClearButton->SetBounds(0, 0, 23, 23);
  ClearButton->SetGlyphIndex(4);
  ClearButton->SetNumGlyphs(2);
  ClearButton->OnClick = TNotifyEvent(this, &TSelectPanel::ClearClick);
  for (TControl* c : std::initializer_list<TControl*>{ChoiceBox, FromEdit, ToEdit, ValueList, FromButton,
                                                      ToButton, ListButton, DeleteButton, ClearButton}) {
    // The choice box and the delete and clear buttons already have a click handler and keep it, so
    // their clicks do not reach InnerClick.
    c->OnClick = c->OnClick ? c->OnClick : TNotifyEvent(this, &TSelectPanel::InnerClick);
    c->OnDblClick = TNotifyEvent(this, &TSelectPanel::InnerDblClick);
    c->OnMouseDown = TMouseEvent(this, &TSelectPanel::InnerMouseDown);
    c->OnMouseUp = TMouseEvent(this, &TSelectPanel::InnerMouseUp);
    c->OnMouseMove = TMouseMoveEvent(this, &TSelectPanel::InnerMouseMove);
  }
  ChoiceBox->OnKeyDown = TKeyEvent(this, &TSelectPanel::InnerKeyDown);
  ChoiceBox->OnKeyUp = TKeyEvent(this, &TSelectPanel::InnerKeyUp);
  ChoiceBox->OnKeyPress = TKeyPressEvent(this, &TSelectPanel::InnerKeyPress);
  beginWords_->SetText("起\r\n起");
  finalWords_->SetText("止\r\n止");
  for (const char* h : kDefaultHints) childHints_->Add(h);
  beginWords_->OnChange = TNotifyEvent(this, &TSelectPanel::WordsChanged);
  finalWords_->OnChange = TNotifyEvent(this, &TSelectPanel::WordsChanged);
  childHints_->OnChange = TNotifyEvent(this, &TSelectPanel::ApplyHints);
  SetGlyphIndex(glyphIndex_);
  ApplyHints(nullptr);
  UpdateWordCaptions();
  laying_ = false;
  UpdateVisibility();
  LayoutControls();
}

TSelectPanel::~TSelectPanel() = default;

bool TSelectPanel::InRangeMode() const {
  // The choice box counts only in sp_UserChoice; in sp_Discrete its tick is ignored and the list
  // shows.
  return style_ == sp_Range || (style_ == sp_UserChoice && ChoiceBox->Checked());
}

void TSelectPanel::ApplyHints(TObject*) {
  TControl* controls[] = {ChoiceBox, FromEdit,   FromButton,   ToEdit,     ToButton,
                          ValueList, ListButton, DeleteButton, ClearButton};
  // A shorter list leaves the remaining controls their old hints; lines past the ninth are
  // ignored.
  for (int i = 0; i < 9 && i < childHints_->Count(); ++i) controls[i]->SetHint(childHints_->Strings(i));
}

// No lines give an empty caption, and a single line serves both layouts.
AnsiString TSelectPanel::WordLine(const TStrings* Words, int Line) const {
  if (Words->Count() == 0) return "";
  if (Words->Count() == 1) return Words->Strings(0);
  return Words->Strings(std::min(Line, 1));
}

void TSelectPanel::UpdateWordCaptions() {
  const int line = style_ == sp_UserChoice || useVertical_ ? 1 : 0;
  FromLabel->SetCaption(WordLine(beginWords_.get(), line));
  ToLabel->SetCaption(WordLine(finalWords_.get(), line));
}

void TSelectPanel::WordsChanged(TObject* Sender) {
  auto* words = static_cast<TStringList*>(Sender);
  if (words->Count() > 2) {
    // Each Delete would raise OnChange and enter this method again, so the handler is detached
    // until the list is down to two lines.
    TNotifyEvent keep = words->OnChange;
    words->OnChange = nullptr;
    while (words->Count() > 2) words->Delete(words->Count() - 1);
    words->OnChange = keep;
  }
  UpdateWordCaptions();
  LayoutControls();
}

void TSelectPanel::SetHintWord(const AnsiString& Value) {
  hintWord_ = Value;
  ChoiceBox->SetCaption(Value);
  LayoutControls();
}

int TSelectPanel::CaptionHeight() {
  Canvas()->Font()->Assign(Font());
  return Canvas()->TextHeight("0");
}

void TSelectPanel::UpdateVisibility() {
  ChoiceBox->SetVisible(style_ == sp_UserChoice);
  const bool range = style_ == sp_Range || (style_ == sp_UserChoice && ChoiceBox->Checked());
  RangePanel->SetVisible(range);
  ListPanel->SetVisible(!range);
  FromButton->SetVisible(canOpenWin_);
  ToButton->SetVisible(canOpenWin_);
  ListButton->SetVisible(canOpenWin_);
}

void TSelectPanel::LayoutControls() {
  if (laying_) return;
  laying_ = true;
  const int caption = CaptionHeight();
  Canvas()->Font()->Assign(ChoiceBox->Font());
  ChoiceBox->SetBounds(16, caption + 1, Canvas()->TextWidth(hintWord_) + 24,
                       Canvas()->TextHeight(hintWord_) + 2);
  TRect panel;
  if (style_ == sp_UserChoice) {
    const int top = ChoiceBox->Top() + caption + 2;
    panel = Bounds(2, top, Width() - 4, std::max(0, Height() - top - 2));
  } else {
    const int top = caption + 3;
    // With a caption height of 13, the first size of 353 by 45 gives top 16, width 347 and height
    // 25; the clamps keep a small panel from getting negative sizes.
    panel = Bounds(2, top, std::max(0, Width() - 2 - 4), std::max(0, Height() - top - 4));
  }
  for (TPanel* p : {RangePanel, ListPanel})
    p->SetBounds(panel.Left, panel.Top, panel.Width(), panel.Height());
  (InRangeMode() ? RangePanel : ListPanel)->BringToFront();
  if (style_ == sp_UserChoice) ChoiceBox->BringToFront();
  LayoutRange(useVertical_ || style_ == sp_UserChoice);
  LayoutList();
  laying_ = false;
}

void TSelectPanel::LayoutRange(bool Vertical) {
  const int w = RangePanel->Width(), h = RangePanel->Height();
  const int eh = FromEdit->Height();
  const bool buttons = canOpenWin_;
  if (!Vertical) {
    const int labels = FromLabel->Width() + ToLabel->Width();
    const int gaps = buttons ? 8 : 4;
    // What the labels, two 23 pixel buttons and the gaps leave is shared by both edits. With w =
    // 347 and labels of 12 each: (347 - 24 - 46 - 8 - 5) / 2 = 132.
    const int edit = std::max(0, (w - labels - (buttons ? 2 * 23 : 0) - gaps - 2 - 1 - 2) / 2);
    const int top = std::max(0, (h - eh) / 2);
    FromLabel->SetLeft(2);
    FromLabel->SetTop(top + (eh - FromLabel->Height()) / 2);
    FromEdit->SetBounds(FromLabel->Left() + FromLabel->Width() + 1, top, edit, eh);
    FromButton->SetBounds(FromEdit->Left() + edit + 2, top, 23, 23);
    ToLabel->SetLeft(buttons ? FromButton->Left() + 23 + 2 : FromEdit->Left() + edit + 4);
    ToLabel->SetTop(FromLabel->Top());
    ToEdit->SetBounds(ToLabel->Left() + ToLabel->Width() + 2, top, edit, eh);
    ToButton->SetBounds(ToEdit->Left() + edit + 2, top, 23, 23);
    return;
  }
  // The free height is split into three gaps. For h = 90 and edits of 24 the gap is 14, so the
  // rows start at 14 and 52; without room the gap is 0 and the rows touch.
  const int third = std::max(0, (h - 2 * eh) / 3);
  FromLabel->SetLeft(2);
  FromLabel->SetTop(third);
  const int left = FromLabel->Left() + std::max(FromLabel->Width(), ToLabel->Width()) + 2;
  const int edit = std::max(0, w - left - (buttons ? 23 + 4 : 2));
  FromEdit->SetBounds(left, third, edit, eh);
  FromButton->SetBounds(left + edit + 1, third, 23, 23);
  ToLabel->SetLeft(2);
  ToLabel->SetTop(third + eh + third);
  ToEdit->SetBounds(left, ToLabel->Top(), edit, eh);
  ToButton->SetBounds(left + edit + 1, ToLabel->Top(), 23, 23);
}

void TSelectPanel::LayoutList() {
  const int w = ListPanel->Width(), h = ListPanel->Height();
  ValueList->SetBounds(0, 0, std::max(0, w - 23 - 3), h);
  const int x = ValueList->Width() + 2;
  ListButton->SetBounds(x, 0, 23, 23);
  DeleteButton->SetBounds(x, 23, 23, 23);
  ClearButton->SetBounds(x, 46, 23, 23);
}

void TSelectPanel::SwapSize() {
  // While properties are being loaded, the sizes come from the stored values, and a swap would mix
  // them up.
  if (ComponentState().Contains(csLoading)) return;
  if (Parent() != nullptr && Parent()->ComponentState().Contains(csReading)) return;
  // The old size is kept in locals because SetBounds replaces it: 353 by 45 with 200 by 90 stored
  // becomes 200 by 90 with 353 by 45 stored.
  const int w = Width(), h = Height();
  TCustomGroupBox::SetBounds(Left(), Top(), OtherWidth, OtherHeight);
  OtherWidth = w;
  OtherHeight = h;
}

void TSelectPanel::SetStyle(TSelectStyle Value) {
  TSelectStyle next = Value;
  bool accept = true;
  const bool designing = ComponentState().Contains(csDesigning);
  // The handler can refuse the change or put another style into next.
  if (OnStyleChanging && !designing) OnStyleChanging(this, style_, next, accept);
  if (!accept) return;
  const TSelectStyle old = style_;
  style_ = next;
  UpdateVisibility();
  // The second size is for the list or stacked edits. A stacked range already uses it, so only a
  // side-by-side range swaps on entering or leaving sp_Range.
  if ((old == sp_Range) != (next == sp_Range) && !useVertical_) SwapSize();
  UpdateWordCaptions();
  LayoutControls();
  if (OnStyleChange && !designing) OnStyleChange(this, old, next);
}

void TSelectPanel::SetUseVertical(bool Value) {
  // An unchanged value must not get through, because each pass swaps the sizes.
  if (style_ != sp_Range || Value == useVertical_) return;
  useVertical_ = Value;
  SwapSize();
  UpdateWordCaptions();
  LayoutControls();
}

void TSelectPanel::SetUserChoice(bool Value) {
  if (style_ != sp_UserChoice) return;
  ChoiceBox->SetChecked(Value);
  // Called directly, so that layout and OnTypeClick follow even when the box already had this
  // value.
  ChoiceClick(ChoiceBox);
}

void TSelectPanel::ChoiceClick(TObject*) {
  userChoice_ = ChoiceBox->Checked();
  LayoutControls();
  UpdateVisibility();
  if (OnTypeClick) OnTypeClick(this);
}

void TSelectPanel::SetCanOpenWin(bool Value) {
  canOpenWin_ = Value;
  UpdateVisibility();
  LayoutControls();
}

void TSelectPanel::SetGlyphIndex(int Value) {
  try {
    for (TGSpeedButton* b : {static_cast<TGSpeedButton*>(FromButton), static_cast<TGSpeedButton*>(ToButton),
                             static_cast<TGSpeedButton*>(ListButton)})
      b->SetGlyphIndex(Value);
    // Stored only after all three buttons took the number; an exception leaves the old one here
    // while the buttons go to 0.
    glyphIndex_ = Value;
  } catch (const Exception&) {
    for (TGSpeedButton* b : {static_cast<TGSpeedButton*>(FromButton), static_cast<TGSpeedButton*>(ToButton),
                             static_cast<TGSpeedButton*>(ListButton)})
      b->SetGlyphIndex(0);
  }
}

void TSelectPanel::SetEditMask(const AnsiString& Value) {
  editMask_ = Value;
  const AnsiString keep = FromEdit->Text();
  FromEdit->SuppressChange = ToEdit->SuppressChange = true;
  FromEdit->SetText("");
  FromEdit->SetEditMask(Value);
  ToEdit->SetEditMask(Value);
  // With the first edit emptied and the new mask set, EditText is the blank form of the mask.
  // Rules keeps it to recognise an edit nobody filled in, so the kept text goes back only
  // afterwards.
  Rules.EmptyMaskText = FromEdit->EditText();
  FromEdit->SetText(keep);
  FromEdit->SuppressChange = ToEdit->SuppressChange = false;
}

void TSelectPanel::SetSortListBox(bool Value) {
  sortListBox_ = Value;
  // Captions that differ only in letter case sort next to each other, so
  // that the duplicate check finds them.
  ValueList->OnCompare = TLVCompareEvent::Function([](TObject*, TListItem* a, TListItem* b, int, int& r) {
    r = AnsiCompareText(a->Caption(), b->Caption());
    // The second comparison puts exact matches together: "ab", "AB", "ab" ends with both "ab" side
    // by side, as the case-sensitive check needs.
    if (r == 0) r = AnsiCompareStr(a->Caption(), b->Caption());
  });
  ValueList->SetSortType(Value ? stBoth : stNone);
}

void TSelectPanel::SetCheckDuplicate(TCheckDuplicate Value) {
  checkDuplicate_ = Value;
  // RemoveDuplicates compares neighbours only, so the list has to be sorted first. Going back to
  // cd_None leaves the sorting on.
  if (Value != cd_None) SetSortListBox(true);
  RemoveDuplicates();
}

void TSelectPanel::RemoveDuplicates() {
  if (checkDuplicate_ == cd_None || InRangeMode()) return;
  TListItems* items = ValueList->Items();
  const bool fold = checkDuplicate_ == cd_CaseInsensitive;
  // From the end, so a deletion moves no row still to be compared. Ignoring case, "A", "a", "B"
  // loses the "a": the first of equal rows stays.
  for (int i = items->Count() - 1; i > 0; --i) {
    const AnsiString a = items->Item(i)->Caption(), b = items->Item(i - 1)->Caption();
    if (fold ? AnsiUpperCase(a) == AnsiUpperCase(b) : a == b) items->Item(i)->Delete();
  }
}

namespace {
// The text of an item in a column (0: the caption); empty without it.
AnsiString ColumnText(TListItem* Item, int Column) {
  if (Column == 0) return Item->Caption();
  return Column - 1 < Item->SubItems()->Count() ? Item->SubItems()->Strings(Column - 1) : AnsiString();
}

struct TSortContext {
  int Column;
  bool Descending;
};

// Data points to the TSortContext on SortByColumn's stack, valid for the length of that sort call.
// Equal texts are ordered by caption and then by column 1; descending order turns these tie-breaks
// round as well.
int CompareItems(LPARAM A, LPARAM B, LPARAM Data) {
  auto* x = reinterpret_cast<TListItem*>(A);
  auto* y = reinterpret_cast<TListItem*>(B);
  const auto& c = *reinterpret_cast<const TSortContext*>(Data);
  int r = AnsiCompareText(ColumnText(x, c.Column), ColumnText(y, c.Column));
  if (r == 0) r = AnsiCompareText(x->Caption(), y->Caption());
  if (r == 0) r = AnsiCompareText(ColumnText(x, 1), ColumnText(y, 1));
  return c.Descending ? -r : r;
}
}  // namespace

void TSelectPanel::SortByColumn(int Column) {
  // The same column again reverses the order; another column starts ascending.
  sortDescending_ = Column == sortColumn_ ? !sortDescending_ : false;
  sortColumn_ = Column;
  TSortContext context{Column, sortDescending_};
  ValueList->CustomSort(&CompareItems, reinterpret_cast<LPARAM>(&context));
}

void TSelectPanel::ListColumnClick(TObject*, TListColumn* Column) {
  if (Column != nullptr) SortByColumn(Column->Index());
}

void TSelectPanel::ListSelectItem(TObject* Sender, TListItem* Item, bool Selected) {
  if (OnItemSelect) OnItemSelect(Sender, Item, Item != nullptr ? Item->Index() : -1, Selected);
}

void TSelectPanel::ListChange(TObject* Sender, TListItem* Item, TItemChange Change) {
  if (OnItemChange) OnItemChange(Sender, Item, Change);
}

void TSelectPanel::ListChanging(TObject* Sender, TListItem* Item, TItemChange Change, bool& Allow) {
  if (OnItemChanging) OnItemChanging(Sender, Item, Change, Allow);
}

void TSelectPanel::DeleteClick(TObject*) {
  bool accept = true;
  if (OnDeleteClick && !ComponentState().Contains(csDesigning)) OnDeleteClick(this, accept);
  if (!accept) return;
  TListItems* items = ValueList->Items();
  // Goes by focus, not by selection, and backwards so that a deletion does not shift the rows
  // still to be visited.
  for (int i = items->Count() - 1; i >= 0; --i)
    if (items->Item(i)->Focused()) items->Item(i)->Delete();
}

void TSelectPanel::ClearClick(TObject*) {
  ValueList->Items()->Clear();
  if (ValueList->CanFocus()) ValueList->TWinControl::SetFocus();
  if (OnClearClick && !ComponentState().Contains(csDesigning)) OnClearClick(this);
}

void TSelectPanel::LookupClicked(TWinControl* Control) {
  if (Control == nullptr || ComponentState().Contains(csDesigning)) return;
  if (Control->CanFocus()) Control->SetFocus();
  // The panel's owner form opens its lookup window for the control.
  if (TWinControl* form = LookupMessageTarget(this))
    SendMessage(form->Handle(), WM_OPENF2WINDOW, 0, reinterpret_cast<LPARAM>(Control));
  if (OnOpenWinClick) OnOpenWinClick(this, Control);
}

void TSelectPanel::SetFocus() {
  TWinControl::SetFocus();
  if (!InRangeMode() && ValueList->CanFocus()) ValueList->TWinControl::SetFocus();
}

void TSelectPanel::SetEnabled(bool Value) {
  TCustomGroupBox::SetEnabled(Value);
  // Goes through ownership, not parenthood, so it also reaches the controls that sit on the two
  // inner panels.
  for (int i = 0; i < ComponentCount(); ++i)
    if (auto* c = As<TControl>(Components(i))) c->SetEnabled(Value);
}

void TSelectPanel::SetBounds(int Left, int Top, int Width, int Height) {
  TCustomGroupBox::SetBounds(Left, Top, Width, Height);
}

void TSelectPanel::Resize() {
  TCustomGroupBox::Resize();
  LayoutControls();
}

void TSelectPanel::CMFontChanged(TMessage&) { LayoutControls(); }

void TSelectPanel::Loaded() {
  TCustomGroupBox::Loaded();
  UpdateVisibility();
  LayoutControls();
}

void TSelectPanel::DoExit() {
  // Outer blanks are dropped before comparing, except for masks beginning with "!", where the text
  // keeps them.
  if (editMask_.empty() || editMask_[0] != '!') {
    FromEdit->SetText(Trim(FromEdit->Text()));
    ToEdit->SetText(Trim(ToEdit->Text()));
  }
  const AnsiString from = FromEdit->Text(), to = ToEdit->Text();
  // An open end is left alone: only two filled edits are compared. As vt_Number, 20 to 5 becomes 5
  // to 20.
  if (!from.empty() && !to.empty() && RangeOutOfOrder(Rules, from, to)) {
    FromEdit->SetText(to);
    ToEdit->SetText(from);
  }
  // Last, so that exit handlers see the ordered range.
  TCustomGroupBox::DoExit();
}

// --- Inner events raised as the panel's own

TObject* TSelectPanel::MouseSender(TObject* Sender, int& X, int& Y) {
  // The list and the edits report themselves with their own coordinates. For others X and Y are
  // rewritten in place, through screen coordinates, so the nesting in an inner panel does not
  // matter: point (3, 4) of a button that lies at (100, 20) in the client area becomes (103, 24).
  if (Sender == ValueList || Sender == FromEdit || Sender == ToEdit) return Sender;
  if (auto* c = As<TControl>(Sender)) {
    const TPoint p = ScreenToClient(c->ClientToScreen(Point(X, Y)));
    X = p.x;
    Y = p.y;
  }
  return this;
}

void TSelectPanel::InnerClick(TObject* Sender) {
  int x = 0, y = 0;
  if (OnClick) OnClick(MouseSender(Sender, x, y));
}

void TSelectPanel::InnerDblClick(TObject* Sender) {
  int x = 0, y = 0;
  if (OnDblClick) OnDblClick(MouseSender(Sender, x, y));
}

void TSelectPanel::InnerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseDown) OnMouseDown(MouseSender(Sender, X, Y), Button, Shift, X, Y);
}

void TSelectPanel::InnerMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (OnMouseUp) OnMouseUp(MouseSender(Sender, X, Y), Button, Shift, X, Y);
}

void TSelectPanel::InnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (OnMouseMove) OnMouseMove(MouseSender(Sender, X, Y), Shift, X, Y);
}

void TSelectPanel::InnerKeyDown(TObject* Sender, Word& Key, TShiftState Shift) {
  // Key events keep the inner control as sender, and Key is a reference, so the panel's handler
  // can change it for the control.
  if (OnKeyDown) OnKeyDown(Sender, Key, Shift);
}

void TSelectPanel::InnerKeyUp(TObject* Sender, Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(Sender, Key, Shift);
}

void TSelectPanel::InnerKeyPress(TObject* Sender, char& Key) {
  if (OnKeyPress) OnKeyPress(Sender, Key);
}

}  // namespace dizo
