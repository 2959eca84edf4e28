// GB (code page 936, with the GBK areas) to Big5 (code page 950) and back,
// pair by pair through the two positional code tables of the file
// "Language"; a pair the tables do not cover takes the system's code-page
// conversion. The message facility converts the host's texts with these.
//
// The file is read at the first conversion from the client folder (the
// registry's ClientPath), else from the folder of the running program, and
// stays loaded for the life of the library. Its lines: "[" lines and blank
// lines are skipped; every other line is taken in order; a taken line
// beginning "BIG5" counts as a Big5 entry, else one beginning "GB" as a GB
// entry; the first (Big5 count) taken lines fill the Big5 table, the next
// (GB count) the GB table. An entry's value is the text after its first "="
// (up to a second one); its characters 2 to 5 are the code as upper-case
// hexadecimal digits.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rtl/Types.h"

namespace dizo {

using vcl::AnsiString;
using vcl::UINT;
using vcl::Word;

// The conversions; the input is never changed. A GB byte 0x80 (the euro
// sign) becomes Big5 A3 E1 and back.
AnsiString ConvertGBToBIG5(const AnsiString& S);
AnsiString ConvertBIG5ToGB(const AnsiString& S);

// The same conversions by an edition's rules: 90 as above; 50 reads the
// GB index of any two bytes as (L - 0xA1) x 94 + (T - 0xA1), accepts GB
// pairs of a lead 0xA1-0xF7 and a trail 0xA1-0xFE and Big5 pairs of a lead
// from 0xA1, pairs the last byte with 0, and has no system fallback: a pair
// within its table takes its entry (an entry 0000 keeps the pair), any
// other step copies one byte. The euro rule is the same in both.
AnsiString ConvertGBToBIG5ByEdition(const AnsiString& S, int Edition);
AnsiString ConvertBIG5ToGBByEdition(const AnsiString& S, int Edition);

// Loads both tables from the file (the conversions call it while the
// tables are unloaded). With the file in neither folder it shows "Can't
// find file Language !!" and loads nothing. A file that cannot be read
// raises EInOutError; an entry whose value is not a code raises
// EConvertError naming the file and the line, the entries before it kept.
void LoadLanguageTable();
// Edition 50 looks in the client folder only and shows "找不到 Language 档 !!"
// without the file there.
void LoadLanguageTable(int Edition);
// Releases both tables, as unloading the library does; the next conversion
// loads the file again.
void UnloadLanguageTable();
// The loaded state: whether the tables exist, their sizes, the folder the
// file was found in (ends with a backslash).
bool LanguageTableLoaded();
int BIG5TableCount();
int GBTableCount();
AnsiString LanguageTableFolder();

// The table index of the first two bytes, or -1 (see the areas in the
// source). The Big5 index is negative for a lead byte below 0xA1.
int GBTableIndex(const AnsiString& S);
int BIG5TableIndex(const AnsiString& S);
// Whether the first two bytes form a double-byte character: GB, a first byte
// from 0x81 and a second byte other than 0x7F; Big5, a first byte from 0x80
// and a second byte in 0x40-0x7E or 0xA1-0xFE.
bool IsGBDoubleByte(const AnsiString& S);
bool IsBIG5DoubleByte(const AnsiString& S);
// The same tests and the GB index by an edition's rules (see above).
bool IsGBDoubleByte(const AnsiString& S, int Edition);
bool IsBIG5DoubleByte(const AnsiString& S, int Edition);
int GBTableIndex(const AnsiString& S, int Edition);

// The code of an entry value: its characters 2 to 5 as hexadecimal digits
// (A-F upper case only). Fewer than five characters, or another character
// there, raise EConvertError.
Word HexCodeToInt(const AnsiString& Value);
// The two bytes of a code, high byte first.
AnsiString CodeToDoubleByte(Word Code);
// The first UTF-16 unit of S decoded in CodePage (0 for an empty text).
char16_t CodePageToWideChar(UINT CodePage, const AnsiString& S);
// The character encoded in CodePage: one or two bytes, the system's default
// character when it has no mapping.
AnsiString WideCharToCodePage(UINT CodePage, char16_t Ch);

}  // namespace dizo
