// The grid package's client dataset: a TClientDataSet with the package's
// ControlType list, which names the in-place control of a field in the
// package's grids: "FieldName;CheckBox;Checked;Unchecked" or
// "FieldName;CustomEdit;ControlName".
#pragma once

#include <memory>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Strings.h"

namespace vcl {

class TwwClientDataSet : public TClientDataSet {
  VCL_CLASS(TwwClientDataSet, TClientDataSet)
  explicit TwwClientDataSet(TComponent* AOwner);
  ~TwwClientDataSet() override;
  TStrings* ControlType() { return controlType_.get(); }
  // The entry of a field split at ";" (empty when the field has none).
  std::vector<AnsiString> ControlTypeOf(const AnsiString& fieldName) const;

 private:
  std::unique_ptr<TStringList> controlType_;
};

}  // namespace vcl
