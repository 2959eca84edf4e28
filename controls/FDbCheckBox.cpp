/*
 * Binds a check box to a dataset field through a TFieldDataLink. Field changes reach the box by
 * DataChange, while a user's change goes through Toggle, which asks the link for edit mode first;
 * the link later calls UpdateData to write the state into the field. Leaving the box forces that
 * write.
 */
#include "controls/FDbCheckBox.h"

#include "platform/db/DataSet.h"
#include "platform/vcl/DBCtrls.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TFDbCheckBox)

VCL_PUBLISHED(TFDbCheckBox) {
  Prop("DataSource", &TFDbCheckBox::DataSource, &TFDbCheckBox::SetDataSource);
  Prop("DataField", &TFDbCheckBox::DataField, &TFDbCheckBox::SetDataField);
  Prop("ReadOnly", &TFDbCheckBox::ReadOnly, &TFDbCheckBox::SetReadOnly);
  Prop("ValueChecked", &TFDbCheckBox::ValueChecked, &TFDbCheckBox::SetValueChecked);
  Prop("ValueUnchecked", &TFDbCheckBox::ValueUnchecked, &TFDbCheckBox::SetValueUnchecked);
  Prop("AutoCaption", &TFDbCheckBox::AutoCaption, &TFDbCheckBox::SetAutoCaption);
}

TCheckBoxState FieldCheckState(TField* field, const AnsiString& valueChecked,
                               const AnsiString& valueUnchecked) {
  // Null counts as unchecked. Gray is left for text that matches neither value; the checked value
  // is tried first, so it wins a text that matches both.
  if (field == nullptr || field->IsNull()) return cbUnchecked;
  if (field->DataType() == ftBoolean) return field->AsBoolean() ? cbChecked : cbUnchecked;
  AnsiString text = field->Text();
  if (DBValueMatches(valueChecked, text)) return cbChecked;
  if (DBValueMatches(valueUnchecked, text)) return cbUnchecked;
  return cbGrayed;
}

TFDbCheckBox::TFDbCheckBox(TComponent* AOwner)
    : TBitCheckBox(AOwner), link_(std::make_unique<TFieldDataLink>()) {
  link_->Control = this;
  link_->OnDataChange = TNotifyEvent(this, &TFDbCheckBox::DataChange);
  link_->OnUpdateData = TNotifyEvent(this, &TFDbCheckBox::UpdateData);
  link_->OnActiveChange = TNotifyEvent(this, &TFDbCheckBox::ActiveChange);
}

// The link is cut while the control still exists, before link_ and the base class are destroyed.
TFDbCheckBox::~TFDbCheckBox() { link_->SetDataSource(nullptr); }

void TFDbCheckBox::SetDataSource(TDataSource* value) {
  SetControlDataSource(this, *link_, value);
  ApplyAutoCaption();
}

void TFDbCheckBox::SetDataField(const AnsiString& value) {
  link_->SetFieldName(value);
  ApplyAutoCaption();
}

void TFDbCheckBox::SetValueChecked(const AnsiString& value) {
  valueChecked_ = value;
  // The same field text may now mean another state, so the box is read again from the field.
  DataChange(this);
}

void TFDbCheckBox::SetValueUnchecked(const AnsiString& value) {
  valueUnchecked_ = value;
  DataChange(this);
}

void TFDbCheckBox::SetAutoCaption(bool value) {
  autoCaption_ = value;
  ApplyAutoCaption();
}

void TFDbCheckBox::ApplyAutoCaption() {
  // Runs again when the source, the field name or the active state changes; with no field the
  // present caption stays.
  if (autoCaption_ && link_->Field() != nullptr) SetCaption(link_->Field()->DisplayLabel());
}

void TFDbCheckBox::ActiveChange(TObject*) { ApplyAutoCaption(); }

void TFDbCheckBox::Notification(TComponent* component, TOperation operation) {
  TBitCheckBox::Notification(component, operation);
  ReleaseRemovedDataSource(link_.get(), component, operation);
}

void TFDbCheckBox::CMGetDataLink(TMessage& m) { m.Result = LRESULT(link_.get()); }

void TFDbCheckBox::DataChange(TObject*) {
  // The state follows the field without passing through Toggle.
  TBitCheckBox::SetState(FieldCheckState(link_->Field(), valueChecked_, valueUnchecked_));
}

void TFDbCheckBox::UpdateData(TObject*) {
  TField* f = link_->Field();
  if (f == nullptr) return;
  // Gray has no value of its own and is stored as null.
  if (State() == cbGrayed)
    f->Clear();
  else if (f->DataType() == ftBoolean)
    f->SetAsBoolean(Checked());
  else
    f->SetText(DBFirstValue(Checked() ? valueChecked_ : valueUnchecked_));
}

void TFDbCheckBox::Toggle() {
  // With no field or a refused Edit the mark stays as it is, so the box does not show a change the
  // field cannot take.
  if (link_->Field() == nullptr || !link_->Edit()) return;
  TBitCheckBox::Toggle();
  link_->Modified();
}

void TFDbCheckBox::KeyPress(char& key) {
  TBitCheckBox::KeyPress(key);
  switch (key) {
    case '\b':
    case ' ':
      link_->Edit();
      break;
    case '\x1b':
      // Escape drops the pending change and shows the field's value again.
      link_->Reset();
      break;
  }
}

void TFDbCheckBox::DoExit() {
  try {
    link_->UpdateRecord();
  } catch (...) {
    // The record could not be written: the person stays in the box.
    if (CanFocus()) SetFocus();
    throw;
  }
  // Skipped when the write fails, as the box then has not been left.
  TBitCheckBox::DoExit();
}

}  // namespace dizo
