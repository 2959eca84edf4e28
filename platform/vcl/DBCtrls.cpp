#include "platform/vcl/DBCtrls.h"

#include "platform/db/Mask.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Forms.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TDBEdit)
VCL_IMPLEMENT_CLASS(TDBText)
VCL_IMPLEMENT_CLASS(TDBCheckBox)

bool DBValueMatches(const AnsiString& values, const AnsiString& text) {
  size_t start = 0;
  while (true) {
    size_t end = values.find(';', start);
    if (SameText(values.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start), text))
      return true;
    if (end == AnsiString::npos) return false;
    start = end + 1;
  }
}

AnsiString DBFirstValue(const AnsiString& values) { return values.substr(0, values.find(';')); }

// ---------------------------------------------------------------------------
// TDBEdit

TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  link_->Control = this;
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  link_->OnUpdateData = TNotifyEvent::Function([this](TObject* s) { UpdateData(s); });
  link_->OnEditingChange = TNotifyEvent::Function([this](TObject* s) { EditingChange(s); });
  link_->OnFocusControl = TNotifyEvent::Function([this](TObject*) {
    if (CanFocus()) SetFocus();
  });
}

TDBEdit::~TDBEdit() { link_->SetDataSource(nullptr); }

void TDBEdit::SetDataSource(TDataSource* value) {
  if (value != nullptr) value->FreeNotification(this);
  link_->SetDataSource(value);
}

void TDBEdit::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }

void TDBEdit::Notification(TComponent* component, TOperation operation) {
  TCustomEdit::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) link_->SetDataSource(nullptr);
}

void TDBEdit::DataChange(TObject*) {
  TField* f = link_->Field();
  AnsiString text;
  if (f != nullptr) {
    editMask_ = f->EditMask;
    // Focused and editable: the text to edit; otherwise the display text.
    if (Focused() && link_->CanModify()) {
      text = f->Text();
      if (!editMask_.empty()) text = MaskEditTextOf(editMask_, text);
    } else {
      text = f->DisplayText();
      if (!editMask_.empty() && f->OnGetText == nullptr) text = FormatMaskText(editMask_, text);
    }
    if (f->Size() > 0 && f->DataType() == ftString) MaxLength = f->Size();
  } else {
    editMask_.clear();
  }
  showing_ = true;
  SetText(text);
  showing_ = false;
  Modified = false;
  ReadOnly = f == nullptr || !link_->CanModify();
}

void TDBEdit::EditingChange(TObject*) { ReadOnly = link_->Field() == nullptr || !link_->CanModify(); }

void TDBEdit::ValidateEdit() {
  if (editMask_.empty()) return;
  int offset = 0;
  if (!MaskValidateText(editMask_, MaskTextOf(editMask_, Text()), &offset)) {
    SetSelStart(offset);
    SetSelLength(1);
    throw EDBEditError(SMaskEditErr);
  }
}

void TDBEdit::UpdateData(TObject*) {
  ValidateEdit();
  AnsiString text = Text();
  if (!editMask_.empty()) text = MaskTextOf(editMask_, text);
  link_->Field()->SetText(text);
}

void TDBEdit::Change() {
  if (!showing_) link_->Modified();
  TCustomEdit::Change();
}

void TDBEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  if (key == VK_DELETE || (key == VK_INSERT && shift.Contains(ssShift))) {
    if (!link_->Edit()) key = 0;
  }
}

void TDBEdit::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  if (key == 0) return;
  switch (key) {
    case 8:
    case 22:
    case 24:
      if (!link_->Edit()) key = 0;
      break;
    case 27:
      // Esc drops the pending text.
      link_->Reset();
      SelectAll();
      key = 0;
      break;
    default:
      if (Byte(key) >= 0x20 && !link_->Edit()) key = 0;
      break;
  }
}

void TDBEdit::DoEnter() {
  // The text to edit replaces the display text.
  if (link_->Field() != nullptr && !link_->IsModified()) DataChange(this);
  TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
  try {
    link_->UpdateRecord();
  } catch (...) {
    SelectAll();
    throw;  // the focus stays: the form's focus change is refused
  }
  TCustomEdit::DoExit();
  showing_ = true;
  if (link_->Field() != nullptr && !link_->IsModified()) {
    // Not focused any more: the display text.
    TField* f = link_->Field();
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
  link_->OnDataChange = TNotifyEvent::Function([this](TObject* s) { DataChange(s); });
  SetAutoSize(false);
}
TDBText::~TDBText() { link_->SetDataSource(nullptr); }
void TDBText::SetDataSource(TDataSource* value) {
  if (value != nullptr) value->FreeNotification(this);
  link_->SetDataSource(value);
}
void TDBText::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBText::Notification(TComponent* component, TOperation operation) {
  TCustomLabel::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) link_->SetDataSource(nullptr);
}
void TDBText::DataChange(TObject*) {
  TField* f = link_->Field();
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
void TDBCheckBox::SetDataSource(TDataSource* value) {
  if (value != nullptr) value->FreeNotification(this);
  link_->SetDataSource(value);
}
void TDBCheckBox::SetDataField(const AnsiString& value) { link_->SetFieldName(value); }
void TDBCheckBox::Notification(TComponent* component, TOperation operation) {
  TCustomCheckBox::Notification(component, operation);
  if (operation == opRemove && link_ && component == link_->DataSource()) link_->SetDataSource(nullptr);
}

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
    s = cbGrayed;
  }
  showing_ = true;
  state_ = s;
  Invalidate();
  showing_ = false;
}

void TDBCheckBox::Toggle() {
  if (link_->Field() == nullptr || !link_->Edit()) return;
  TCustomCheckBox::Toggle();
  link_->Modified();
}

void TDBCheckBox::UpdateData(TObject*) {
  TField* f = link_->Field();
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(DBFirstValue(Checked() ? ValueChecked : ValueUnchecked));
}

void TDBCheckBox::DoExit() {
  link_->UpdateRecord();
  TCustomCheckBox::DoExit();
}

}  // namespace vcl
