// The document-management client "Korlint.DocClass1" (see DocClass.cpp).
#pragma once

#include "platform/automation/Automation.h"

namespace docclients {

inline constexpr vcl::Integer kCheckOutUnknown = -1;
// Also the answer when the setup cannot be read or the server cannot be reached.
inline constexpr vcl::Integer kCheckOutRefused = -2;
inline constexpr vcl::Integer kCheckOutUnwritable = -3;

class TDocClass : public vcl::TAutoObject {
 public:
  TDocClass();
  // Sets files only when it answers 0; with a negative answer the caller's value stays untouched.
  vcl::Integer CheckOut(const vcl::Variant& args, vcl::Variant& files);
};

}  // namespace docclients
