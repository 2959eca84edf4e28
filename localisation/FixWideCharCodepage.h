// The extension of code page 950 (Big5) for the whole process: two ranges
// of byte pairs that the system's table does not define, read and written
// by every conversion of 950 (and of the ANSI code page when it is 950)
// while the plug-in library is loaded, on a system whose ANSI code page is
// 950 with the registry option on.
//
//   lead 0x81-0xFE, trail 0x80-0xA0  <->  ((trail + 0x20) << 8) + (lead - 0x80)
//   lead 0xA3, trail 0xC0-0xDF, 0xE2-0xFE  <->  0xC100 + (trail - 0xBF)
//
// A3 E0 is no extension pair and keeps the system's result; A3 E1 keeps the
// system's euro sign (the formula's 0xC122 would hide it). 0xFF leads no
// pair: the table reads it as one byte, and its characters (low byte 0x7F)
// could not be written back.
#pragma once

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Byte;

// The character of an extension pair; false for any other pair.
bool ExtendedBig5ToWide(Byte Lead, Byte Trail, char16_t& Ch);
// The pair of an extension character; false for any other character.
bool WideToExtendedBig5(char16_t Ch, Byte& Lead, Byte& Trail);

// Whether the option wants the extension: the value "UseKBIG5" of
// HKEY_LOCAL_MACHINE\Software\Vad\Zarada, wanted unless it reads "0" (a
// DWORD reads as its decimal text; a missing key or value, one of another
// type and a registry that cannot be read count as wanted). Never raises:
// it runs while the library loads.
bool UseExtendedBIG5();

// At the library's load: installs the extension when the ANSI code page is
// 950 and the option wants it; true when installed.
bool InstallCodePageHooks();
// At the library's unload: removes the extension when it was installed.
void RemoveCodePageHooks();

}  // namespace dizo
