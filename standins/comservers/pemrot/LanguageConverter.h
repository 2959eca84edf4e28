// "Pemrot.Class1": the maker's language-conversion object. BIG5toGB and
// GBtoBig5 each take one value and return it converted, as bytes (an ANSI
// string); Empty and Null come back unchanged; an array is refused with
// EOleError.
#pragma once

#include "platform/automation/Automation.h"

namespace pemrot {

class TLanguageConverter : public vcl::TAutoObject {
 public:
  TLanguageConverter();
  vcl::Variant BIG5toGB(const vcl::Variant& value);
  vcl::Variant GBtoBig5(const vcl::Variant& value);
};

}  // namespace pemrot
