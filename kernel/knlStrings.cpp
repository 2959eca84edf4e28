#include "kernel/knlStrings.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <functional>
#include <string_view>
#include <vector>

#include "kernel/knlLog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace dizo {

namespace {

constexpr std::size_t npos = std::string_view::npos;

// The length of the character at i: two bytes for a lead byte followed by a
// possible trail byte (never NUL), else one.
class CharScanner {
 public:
  CharScanner() : codePage_(vcl::GetACP()) {}
  std::size_t Length(std::string_view s, std::size_t i) const {
    return i + 1 < s.size() && IsPair(s[i], s[i + 1]) ? 2 : 1;
  }
  // Whether lead and the byte after it form one character.
  bool IsPair(char lead, char next) const {
    return next != '\0' && vcl::IsDBCSLeadByteEx(codePage_, static_cast<vcl::Byte>(lead));
  }

 private:
  vcl::UINT codePage_;
};

// The first match of sub at or after from (a character boundary) that starts
// and ends on character boundaries; npos when there is none.
std::size_t FindOnBoundary(std::string_view s, std::string_view sub, std::size_t from,
                           const CharScanner& chars) {
  if (sub.empty()) return npos;
  for (std::size_t i = from; i + sub.size() <= s.size(); i += chars.Length(s, i)) {
    if (s.compare(i, sub.size(), sub) != 0) continue;
    std::size_t end = i;
    while (end < i + sub.size()) end += chars.Length(s, end);
    if (end == i + sub.size()) return i;
  }
  return npos;
}

// Text with every match of old (starting and ending on character
// boundaries) replaced, in one sweep from left to right: the part done so
// far is kept apart from the part left, and a match is found when the done
// part ends with old. A replacement shorter than old goes back in front of
// the part left, so that it is searched again together with the text
// before it, as a search from the start after each replacement would find
// it; this ends because every replacement shortens the text. One that is
// not shorter is never searched again (it may hold old).
AnsiString ReplaceMatches(std::string_view text, std::string_view old, std::string_view replacement) {
  if (old.empty()) return AnsiString(text);
  const bool searchAgain = replacement.size() < old.size();
  const CharScanner chars;
  AnsiString done;
  std::vector<bool> charStart;  // charStart[i]: a character begins at done[i]
  std::size_t matchFrom = 0;    // matches begin at or after this place of done
  AnsiString left(text.rbegin(), text.rend());  // last byte first
  auto take = [&](bool starts) {
    done += left.back();
    left.pop_back();
    charStart.push_back(starts);
  };
  while (!left.empty()) {
    const bool pair = left.size() > 1 && chars.IsPair(left.back(), left[left.size() - 2]);
    take(true);
    if (pair) take(false);
    if (done.size() < matchFrom + old.size()) continue;
    const std::size_t at = done.size() - old.size();
    if (!charStart[at] || done.compare(at, old.size(), old) != 0) continue;
    done.resize(at);
    charStart.resize(at);
    if (searchAgain) {
      left.append(replacement.rbegin(), replacement.rend());
    } else {
      done += replacement;
      charStart.resize(done.size(), false);
      matchFrom = done.size();
    }
  }
  return done;
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Removes one trailing word (ASC or DESC) from an item already in capitals
// and trimmed, when a blank separates it from the field name.
std::string_view WithoutDirection(std::string_view item) {
  for (std::string_view word : {std::string_view("ASC"), std::string_view("DESC")}) {
    if (item.size() > word.size() && item.substr(item.size() - word.size()) == word &&
        IsBlank(item[item.size() - word.size() - 1]))
      return item.substr(0, item.size() - word.size());
  }
  return item;
}

// The value through its shortest decimal text: a long double that holds a
// double is read back from the double's text (1.005 becomes the long double
// nearest to 1.005, not the double's binary value); any other value already
// is its own shortest text.
long double Normalised(long double x) {
  const double d = static_cast<double>(x);
  if (!std::isfinite(x) || static_cast<long double>(d) != x) return x;
  // A whole number below 2^53 reads back from its text as itself.
  if (std::fabs(d) < 0x1p53 && d == std::trunc(d)) return x;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  long double value = 0;
  std::from_chars(buf, res.ptr, value);
  return value;
}
double Normalised(double x) { return x; }

// x rounded as ThroughFixedText rounds it, without the text, when that is
// sure to give the same value: x scaled by the exact power of ten is small
// enough to be nearly exact, and its fraction is clearly away from one half,
// so the kept digits are its whole part or the one after; that integer over
// the power of ten is correctly rounded, as reading its text back is. False
// otherwise.
template <class F>
bool RoundedWithoutText(F x, int decimals, F& rounded) {
  constexpr F kLimit = sizeof(F) > sizeof(double) ? F(1e12) : F(1e9);
  if (decimals > 18) return false;
  F scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;  // exact up to 10^18
  const F y = std::fabs(x) * scale;
  if (!(y < kLimit)) return false;
  const F whole = std::floor(y);
  const F fraction = y - whole;
  if (std::fabs(fraction - F(0.5)) <= F(1e-6)) return false;
  const F r = (fraction > F(0.5) ? whole + 1 : whole) / scale;
  rounded = x < 0 ? -r : r;
  return true;
}

// x in fixed notation with decimals places, rounded half away from zero as
// the platform's "%.*f" does (not half to even), read back.
template <class F>
F ThroughFixedText(F x, int decimals) {
  if (F rounded = 0; RoundedWithoutText(x, decimals, rounded)) return rounded;
  // Thirty more places than kept, so that the digit after the last kept one
  // is decided by the value itself.
  const int extra = 30;
  std::vector<char> buf(128);
  std::to_chars_result res;
  while ((res = std::to_chars(buf.data(), buf.data() + buf.size(), x, std::chars_format::fixed,
                              decimals + extra))
             .ec != std::errc())
    buf.resize(buf.size() * 4);
  std::string text(buf.data(), res.ptr);
  const std::size_t point = text.find('.');
  const bool roundUp = text[point + 1 + static_cast<std::size_t>(decimals)] >= '5';
  text.erase(decimals == 0 ? point : point + 1 + static_cast<std::size_t>(decimals));
  if (roundUp) {
    // Add one in the last place kept, carrying through the nines.
    std::size_t i = text.size();
    while (true) {
      if (i == 0 || text[i - 1] == '-') {
        text.insert(i, 1, '1');
        break;
      }
      --i;
      if (text[i] == '.') continue;
      if (text[i] == '9') {
        text[i] = '0';
        continue;
      }
      ++text[i];
      break;
    }
  }
  F value = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc())
    throw vcl::EConvertError("RoundFloat: cannot read back '" + text + "'");
  return value;
}

template <class F>
F RoundThroughText(int decimals, F x, F nudge) {
  if (!std::isfinite(x)) return x;
  x = Normalised(x);
  // The nudge must stay below the last place kept, or it would show in the
  // result of many decimals. Up to eight decimals the place (10^-9 or more)
  // is well above either nudge (10^-10 at most) and need not be computed.
  if (decimals > 8) {
    const F lastPlace = std::pow(F(10), -F(decimals) - 1);
    if (lastPlace < nudge) nudge = lastPlace;
  }
  x = x > 0 ? x + nudge : x - nudge;
  F r = ThroughFixedText(x, decimals);
  return r == 0 ? F(0) : r;
}

// Applies scalar to V or to every element of the array V (recursively for
// nested arrays). An array of typed strings becomes an array of variants,
// since its elements change type; other typed arrays hold no strings.
Variant MapStrings(const Variant& V, const std::function<Variant(const Variant&)>& scalar) {
  if (!V.IsArray()) return scalar(V);
  const vcl::TVarType elementType = V.ElementType();
  if (elementType != vcl::varVariant && elementType != vcl::varOleStr && elementType != vcl::varString)
    return V;
  const int dims = V.DimCount();
  std::vector<int> bounds, low, high;
  for (int d = 1; d <= dims; ++d) {
    low.push_back(V.LowBound(d));
    high.push_back(V.HighBound(d));
    bounds.push_back(low.back());
    bounds.push_back(high.back());
  }
  Variant result = elementType == vcl::varVariant ? V : vcl::VarArrayCreate(bounds, vcl::varVariant);
  if (V.ElementCount() == 0) return result;
  std::vector<int> index = low;
  while (true) {
    result.PutElement(index, MapStrings(V.GetElement(index), scalar));
    int d = 0;
    while (d < dims && ++index[d] > high[d]) {
      index[d] = low[d];
      ++d;
    }
    if (d == dims) break;
  }
  return result;
}

int CheckedLength(std::size_t n) {
  if (n > static_cast<std::size_t>(INT_MAX))
    throw vcl::EConvertError("Text too long for a code-page conversion");
  return static_cast<int>(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// Tokens

AnsiString GetToken(const AnsiString& Text, const AnsiString& Delimiter, int N) {
  if (N < 1 || Text.empty()) return {};
  const CharScanner chars;
  std::size_t start = 0;
  for (int piece = 1;; ++piece) {
    const std::size_t at = FindOnBoundary(Text, Delimiter, start, chars);
    if (piece == N) return Text.substr(start, at == npos ? npos : at - start);
    if (at == npos) return {};
    start = at + Delimiter.size();
  }
}

void CutToken(AnsiString& Text, const AnsiString& Delimiter, AnsiString& Token) {
  const std::size_t at = FindOnBoundary(Text, Delimiter, 0, CharScanner());
  if (at == npos) {
    Token = std::move(Text);
    Text.clear();
    return;
  }
  AnsiString rest = Text.substr(at + Delimiter.size());
  Token = Text.substr(0, at);
  Text = std::move(rest);
}

bool IsPlainFileName(const AnsiString& Name) {
  if (Name.empty() || Name.size() > 256 || Name == "." || Name == "..") return false;
  for (unsigned char c : Name)
    if (c == '\\' || c == '/' || c == ':' || c < 0x20 || c == 0x7f) return false;
  return true;
}

int TokenCount(const AnsiString& Text, const AnsiString& Delimiter) {
  if (Text.empty()) return 0;
  const CharScanner chars;
  int count = 1;
  for (std::size_t at = FindOnBoundary(Text, Delimiter, 0, chars); at != npos;
       at = FindOnBoundary(Text, Delimiter, at + Delimiter.size(), chars))
    ++count;
  return count;
}

// ---------------------------------------------------------------------------
// Filling and replacing

AnsiString PadLeft(const AnsiString& Text, int Width, char PadChar) {
  if (Width <= static_cast<int>(Text.size())) return Text;
  return AnsiString(static_cast<std::size_t>(Width) - Text.size(), PadChar) + Text;
}

AnsiString PadRight(const AnsiString& Text, int Width, char PadChar) {
  if (Width <= static_cast<int>(Text.size())) return Text;
  return Text + AnsiString(static_cast<std::size_t>(Width) - Text.size(), PadChar);
}

AnsiString ZeroPad(int Digits, Int64 Value) {
  // The magnitude as unsigned, so that the lowest Int64 has one too.
  const unsigned long long magnitude =
      Value < 0 ? 0ULL - static_cast<unsigned long long>(Value) : static_cast<unsigned long long>(Value);
  AnsiString digits = vcl::IntToStr(magnitude);
  if (Digits > static_cast<int>(digits.size()))
    digits.insert(0, static_cast<std::size_t>(Digits) - digits.size(), '0');
  return Value < 0 ? "-" + digits : digits;
}

void ReplaceAll(const AnsiString& Text, const AnsiString& Old, const AnsiString& New, AnsiString& Result,
                bool TrimResult) {
  AnsiString replaced = ReplaceMatches(Text, Old, New);
  Result = TrimResult ? vcl::Trim(replaced) : std::move(replaced);
}

AnsiString StripSortDirections(const AnsiString& Text) {
  const AnsiString upper = vcl::AnsiUpperCase(Text);
  AnsiString result;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = upper.find(',', start);
    const AnsiString item =
        vcl::Trim(std::string_view(upper).substr(start, comma == npos ? npos : comma - start));
    for (char c : WithoutDirection(item))
      if (c != ' ') result += c;
    if (comma == npos) break;
    result += ',';
    start = comma + 1;
  }
  return vcl::Trim(result);
}

// ---------------------------------------------------------------------------
// Numbers

long double RoundFloatOfEdition(int Decimals, long double X, int Edition) {
  if (Decimals < 0)
    throw vcl::EConvertError("RoundFloat: negative number of decimals " + vcl::IntToStr(Decimals));
  if (Edition == 50) return RoundThroughText<double>(Decimals, static_cast<double>(X), 1e-10);
  return RoundThroughText<long double>(Decimals, X, 1e-12L);
}

long double RoundFloat(int Decimals, long double X) { return RoundFloatOfEdition(Decimals, X, EDITION); }

int CompareFloat(long double A, long double B) {
  if (std::isnan(A) || std::isnan(B)) throw vcl::EConvertError("CompareFloat: not a number");
  // Normalising moves a value by at most half a unit in a double's last
  // place (a subnormal's unit is absolute): a difference clearly away from
  // the tolerance is decided without making the values' texts.
  if (std::isfinite(A) && std::isfinite(B)) {
    const long double moves = (std::fabs(A) + std::fabs(B)) * 0x1p-50L + 1e-300L;
    const long double d = std::fabs(A - B);
    if (d > 1e-10L + moves) return A < B ? -1 : 1;
    if (d + moves < 1e-10L) return 0;
  }
  const long double a = Normalised(A), b = Normalised(B);
  if (std::fabs(a - b) < 1e-10L) return 0;
  return a < b ? -1 : 1;
}

// ---------------------------------------------------------------------------
// Variants

Variant IIfVar(bool Condition, const Variant& WhenTrue, const Variant& WhenFalse) {
  return Condition ? WhenTrue : WhenFalse;
}

bool VarIsBlank(const Variant& V) { return V.IsEmpty() || V.IsNull(); }

bool IsLocalHost(const AnsiString& Address) { return Address == "127.0.0.1"; }

// ---------------------------------------------------------------------------
// Code pages

AnsiString WideToAnsi(const WideString& W, vcl::UINT CodePage) {
  if (W.empty()) return {};
  const int srcLen = CheckedLength(W.size());
  const int n = vcl::WideCharToMultiByte(CodePage, 0, W.data(), srcLen, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return vcl::WideToAnsi(W);
  AnsiString result(static_cast<std::size_t>(n), '\0');
  vcl::WideCharToMultiByte(CodePage, 0, W.data(), srcLen, result.data(), n, nullptr, nullptr);
  return result;
}

WideString AnsiToWide(const AnsiString& S, vcl::UINT CodePage) {
  if (S.empty()) return {};
  const int srcLen = CheckedLength(S.size());
  const int n = vcl::MultiByteToWideChar(CodePage, 0, S.data(), srcLen, nullptr, 0);
  if (n <= 0) return vcl::AnsiToWide(S);
  WideString result(static_cast<std::size_t>(n), u'\0');
  vcl::MultiByteToWideChar(CodePage, 0, S.data(), srcLen, result.data(), n);
  return result;
}

Variant VarWideToAnsi(const Variant& V, vcl::UINT CodePage) {
  return MapStrings(V, [CodePage](const Variant& v) -> Variant {
    if (v.Type() == vcl::varOleStr) return Variant(WideToAnsi(v.AsWideString(), CodePage));
    return v;
  });
}

Variant VarAnsiToWide(const Variant& V, vcl::UINT CodePage) {
  return MapStrings(V, [CodePage](const Variant& v) -> Variant {
    if (v.Type() == vcl::varOleStr || v.Type() == vcl::varString)
      return Variant(AnsiToWide(v.AsString(), CodePage));
    return v;
  });
}

namespace {

// Runs a conversion; a failure goes to the "libstrs" log with the line mark
// of its routine and leaves the value unconverted.
Variant ConvertOrLog(const Variant& V, const char* lineMark, const std::function<Variant()>& convert) {
  try {
    return convert();
  } catch (const std::exception& e) {
    WriteAlertLog("libstrs", AnsiString(lineMark) + e.what(), "D");
    return V;
  }
}

}  // namespace

Variant VarToCodePage(const Variant& V, vcl::UINT CodePage) {
  return ConvertOrLog(V, "LINE[2735] ", [&]() -> Variant {
    if (VarIsBlank(V)) return V;
    if (V.IsArray()) return VarWideToAnsi(V, CodePage);
    if (vcl::VarIsStr(V)) return Variant(WideToAnsi(V.AsWideString(), CodePage));
    return V;
  });
}

Variant VarFromCodePage(const Variant& V, vcl::UINT CodePage) {
  return ConvertOrLog(V, "LINE[115] ", [&]() -> Variant {
    if (VarIsBlank(V)) return V;
    if (V.IsArray()) return VarAnsiToWide(V, CodePage);
    if (vcl::VarIsStr(V)) return Variant(AnsiToWide(V.AsString(), CodePage));
    return V;
  });
}

}  // namespace dizo
