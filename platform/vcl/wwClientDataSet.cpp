/*
 * Finds a field's control entry by scanning a list of semicolon-separated lines at each call;
 * nothing is cached, so an edited list counts from the next lookup.
 */
#include "platform/vcl/wwClientDataSet.h"

#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TwwClientDataSet)

TwwClientDataSet::TwwClientDataSet(TComponent* AOwner)
    : TClientDataSet(AOwner), controlType_(std::make_unique<TStringList>()) {}
TwwClientDataSet::~TwwClientDataSet() = default;

// The first line whose leading part equals the name, ignoring case, wins over later duplicates.
std::vector<AnsiString> TwwClientDataSet::ControlTypeOf(const AnsiString& fieldName) const {
  for (int i = 0; i < controlType_->Count(); ++i) {
    AnsiString line = controlType_->Get(i);
    std::vector<AnsiString> parts;
    size_t start = 0;
    while (true) {
      size_t end = line.find(';', start);
      // Empty parts are kept, so positions hold: "A;;B" gives "A", "" and "B".
      parts.push_back(line.substr(start, end == AnsiString::npos ? AnsiString::npos : end - start));
      if (end == AnsiString::npos) break;
      start = end + 1;
    }
    if (!parts.empty() && SameText(parts[0], fieldName)) return parts;
  }
  return {};
}

}  // namespace vcl
