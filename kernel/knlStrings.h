// The kernel's shared free routines on texts, numbers and variants: tokens
// of delimited texts, filling to a width, replacing, rounding and comparing
// floating-point values with a tolerance, small variant helpers, and the
// conversion of texts and variant arrays between ANSI and wide strings in an
// explicit code page (the application server and automation objects
// exchange wide strings, while the interface may use a code page other than
// the system's).
//
// Positions are 1-based. Texts are bytes in the process's ANSI code page;
// searches for a delimiter or a pattern only match on character boundaries,
// so the trail byte of a double-byte character is never taken for a
// delimiter ("|" and "\" are trail bytes in 936 and 950).
#pragma once

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Types.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Int64;
using vcl::Integer;
using vcl::Variant;
using vcl::WideString;

// ---------------------------------------------------------------------------
// Tokens

// The N-th piece of Text between delimiters (the last piece is what follows
// the last delimiter); empty when Text has fewer than N pieces or N < 1. An
// empty delimiter leaves Text one piece.
AnsiString GetToken(const AnsiString& Text, const AnsiString& Delimiter, int N);
// Token := the part before the first Delimiter, Text := the part after it;
// without a Delimiter Token := all of Text and Text := "".
void CutToken(AnsiString& Text, const AnsiString& Delimiter, AnsiString& Token);
// The number of delimiters in Text plus 1; 0 for an empty Text.
int TokenCount(const AnsiString& Text, const AnsiString& Delimiter);
// Whether Name can name one file or folder inside another without leaving
// it: not empty, at most 256 bytes, neither "." nor "..", and without "\",
// "/", ":" or a control character.
bool IsPlainFileName(const AnsiString& Name);

// ---------------------------------------------------------------------------
// Filling and replacing

// PadChar repeated (Width - length of Text) times, then Text (PadLeft) or
// Text, then the fill (PadRight); Text unchanged when it is not shorter.
AnsiString PadLeft(const AnsiString& Text, int Width, char PadChar = ' ');
AnsiString PadRight(const AnsiString& Text, int Width, char PadChar = ' ');
// Value with at least Digits digits, zeros in front, a minus sign before
// them ("-007"); at least one digit for any Digits.
AnsiString ZeroPad(int Digits, Int64 Value);
// Every occurrence of Old replaced by New. When New is shorter than Old the
// text is searched again after each replacement, from where the
// replacement may have made a new occurrence ("a    b" with "  " by " "
// gives "a b"). A New that is not shorter is never searched again, so that
// New may contain Old ("'" by "''"): one left-to-right pass. An empty Old
// replaces nothing; Old and New that differ in case only are replaced.
// Result is trimmed when TrimResult.
void ReplaceAll(const AnsiString& Text, const AnsiString& Old, const AnsiString& New, AnsiString& Result,
                bool TrimResult);
// A sort clause as a bare comma list of field names in capitals: the words
// ASC and DESC after a field name and every blank are removed
// ("TA001 desc, TA002 ASC" -> "TA001,TA002"). Only whole words go, so a
// field named DESCR or ASCODE keeps its name.
AnsiString StripSortDirections(const AnsiString& Text);

// ---------------------------------------------------------------------------
// Numbers

// X rounded half away from zero to Decimals places: X is normalised through
// its shortest decimal text, moved by a small nudge away from
// zero (so that 1.005 rounds up although its binary value lies below),
// formatted with Decimals places and read back. Edition 9.0 works in long
// double with a nudge of 1e-12, edition 5.0 in double with 1e-10. A result
// of -0 is 0; NaN and infinities come back as they are. Raises
// EConvertError for negative Decimals.
long double RoundFloat(int Decimals, long double X);
long double RoundFloatOfEdition(int Decimals, long double X, int Edition);
// 0 when A and B (each normalised through its decimal text) differ by less
// than 1e-10, -1 when A < B, 1 when A > B. Raises EConvertError when either
// is not a number.
int CompareFloat(long double A, long double B);
using vcl::StrToFloatDef;

// ---------------------------------------------------------------------------
// Variants

Variant IIfVar(bool Condition, const Variant& WhenTrue, const Variant& WhenFalse);
// True when V is unassigned or null.
bool VarIsBlank(const Variant& V);
// True for exactly "127.0.0.1": the application server then runs in process.
bool IsLocalHost(const AnsiString& Address);

// ---------------------------------------------------------------------------
// Code pages

// W in the code page; when the code page cannot convert it (an unknown code
// page), the process's code page is used instead.
AnsiString WideToAnsi(const WideString& W, vcl::UINT CodePage);
// S read in the code page, with the same fallback.
WideString AnsiToWide(const AnsiString& S, vcl::UINT CodePage);
// A copy of V in which every OLE string, alone or in an array of any number
// of dimensions (whose elements may be arrays themselves), becomes an ANSI
// string in CodePage. Other values are copied unchanged. An array of OLE
// strings becomes an array of variants with the same bounds.
Variant VarWideToAnsi(const Variant& V, vcl::UINT CodePage);
// The mirror image: every string element (OLE strings are first taken back
// to ANSI bytes in the process's code page) is read in CodePage into an OLE
// string.
Variant VarAnsiToWide(const Variant& V, vcl::UINT CodePage);
// Empty and null as they are; arrays through VarWideToAnsi; a single string
// through WideToAnsi; other values unchanged. A failure is written to the
// daily log "libstrs" and V is returned unconverted.
Variant VarToCodePage(const Variant& V, vcl::UINT CodePage);
// The mirror image with VarAnsiToWide and AnsiToWide.
Variant VarFromCodePage(const Variant& V, vcl::UINT CodePage);

}  // namespace dizo
