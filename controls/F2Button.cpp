/*
 * Ties a flat button to one edit and turns its click into a lookup request for that edit. The
 * setters place the button again through AlignToControl, and Notification drops the pointer when
 * the edit is freed.
 */
#include "controls/F2Button.h"

#include "controls/LookupMessages.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TF2Button)

VCL_PUBLISHED(TF2Button) {
  Prop("F2Control", &TF2Button::F2Control, &TF2Button::SetF2Control);
  Prop("AutoAlign", &TF2Button::AutoAlign, &TF2Button::SetAutoAlign);
  Prop("Gap", &TF2Button::Gap, &TF2Button::SetGap);
}

TF2Button::TF2Button(TComponent* AOwner) : TGSpeedButton(AOwner) {
  SetFlat(true);
  SetGlyphIndex(8);
}

void TF2Button::SetF2Control(TWinControl* value) {
  if (value == f2Control_) return;
  // The buttons the parent owns (a form owns those on its panels too).
  if (value != nullptr && Parent() != nullptr)
    for (int i = 0; i < Parent()->ComponentCount(); ++i)
      if (auto* other = dynamic_cast<TF2Button*>(Parent()->Components(i));
          other != nullptr && other != this && other->F2Control() == value) {
        MessageDlg("不能同时有两个 F2Button 指到同一个 Edit.", mtError, {mbOK}, 0);
        return;
      }
  // The old control is let go before the new one is registered, so the button is told only of the
  // end of the control it now holds.
  if (f2Control_ != nullptr) f2Control_->RemoveFreeNotification(this);
  f2Control_ = value;
  if (value != nullptr) value->FreeNotification(this);
  AlignToControl();
}

void TF2Button::SetAutoAlign(bool value) {
  autoAlign_ = value;
  AlignToControl();
}

void TF2Button::SetGap(int value) {
  gap_ = value;
  AlignToControl();
}

// A control at left 10, 100 wide and 20 high, with a gap of 2, puts a 20 by 20 button at left 112.
// Run it again after the control moves or is resized.
void TF2Button::AlignToControl() {
  if (!autoAlign_ || f2Control_ == nullptr) return;
  int h = f2Control_->Height();
  SetBounds(f2Control_->Left() + f2Control_->Width() + gap_, f2Control_->Top(), h, h);
}

void TF2Button::Click() {
  TGSpeedButton::Click();
  TWinControl* control = f2Control_;
  if (!ControlExists(this) || control == nullptr || !control->Enabled()) return;
  if (control->CanFocus()) control->SetFocus();
  if (control->Focused()) SendLookupMessage(control, WM_OPENF2WINDOW);
}

void TF2Button::Notification(TComponent* component, TOperation operation) {
  TGSpeedButton::Notification(component, operation);
  if (operation == opRemove && component == f2Control_) f2Control_ = nullptr;
}

}  // namespace dizo
