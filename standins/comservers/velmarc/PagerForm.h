// The pager window "PagerForm" (caption "Mz Pager") of "Velmarc.Class1":
// the sender (read-only), the recipients, a note, and the document the
// notice is about as plain text; "btnSend" and "btnCancel". Send needs at
// least one recipient.
#pragma once

#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

namespace velmarc {

class TPagerForm : public vcl::TForm {
  VCL_CLASS(TPagerForm, vcl::TForm)
  explicit TPagerForm(vcl::TComponent* AOwner);
  vcl::TEdit *edtSender = nullptr, *edtRecipients = nullptr;
  vcl::TMemo* memNote = nullptr;
  vcl::TLabel* lblDocument = nullptr;
  vcl::TButton *btnSend = nullptr, *btnCancel = nullptr;

  void Define();  // the form's definition

 private:
  void SendClick(vcl::TObject* sender);
};

}  // namespace velmarc
