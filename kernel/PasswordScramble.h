// The scrambled form of database passwords in the server configuration: each
// byte is rotated right by its position mod 8 bits and written as two
// lower-case hexadecimal digits. It keeps a password from being read at a
// glance; it is not encryption.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;

// What an empty password is stored as: the scrambled form of this marker.
inline constexpr const char* EmptyPasswordMarker = "MZ_Say_NoPassWord_ThePassWordIsEmpty";
// What ScramblePassword gives when it produces no digits.
inline constexpr const char* NoPasswordMarker = "MZ_Say_Never_Has_Password";
// What UnscramblePassword gives for a stored text that is not hexadecimal.
inline constexpr const char* PasswordErrorMarker = "MZ_Say_Password_Error";

vcl::Byte RotateLeft8(vcl::Byte value, int count);
vcl::Byte RotateRight8(vcl::Byte value, int count);

AnsiString ScramblePassword(const AnsiString& password);
// An odd last digit is ignored; the stored form of the empty marker gives "".
// A pair that is not hexadecimal gives PasswordErrorMarker (the reason, not
// the text, goes to the diagnostic log).
AnsiString UnscramblePassword(const AnsiString& stored);

}  // namespace dizo
