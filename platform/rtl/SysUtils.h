// SysUtils-style routines: string handling (1-based positions, as on the
// platform), integer and floating-point conversion, Format and FormatFloat,
// beeps and the tick count.
//
// Strings are AnsiString bytes in the process code page. The plain routines
// (Pos, UpperCase, CompareText, ...) work on bytes and ASCII only; the Ansi
// routines respect double-byte characters of the code page: a match starts on
// a character boundary and the trail byte of a double-byte character is never
// case-mapped or taken for a delimiter.
//
// Floating-point text: every conversion of a double to text starts from the
// shortest decimal text that reads back to the same double (so 2.675 is
// "2.675", not 2.67499999999999982...) and rounds that text half away from
// zero. FormatFloat("0.00", 2.675) is therefore "2.68" and
// FormatFloat("0.00", 0.125) is "0.13". A result that rounds to zero never
// carries a minus sign. The decimal separator is "." and the thousand
// separator ","; text with other separators is not read as a number.
//
// Currency values are passed as double here (CurrToStr, StrToCurr, %m).
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/rtl/Set.h"
#include "platform/rtl/Types.h"

namespace vcl {

// ---------------------------------------------------------------------------
// Positions, copies and edits (1-based)

// The position of sub in s at or after offset, 0 when absent; Pos("", s) == 0.
int Pos(std::string_view sub, std::string_view s, int offset = 1);
// count bytes from index; index < 1 counts from 1, past the end gives "",
// a negative count gives "".
AnsiString Copy(std::string_view s, int index, int count);
// Removes count bytes from index; nothing happens when index is outside s.
void Delete(AnsiString& s, int index, int count);
// Inserts sub before index; index < 1 inserts at the front, past the end appends.
void Insert(std::string_view sub, AnsiString& s, int index);
AnsiString StringOfChar(char ch, int count);

// Characters <= #32 are blanks.
AnsiString Trim(std::string_view s);
AnsiString TrimLeft(std::string_view s);
AnsiString TrimRight(std::string_view s);

// ASCII letters only.
AnsiString UpperCase(std::string_view s);
AnsiString LowerCase(std::string_view s);
// Byte-wise comparisons: < 0, 0 or > 0; CompareText ignores ASCII case.
int CompareStr(std::string_view a, std::string_view b);
int CompareText(std::string_view a, std::string_view b);
bool SameStr(std::string_view a, std::string_view b);
// ASCII letters compared without regard to case, from the end: names that
// differ mostly differ in their last characters ("TC004", "TC005"). Inline:
// field and column look-ups compare many names.
inline bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = a.size(); i-- > 0;) {
    const char x = a[i], y = b[i];
    if (x != y && (x >= 'a' && x <= 'z' ? char(x - 'a' + 'A') : x) != (y >= 'a' && y <= 'z' ? char(y - 'a' + 'A') : y))
      return false;
  }
  return true;
}

AnsiString QuotedStr(std::string_view s);
// Text for HTML and XML content and attributes: & < > " ' as entities.
AnsiString HTMLEncode(std::string_view s);
// Surrounds s with quote, doubling each quote inside (double-byte aware).
AnsiString AnsiQuotedStr(std::string_view s, char quote);
// The inverse of AnsiQuotedStr; s unchanged when it does not start with quote.
AnsiString AnsiDequotedStr(std::string_view s, char quote);

// The 1-based index of the last character of s that is one of delimiters, 0
// when there is none. Trail bytes are not characters.
int LastDelimiter(std::string_view delimiters, std::string_view s);
// True when the single-byte character at index is one of delimiters.
bool IsDelimiter(std::string_view delimiters, std::string_view s, int index);

enum TTextLineBreakStyle { tlbsLF, tlbsCRLF };
// Every CR, LF and CR LF becomes one line break of the style.
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style = tlbsCRLF);

// ---------------------------------------------------------------------------
// Double-byte aware routines (the process code page, GetACP)

enum TMbcsByteType { mbSingleByte, mbLeadByte, mbTrailByte };
// The kind of the byte at the 1-based index, scanning from the start of s.
TMbcsByteType ByteType(std::string_view s, int index);

// Letters are mapped in the code page; trail bytes are never changed.
AnsiString AnsiUpperCase(std::string_view s);
AnsiString AnsiLowerCase(std::string_view s);
// Ordinal comparisons of the case-mapped bytes (not linguistic collation).
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameStr(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// Like Pos, but a match starts on a character boundary.
int AnsiPos(std::string_view sub, std::string_view s);
// A pointer to the first match of sub in the NUL-terminated s, or nullptr.
const char* AnsiStrPos(const char* s, const char* sub);

enum TReplaceFlag { rfReplaceAll, rfIgnoreCase };
using TReplaceFlags = Set<TReplaceFlag>;
// Replaces the first (or every) occurrence of oldPattern; an empty pattern
// changes nothing. Replacement text is not searched again.
AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags);

// ---------------------------------------------------------------------------
// Integers

namespace detail {
AnsiString SignedToStr(std::int64_t value);
AnsiString UnsignedToStr(std::uint64_t value);
AnsiString ToHex(std::uint64_t value, int digits);
}  // namespace detail

template <std::integral T>
AnsiString IntToStr(T value) {
  if constexpr (std::is_signed_v<T>)
    return detail::SignedToStr(value);
  else
    return detail::UnsignedToStr(value);
}
// Upper-case hex with at least digits digits; a negative value shows its
// two's complement in the width of its type (IntToHex(-1, 1) == "FFFFFFFF").
template <std::integral T>
AnsiString IntToHex(T value, int digits) {
  return detail::ToHex(static_cast<std::make_unsigned_t<T>>(value), digits);
}

// Decimal or hex ("$FF", "0xFF") with an optional sign, blanks around it
// allowed. Hex accepts the full unsigned width as a bit pattern
// ("$FFFFFFFF" is -1); decimal text out of range is not a number.
// StrToInt raises EConvertError "'x' is not a valid integer value".
Integer StrToInt(std::string_view s);
Integer StrToIntDef(std::string_view s, Integer defaultValue);
bool TryStrToInt(std::string_view s, Integer& value);
Int64 StrToInt64(std::string_view s);
Int64 StrToInt64Def(std::string_view s, Int64 defaultValue);
bool TryStrToInt64(std::string_view s, Int64& value);

// "True"/"False" with useBoolStrs, else "-1"/"0".
AnsiString BoolToStr(bool value, bool useBoolStrs = false);
// "True"/"False" in any case, or a number (non-zero is true); raises
// EConvertError "'x' is not a valid boolean value".
bool StrToBool(std::string_view s);
bool StrToBoolDef(std::string_view s, bool defaultValue);
bool TryStrToBool(std::string_view s, bool& value);

// ---------------------------------------------------------------------------
// Floating point

// [sign] digits [. digits] [E [sign] digits], blanks around it allowed, "."
// as decimal point. Values beyond the range of double are not numbers.
// StrToFloat raises EConvertError "'x' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloatDef(std::string_view s, double defaultValue);
bool TryStrToFloat(std::string_view s, double& value);

enum TFloatFormat { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };
// ffGeneral: the shortest of fixed and scientific with precision significant
// digits; scientific when the decimal exponent is >= precision or < -4
// (FloatToStr(1e-5) == "1E-5", FloatToStr(1e-4) == "0.0001"); the exponent
// has no "+" and at least digits digits.
// ffExponent: "-d.ddd...E+ddd", precision digits, at least digits exponent digits.
// ffFixed / ffNumber: digits decimals (ffNumber with thousand separators);
// scientific when the integer part has more than precision digits.
// ffCurrency: as %m, with CurrencyString and the currency formats below.
// NaN and infinities give "NAN", "INF" and "-INF".
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits);
// ffGeneral with 15 significant digits: "1E-12", "1.5E20", "0.1".
AnsiString FloatToStr(double value);
// Currency: four decimals at most.
AnsiString CurrToStr(double value);
double StrToCurr(std::string_view s);
double StrToCurrDef(std::string_view s, double defaultValue);

// The platform's format masks:
//   0  digit, shown always        #  digit, shown when significant
//   .  decimal point (the first)  ,  thousand separators in the integer part
//   E+ E- e+ e-  scientific; the zeros after it give the exponent's digits
//   'x' "x"  literal text; ;  separates the positive, negative and zero
//   sections. Any other character is literal.
// A negative value without its own section gets a "-" in front. A value
// that rounds to zero uses the zero section when there is one. An empty
// mask gives FloatToStr; integer parts of more than 18 digits give ffGeneral.
AnsiString FormatFloat(std::string_view format, double value);

// Currency settings used by ffCurrency and %m (the platform's meanings:
// CurrencyFormat 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"; NegCurrFormat 0 "($1)",
// 1 "-$1", ..., 15 "(1 $)").
inline AnsiString CurrencyString = "$";
inline Byte CurrencyFormat = 0;
inline Byte NegCurrFormat = 1;
inline Byte CurrencyDecimals = 2;

// ---------------------------------------------------------------------------
// Format

// One argument of Format, as the platform's open array of const passes it.
struct TVarRec {
  enum Kind { vtInteger, vtInt64, vtExtended, vtString, vtChar, vtBoolean, vtPointer, vtWideString };

  TVarRec(int v) : VType(vtInteger), VInteger(v) {}
  TVarRec(short v) : VType(vtInteger), VInteger(v) {}
  TVarRec(unsigned short v) : VType(vtInteger), VInteger(v) {}
  TVarRec(long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(long long v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned v) : VType(vtInt64), VInt64(v) {}
  TVarRec(unsigned long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
  TVarRec(unsigned long long v) : VType(vtInt64), VInt64(static_cast<Int64>(v)) {}
  TVarRec(float v) : VType(vtExtended), VExtended(v) {}
  TVarRec(double v) : VType(vtExtended), VExtended(v) {}
  TVarRec(long double v) : VType(vtExtended), VExtended(static_cast<double>(v)) {}
  TVarRec(char v) : VType(vtChar), VChar(v) {}
  TVarRec(bool v) : VType(vtBoolean), VBoolean(v) {}
  TVarRec(const char* v) : VType(vtString), VString(v ? v : "") {}
  TVarRec(char* v) : VType(vtString), VString(v ? v : "") {}
  TVarRec(std::string_view v) : VType(vtString), VString(v) {}
  TVarRec(const AnsiString& v) : VType(vtString), VString(v) {}
  TVarRec(AnsiString&& v) : VType(vtString), VString(std::move(v)) {}
  TVarRec(const WideString& v) : VType(vtWideString), VWideString(v) {}
  TVarRec(std::nullptr_t) : VType(vtPointer), VPointer(nullptr) {}
  template <class T>
  requires(!std::is_same_v<std::remove_cv_t<T>, char>) TVarRec(T* v)
      : VType(vtPointer), VPointer(static_cast<const void*>(v)) {}

  Kind VType;
  Integer VInteger = 0;
  Int64 VInt64 = 0;
  double VExtended = 0;
  char VChar = 0;
  bool VBoolean = false;
  const void* VPointer = nullptr;
  AnsiString VString;
  WideString VWideString;
};

// The platform's Format: "%" [index ":"] ["-"] [width] ["." precision] type,
// where index, width and precision may be "*" (taken from the arguments) and
// type is one of
//   d u x   integers (precision = minimum digits; x is upper-case hex)
//   e f g n m  numbers (e: precision digits, default 15; f, n: precision
//              decimals, default 2; g: general, default 15; m: currency)
//   s       strings and characters (precision = maximum bytes, never
//           splitting a double-byte character)
//   p       pointers, 16 hex digits
// "%%" is "%". An argument of the wrong kind, or a malformed specifier,
// raises EConvertError "Format '<fmt>' invalid or incompatible with
// argument"; a missing argument raises EConvertError "No argument for format
// '<fmt>'". The format text is interpreted here, never handed to printf.
AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args);
AnsiString Format(std::string_view format, const std::vector<TVarRec>& args);
AnsiString Format(std::string_view format, const TVarRec* args, std::size_t count);

// ---------------------------------------------------------------------------
// Beeps and the tick count

// Beeps go to the hook when one is installed (tests count them); otherwise a
// bell is written to the terminal when stderr is one. An empty function
// removes the hook.
void SetBeepHook(std::function<void(UINT type)> hook);
void Beep();  // MessageBeep(0)
BOOL MessageBeep(UINT type);

// Milliseconds since the process started, wrapping at 2^32, or the value of
// the installed source (tests). An empty function restores the clock.
void SetTickCountSource(std::function<DWORD()> source);
DWORD GetTickCount();

}  // namespace vcl
