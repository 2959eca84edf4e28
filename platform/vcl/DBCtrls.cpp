/*
 * Shows a data set's fields in ordinary controls and writes what the person enters back to them,
 * and drives the data set itself from a row of buttons. Each field control owns a TFieldDataLink,
 * whose OnDataChange leads to DataChange, which copies the field into the control. In the editing
 * controls input first asks link_->Edit() for leave and then calls link_->Modified(); DoExit calls
 * UpdateRecord, and the link's OnUpdateData leads to UpdateData, which writes the field. The flag
 * showing_ marks changes that come from the field, so that they are not taken for input.
 */
#include "platform/vcl/DBCtrls.h"

#include "platform/db/Mask.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDBEdit)
VCL_IMPLEMENT_CLASS(TDBText)
VCL_IMPLEMENT_CLASS(TDBCheckBox)

bool DBValueMatches(const AnsiString& values, const AnsiString& text) {
  // Compares item by item, ignoring case but not spaces. With values "Yes;Y" and text "y", the
  // first item is [0, 3) and fails, then start becomes 4 and "Y" matches. An empty list still
  // holds one empty item, so it matches an empty text.
  size_t start = 0;
  while (true) {
    size_t end = values.find(';', start);
    if (SameText(values.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start), text))
      return true;
    // The last item has no ';' after it, so this test must follow the comparison; otherwise the
    // last item would be skipped.
    if (end == AnsiString::npos) return false;
    start = end + 1;
  }
}

// "Yes;Y" gives "Yes". Without a ';' find returns npos and substr returns the whole string.
AnsiString DBFirstValue(const AnsiString& values) { return values.substr(0, values.find(';')); }

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  // The callbacks capture this as a plain pointer. That holds because the control owns the link,
  // so the link cannot outlive it.
  link_->Control = this;
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
  link_->OnEditingChange = TNotifyEvent::Function([this](TObject* s) { EditingChange(s); });
  link_->OnFocusControl = TNotifyEvent::Function([this](TObject*) {
    // SetFocus is tried only when CanFocus agrees, so a request for a hidden or disabled control
    // does nothing.
    if (CanFocus()) SetFocus();
  });
}

// Detaches the link while the members that its callbacks use (editMask_, showing_) still exist.
TDBEdit::~TDBEdit() { link_->SetDataSource(nullptr); }

void TDBEdit::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }

void TDBEdit::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }

void TDBEdit::Notification(TComponent* component, TOperation operation) {
  TCustomEdit::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}

// Puts the field into the edit: the editable text while the person can type, the display text
// otherwise. Without a field the edit is emptied, loses its mask and becomes read-only.
void TDBEdit::DataChange(TObject*) {
  TField* f = link_->Field();
  AnsiString text;
  if (f != nullptr) {
    // The mask is kept because ValidateEdit, UpdateData and DoExit need the same one that
    // formatted the text.
    editMask_ = f->EditMask;
    // Focused and editable: the text to edit; otherwise the display text.
    if (Focused() && link_->CanModify()) {
      text = f->Text();
      if (!editMask_.empty()) text = MaskEditTextOf(editMask_, text);
    } else {
      text = f->DisplayText();
      // A field with an OnGetText event makes its own display text, so the mask is not applied on
      // top of it.
      if (!editMask_.empty() && f->OnGetText == nullptr) text = FormatMaskText(editMask_, text);
    }
    // Only string fields with a known size limit the typing; for other types the length of the
    // text says nothing about the size of the field.
    if (f->Size() > 0 && f->DataType() == ftString) MaxLength = f->Size();
  } else {
    editMask_.clear();
  }
  // SetText can lead to Change, which would mark the link as modified just because a record was
  // shown.
  showing_ = true;
  SetText(text);
  showing_ = false;
  Modified = false;
  ReadOnly = f == nullptr || !link_->CanModify();
}

// Follows CanModify and not whether an edit is under way: a record that is only being browsed must
// still take keys, since the first key starts the edit in KeyPress.
void TDBEdit::EditingChange(TObject*) { ReadOnly = link_->Field() == nullptr || !link_->CanModify(); }

// Throws EDBEditError when the text does not satisfy the mask, after selecting the single
// character at the offset that the check reported. Without a mask every text passes.
void TDBEdit::ValidateEdit() {
  if (editMask_.empty()) return;
  int offset = 0;
  if (!MaskValidateText(editMask_, MaskTextOf(editMask_, Text()), &offset)) {
    SetSelStart(offset);
    SetSelLength(1);
    throw EDBEditError(SMaskEditErr);
  }
}

// Needs a link with a field. Validation comes first, so a text that the mask refuses throws before
// the field is touched.
void TDBEdit::UpdateData(TObject*) {
  ValidateEdit();
  AnsiString text = Text();
  // Undoes the mask's formatting, the reverse of MaskEditTextOf in DataChange, before the field
  // gets the text.
  if (!editMask_.empty()) text = MaskTextOf(editMask_, text);
  link_->Field()->SetText(text);
}

// Text set from the field skips Modified but still reaches the inherited Change.
void TDBEdit::Change() {
  if (!showing_) link_->Modified();
  TCustomEdit::Change();
}

void TDBEdit::KeyDown(Word& key, TShiftState shift) {
  // The inherited method runs first because an OnKeyDown handler may change or clear the key; the
  // test below must see the result.
  TCustomEdit::KeyDown(key, shift);
  // Delete and Shift+Insert (paste) change the text without passing through KeyPress as
  // characters, so the edit has to be started here. When it is refused, the key is cleared and the
  // text stays.
  if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) {
    if (!link_->Edit()) key = 0;
  }
}

void TDBEdit::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  if (key == 0) return;
  switch (key) {
    // Backspace, Ctrl+V and Ctrl+X are control characters that change the text, so they need an
    // edit just as printable ones do.
    case 8:
    case 22:
    case 24:
      if (!link_->Edit()) key = 0;
      break;
    case 27:
      // Esc drops the pending text.
      link_->Reset();
      SelectAll();
      // Clearing the key keeps Esc from being handled further as a character.
      key = 0;
      break;
    default:
      // The cast matters where char is signed: 0xE9 would be -23 and slip below 0x20, but as a
      // Byte it is 233 and asks for an edit. Other control characters, such as Ctrl+C (3), pass
      // without starting one.
      if (Byte(key) >= 0x20 && !link_->Edit()) key = 0;
      break;
  }
}

// A text that is already modified is left alone, since DataChange would overwrite it with the
// field's value.
void TDBEdit::DoEnter() {
  // The text to edit replaces the display text.
  if (link_->Field() != nullptr && !link_->IsModified()) DataChange(this);
  TCustomEdit::DoEnter();
}

// Stores the pending text before the focus leaves. If the mask or the field refuses it, the
// inherited DoExit does not run, so no OnExit is raised for an exit that fails.
void TDBEdit::DoExit() {
  try {
    link_->UpdateRecord();
  } catch (...) {
    SelectAll();
    throw;  // the focus stays: the form's focus change is refused
  }
  TCustomEdit::DoExit();
  // Set around the switch to display text for the same reason as in DataChange: it must not mark
  // the link as modified.
  showing_ = true;
  if (link_->Field() != nullptr && !link_->IsModified()) {
    // Not focused any more: the display text.
    TField* f = link_->Field();
    // Reads DisplayText directly instead of calling DataChange, so the choice does not depend on
    // what Focused() answers during the exit.
    AnsiString text = f->DisplayText();
    if (!editMask_.empty() && f->OnGetText == nullptr) text = FormatMaskText(editMask_, text);
    SetText(text);
  }
  showing_ = false;
}

// ---------------------------------------------------------------------------
// TDBText

TDBText::TDBText(TComponent* AOwner) : TCustomLabel(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  link_->Control = this;
  // Display only: with no OnUpdateData handler and no call to Edit, this control never writes to
  // the field.
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  // Keeps the label's size fixed as its caption changes from record to record.
  SetAutoSize(false);
}
TDBText::~TDBText() { link_->SetDataSource(nullptr); }
void TDBText::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }
void TDBText::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBText::Notification(TComponent* component, TOperation operation) {
  TCustomLabel::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}
void TDBText::DataChange(TObject*) {
  TField* f = link_->Field();
  // Without a field the caption is cleared, so the value of an earlier record does not linger.
  SetCaption(f != nullptr ? f->DisplayText() : AnsiString());
}

// ---------------------------------------------------------------------------
// TDBCheckBox

TDBCheckBox::TDBCheckBox(TComponent* AOwner)
    : TCustomCheckBox(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  link_->Control = this;
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
}
TDBCheckBox::~TDBCheckBox() { link_->SetDataSource(nullptr); }
void TDBCheckBox::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }
void TDBCheckBox::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
  TCustomCheckBox::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}

// A Boolean field decides by its value alone; other types are compared with the two lists,
// ValueChecked first, so a text in both counts as checked. With "Y;1" and "N", "1" checks the box,
// "n" unchecks it, and "?" grays it if AllowGrayed is set and unchecks it otherwise.
void TDBCheckBox::DataChange(TObject*) {
  TField* f = link_->Field();
  TCheckBoxState s = cbUnchecked;
  if (f != nullptr && !f->IsNull()) {
    if (f->DataType() == ftBoolean)
      s = f->AsBoolean() ? cbChecked : cbUnchecked;
    else if (DBValueMatches(ValueChecked, f->Text()))
      s = cbChecked;
    else if (!DBValueMatches(ValueUnchecked, f->Text()))
      s = AllowGrayed ? cbGrayed : cbUnchecked;
  } else if (f != nullptr && AllowGrayed) {
    // A null value is gray only if AllowGrayed is set. With no field at all the box is unchecked
    // either way.
    s = cbGrayed;
  }
  showing_ = true;
  // Assigned directly, not through Toggle, which would start an edit; the repaint must therefore
  // be asked for here.
  state_ = s;
  Invalidate();
  showing_ = false;
}

void TDBCheckBox::Toggle() {
  // Edit comes before the inherited Toggle because starting an edit may show the field again,
  // which would undo a state toggled earlier. A refused edit leaves the box as it was.
  if (link_->Field() == nullptr || !link_->Edit()) return;
  TCustomCheckBox::Toggle();
  link_->Modified();
}

void TDBCheckBox::UpdateData(TObject*) {
  TField* f = link_->Field();
  // Gray stores null. Otherwise a Boolean field gets the state and other types the first item of
  // the matching list, so "Yes;Y" reads both spellings but writes "Yes".
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(DBFirstValue(Checked() ? ValueChecked : ValueUnchecked));
}

void TDBCheckBox::DoExit() {
  // Runs first: if storing the value throws, the inherited exit handling is skipped.
  link_->UpdateRecord();
  TCustomCheckBox::DoExit();
}

}  // namespace vcl

namespace vcl {

VCL_IMPLEMENT_CLASS(TDBMemo)
VCL_IMPLEMENT_CLASS(TDBComboBox)
VCL_IMPLEMENT_CLASS(TDBRadioGroup)
VCL_IMPLEMENT_CLASS(TDBNavigator)

namespace {
// Binds a control's field link: data changes, updates and focusing.
template <class C>
void BindLink(C* control, TFieldDataLink& link) {
  // Sets only the owner and the focus request; each constructor adds its own OnDataChange and
  // OnUpdateData.
  link.Control = control;
  link.OnFocusControl = TNotifyEvent::Function([control](TObject*) {
    if (control->CanFocus()) control->SetFocus();
  });
}
// What an editing control shows of its field: the whole value of a memo,
// the text of other fields.
AnsiString EditingTextOf(TField* f) {
  // TDBMemo::UpdateData makes the same distinction by type, so a value is written back in the form
  // in which it was shown.
  if (f == nullptr) return {};
  return f->DataType() == ftMemo ? f->AsString() : f->Text();
}
}  // namespace

// ---------------------------------------------------------------------------
// TDBMemo

TDBMemo::TDBMemo(TComponent* AOwner) : TMemo(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  BindLink(this, *link_);
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
  // Like TDBEdit, stays writable while the record is only browsed, so that typing can start the
  // edit.
  link_->OnEditingChange = TNotifyEvent::Function(
      [this](TObject*) { ReadOnly = link_->Field() == nullptr || !link_->CanModify(); });
}
TDBMemo::~TDBMemo() { link_->SetDataSource(nullptr); }
void TDBMemo::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }
void TDBMemo::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBMemo::Notification(TComponent* component, TOperation operation) {
  TMemo::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}
// Shows the same text with or without the focus, so entering and leaving need no switch between
// edit and display text.
void TDBMemo::DataChange(TObject*) {
  showing_ = true;
  SetText(EditingTextOf(link_->Field()));
  showing_ = false;
  Modified = false;
  ReadOnly = link_->Field() == nullptr || !link_->CanModify();
}
void TDBMemo::UpdateData(TObject*) {
  TField* f = link_->Field();
  if (f->DataType() == ftMemo)
    f->SetAsString(Text());
  else
    f->SetText(Text());
}
void TDBMemo::Change() {
  if (!showing_) link_->Modified();
  TMemo::Change();
}
void TDBMemo::KeyPress(char& key) {
  TMemo::KeyPress(key);
  // Esc drops the pending text. For the rest, Edit stands last in the condition so that it is
  // called only for keys that change the text; Ctrl+C must not start an edit. Unlike in TDBEdit,
  // Enter (13) counts, because in a memo it inserts a line break.
  if (key == 27) {
    link_->Reset();
    key = 0;
  } else if (key != 0 && (Byte(key) >= 0x20 || key == 8 || key == 13 || key == 22 || key == 24) &&
             !link_->Edit()) {
    key = 0;
  }
}
void TDBMemo::DoExit() {
  link_->UpdateRecord();
  TMemo::DoExit();
}

// ---------------------------------------------------------------------------
// TDBComboBox

TDBComboBox::TDBComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  BindLink(this, *link_);
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
}
TDBComboBox::~TDBComboBox() { link_->SetDataSource(nullptr); }
void TDBComboBox::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }
void TDBComboBox::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBComboBox::Notification(TComponent* component, TOperation operation) {
  TCustomComboBox::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}
// With items "Red" and "Blue" and the value "Green", IndexOf gives -1: a csDropDownList shows
// nothing, the other styles show "Green" as free text.
void TDBComboBox::DataChange(TObject*) {
  TField* f = link_->Field();
  AnsiString text = f != nullptr ? f->Text() : AnsiString();
  showing_ = true;
  int index = Items()->IndexOf(text);
  if (Style == csDropDownList) {
    // Only an item can show; another value shows nothing.
    SetItemIndex(index);
    if (index < 0) SetText({});
  } else {
    // The text is set after the index, so a value that is not among the items is still shown when
    // the index is -1.
    SetItemIndex(index);
    SetText(text);
  }
  showing_ = false;
  ReadOnly = f == nullptr || !link_->CanModify();
}
void TDBComboBox::UpdateData(TObject*) { link_->Field()->SetText(Text()); }
void TDBComboBox::Change() {
  if (!showing_) {
    // A pick or a typed change edits the record; a refused edit shows the field again.
    if (!link_->CanModify() || !link_->Edit()) {
      // DataChange sets showing_, so a Change that it causes does not come back here. The return
      // skips the inherited Change, so a refused pick is not announced.
      DataChange(this);
      return;
    }
    link_->Modified();
  }
  TCustomComboBox::Change();
}
// These keys move the selection, so leave to edit is asked before the inherited method acts on
// them. With Alt held they pass, as Alt+Down opens the list instead of changing the value.
void TDBComboBox::KeyDown(Word& key, TShiftState shift) {
  if ((key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT || key == VK_HOME ||
       key == VK_END) &&
      !shift.Contains(ssAlt) && (!link_->CanModify() || !link_->Edit()))
    key = 0;
  TCustomComboBox::KeyDown(key, shift);
}
void TDBComboBox::KeyPress(char& key) {
  TCustomComboBox::KeyPress(key);
  // Control characters such as Backspace are let through; if one changes the text, Change asks for
  // the edit.
  if (key == 27) {
    link_->Reset();
    key = 0;
  } else if (key != 0 && Byte(key) >= 0x20 && !link_->Edit()) {
    key = 0;
  }
}
void TDBComboBox::DoExit() {
  link_->UpdateRecord();
  TCustomComboBox::DoExit();
}

// ---------------------------------------------------------------------------
// TDBRadioGroup

TDBRadioGroup::TDBRadioGroup(TComponent* AOwner)
    : TRadioGroup(AOwner),
      link_(std::make_unique<TFieldDataLink>()),
      values_(std::make_unique<TStringList>()) {
  BindLink(this, *link_);
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
  // A new list of values can make another button match the field, so the selection is worked out
  // again.
  values_->OnChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
}
TDBRadioGroup::~TDBRadioGroup() {
  // The handler is removed first, so that nothing done to the list during destruction calls
  // DataChange.
  values_->OnChange = nullptr;
  link_->SetDataSource(nullptr);
}
void TDBRadioGroup::SetDataSource(TDataSource* value) { SetControlDataSource(this, *link_, value); }
void TDBRadioGroup::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBRadioGroup::Notification(TComponent* component, TOperation operation) {
  TRadioGroup::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}
// The stored value of a button: its line in Values, or its caption when Values is shorter. With
// items "Small", "Large", "Other" and values "S", "L", index 1 gives "L" and index 2 "Other". An
// index outside the items, such as -1 for no choice, gives an empty string. The casts are there
// because Items() is not const; the list is only read.
AnsiString TDBRadioGroup::ValueOf(int index) const {
  if (index < 0 || index >= const_cast<TDBRadioGroup*>(this)->Items()->Count()) return {};
  return index < values_->Count() ? values_->Get(index)
                                  : const_cast<TDBRadioGroup*>(this)->Items()->Get(index);
}
AnsiString TDBRadioGroup::Value() const { return ValueOf(ItemIndex()); }
void TDBRadioGroup::DataChange(TObject*) {
  TField* f = link_->Field();
  int found = -1;
  if (f != nullptr) {
    AnsiString text = f->Text();
    // The first match wins and the comparison is exact, case included. If nothing matches, found
    // stays -1 and no button is selected.
    for (int i = 0; i < Items()->Count() && found < 0; ++i)
      if (ValueOf(i) == text) found = i;
  }
  // Keeps a Click caused by SetItemIndex from starting an edit.
  showing_ = true;
  SetItemIndex(found);
  showing_ = false;
}
void TDBRadioGroup::UpdateData(TObject*) { link_->Field()->SetText(Value()); }
void TDBRadioGroup::Click() {
  if (!showing_) {
    // Must be read before Edit, which may put the selection back to the field's old value.
    AnsiString picked = Value();
    if (!link_->Edit()) {
      DataChange(this);  // the button goes back to the field's value
      // Leaves before OnChange and the inherited Click, so a refused choice raises neither.
      return;
    }
    // Edit may have shown the field again; the person's choice stands.
    showing_ = true;
    for (int i = 0; i < Items()->Count(); ++i)
      if (ValueOf(i) == picked) SetItemIndex(i);
    showing_ = false;
    // Follows the restored selection, so UpdateData later stores the person's choice and not the
    // old value.
    link_->Modified();
    if (OnChange) OnChange(this);
  }
  TRadioGroup::Click();
}
void TDBRadioGroup::DoExit() {
  link_->UpdateRecord();
  TRadioGroup::DoExit();
}

// ---------------------------------------------------------------------------
// TDBNavigator

void TNavDataLink::ActiveChanged() { navigator_->UpdateButtons(); }
// Moving, opening, closing and editing can each affect several buttons, so the link's events all
// lead to the same full recomputation.
void TNavDataLink::DataSetChanged() { navigator_->UpdateButtons(); }
void TNavDataLink::EditingChanged() { navigator_->UpdateButtons(); }

TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TCustomPanel(AOwner),
      link_(std::make_unique<TNavDataLink>(this)),
      hints_(std::make_unique<TStringList>()) {
  BevelOuter = bvNone;
  // Indexed by TNavigateBtn, so the order must follow the enum: index 5, "-", is nbDelete. The
  // default hints and the table of enabled states depend on the same order.
  static const char* const captions[] = {"|<", "<", ">", ">|", "+", "-", "^", "v", "x", "R"};
  for (int b = nbFirst; b <= nbRefresh; ++b) {
    // The navigator is both owner and parent of the buttons; buttons_ only points to them.
    auto* button = new TSpeedButton(this);
    button->SetParent(this);
    button->SetCaption(captions[b]);
    button->SetShowHint(true);
    // b is captured by value, so each button keeps its own number after the loop has moved on.
    button->OnClick = TNotifyEvent::Function([this, b](TObject*) { BtnClick(TNavigateBtn(b)); });
    buttons_[b] = button;
  }
  // Connected only after the loop because HintsChanged writes to every button; the direct call
  // then fills in the default hints.
  hints_->OnChange = TNotifyEvent(this, &TDBNavigator::HintsChanged);
  HintsChanged(nullptr);
  SetBounds(Left(), Top(), 241, 25);
  UpdateButtons();
}
TDBNavigator::~TDBNavigator() {
  hints_->OnChange = nullptr;
  link_->SetDataSource(nullptr);
}
void TDBNavigator::SetDataSource(TDataSource* value) {
  SetControlDataSource(this, *link_, value);
  UpdateButtons();
}
void TDBNavigator::Notification(TComponent* component, TOperation operation) {
  TCustomPanel::Notification(component, operation);
  // The buttons are recomputed only when the call reports that it released this navigator's
  // source.
  if (ReleaseRemovedDataSource(link_.get(), component, operation)) {
    UpdateButtons();
  }
}
void TDBNavigator::SetVisibleButtons(TButtonSet value) {
  // This is the set of shown buttons, not the private flag of the same name in TControl.
  visible_ = value;
  Arrange();
}
void TDBNavigator::SetBounds(int left, int top, int width, int height) {
  TCustomPanel::SetBounds(left, top, width, height);
  Arrange();
}
void TDBNavigator::Arrange() {
  int count = 0;
  for (int b = nbFirst; b <= nbRefresh; ++b) count += visible_.Contains(TNavigateBtn(b));
  // Avoids dividing by zero when no button is shown, and does nothing while the buttons do not
  // exist yet.
  if (count == 0 || buttons_[0] == nullptr) return;
  // The division rounds down: a width of 241 with four buttons gives 60 each at x = 0, 60, 120 and
  // 180, and the last pixel stays free. Hidden buttons take no room.
  int w = Width() / count, x = 0;
  for (int b = nbFirst; b <= nbRefresh; ++b) {
    bool shown = visible_.Contains(TNavigateBtn(b));
    buttons_[b]->SetVisible(shown);
    if (!shown) continue;
    buttons_[b]->SetBounds(x, 0, w, Height());
    x += w;
  }
}
void TDBNavigator::HintsChanged(TObject*) {
  static const char* const defaults[] = {"First record",  "Prior record",  "Next record", "Last record",
                                         "Insert record", "Delete record", "Edit record", "Post edit",
                                         "Cancel edit",   "Refresh data"};
  // Line b of Hints belongs to button b; a missing or empty line falls back to the default. To
  // replace only the hint of nbNext, the list needs two empty lines before it.
  for (int b = nbFirst; b <= nbRefresh; ++b) {
    AnsiString hint =
        b < hints_->Count() && !hints_->Get(b).empty() ? hints_->Get(b) : AnsiString(defaults[b]);
    buttons_[b]->SetHint(hint);
  }
}
bool TDBNavigator::ButtonEnabled(TNavigateBtn button) const { return buttons_[button]->Enabled(); }
void TDBNavigator::UpdateButtons() {
  if (buttons_[0] == nullptr) return;
  // An inactive link counts as having no data set, which turns every button off through the
  // conditions below.
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  bool editing = ds != nullptr && (ds->State() == dsEdit || ds->State() == dsInsert);
  bool canModify = ds != nullptr && ds->CanModify() && !link_->ReadOnly;
  bool empty = ds == nullptr || ds->IsEmpty();
  bool up = ds != nullptr && !ds->Bof() && !empty, down = ds != nullptr && !ds->Eof() && !empty;
  // In TNavigateBtn order. On the first of several records of a modifiable set that is being
  // browsed, First and Prior are off, Next and Last on, Insert, Delete and Edit on, Post and
  // Cancel off. Starting an edit swaps the last two groups. An empty set still allows Insert.
  bool on[nbRefresh + 1] = {up,
                            up,
                            down,
                            down,
                            canModify && !editing,
                            canModify && !editing && !empty,
                            canModify && !editing && !empty,
                            canModify && editing,
                            canModify && editing,
                            false};
  // A disabled navigator disables its buttons whatever the data set would allow.
  for (int b = nbFirst; b <= nbRefresh; ++b) buttons_[b]->SetEnabled(Enabled() && on[b]);
}
void TDBNavigator::BtnClick(TNavigateBtn button) {
  TDataSet* ds = link_->Active() ? link_->DataSet() : nullptr;
  // Repeats the enabled check, so a call made from code follows the same rules as a press on the
  // button.
  if (ds == nullptr || !ButtonEnabled(button)) return;
  // Runs before the data set is touched; an exception thrown by the handler stops the action.
  if (BeforeAction) BeforeAction(this, button);
  switch (button) {
    case nbFirst:
      ds->First();
      break;
    case nbPrior:
      ds->Prior();
      break;
    case nbNext:
      ds->Next();
      break;
    case nbLast:
      ds->Last();
      break;
    case nbInsert:
      ds->Insert();
      break;
    case nbEdit:
      ds->Edit();
      break;
    case nbPost:
      // Before Post, so that what the update puts into the record is stored with it.
      link_->UpdateRecord();
      ds->Post();
      break;
    case nbCancel:
      ds->Cancel();
      break;
    case nbDelete:
      if (!ConfirmDelete ||
          MessageDlg("Delete record?", mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk)
        break;
      ds->Delete();
      break;
    case nbRefresh:
      break;
  }
  // A break above leaves only the switch, so the buttons are refreshed and OnClick is raised after
  // a declined deletion too. An exception from the data set skips both. This OnClick also passes
  // the button, unlike the one in TControl.
  UpdateButtons();
  if (OnClick) OnClick(this, button);
}

// ---------------------------------------------------------------------------
// Published properties

VCL_IMPLEMENT_ENUM(TNavigateBtn, "nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbEdit",
                   "nbPost", "nbCancel", "nbRefresh")

// DataSource and DataField of a data-aware control.
#define VCL_PUBLISH_DATA_BINDING(Cls)                      \
  Prop(                                                    \
      "DataSource", [](Cls& c) { return c.DataSource(); }, \
      [](Cls& c, TDataSource* s) { c.SetDataSource(s); }); \
  Prop(                                                    \
      "DataField", [](Cls& c) { return c.DataField(); },   \
      [](Cls& c, const AnsiString& f) { c.SetDataField(f); }, "TDataField")

VCL_PUBLISHED(TDBEdit) { VCL_PUBLISH_DATA_BINDING(TDBEdit); }
VCL_PUBLISHED(TDBText) { VCL_PUBLISH_DATA_BINDING(TDBText); }
VCL_PUBLISHED(TDBCheckBox) {
  VCL_PUBLISH_DATA_BINDING(TDBCheckBox);
  Prop("ValueChecked", &TDBCheckBox::ValueChecked);
  Prop("ValueUnchecked", &TDBCheckBox::ValueUnchecked);
}
VCL_PUBLISHED(TDBMemo) { VCL_PUBLISH_DATA_BINDING(TDBMemo); }
VCL_PUBLISHED(TDBComboBox) { VCL_PUBLISH_DATA_BINDING(TDBComboBox); }
VCL_PUBLISHED(TDBRadioGroup) {
  VCL_PUBLISH_DATA_BINDING(TDBRadioGroup);
  Prop(
      "Values", [](TDBRadioGroup& g) { return g.Values(); },
      [](TDBRadioGroup& g, TStrings* s) {
        // Assigning nullptr empties the list; other lists are copied into the group's own one, so
        // the caller keeps its object. Either way the OnChange of values_ matches the selection
        // anew.
        if (s == nullptr)
          g.Values()->Clear();
        else
          g.Values()->Assign(s);
      });
  Prop("OnChange", &TDBRadioGroup::OnChange);
}
VCL_PUBLISHED(TDBNavigator) {
  // Written out instead of using the macro because the navigator works on a whole data set and has
  // no DataField.
  Prop(
      "DataSource", [](TDBNavigator& n) { return n.DataSource(); },
      [](TDBNavigator& n, TDataSource* s) { n.SetDataSource(s); });
  Prop("VisibleButtons", &TDBNavigator::VisibleButtons, &TDBNavigator::SetVisibleButtons, "TButtonSet");
  Prop(
      "Hints", [](TDBNavigator& n) { return n.Hints(); },
      [](TDBNavigator& n, TStrings* s) {
        // As with Values, the contents are copied or cleared and the list object stays; its
        // OnChange then renews the hints of the buttons.
        if (s == nullptr)
          n.Hints()->Clear();
        else
          n.Hints()->Assign(s);
      });
  Prop("ConfirmDelete", &TDBNavigator::ConfirmDelete);
  Prop("BeforeAction", &TDBNavigator::BeforeAction);
  Prop("OnClick", &TDBNavigator::OnClick);
}

#undef VCL_PUBLISH_DATA_BINDING

}  // namespace vcl
