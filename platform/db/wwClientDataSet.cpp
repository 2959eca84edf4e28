#include "platform/db/wwClientDataSet.h"

#include "platform/db/Mask.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwClientDataSet)

VCL_PUBLISHED(TwwClientDataSet) {
  Prop(
      "ControlType", [](TwwClientDataSet& d) { return d.ControlType(); },
      [](TwwClientDataSet& d, TStrings* lines) { d.ControlType()->Assign(lines); });
  Prop("ValidateWithMask", &TwwClientDataSet::ValidateWithMask);
}

TwwClientDataSet::TwwClientDataSet(TComponent* AOwner) : TClientDataSet(AOwner) {}

bool TwwClientDataSet::FindControlType(const AnsiString& fieldName, AnsiString& kind,
                                       AnsiString& params) const {
  for (int i = 0; i < controlType_.Count(); ++i) {
    const AnsiString line = controlType_.Strings(i);
    const auto first = line.find(';');
    if (first == AnsiString::npos || !SameText(Trim(line.substr(0, first)), fieldName)) continue;
    const auto second = line.find(';', first + 1);
    kind = Trim(line.substr(first + 1, second == AnsiString::npos ? AnsiString::npos : second - first - 1));
    params = second == AnsiString::npos ? AnsiString() : line.substr(second + 1);
    return true;
  }
  return false;
}

void TwwClientDataSet::CheckEntryText(const TField* field, const AnsiString& text) {
  if (ValidateWithMask && !field->EditMask.empty()) vcl::ValidateWithMask(field->EditMask, text);
}

}  // namespace vcl
