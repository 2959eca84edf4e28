/*
 * A base for dialog components that watches the window it is given: SetForm asks for its free
 * notification and Notification clears form_ when it goes, so Form() never names a freed window.
 */
#include "platform/vcl/wwDialog.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwCustomDialog)

TwwCustomDialog::TwwCustomDialog(TComponent* AOwner) : TComponent(AOwner) {}

// Ends the window's notification to this object.
TwwCustomDialog::~TwwCustomDialog() { SetForm(nullptr); }

bool TwwCustomDialog::Execute() { return false; }

TDataSet* TwwCustomDialog::GetPrimaryDataSet() { return nullptr; }

void TwwCustomDialog::SetForm(TForm* form) {
  if (form_ == form) return;
  if (form_ != nullptr) form_->RemoveFreeNotification(this);
  form_ = form;
  if (form != nullptr) form->FreeNotification(this);
}

void TwwCustomDialog::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == form_) form_ = nullptr;
}

}  // namespace vcl
