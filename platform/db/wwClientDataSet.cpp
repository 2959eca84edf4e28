/*
 * Keeps the list naming each field's grid control, answers lookups from a parsed copy of it, and
 * checks entered text against the field's mask when that is switched on.
 */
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

const std::vector<TwwClientDataSet::TControlTypeLine>& TwwClientDataSet::ControlTypeLines() const {
  // The stored version starts at the largest value and the list's at 0, so the first call parses.
  if (linesVersion_ == controlType_.Version()) return lines_;
  lines_.clear();
  for (int i = 0; i < controlType_.Count(); ++i) {
    const AnsiString line = controlType_.Strings(i);
    const auto first = line.find(';');
    if (first == AnsiString::npos) continue;
    const auto second = line.find(';', first + 1);
    // Only the first two semicolons split: "TC011;CheckBox;Y;N" gives the params "Y;N", which are
    // not trimmed.
    lines_.push_back({Trim(line.substr(0, first)),
                      Trim(line.substr(first + 1, second == AnsiString::npos ? AnsiString::npos : second - first - 1)),
                      second == AnsiString::npos ? AnsiString() : line.substr(second + 1)});
  }
  linesVersion_ = controlType_.Version();
  return lines_;
}

bool TwwClientDataSet::FindControlType(const AnsiString& fieldName, AnsiString& kind,
                                       AnsiString& params) const {
  // The grids ask at every cell they paint: the lines are taken apart once.
  for (const TControlTypeLine& line : ControlTypeLines()) {
    // The first matching line wins; without a match kind and params keep their values.
    if (!SameText(line.Name, fieldName)) continue;
    kind = line.Kind;
    params = line.Params;
    return true;
  }
  return false;
}

void TwwClientDataSet::CheckEntryText(const TField* field, const AnsiString& text) {
  // The vcl:: prefix is needed because the property of the same name hides the function.
  if (ValidateWithMask && !field->EditMask.empty()) vcl::ValidateWithMask(field->EditMask, text);
}

}  // namespace vcl
