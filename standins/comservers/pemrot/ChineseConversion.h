// Simplified (GB, code page 936) to traditional (Big5, code page 950)
// Chinese and back, character by character through Unicode and ICU's
// Hans-Hant transliteration. The one conversion of the host manager and of
// the language-conversion object "Pemrot.Class1".
#pragma once

#include "platform/rtl/Variant.h"

namespace hanconv {

// Bytes in, bytes out; an empty text stays empty. Raises EConvertError when
// ICU lacks the transliteration.
vcl::AnsiString GBToBig5(const vcl::AnsiString& gb);
vcl::AnsiString Big5ToGB(const vcl::AnsiString& big5);

// One automation value converted, as bytes (an ANSI string Variant); Empty
// and Null come back unchanged; an array raises EOleError naming method.
vcl::Variant GBToBig5Value(const vcl::Variant& value, const char* method);
vcl::Variant Big5ToGBValue(const vcl::Variant& value, const char* method);

}  // namespace hanconv
