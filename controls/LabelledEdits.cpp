/*
 * Ties a label, and for one control a lookup button, to an edit or combo box so that they move,
 * show and enable together. The controls run their base class's setter first and then tell
 * TLabelBinding, which reads the new state back from the edit. TMzBtnDBEdit adds the same steps
 * for its button. Label and button are owned by the edit but can be freed before it, so
 * Notification clears the pointers and the methods test them for null.
 */
#include "controls/LabelledEdits.h"

#include "controls/LookupMessages.h"
#include "platform/db/DataSet.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_ENUM(TLabelPosition, "lpAbove", "lpBelow", "lpLeft", "lpRight")
VCL_IMPLEMENT_CLASS(TEditLabel)
VCL_IMPLEMENT_CLASS(TMzDBEdit)
VCL_IMPLEMENT_CLASS(TMzBtnDBEdit)
VCL_IMPLEMENT_CLASS(TMzDBComboBox)
VCL_IMPLEMENT_CLASS(TMzComboBox)

#define DIZO_PUBLISH_LABEL(Cls)                                       \
  Prop("Caption", &Cls::Caption, &Cls::SetCaption, "TCaption");       \
  Prop("LabelPosition", &Cls::LabelPosition, &Cls::SetLabelPosition); \
  Prop("LabelSpacing", &Cls::LabelSpacing, &Cls::SetLabelSpacing);    \
  Prop("EditLabel", &Cls::EditLabel)

VCL_PUBLISHED(TMzDBEdit) {
  // EditLabel has a getter only: the label can be read but not replaced.
  DIZO_PUBLISH_LABEL(TMzDBEdit);
  Prop("DataSource", &TMzDBEdit::DataSource, &TMzDBEdit::SetDataSource);
  Prop("DataField", &TMzDBEdit::DataField, &TMzDBEdit::SetDataField);
  Prop("Text", &TMzDBEdit::Text, &TMzDBEdit::SetText, "TCaption");
}

VCL_PUBLISHED(TMzBtnDBEdit) {
  Prop("ButtonSpacing", &TMzBtnDBEdit::ButtonSpacing, &TMzBtnDBEdit::SetButtonSpacing);
  Prop("GlyphIndex", &TMzBtnDBEdit::GlyphIndex, &TMzBtnDBEdit::SetGlyphIndex);
  Prop("ButtonHint", &TMzBtnDBEdit::ButtonHint, &TMzBtnDBEdit::SetButtonHint);
  Prop("OnDialog", &TMzBtnDBEdit::OnDialog);
  Prop("F2Button", &TMzBtnDBEdit::F2Button);
}

VCL_PUBLISHED(TMzDBComboBox) {
  DIZO_PUBLISH_LABEL(TMzDBComboBox);
  Prop("DataSource", &TMzDBComboBox::DataSource, &TMzDBComboBox::SetDataSource);
  Prop("DataField", &TMzDBComboBox::DataField, &TMzDBComboBox::SetDataField);
  Prop("Text", &TMzDBComboBox::Text, &TMzDBComboBox::SetText, "TCaption");
}

VCL_PUBLISHED(TMzComboBox) { DIZO_PUBLISH_LABEL(TMzComboBox); }

// All coordinates are those of the parent that edit and label share. For an edit at left 100, top
// 10, height 24 and a 30 by 13 label with spacing 4, lpLeft gives 100 - 30 - 4 = 66 and 10 + (24 -
// 13) / 2 = 15.
TPoint LabelPlace(const TRect& edit, int w, int h, TLabelPosition position, int spacing) {
  int l = edit.Left, t = edit.Top, width = edit.Width(), height = edit.Height();
  switch (position) {
    case lpAbove:
      return {l, t - h - spacing};
    case lpBelow:
      return {l, t + height + spacing};
    case lpLeft:
      return {l - w - spacing, t + (height - h) / 2};
    case lpRight:
      return {l + width + spacing, t + (height - h) / 2};
  }
  return {l, t};
}

TEditLabel::TEditLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}

// ---------------------------------------------------------------------------

TLabelBinding::TLabelBinding(TWinControl* edit) : edit_(edit) {
  label_ = new TEditLabel(edit);
  label_->SetName("EditLabel");
  label_->SetCaption("");
  label_->FocusControl = edit;
  // Asks for a notice to the edit when the label is freed, which ends in Forget.
  label_->FreeNotification(edit);
}

AnsiString TLabelBinding::Caption() const { return label_ != nullptr ? label_->Caption() : AnsiString(); }

void TLabelBinding::SetCaption(const AnsiString& value) {
  if (label_ == nullptr) return;
  label_->SetCaption(value);
  // Place reads the label's width, which a new caption can change, so it comes second.
  Place();
}

void TLabelBinding::SetPosition(TLabelPosition value) {
  position_ = value;
  Place();
}

void TLabelBinding::SetSpacing(int value) {
  spacing_ = value;
  Place();
}

void TLabelBinding::Place() {
  if (label_ == nullptr) return;
  TPoint p = LabelPlace(edit_->BoundsRect(), label_->Width(), label_->Height(), position_, spacing_);
  label_->SetBounds(p.x, p.y, label_->Width(), label_->Height());
}

void TLabelBinding::FollowParent() {
  if (label_ == nullptr) return;
  // Edit and label must have the same parent, because Place uses the edit's bounds unconverted.
  label_->SetParent(edit_->Parent());
  Place();
}

void TLabelBinding::FollowVisible() {
  if (label_ != nullptr) label_->SetVisible(edit_->Visible());
}

void TLabelBinding::FollowEnabled() {
  if (label_ != nullptr) label_->SetEnabled(edit_->Enabled());
}

void TLabelBinding::Forget(TComponent* component) {
  // Notices arrive for other components too; only the label's own clears the pointer, after which
  // Caption gives an empty text and the setters place nothing.
  if (component == label_) label_ = nullptr;
}

void TLabelBinding::DesignCaption(TDataSource* source, const AnsiString& fieldName) {
  if (!edit_->ComponentState().Contains(csDesigning) || source == nullptr || source->DataSet() == nullptr)
    return;
  // FindField gives null for an unknown name, and the old caption then stays.
  if (TField* f = source->DataSet()->FindField(fieldName)) SetCaption(f->DisplayLabel());
}

// The base call comes first in each override: the binding takes bounds, parent, visibility and
// enabled state from the edit, so calling it earlier would copy the old ones.
#define DIZO_LABELLED_IMPLEMENTATION(Cls, Base)                         \
  void Cls::SetBounds(int left, int top, int width, int height) {       \
    Base::SetBounds(left, top, width, height);                          \
    binding_.Place();                                                   \
  }                                                                     \
  void Cls::SetParent(TWinControl* parent) {                            \
    Base::SetParent(parent);                                            \
    binding_.FollowParent();                                            \
  }                                                                     \
  void Cls::SetVisible(bool v) {                                        \
    Base::SetVisible(v);                                                \
    binding_.FollowVisible();                                           \
  }                                                                     \
  void Cls::SetEnabled(bool v) {                                        \
    Base::SetEnabled(v);                                                \
    binding_.FollowEnabled();                                           \
  }                                                                     \
  void Cls::Notification(TComponent* component, TOperation operation) { \
    Base::Notification(component, operation);                           \
    if (operation == opRemove) binding_.Forget(component);              \
  }

DIZO_LABELLED_IMPLEMENTATION(TMzDBEdit, TDBEdit)
DIZO_LABELLED_IMPLEMENTATION(TMzDBComboBox, TwwDBComboBox)
DIZO_LABELLED_IMPLEMENTATION(TMzComboBox, TComboBox)

TMzDBEdit::TMzDBEdit(TComponent* AOwner) : TDBEdit(AOwner) {}

void TMzDBEdit::SetDataField(const AnsiString& value) {
  TDBEdit::SetDataField(value);
  // The caption is looked up only when the field is set, so the data source has to be there first
  // for the label to pick up a name.
  binding_.DesignCaption(DataSource(), value);
}

TMzDBComboBox::TMzDBComboBox(TComponent* AOwner) : TwwDBComboBox(AOwner) {}

void TMzDBComboBox::SetDataField(const AnsiString& value) {
  TwwDBComboBox::SetDataField(value);
  binding_.DesignCaption(DataSource(), value);
}

TMzComboBox::TMzComboBox(TComponent* AOwner) : TComboBox(AOwner) {}

// ---------------------------------------------------------------------------

TMzBtnDBEdit::TMzBtnDBEdit(TComponent* AOwner) : TMzDBEdit(AOwner) {
  // Owned by the edit, but a sibling on screen: SetParent gives it the edit's parent later.
  button_ = new TGSpeedButton(this);
  button_->SetName("F2Button");
  button_->SetFlat(true);
  button_->SetGlyphIndex(8);
  button_->OnClick = TNotifyEvent::Function([this](TObject*) { ButtonClick(); });
  button_->FreeNotification(this);
  PlaceButton();
}

void TMzBtnDBEdit::SetButtonSpacing(int value) {
  buttonSpacing_ = value;
  PlaceButton();
}

void TMzBtnDBEdit::SetGlyphIndex(int value) {
  if (button_ != nullptr) button_->SetGlyphIndex(value);
}

void TMzBtnDBEdit::SetButtonHint(const AnsiString& value) {
  if (button_ != nullptr) button_->SetHint(value);
}

// With the edit at left 100, 120 wide and 24 high, the default spacing of 2 puts a 24 by 24 button
// at 222.
void TMzBtnDBEdit::PlaceButton() {
  if (button_ == nullptr) return;
  int h = Height();
  button_->SetBounds(Left() + Width() + buttonSpacing_, Top(), h, h);
}

void TMzBtnDBEdit::ButtonClick() {
  // An assigned OnDialog runs without the enabled and focus checks below.
  if (OnDialog) {
    OnDialog(this);
    return;
  }
  if (!Enabled()) return;
  if (CanFocus()) SetFocus();
  // Moving the focus can run handlers that free this edit, hence the existence check; without the
  // focus no message goes out.
  if (ControlExists(this) && Focused()) SendLookupMessage(this, WM_OPENF2WINDOW);
}

void TMzBtnDBEdit::SetBounds(int left, int top, int width, int height) {
  TMzDBEdit::SetBounds(left, top, width, height);
  PlaceButton();
}

void TMzBtnDBEdit::SetParent(TWinControl* parent) {
  TMzDBEdit::SetParent(parent);
  if (button_ != nullptr) button_->SetParent(parent);
  PlaceButton();
}

void TMzBtnDBEdit::SetVisible(bool v) {
  TMzDBEdit::SetVisible(v);
  if (button_ != nullptr) button_->SetVisible(v);
}

void TMzBtnDBEdit::SetEnabled(bool v) {
  TMzDBEdit::SetEnabled(v);
  if (button_ != nullptr) button_->SetEnabled(v);
}

void TMzBtnDBEdit::Notification(TComponent* component, TOperation operation) {
  TMzDBEdit::Notification(component, operation);
  // Without this, later moves of the edit would call into a freed button.
  if (operation == opRemove && component == button_) button_ = nullptr;
}

}  // namespace dizo
