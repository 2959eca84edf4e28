// TfrmMzDialog: the base of the small modal dialogs a document window
// opens. It takes the window's broker, date layout, separator and caption,
// converts its texts, maps F2, F3, F4 and the lookup buttons' messages to
// its key hooks, moves on with Enter, and offers a calendar pick for a date
// edit, a server lookup that fills edits and labels, and the validation of
// an edit's value against a server table.
#pragma once

#include <vector>

#include "forms/MzForm.h"
#include "kernel/Brokers.h"

namespace vcl {
class TCustomEdit;
}

namespace dizo {

using vcl::TShiftState;
using vcl::TWinControl;

class TfrmMzDialog : public TMzForm {
  VCL_CLASS(TfrmMzDialog, TMzForm)
  explicit TfrmMzDialog(vcl::TComponent* AOwner);

  int DateLayout = 1;
  AnsiString DateSeparator;
  TBrokers* Broker = nullptr;  // the owner window's

  // --- Virtual operations, after those of TMzForm. The base focuses the
  // control when it can take the focus.
  virtual void DoKeyF2(vcl::Word& Key, TWinControl* Control);
  virtual void DoKeyF3(vcl::Word& Key, TWinControl* Control);
  virtual void DoKeyF4(vcl::Word& Key, TWinControl* Control);

  // The blank date text of the dialog's layout.
  AnsiString EmptyDateMask() const;
  // The calendar of the host, starting at the edit's date (today when it
  // has none); the picked date goes back into the edit in the dialog's
  // layout.
  void PickDate(vcl::TCustomEdit* Edit);
  // The host's lookup window for the table and query code, starting at the
  // first control's text; the chosen row fills the controls (edits and
  // labels) in order.
  void LookupEdit(vcl::TCustomEdit* Edit, const AnsiString& Table, const AnsiString& Code,
                  const Variant& Params);
  void LookupControls(const std::vector<vcl::TControl*>& Controls, const AnsiString& Table,
                      const AnsiString& Code, const Variant& Params);
  // Validates the first control (an edit with text) through the host's
  // validator; the answer fills the following controls. A failed check
  // shows E 000001 (Kind "E", the focus stays on the edit) or W 000004
  // (Kind "W") with the edit's caption and gives false.
  bool CheckEditValue(const std::vector<vcl::TControl*>& Controls, const AnsiString& Table,
                      const AnsiString& Code, const Variant& Params, const AnsiString& Kind);

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormKeyDown(TObject* Sender, vcl::Word& Key, TShiftState Shift);
  void FormKeyPress(TObject* Sender, char& Key);
  void Define();

 protected:
  // The owner window's date layout (the calendar counts years from 1911 for
  // layouts 4 and 5).
  int OwnerDateLayout = 1;
  // Text into an edit or a label; other controls are left alone.
  static void PutControlText(vcl::TControl* Control, const AnsiString& Text);

 private:
  void LookupMessage(vcl::TMessage& Message, vcl::Word Key);
  VCL_MESSAGE(TfrmMzDialog, vcl::WM_USER + 10, WMOpenF2)
  VCL_MESSAGE(TfrmMzDialog, vcl::WM_USER + 11, WMOpenF3)
  VCL_MESSAGE(TfrmMzDialog, vcl::WM_USER + 12, WMOpenF4)
};

// The control's own caption; else the caption of the first label of the
// form whose focus control it is; else empty.
AnsiString FindControlCaption(vcl::TComponent* Form, vcl::TControl* Control);

}  // namespace dizo
