// TfrmSetXQINFO: asks, before a document goes for sign-off, how urgent it
// is and who is responsible for it (a person of the ERP's people table,
// with the host's lookup on F2 or the button beside the edit).
#pragma once

#include "dialogs/frmMzDialog.h"

namespace vcl {
class TButton;
class TComboBox;
class TEdit;
class TLabel;
}  // namespace vcl

namespace dizo {

class TF2Button;

class TfrmSetXQINFO : public TfrmMzDialog {
  VCL_CLASS(TfrmSetXQINFO, TfrmMzDialog)
  explicit TfrmSetXQINFO(vcl::TComponent* AOwner);

  vcl::TLabel* lbl01 = nullptr;
  vcl::TComboBox* cbo01 = nullptr;
  vcl::TLabel* lbl02 = nullptr;
  vcl::TEdit* ed02 = nullptr;
  TF2Button* F2Button1 = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TButton* btnCancel = nullptr;
  // [urgency (1 based), person id] once the dialog closed with OK;
  // unassigned before.
  vcl::Variant Result;

  void DoKeyF2(vcl::Word& Key, TWinControl* Control) override;

  void FormShow(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
#if EDITION == 50
  // Edition 5.0 checks the person when the edit is left: empty gives
  // E 000003 and the focus stays; otherwise the people table's check.
  void ed02Exit(TObject* Sender);
#endif
  void Define();
};

// Shows the dialog owned by Window; true and Result := the dialog's result
// when it closed with OK.
bool ShowSetXQINFO(TMzForm* Window, vcl::Variant& Result);

}  // namespace dizo
