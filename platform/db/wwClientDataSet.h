// TwwClientDataSet: the grid package's client dataset. Its ControlType list
// names the in-place control of a field for the package's grids, one line per
// field: "Field;Kind;Params", for example "TC011;CheckBox;Y;N" (a check box
// storing "Y" and "N") or "TB004;CustomEdit;cboItem".
// With ValidateWithMask a text entered into a field with an EditMask must fit
// the mask (EDBEditError otherwise); an empty text always fits.
#pragma once

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Strings.h"

namespace vcl {

class TwwClientDataSet : public TClientDataSet {
  VCL_CLASS(TwwClientDataSet, TClientDataSet)
  explicit TwwClientDataSet(TComponent* AOwner);

  TStrings* ControlType() { return &controlType_; }
  const TStrings* ControlType() const { return &controlType_; }

  // The control kind and its parameters named for fieldName (without regard
  // to case); false when the list names none.
  bool FindControlType(const AnsiString& fieldName, AnsiString& kind, AnsiString& params) const;

  bool ValidateWithMask = false;

 protected:
  void CheckEntryText(const TField* field, const AnsiString& text) override;

 private:
  TStringList controlType_;
};

}  // namespace vcl
