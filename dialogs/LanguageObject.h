// The maker's language-conversion object, which edition 5.0's windows
// convert their texts through.
#pragma once

#include "platform/rtl/Variant.h"

namespace dizo {

inline constexpr const char* LanguageObjectProgID = "Pemrot.Class1";
// The daily log of objects that could not be created.
inline constexpr const char* LanguageObjectLogName = "Pemrot";

// A new language-conversion object; an empty Variant (and a line in the
// daily log) when it cannot be created, so that the window shows its texts
// unconverted.
vcl::Variant CreateLanguageObject();

}  // namespace dizo
