// TMzConfirmDateForm: asks the confirm date of a document in the user's
// date layout, with the host's calendar on F2 or the button beside the
// edit; keeps the confirmed date as YYYYMMDD text.
#pragma once

#include "dialogs/frmMzDialog.h"

namespace vcl {
class TButton;
class TEdit;
class TLabel;
}  // namespace vcl

namespace dizo {

class TF2Button;

class TMzConfirmDateForm : public TfrmMzDialog {
  VCL_CLASS(TMzConfirmDateForm, TfrmMzDialog)
  explicit TMzConfirmDateForm(vcl::TComponent* AOwner);

  vcl::TLabel* lbl01 = nullptr;
  vcl::TEdit* edDate01 = nullptr;
  TF2Button* btn01 = nullptr;
  vcl::TButton* btnOK = nullptr;
  vcl::TButton* btnCancel = nullptr;
  AnsiString ConfirmedDate;  // YYYYMMDD after OK

  void DoKeyF2(vcl::Word& Key, TWinControl* Control) override;

  // The leave check of a date edit: a date that is not empty must be one;
  // otherwise E 000005 and the focus back on the edit. False when it fails.
  bool CheckDateEdit(vcl::TCustomEdit* Edit);

  void edDate01KeyPress(TObject* Sender, char& Key);
  void edDate01KeyDown(TObject* Sender, vcl::Word& Key, TShiftState Shift);
  void edDate01Enter(TObject* Sender);
  void edDate01Exit(TObject* Sender);
  void btnOKClick(TObject* Sender);
  void Define();
};

// Prepares the dialog before it is shown: the date (today for Mode "1",
// else DateText, a stored date), the label from ActionName, the layout and
// the button captions.
void InitConfirmDateForm(TMzConfirmDateForm* Form, const AnsiString& Mode, const AnsiString& DateText,
                         const AnsiString& ActionName);

}  // namespace dizo
