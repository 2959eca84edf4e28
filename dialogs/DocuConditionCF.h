// TfrmDocuCondition: asks the name under which the query dialog saves a
// scheme; a name the user already has is replaced only when confirmed.
#pragma once

#include "forms/MzForm.h"

namespace vcl {
class TButton;
class TEdit;
class TLabel;
}  // namespace vcl

namespace dizo {

class TBrokers;

class TfrmDocuCondition : public TMzForm {
  VCL_CLASS(TfrmDocuCondition, TMzForm)
  explicit TfrmDocuCondition(vcl::TComponent* AOwner);

  vcl::TLabel* lblConName = nullptr;
  vcl::TEdit* edConName = nullptr;
  vcl::TButton *btnOk = nullptr, *btnCancel = nullptr;
  bool Replace = false;  // the user confirmed replacing a scheme of the name
  TBrokers* Broker = nullptr;

  void FormCreate(TObject* Sender);
  void FormKeyPress(TObject* Sender, char& Key);
  void btnOkClick(TObject* Sender);
  void Define();
};

// Shows the scheme-name dialog owned by Owner (the query dialog): a one-
// element array of an empty string when cancelled, else [name, replace].
// The name holds at most 20 bytes in the database code page, never cut
// inside a double-byte character.
vcl::Variant AskSchemeName(vcl::TComponent* Owner);

// The arguments of a scheme call: its strings as wide strings of the
// database code page.
vcl::Variant SchemeCallArgs(const TMzForm* Form, const std::vector<vcl::Variant>& Items);

}  // namespace dizo
