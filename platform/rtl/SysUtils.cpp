/*
 * Edits and compares byte strings and converts numbers to and from text, with positions counted
 * from 1 and 0 meaning "not found". Routines that must not split a double-byte character walk the
 * text from a known boundary, using the lead-byte test of the current code page; the others work
 * on plain bytes. Floating-point output first turns the double into decimal digits, rounds those,
 * and then lays them out, so FloatToStrF, FormatFloat and Format share one rounding rule. Readers
 * come as a Try form that does the work and as forms that raise or return a default. Shared state
 * is the case tables, the beep hook and the tick source, each guarded by a mutex.
 */
#include "platform/rtl/SysUtils.h"

#include <time.h>
#include <unicode/uchar.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {

namespace {

// The cast matters where char is signed: without it bytes from 0x80 up would be negative and count
// as blanks. Control characters and NUL do count.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

int Sign(int v) { return (v > 0) - (v < 0); }

// Bytes are compared unsigned, so that those above 127 sort after ASCII. When one text is the
// start of the other, the shorter comes first: "ab" against "abc" gives -1. Callers may rely on
// the sign of the result, not on its size.
int OrdinalCompare(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
    if (d != 0) return d;
  }
  return Sign(static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size()));
}

// Lead-byte test in the current code page for one scan.
class LeadBytes {
 public:
  // The code page is read once, so one scan keeps to the same lead-byte rule from start to end.
  LeadBytes() : codePage_(GetACP()) {}
  bool operator()(char c) const { return IsDBCSLeadByteEx(codePage_, static_cast<Byte>(c)); }
  UINT CodePage() const { return codePage_; }

 private:
  UINT codePage_;
};

// The length of the character at s[i]: 2 for a lead byte followed by a byte.
std::size_t CharLen(std::string_view s, std::size_t i, const LeadBytes& lead) {
  // A lead byte that ends the text counts as a single byte, so adding the length to i never goes
  // past the end. i must be below s.size().
  return (lead(s[i]) && i + 1 < s.size()) ? 2 : 1;
}

// Upper and lower case of each single byte of a code page. Bytes above 127
// are mapped through Unicode when their partner is again one byte.
struct CaseTables {
  std::array<char, 256> upper;
  std::array<char, 256> lower;
};

// Builds the tables of a code page at its first use and keeps them, since entries are never
// erased. The returned reference therefore stays valid after the lock is released.
const CaseTables& CaseTablesFor(UINT codePage) {
  // Each thread keeps the tables it used last (entries of the map stay put).
  thread_local UINT lastCodePage = 0;
  thread_local const CaseTables* last = nullptr;
  // This path takes no lock. The null test is needed because lastCodePage starts as 0, which would
  // otherwise match a request for code page 0 before a table exists.
  if (last != nullptr && lastCodePage == codePage) return *last;
  static std::mutex mutex;
  static std::map<UINT, CaseTables> tables;
  std::lock_guard<std::mutex> lock(mutex);
  lastCodePage = codePage;
  auto it = tables.find(codePage);
  if (it != tables.end()) return *(last = &it->second);
  CaseTables t;
  // Gives every byte a value first: ASCII letters get their partner and all other bytes map to
  // themselves. The next loop then changes just those high bytes that have a one-byte partner.
  for (int b = 0; b < 256; ++b) {
    t.upper[b] = AsciiUpper(static_cast<char>(b));
    t.lower[b] = AsciiLower(static_cast<char>(b));
  }
  for (int b = 0x80; b < 256; ++b) {
    // A lead byte is half of a character and has no case of its own, so it keeps mapping to
    // itself.
    if (IsDBCSLeadByteEx(codePage, static_cast<Byte>(b))) continue;
    const char in = static_cast<char>(b);
    char16_t wide = 0;
    if (MultiByteToWideChar(codePage, 0, &in, 1, &wide, 1) != 1) continue;
    auto mapTo = [&](UChar32 mapped, char& slot) {
      // Nothing to store when the letter has no other case, and a code point above 0xFFFF does not
      // fit the single UTF-16 unit converted below.
      if (mapped == wide || mapped > 0xFFFF) return;
      const char16_t w = static_cast<char16_t>(mapped);
      char out[4] = {};
      BOOL usedDefault = 0;
      const int n = WideCharToMultiByte(codePage, 0, &w, 1, out, sizeof out, nullptr, &usedDefault);
      if (n == 1 && !usedDefault) {
        // A best-fit mapping must come back to the same letter.
        char16_t back = 0;
        if (MultiByteToWideChar(codePage, 0, out, 1, &back, 1) == 1 && back == w) slot = out[0];
      }
    };
    // In code page 1252, for example, byte 0xE4 (a umlaut) gets 0xC4 as its upper case, and 0xC4
    // gets 0xE4 as its lower case.
    mapTo(u_toupper(wide), t.upper[b]);
    mapTo(u_tolower(wide), t.lower[b]);
  }
  return *(last = &tables.emplace(codePage, t).first->second);
}

// Maps single bytes through the table and steps over double-byte characters unchanged. The result
// has the same length and the same character positions as s; StringReplace and AnsiSameText depend
// on that.
AnsiString AnsiMapCase(std::string_view s, bool upper) {
  LeadBytes lead;
  const CaseTables& tables = CaseTablesFor(lead.CodePage());
  const std::array<char, 256>& map = upper ? tables.upper : tables.lower;
  AnsiString r(s);
  for (std::size_t i = 0; i < r.size();) {
    const std::size_t len = CharLen(r, i, lead);
    if (len == 1) r[i] = map[static_cast<unsigned char>(r[i])];
    i += len;
  }
  return r;
}

// True when a character of s starts at byte end (or end is the end of s),
// scanning from the character boundary at start.
bool EndsOnBoundary(std::string_view s, std::size_t start, std::size_t end, const LeadBytes& lead) {
  // If end falls inside a double-byte character, the last step carries i to end + 1 and the
  // comparison fails.
  std::size_t i = start;
  while (i < end) i += CharLen(s, i, lead);
  return i == end;
}

// The first occurrence of sub in s at or after byte from that starts and ends
// on character boundaries (a match never takes half of a character).
std::size_t AnsiFind(std::string_view s, std::string_view sub, std::size_t from, const LeadBytes& lead) {
  // An empty sub is reported as not found. The size test also keeps s(i, sub.size()) within the
  // text in the loop below.
  if (sub.empty() || sub.size() > s.size()) return std::string_view::npos;
  // The scan starts at 0 even when from is larger, because whether a byte is a lead or a trail
  // byte can be told only by walking from a known boundary. In code page 936 the bytes 95 5C form
  // one character; the walk steps over both, so a search for "\" (5C) does not stop there.
  for (std::size_t i = 0; i + sub.size() <= s.size(); i += CharLen(s, i, lead)) {
    if (i >= from && s.compare(i, sub.size(), sub) == 0 && EndsOnBoundary(s, i, i + sub.size(), lead))
      return i;
  }
  return std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Positions, copies and edits

int Pos(std::string_view sub, std::string_view s, int offset) {
  // Searches plain bytes and can match inside a double-byte character; AnsiPos is the one that
  // keeps to boundaries. An offset past the end gives 0, the same as no match.
  if (sub.empty() || offset < 1 || static_cast<std::size_t>(offset) > s.size()) return 0;
  const std::size_t at = s.find(sub, static_cast<std::size_t>(offset - 1));
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// An index below 1 is read as 1 without shortening count: Copy("abc", -1, 2) gives "ab". A count
// that reaches past the end is cut by substr.
AnsiString Copy(std::string_view s, int index, int count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<std::size_t>(index) > s.size()) return {};
  return AnsiString(s.substr(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count)));
}

// Unlike Copy, an index below 1 is not moved to the start: the string is left as it is. A count
// past the end removes the rest.
void Delete(AnsiString& s, int index, int count) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size() || count <= 0) return;
  s.erase(static_cast<std::size_t>(index - 1), static_cast<std::size_t>(count));
}

// No index is refused: below 1 inserts at the front and past the end appends.
void Insert(std::string_view sub, AnsiString& s, int index) {
  std::size_t at = index < 1 ? 0 : static_cast<std::size_t>(index - 1);
  s.insert(std::min(at, s.size()), sub);
}

// The test keeps a negative count from turning into a huge unsigned length.
AnsiString StringOfChar(char ch, int count) { return count > 0 ? AnsiString(count, ch) : AnsiString(); }

AnsiString Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

AnsiString TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return AnsiString(s.substr(0, n));
}

// Changes a to z and nothing else, whatever the code page; AnsiUpperCase also maps letters above
// 127.
AnsiString UpperCase(std::string_view s) {
  AnsiString r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

AnsiString LowerCase(std::string_view s) {
  AnsiString r(s);
  for (char& c : r) c = AsciiLower(c);
  return r;
}

int CompareStr(std::string_view a, std::string_view b) { return OrdinalCompare(a, b); }

// Folds ASCII letters to upper case, which decides where the characters between "Z" and "a" sort:
// "_" (0x5F) comes after "a", which is compared as "A" (0x41).
int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int d = static_cast<unsigned char>(AsciiUpper(a[i])) - static_cast<unsigned char>(AsciiUpper(b[i]));
    if (d != 0) return d;
  }
  return static_cast<int>(a.size() > b.size()) - static_cast<int>(a.size() < b.size());
}

bool SameStr(std::string_view a, std::string_view b) { return a == b; }
// Each input character is replaced once on its way to the output, so the "&" of an inserted entity
// is not escaped again. Text that already holds entities is escaped as text: "&lt;" becomes
// "&amp;lt;".
AnsiString HTMLEncode(std::string_view s) {
  AnsiString out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Doubles each apostrophe: it's becomes 'it''s'. Plain bytes suffice here because trail bytes of
// the double-byte code pages lie above 0x27.
AnsiString QuotedStr(std::string_view s) {
  AnsiString r = "'";
  for (char c : s) {
    r += c;
    if (c == '\'') r += c;
  }
  r += '\'';
  return r;
}

// The quote is the caller's choice and may be a value that also occurs as a trail byte, such as
// "|". The text is therefore walked by characters, and just a single-byte match is doubled.
AnsiString AnsiQuotedStr(std::string_view s, char quote) {
  LeadBytes lead;
  AnsiString r(1, quote);
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = CharLen(s, i, lead);
    r.append(s.substr(i, len));
    if (len == 1 && s[i] == quote) r += quote;
    i += len;
  }
  r += quote;
  return r;
}

// Text that does not start with the quote, or has no closing quote, comes back unchanged, quotes
// included. With ' as the quote, 'a''b'c gives a'b.
AnsiString AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return AnsiString(s);
  LeadBytes lead;
  AnsiString r;
  std::size_t i = 1;
  while (i < s.size()) {
    const std::size_t len = CharLen(s, i, lead);
    if (len == 1 && s[i] == quote) {
      // The doubled quote has to be tested before the closing one; otherwise the text would end at
      // the first quote inside it.
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        i += 2;
        continue;
      }
      return r;  // the closing quote; anything after it is dropped
    }
    r.append(s.substr(i, len));
    i += len;
  }
  return AnsiString(s);  // no closing quote: not a quoted string
}

// Keeps overwriting last while walking forward, since character boundaries cannot be found from
// the end. With the delimiters "\:" the text "c:\a.txt" gives 3. NUL does not count as a delimiter
// even when listed.
int LastDelimiter(std::string_view delimiters, std::string_view s) {
  LeadBytes lead;
  int last = 0;
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = CharLen(s, i, lead);
    if (len == 1 && s[i] != '\0' && delimiters.find(s[i]) != std::string_view::npos)
      last = static_cast<int>(i) + 1;
    i += len;
  }
  return last;
}

bool IsDelimiter(std::string_view delimiters, std::string_view s, int index) {
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return false;
  // Both halves of a double-byte character are refused, so a trail byte that equals a delimiter
  // does not count. ByteType scans from the start of s, so the cost grows with index.
  if (ByteType(s, index) != mbSingleByte) return false;
  const char c = s[static_cast<std::size_t>(index - 1)];
  return c != '\0' && delimiters.find(c) != std::string_view::npos;
}

// Reads CR LF, a lone CR and a lone LF each as one break and writes the chosen one.
AnsiString AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style) {
  const std::string_view eol = style == tlbsCRLF ? "\r\n" : "\n";
  AnsiString r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\r') {
      // Takes the LF together with its CR; otherwise CR LF would come out as two breaks. In
      // "\r\r\n" the first CR stands alone, giving two.
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r.append(eol);
    } else if (s[i] == '\n') {
      r.append(eol);
    } else {
      r += s[i];
    }
  }
  return r;
}

// ---------------------------------------------------------------------------
// Double-byte aware routines

TMbcsByteType ByteType(std::string_view s, int index) {
  // An index outside the text is answered as a single byte instead of raising. It also guarantees
  // that the loop below ends, since target then lies within some character of s.
  if (index < 1 || static_cast<std::size_t>(index) > s.size()) return mbSingleByte;
  LeadBytes lead;
  const std::size_t target = static_cast<std::size_t>(index - 1);
  std::size_t i = 0;
  while (true) {
    const std::size_t len = CharLen(s, i, lead);
    // The first character that reaches past target holds it. A lead byte at the very end of s has
    // length 1 and is reported as a single byte.
    if (target < i + len) {
      if (len == 1) return mbSingleByte;
      return target == i ? mbLeadByte : mbTrailByte;
    }
    i += len;
  }
}

AnsiString AnsiUpperCase(std::string_view s) { return AnsiMapCase(s, true); }
AnsiString AnsiLowerCase(std::string_view s) { return AnsiMapCase(s, false); }

// Orders by byte value, without the sorting rules of a language.
int AnsiCompareStr(std::string_view a, std::string_view b) { return OrdinalCompare(a, b); }
// Upper-cases both texts through the code page's tables, then orders the copies by byte value.
int AnsiCompareText(std::string_view a, std::string_view b) {
  return OrdinalCompare(AnsiUpperCase(a), AnsiUpperCase(b));
}
bool AnsiSameStr(std::string_view a, std::string_view b) { return a == b; }
// Compared in place, without upper-cased copies: names are matched this way
// on every field, key and value look-up. Case mapping keeps the length, so
// texts of different lengths differ; where the two texts' characters fall
// apart (a double-byte character against single bytes) the copies decide.
bool AnsiSameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  LeadBytes lead;
  // Fetched once ahead of the loop, so the table look-up and its possible lock are not repeated
  // for each character.
  const std::array<char, 256>& upper = CaseTablesFor(lead.CodePage()).upper;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t len = CharLen(a, i, lead);
    if (len != CharLen(b, i, lead)) return AnsiCompareText(a, b) == 0;
    if (len == 1) {
      // Up to here both texts have had characters of equal length, so i is a boundary in both and
      // the single bytes can be compared through the table. Double-byte characters must match
      // exactly.
      if (upper[static_cast<unsigned char>(a[i])] != upper[static_cast<unsigned char>(b[i])]) return false;
    } else if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
      return false;
    }
    i += len;
  }
  return true;
}

int AnsiPos(std::string_view sub, std::string_view s) {
  const std::size_t at = AnsiFind(s, sub, 0, LeadBytes());
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The result points into s and lives as long as s does. A null argument or an empty sub gives
// null.
const char* AnsiStrPos(const char* s, const char* sub) {
  if (s == nullptr || sub == nullptr) return nullptr;
  const std::size_t at = AnsiFind(s, sub, 0, LeadBytes());
  return at == std::string_view::npos ? nullptr : s + at;
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
  // An empty pattern would match everywhere, so the text comes back unchanged.
  if (oldPattern.empty()) return AnsiString(s);
  const bool ignoreCase = flags.Contains(rfIgnoreCase);
  // Upper-casing keeps byte positions, so matches in the mapped text are
  // matches in s.
  const AnsiString searchIn = ignoreCase ? AnsiUpperCase(s) : AnsiString(s);
  const AnsiString pattern = ignoreCase ? AnsiUpperCase(oldPattern) : AnsiString(oldPattern);
  LeadBytes lead;
  AnsiString r;
  std::size_t from = 0;
  while (true) {
    const std::size_t at = AnsiFind(searchIn, pattern, from, lead);
    if (at == std::string_view::npos) break;
    // The kept pieces come from s itself, not from the upper-cased copy, so text outside the
    // matches keeps its case. Replacing every "x" by "-" in "aXbx" without regard to case gives
    // "a-b-".
    r.append(s.substr(from, at - from));
    r.append(newPattern);
    // The search goes on after the match in the source and does not look at inserted text, so
    // replacing "a" by "aa" ends.
    from = at + pattern.size();
    if (!flags.Contains(rfReplaceAll)) break;
  }
  r.append(s.substr(from));
  return r;
}

// ---------------------------------------------------------------------------
// Integers

namespace detail {

// The widest value, the lowest 64-bit integer, takes 20 characters with its sign, so the buffer
// always suffices and the error code needs no check.
AnsiString SignedToStr(std::int64_t value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return AnsiString(buf, res.ptr);
}

AnsiString UnsignedToStr(std::uint64_t value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return AnsiString(buf, res.ptr);
}

// digits is a minimum width: 255 with 4 gives "00FF", while a longer number keeps all its digits.
// to_chars writes lower-case letters, hence UpperCase.
AnsiString ToHex(std::uint64_t value, int digits) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value, 16);
  AnsiString r = UpperCase(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
  if (digits > static_cast<int>(r.size())) r.insert(0, static_cast<std::size_t>(digits) - r.size(), '0');
  return r;
}

}  // namespace detail

namespace {

// Reads [blanks] [sign] (digits | $hex | 0xhex) [blanks]. Decimal text must
// fit in [min, max]; hex text may use the full unsigned width of bits.
bool ParseInteger(std::string_view s, Int64 min, Int64 max, int bits, Int64& out) {
  // out is written just before each return of true, so the caller's variable survives text that
  // cannot be read.
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  s = s.substr(b, e - b);
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  // Nothing is left after the sign or the hex prefix, as in "-" or "$".
  if (s.empty()) return false;
  std::uint64_t magnitude = 0;
  // Reading into an unsigned type leaves the sign to the code above: a second one, as in "--5",
  // stops the parse. The end pointer must reach the end of the text, which refuses "12a".
  auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, base);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size()) return false;
  if (base == 16) {
    // For 32 bits, hex text above $FFFFFFFF is refused. Values from $80000000 up are accepted and
    // read as negative: "$FFFFFFFF" gives -1.
    if (bits < 64 && magnitude >> bits != 0) return false;
    // The bit pattern of the target width, then the sign.
    Int64 v = bits == 64
                  ? static_cast<Int64>(magnitude)
                  : static_cast<Int64>(static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude)));
    // Negated as unsigned, because negating the lowest signed value would overflow.
    if (negative) v = static_cast<Int64>(0 - static_cast<std::uint64_t>(v));
    // Brings the negated value back to 32 bits. For "-$80000000" the value is -2147483648, its
    // negation 2147483648 does not fit, and the cast returns it to -2147483648.
    if (bits < 64) v = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    out = v;
    return true;
  }
  if (negative) {
    // The limit is the magnitude of min, one more than max. It is computed from min + 1 because
    // -min itself would overflow: for 32 bits, 2147483647 + 1 = 2147483648.
    if (magnitude > static_cast<std::uint64_t>(-(min + 1)) + 1) return false;
    out = static_cast<Int64>(0 - magnitude);
  } else {
    if (magnitude > static_cast<std::uint64_t>(max)) return false;
    out = static_cast<Int64>(magnitude);
  }
  return true;
}

// The message quotes the text as it was passed, blanks included.
[[noreturn]] void InvalidInteger(std::string_view s) {
  throw EConvertError("'" + AnsiString(s) + "' is not a valid integer value");
}

[[noreturn]] void InvalidFloat(std::string_view s) {
  throw EConvertError("'" + AnsiString(s) + "' is not a valid floating point value");
}

}  // namespace

// value changes only on success. The narrowing cast loses nothing, since ParseInteger has already
// limited the result to 32 bits.
bool TryStrToInt(std::string_view s, Integer& value) {
  Int64 v = 0;
  if (!ParseInteger(s, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(), 32, v))
    return false;
  value = static_cast<Integer>(v);
  return true;
}

Integer StrToInt(std::string_view s) {
  Integer v = 0;
  if (!TryStrToInt(s, v)) InvalidInteger(s);
  return v;
}

// The default stands for text that cannot be read as well as for a number out of range.
Integer StrToIntDef(std::string_view s, Integer defaultValue) {
  Integer v = 0;
  return TryStrToInt(s, v) ? v : defaultValue;
}

bool TryStrToInt64(std::string_view s, Int64& value) {
  return ParseInteger(s, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(), 64, value);
}

Int64 StrToInt64(std::string_view s) {
  Int64 v = 0;
  if (!TryStrToInt64(s, v)) InvalidInteger(s);
  return v;
}

Int64 StrToInt64Def(std::string_view s, Int64 defaultValue) {
  Int64 v = 0;
  return TryStrToInt64(s, v) ? v : defaultValue;
}

// Both pairs of results are read back by TryStrToBool, the words by comparison and the numbers as
// zero or not zero.
AnsiString BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

// The two words are tried first, then any number that TryStrToFloat takes: "0.0" is false and "-1"
// or "2.5" is true. value is not touched on failure.
bool TryStrToBool(std::string_view s, bool& value) {
  const AnsiString t = Trim(s);
  if (SameText(t, "True")) {
    value = true;
    return true;
  }
  if (SameText(t, "False")) {
    value = false;
    return true;
  }
  double d = 0;
  if (!TryStrToFloat(t, d)) return false;
  value = d != 0;
  return true;
}

bool StrToBool(std::string_view s) {
  bool v = false;
  if (!TryStrToBool(s, v)) throw EConvertError("'" + AnsiString(s) + "' is not a valid boolean value");
  return v;
}

bool StrToBoolDef(std::string_view s, bool defaultValue) {
  bool v = false;
  return TryStrToBool(s, v) ? v : defaultValue;
}

// ---------------------------------------------------------------------------
// Floating point

bool TryStrToFloat(std::string_view s, double& value) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  std::string_view t = s.substr(b, e - b);
  // Check the platform's syntax first: from_chars alone would also take
  // "inf", "nan" and hex floats.
  std::size_t i = 0;
  bool negative = false;
  // The sign is kept aside and put back at the end, so that the text given to from_chars starts at
  // numberStart with a digit or a point.
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  const std::size_t numberStart = i;
  std::size_t mantissaDigits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++mantissaDigits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, "." and "e5" do not.
  if (mantissaDigits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++expDigits;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused.
    if (expDigits == 0) return false;
  }
  if (i != t.size()) return false;
  // from_chars takes no "+" and no "1." with nothing after the point.
  std::string text(t.substr(numberStart));
  // Fills in the zeros that may be left out around the point: ".5" becomes "0.5" and "1.e5"
  // becomes "1.0e5".
  if (!text.empty() && text[0] == '.') text.insert(0, "0");
  const std::size_t dot = text.find('.');
  if (dot != std::string::npos && (dot + 1 == text.size() || text[dot + 1] == 'e' || text[dot + 1] == 'E'))
    text.insert(dot + 1, "0");
  double v = 0;
  auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Out of range: underflow reads as zero, overflow is not a number of
    // this type. The decimal exponent of the first significant digit tells
    // which.
    const std::size_t ePos = std::min(text.find_first_of("eE"), text.size());
    const std::string_view mantissa = std::string_view(text).substr(0, ePos);
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos) return false;
    // The power of ten of the first significant digit, from its distance to the point: in "1" it
    // is 1 - 0 - 1 = 0, in "0.001" it is 1 - 4 = -3. Digits before the point need one less, since
    // the point itself takes no place between them.
    long long magnitude =
        static_cast<long long>(point) - static_cast<long long>(first) - (first < point ? 1 : 0);
    if (ePos < text.size()) {
      std::string_view e = std::string_view(text).substr(ePos + 1);
      const bool negativeExponent = !e.empty() && e[0] == '-';
      if (!e.empty() && (e[0] == '+' || e[0] == '-')) e.remove_prefix(1);
      long long ev = 0;
      // The cap keeps a very long exponent from overflowing the sum, and is far beyond what a
      // double can hold.
      for (char c : e) ev = std::min(ev * 10 + (c - '0'), 100000000LL);
      magnitude += negativeExponent ? -ev : ev;
    }
    // "1e400" arrives here with 400 and is refused; "1e-400" has -400 and reads as zero.
    if (magnitude > 0) return false;
    v = 0;
  } else if (res.ec != std::errc() || res.ptr != text.data() + text.size()) {
    return false;
  }
  // The sign is applied to zero too, so "-0" gives a negative zero.
  value = negative ? -v : v;
  return true;
}

double StrToFloat(std::string_view s) {
  double v = 0;
  if (!TryStrToFloat(s, v)) InvalidFloat(s);
  return v;
}

double StrToFloatDef(std::string_view s, double defaultValue) {
  double v = 0;
  return TryStrToFloat(s, v) ? v : defaultValue;
}

namespace {

// A finite double as decimal digits: value = 0.d1d2d3... x 10^exponent.
// digits has no leading or trailing zeros; it is empty for zero.
struct Decimal {
  // Examples: 12.5 is "125" with exponent 2, and 0.05 is "5" with exponent -1. A positive exponent
  // is thus the number of digits before the point.
  bool negative = false;
  std::string digits;
  int exponent = 0;

  bool IsZero() const { return digits.empty(); }
  char Digit(int i) const {  // the i-th digit (0-based), '0' outside
    // Answering '0' outside the stored digits lets callers print filling zeros on either side
    // without cases of their own.
    return (i >= 0 && i < static_cast<int>(digits.size())) ? digits[static_cast<std::size_t>(i)] : '0';
  }
};

Decimal ToDecimal(double v) {
  Decimal d;
  d.negative = std::signbit(v);
  if (v == 0) return d;
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific);
  const std::string_view text(buf, static_cast<std::size_t>(res.ptr - buf));
  const std::size_t ePos = text.find('e');
  for (char c : text.substr(0, ePos))
    if (c != '.') d.digits += c;
  int e10 = 0;
  // from_chars does not take a "+", so it is stepped over. The text "1.25e+01" gives 1 here.
  std::from_chars(text.data() + ePos + 1 + (text[ePos + 1] == '+'), text.data() + text.size(), e10);
  // One more than the scientific exponent, since the point of a Decimal stands before the first
  // digit: 1.25 x 10^1 is 0.125 x 10^2.
  d.exponent = e10 + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Keeps the first keep digits, rounding half away from zero.
void RoundTo(Decimal& d, int keep) {
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  // The first dropped digit alone decides, and the sign plays no part, so 2.5 and -2.5 round to 3
  // and -3.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
      d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      // The carry ran past the first digit. Rounding 9.99 to one decimal keeps "99", turns it into
      // "00", puts "1" in front and raises the exponent from 1 to 2; with the zeros stripped that
      // is "1", or 10. With keep at 0 it gives 0.05 the digits "1" and exponent 0, or 0.1.
      d.digits.insert(0, "1");
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty()) d.exponent = 0;
}

void RoundSignificant(Decimal& d, int precision) { RoundTo(d, precision); }
// The digits to keep are those before the point plus the decimals: 12.345 has exponent 2, so one
// decimal keeps 3 digits, "123".
void RoundDecimals(Decimal& d, int decimals) { RoundTo(d, d.exponent + decimals); }

// Returns null for a finite value. Callers test this before ToDecimal, which cannot take the
// others.
const char* NonFiniteText(double v) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v < 0 ? "-INF" : "INF";
  return nullptr;
}

// Expects digits without sign or point. A comma goes where the number of digits left is a multiple
// of three: "1234567" gets one with 6 left and one with 3 left, giving "1,234,567".
AnsiString GroupThousands(const AnsiString& digits) {
  AnsiString r;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) r += ',';
    r += digits[i];
  }
  return r;
}

// The integer digits of d ("0" when there are none).
AnsiString IntegerDigits(const Decimal& d) {
  if (d.exponent <= 0) return "0";
  AnsiString r;
  // Digit supplies the zeros past the stored digits: 1200 is held as "12" with exponent 4 and
  // comes out as "1200".
  for (int i = 0; i < d.exponent; ++i) r += d.Digit(i);
  return r;
}

// Starts at the point, which may lie before the stored digits: 0.05 has exponent -1, so two digits
// read positions -1 and 0 and give "05". A negative count gives an empty text.
AnsiString FractionDigits(const Decimal& d, int count) {
  AnsiString r;
  for (int i = 0; i < count; ++i) r += d.Digit(d.exponent + i);
  return r;
}

// A minus is written whenever e is negative, a plus only on request: 5 with plus and three digits
// gives "E+005", without plus and with no minimum "E5".
AnsiString ExponentText(int e, bool plus, int minDigits) {
  AnsiString r = "E";
  if (e < 0)
    r += '-';
  else if (plus)
    r += '+';
  AnsiString digits = detail::UnsignedToStr(static_cast<std::uint64_t>(e < 0 ? -static_cast<Int64>(e) : e));
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  return r + digits;
}

// The magnitude of d in scientific form with decimals digits after the point
// (trailing zeros dropped when trim).
AnsiString ScientificBody(const Decimal& d, int decimals, bool trim, bool plus, int expDigits) {
  AnsiString r(1, d.Digit(0));
  AnsiString frac;
  for (int i = 1; i <= decimals; ++i) frac += d.Digit(i);
  if (trim)
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
  if (!frac.empty()) r += "." + frac;
  // One digit stands before the point here but none in a Decimal, hence the - 1. Zero has no
  // meaningful exponent and shows 0.
  return r + ExponentText(d.IsZero() ? 0 : d.exponent - 1, plus, expDigits);
}

// A value that rounded to zero loses its minus, so -0.001 with two decimals reads "0.00". d must
// therefore be the rounded number.
AnsiString Signed(const Decimal& d, AnsiString body) {
  return (d.negative && !d.IsZero()) ? "-" + body : body;
}

AnsiString GeneralText(double v, int precision, int expDigits) {
  Decimal d = ToDecimal(v);
  RoundSignificant(d, precision);
  if (d.IsZero()) return "0";
  // Scientific form is used when there are more integer digits than precision, or more than three
  // zeros follow the point. With precision 15, 1E14 is written in full and 1E15 is not; 0.0001
  // (exponent -3) stays and 0.00001 becomes "1E-5".
  if (d.exponent > precision || d.exponent < -3)
    return Signed(d, ScientificBody(d, precision - 1, true, false, expDigits));
  AnsiString r = IntegerDigits(d);
  AnsiString frac = FractionDigits(d, static_cast<int>(d.digits.size()) - d.exponent);
  if (!frac.empty()) r += "." + frac;
  return Signed(d, r);
}

AnsiString ExponentTextOf(double v, int precision, int expDigits) {
  Decimal d = ToDecimal(v);
  // precision counts all digits, the one before the point included, and trailing zeros stay: 1234
  // with precision 3 and two exponent digits gives "1.23E+03".
  RoundSignificant(d, precision);
  return Signed(d, ScientificBody(d, precision - 1, false, true, expDigits));
}

// Fixed notation with decimals places; thousands adds separators. Null when
// the integer part needs more than precision digits.
bool FixedText(double v, int precision, int decimals, bool thousands, AnsiString& out) {
  Decimal d = ToDecimal(v);
  RoundSignificant(d, precision);
  RoundDecimals(d, decimals);
  // Tested after rounding, since a carry can add an integer digit. out is left alone on this path
  // and the caller chooses another notation.
  if (d.exponent > precision) return false;
  AnsiString r = IntegerDigits(d);
  if (thousands) r = GroupThousands(r);
  if (decimals > 0) r += "." + FractionDigits(d, decimals);
  out = Signed(d, r);
  return true;
}

// The number is laid out without its sign, because the negative patterns place the minus or the
// parentheses around both number and currency text.
AnsiString CurrencyText(double v, int decimals) {
  AnsiString body;
  if (!FixedText(std::fabs(v), 18, decimals, true, body)) body = ExponentTextOf(std::fabs(v), 18, 3);
  Decimal d = ToDecimal(v);
  // Rounded again just to learn whether anything is left: an amount that rounds to zero takes the
  // positive pattern.
  RoundDecimals(d, decimals);
  const AnsiString& c = CurrencyString;
  if (!(d.negative && !d.IsZero())) {
    switch (CurrencyFormat) {
      case 1:
        return body + c;
      case 2:
        return c + " " + body;
      case 3:
        return body + " " + c;
      default:
        return c + body;
    }
  }
  // For -1234.5 with two decimals and "$", pattern 1 gives "-$1,234.50", 5 gives "-1,234.50$" and
  // the default gives "($1,234.50)".
  switch (NegCurrFormat) {
    case 1:
      return "-" + c + body;
    case 2:
      return c + "-" + body;
    case 3:
      return c + body + "-";
    case 4:
      return "(" + body + c + ")";
    case 5:
      return "-" + body + c;
    case 6:
      return body + "-" + c;
    case 7:
      return body + c + "-";
    case 8:
      return "-" + body + " " + c;
    case 9:
      return "-" + c + " " + body;
    case 10:
      return body + " " + c + "-";
    case 11:
      return c + " " + body + "-";
    case 12:
      return c + " -" + body;
    case 13:
      return body + "- " + c;
    case 14:
      return "(" + c + " " + body + ")";
    case 15:
      return "(" + body + " " + c + ")";
    default:
      return "(" + c + body + ")";
  }
}

// Upper limit for the precision and decimals callers may ask for, and for the integer digits that
// FormatFloat lays out with a mask.
constexpr int kMaxPrecision = 18;

}  // namespace

// The meaning of digits depends on format: the least number of exponent digits for ffExponent and
// ffGeneral, the decimals for the others. Both numbers are brought into range instead of raising.
AnsiString FloatToStrF(double value, TFloatFormat format, int precision, int digits) {
  if (const char* t = NonFiniteText(value)) return t;
  precision = std::clamp(precision, 1, kMaxPrecision);
  switch (format) {
    case ffExponent:
      return ExponentTextOf(value, precision, std::clamp(digits, 0, 4));
    case ffFixed:
    case ffNumber: {
      AnsiString r;
      if (FixedText(value, precision, std::clamp(digits, 0, kMaxPrecision), format == ffNumber, r)) return r;
      // The integer part has more than precision digits, so fixed notation would show digits the
      // precision does not cover.
      return GeneralText(value, precision, 0);
    }
    case ffCurrency:
      return CurrencyText(value, std::clamp(digits, 0, kMaxPrecision));
    case ffGeneral:
    default:
      return GeneralText(value, precision, std::clamp(digits, 0, 4));
  }
}

// Fifteen digits hide the noise of binary fractions: 0.1 + 0.2 is held as 0.30000000000000004 and
// reads "0.3".
AnsiString FloatToStr(double value) { return FloatToStrF(value, ffGeneral, 15, 0); }

AnsiString CurrToStr(double value) {
  if (const char* t = NonFiniteText(value)) return t;
  Decimal d = ToDecimal(value);
  // Four decimals are kept, half away from zero: 1.00005 becomes 1.0001.
  RoundDecimals(d, 4);
  AnsiString r = IntegerDigits(d);
  const AnsiString frac = FractionDigits(d, static_cast<int>(d.digits.size()) - d.exponent);
  if (!frac.empty()) r += "." + frac;
  return Signed(d, r);
}

// Goes through CurrToStr and back, so the result is the double nearest to the amount with four
// decimals. Text that is not a number raises from the first StrToFloat.
double StrToCurr(std::string_view s) {
  const double v = StrToFloat(s);
  const AnsiString text = CurrToStr(v);
  return StrToFloat(text);
}

double StrToCurrDef(std::string_view s, double defaultValue) {
  double v = 0;
  // The default is returned as given, without rounding to four decimals.
  return TryStrToFloat(s, v) ? StrToFloat(CurrToStr(v)) : defaultValue;
}

// ---------------------------------------------------------------------------
// FormatFloat

namespace {

// The layout of one section of a format mask.
struct MaskLayout {
  // The mask "#,##0.00" gives intCount 4, intFirstZero 3, fracCount 2, fracMinDigits 2 and
  // thousands set. At least intCount - intFirstZero integer digits are shown, here 1.
  int intCount = 0;       // digit placeholders before the decimal point
  int intFirstZero = -1;  // index of the first '0' among them
  int fracCount = 0;      // digit placeholders after the decimal point
  int fracMinDigits = 0;  // up to and including the last '0' among them
  bool point = false;
  bool thousands = false;
  bool scientific = false;
};

// Calls visit(kind, index, length) for each element of a section: 'q' quoted
// text (index/length of its contents), 'c' one literal character (1 or 2
// bytes), or the mask character itself for 0 # . , E.
template <class Visit>
void ScanSection(std::string_view sec, const LeadBytes& lead, Visit visit) {
  // Analyse and RenderSection both read the mask through this scan, so the placeholders counted in
  // the first pass are the ones filled in the second.
  std::size_t i = 0;
  while (i < sec.size()) {
    const char c = sec[i];
    const std::size_t len = CharLen(sec, i, lead);
    if (len == 2) {
      visit('c', i, 2);
      i += 2;
    } else if (c == '\'' || c == '"') {
      std::size_t j = i + 1;
      while (j < sec.size() && sec[j] != c) j += CharLen(sec, j, lead);
      // A quoted text without its closing quote runs to the end of the section.
      visit('q', i + 1, std::min(j, sec.size()) - (i + 1));
      i = std::min(j + 1, sec.size());
    } else if ((c == 'E' || c == 'e') && i + 1 < sec.size() && (sec[i + 1] == '+' || sec[i + 1] == '-')) {
      std::size_t j = i + 2;
      while (j < sec.size() && sec[j] == '0' && j - (i + 2) < 4) ++j;
      visit('E', i, j - i);
      i = j;
    } else if (c == '0' || c == '#' || c == '.' || c == ',') {
      visit(c, i, 1);
      ++i;
    } else {
      visit('c', i, 1);
      ++i;
    }
  }
}

// Returns one to three sections as views into format, which must outlive them. A ";" inside quotes
// or as the second half of a character does not split.
std::vector<std::string_view> SplitSections(std::string_view format, const LeadBytes& lead) {
  std::vector<std::string_view> sections;
  std::size_t start = 0, i = 0;
  while (i < format.size()) {
    const char c = format[i];
    const std::size_t len = CharLen(format, i, lead);
    if (len == 1 && (c == '\'' || c == '"')) {
      std::size_t j = i + 1;
      while (j < format.size() && format[j] != c) j += CharLen(format, j, lead);
      i = std::min(j + 1, format.size());
      continue;
    }
    if (len == 1 && c == ';') {
      sections.push_back(format.substr(start, i - start));
      start = i + 1;
      // Once two sections are stored, the third is read with the same quoting rules and the
      // function returns. Whatever follows a third ";" is ignored.
      if (sections.size() == 2) {  // the zero section runs to the next ';' or the end
        std::size_t k = start;
        while (k < format.size()) {
          const std::size_t l = CharLen(format, k, lead);
          if (l == 1 && (format[k] == '\'' || format[k] == '"')) {
            std::size_t j = k + 1;
            while (j < format.size() && format[j] != format[k]) j += CharLen(format, j, lead);
            k = std::min(j + 1, format.size());
            continue;
          }
          if (l == 1 && format[k] == ';') break;
          k += l;
        }
        sections.push_back(format.substr(start, k - start));
        return sections;
      }
    }
    i += len;
  }
  sections.push_back(format.substr(start));
  return sections;
}

MaskLayout Analyse(std::string_view sec, const LeadBytes& lead) {
  MaskLayout m;
  ScanSection(sec, lead, [&](char kind, std::size_t, std::size_t) {
    switch (kind) {
      case '0':
      case '#':
        // Digit placeholders after the exponent are not counted; RenderSection skips them in the
        // same way.
        if (m.scientific) break;
        if (m.point) {
          ++m.fracCount;
          // Records the position of the last "0" so far, so in "0.0#0#" three decimals are always
          // shown and the fourth only when it is not zero.
          if (kind == '0') m.fracMinDigits = m.fracCount;
        } else {
          if (kind == '0' && m.intFirstZero < 0) m.intFirstZero = m.intCount;
          ++m.intCount;
        }
        break;
      case '.':
        if (!m.scientific) m.point = true;
        break;
      case ',':
        m.thousands = true;
        break;
      case 'E':
        m.scientific = true;
        break;
      default:
        break;
    }
  });
  return m;
}

// The digits a section shows for value d (unrounded).
struct MaskDigits {
  AnsiString integer;   // the integer digits, padded to the minimum
  AnsiString fraction;  // the fraction digits shown
  int exponent = 0;     // scientific only
  bool zero = false;    // the rounded value is zero
};

MaskDigits RoundForMask(Decimal d, const MaskLayout& m) {
  MaskDigits r;
  if (m.scientific) {
    // The placeholders on both sides give the significant digits, from 1 to kMaxPrecision. For
    // 1234 in "0.00E+00" that is 3: the digits become "123", the exponent 4 - 1 = 3, and the
    // result "1.23E+03".
    RoundSignificant(d, std::max(1, std::min(m.intCount + m.fracCount, kMaxPrecision)));
    r.zero = d.IsZero();
    r.exponent = r.zero ? 0 : d.exponent - m.intCount;
    for (int i = 0; i < m.intCount; ++i) r.integer += d.Digit(i);
    for (int i = 0; i < m.fracCount; ++i) r.fraction += d.Digit(m.intCount + i);
    std::size_t lead = 0;
    while (lead < r.integer.size() && r.integer[lead] == '0') ++lead;
    r.integer.erase(0, lead);
  } else {
    RoundDecimals(d, m.fracCount);
    r.zero = d.IsZero();
    // A value below 1 gets no integer digits here; the padding below adds a zero only if the mask
    // asks for it. So 0.5 shows ".5" in "#.##" and "0.5" in "0.##".
    if (d.exponent > 0)
      for (int i = 0; i < d.exponent; ++i) r.integer += d.Digit(i);
    for (int i = 0; i < m.fracCount; ++i) r.fraction += d.Digit(d.exponent + i);
  }
  const int minInt = m.intFirstZero < 0 ? 0 : m.intCount - m.intFirstZero;
  if (static_cast<int>(r.integer.size()) < minInt)
    r.integer.insert(0, static_cast<std::size_t>(minInt) - r.integer.size(), '0');
  // Drops zeros from the right down to the last "0" placeholder, so an optional "#" shows nothing
  // for them.
  while (static_cast<int>(r.fraction.size()) > m.fracMinDigits && r.fraction.back() == '0')
    r.fraction.pop_back();
  return r;
}

AnsiString RenderSection(std::string_view sec, const MaskLayout& m, const MaskDigits& digits,
                         const LeadBytes& lead) {
  AnsiString out;
  const int n = static_cast<int>(digits.integer.size());
  auto emitDigit = [&](int p) {  // p: position from the right of the integer part
    out += digits.integer[static_cast<std::size_t>(n - 1 - p)];
    // The comma follows a digit whose distance from the right is a multiple of three. Counting
    // from the right keeps the grouping correct even when literals stand between the placeholders.
    if (m.thousands && p > 0 && p % 3 == 0) out += ',';
  };
  int intSeen = 0, fracSeen = 0;
  bool pointSeen = false, exponentSeen = false;
  auto emitWholeInteger = [&]() {  // no integer placeholders: digits at the point
    for (int p = n - 1; p >= 0; --p) emitDigit(p);
  };
  ScanSection(sec, lead, [&](char kind, std::size_t at, std::size_t len) {
    switch (kind) {
      case 'q':
      case 'c':
        out.append(sec.substr(at, len));
        break;
      case ',':
        break;
      case '.':
        if (pointSeen || exponentSeen) break;
        pointSeen = true;
        // A mask such as ".00" has no place for the integer digits, so they are written just
        // before the point: 12.5 gives "12.50".
        if (m.intCount == 0 && n > 0) emitWholeInteger();
        // The point is left out when no decimals remain: 5 in "0.##" gives "5".
        if (!digits.fraction.empty()) out += '.';
        break;
      case '0':
      case '#':
        if (exponentSeen) break;
        if (!pointSeen) {
          // The first placeholder also writes the digits that have no placeholder of their own,
          // and later ones write one digit or nothing. In "00-00", 1234 gives "12-34" and 51234
          // gives "512-34".
          const int k = m.intCount - 1 - intSeen;  // distance from the point
          if (intSeen == 0)
            for (int p = n - 1; p >= k; --p) emitDigit(p);
          else if (k < n)
            emitDigit(k);
          ++intSeen;
        } else {
          if (fracSeen < static_cast<int>(digits.fraction.size()))
            out += digits.fraction[static_cast<std::size_t>(fracSeen)];
          ++fracSeen;
        }
        break;
      case 'E':
        if (exponentSeen) break;
        exponentSeen = true;
        if (m.intCount == 0 && !pointSeen && n > 0) emitWholeInteger();
        // The letter is copied from the mask to keep its case; the append below then skips the "E"
        // that ExponentText puts first.
        out += sec[at];
        {
          AnsiString e = ExponentText(digits.exponent, sec[at + 1] == '+', static_cast<int>(len) - 2);
          out.append(e, 1);
        }
        break;
      default:
        break;
    }
  });
  return out;
}

bool HasPlaceholders(const MaskLayout& m) { return m.intCount + m.fracCount > 0; }

}  // namespace

AnsiString FormatFloat(std::string_view format, double value) {
  if (const char* t = NonFiniteText(value)) return t;
  if (format.empty()) return FloatToStr(value);
  LeadBytes lead;
  const std::vector<std::string_view> sections = SplitSections(format, lead);
  const Decimal d = ToDecimal(value);
  auto sectionAt = [&](std::size_t i) -> std::string_view {
    return i < sections.size() ? sections[i] : std::string_view();
  };
  // An empty third section counts as absent, and zero then uses the first section.
  const bool hasZeroSection = !sectionAt(2).empty();
  std::size_t index = 0;
  bool minus = false;
  if (d.IsZero()) {
    index = hasZeroSection ? 2 : 0;
  } else if (d.negative) {
    // A negative section carries its own sign marks, so no minus is added: -5 in "0;(0)" gives
    // "(5)". Without one, the first section is used with a minus in front.
    if (!sectionAt(1).empty())
      index = 1;
    else
      minus = true;
  }
  std::string_view sec = sectionAt(index);
  if (sec.empty()) return FloatToStr(value);
  MaskLayout layout = Analyse(sec, lead);
  // More integer digits than kMaxPrecision are not laid out with the mask; the plain text of the
  // value is returned.
  if (!layout.scientific && d.exponent > kMaxPrecision) return FloatToStr(value);
  MaskDigits digits = RoundForMask(d, layout);
  // The value is not zero but shows as zero in this section. The minus goes, and a zero section
  // takes over: -0.001 in "0.00;;none" gives "none".
  if (digits.zero && !d.IsZero()) {
    minus = false;
    if (hasZeroSection) {
      sec = sectionAt(2);
      layout = Analyse(sec, lead);
      digits = RoundForMask(Decimal(), layout);
    }
  }
  // A section of literal text alone shows no number, so a minus in front would have nothing to
  // belong to.
  if (!HasPlaceholders(layout)) minus = false;
  AnsiString text = RenderSection(sec, layout, digits, lead);
  return minus ? "-" + text : text;
}

// ---------------------------------------------------------------------------
// Format

namespace {

// Limits width, precision and argument index. Inside Number it also keeps a long run of digits
// from overflowing the sum.
constexpr int kMaxFormatWidth = 1 << 20;

// Walks the format once, with the position i passed by reference so that each step leaves it after
// what it has read. next_ is the argument to take next and is not reset, so an object serves for
// one Run. Format and arguments are not copied and must outlive it.
class Formatter {
 public:
  Formatter(std::string_view format, const TVarRec* args, std::size_t count)
      : fmt_(format), args_(args), count_(count) {}

  AnsiString Run() {
    AnsiString out;
    std::size_t i = 0;
    while (i < fmt_.size()) {
      const std::size_t pct = fmt_.find('%', i);
      if (pct == std::string_view::npos) {
        out.append(fmt_.substr(i));
        break;
      }
      out.append(fmt_.substr(i, pct - i));
      i = pct + 1;
      // "%%" writes one percent sign and takes no argument.
      if (i < fmt_.size() && fmt_[i] == '%') {
        out += '%';
        ++i;
        continue;
      }
      out.append(Specifier(i));
    }
    return out;
  }

 private:
  [[noreturn]] void Invalid() const {
    throw EConvertError("Format '" + AnsiString(fmt_) + "' invalid or incompatible with argument");
  }
  [[noreturn]] void Missing() const {
    throw EConvertError("No argument for format '" + AnsiString(fmt_) + "'");
  }

  // Each call uses up one argument, whether for a value or for a "*". The bound test also catches
  // an index prefix that points past the end.
  const TVarRec& NextArg() {
    if (next_ >= count_) Missing();
    return args_[next_++];
  }

  // A number or "*" at i; -1 when there is neither.
  int Number(std::size_t& i) {
    if (i < fmt_.size() && fmt_[i] == '*') {
      ++i;
      const TVarRec& a = NextArg();
      // A "*" accepts an integer argument, or a 64-bit one that fits an int; anything else is an
      // error.
      if (a.VType == TVarRec::vtInteger) return a.VInteger;
      if (a.VType == TVarRec::vtInt64 && a.VInt64 >= std::numeric_limits<int>::min() &&
          a.VInt64 <= std::numeric_limits<int>::max())
        return static_cast<int>(a.VInt64);
      Invalid();
    }
    if (i >= fmt_.size() || fmt_[i] < '0' || fmt_[i] > '9') return -1;
    Int64 v = 0;
    while (i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9') {
      v = v * 10 + (fmt_[i++] - '0');
      if (v > kMaxFormatWidth) Invalid();
    }
    return static_cast<int>(v);
  }

  AnsiString Specifier(std::size_t& i) {
    bool left = false;
    int width = -1, precision = -1;
    // [index ":"]: a number followed by ':' moves the argument position.
    {
      // Looks ahead without moving i, because the same characters may be a width. Only a following
      // ":" makes them an index.
      std::size_t j = i;
      const bool star = j < fmt_.size() && fmt_[j] == '*';
      while (j < fmt_.size() && fmt_[j] >= '0' && fmt_[j] <= '9') ++j;
      if (star) ++j;
      if (j > i && j < fmt_.size() && fmt_[j] == ':') {
        const int index = Number(i);
        if (index < 0) Invalid();
        // Later specifiers go on from here: "%1:s %s" takes arguments 1 and 2, counted from 0, and
        // "%0:s %0:s" takes the first one twice.
        next_ = static_cast<std::size_t>(index);
        ++i;  // ':'
      }
    }
    if (i < fmt_.size() && fmt_[i] == '-') {
      left = true;
      ++i;
    }
    width = Number(i);
    if (width < -kMaxFormatWidth || width > kMaxFormatWidth) Invalid();
    if (width < -1) {  // a negative width from "*" left-justifies, as printf does
      left = true;
      width = -width;
    }
    if (i < fmt_.size() && fmt_[i] == '.') {
      ++i;
      precision = Number(i);
      if (precision < -1) precision = -1;
      if (precision > kMaxFormatWidth) Invalid();
    }
    if (i >= fmt_.size()) Invalid();
    const char type = AsciiLower(fmt_[i++]);
    // Comes after the width and the precision, so that each "*" takes its argument ahead of the
    // value: "%*.*f" reads width, precision, number.
    AnsiString text = Convert(type, precision);
    // A text longer than width is not cut; precision does that for strings. Width counts bytes.
    if (width > static_cast<int>(text.size())) {
      const std::size_t pad = static_cast<std::size_t>(width) - text.size();
      if (left)
        text.append(pad, ' ');
      else
        text.insert(0, pad, ' ');
    }
    return text;
  }

  static AnsiString PadDigits(AnsiString digits, int precision) {
    if (precision > static_cast<int>(digits.size()))
      digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
    return digits;
  }

  double FloatArg() {
    const TVarRec& a = NextArg();
    // Integers are not converted here: an integer argument for a floating-point specifier raises.
    if (a.VType != TVarRec::vtExtended) Invalid();
    return a.VExtended;
  }

  AnsiString Convert(char type, int precision) {
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        const TVarRec& a = NextArg();
        std::uint64_t magnitude = 0;
        bool negative = false;
        if (a.VType == TVarRec::vtInteger) {
          if (type == 'd') {
            negative = a.VInteger < 0;
            // Widened and then negated as unsigned, which also holds for the lowest integer, whose
            // magnitude does not fit its own type.
            magnitude = negative ? 0 - static_cast<std::uint64_t>(static_cast<Int64>(a.VInteger))
                                 : static_cast<std::uint64_t>(a.VInteger);
          } else {
            // Goes through the 32-bit unsigned type so that the sign is not spread over 64 bits:
            // -1 gives 4294967295 for "u" and FFFFFFFF for "x".
            magnitude = static_cast<std::uint32_t>(a.VInteger);
          }
        } else if (a.VType == TVarRec::vtInt64) {
          if (type == 'd') {
            negative = a.VInt64 < 0;
            magnitude =
                negative ? 0 - static_cast<std::uint64_t>(a.VInt64) : static_cast<std::uint64_t>(a.VInt64);
          } else {
            magnitude = static_cast<std::uint64_t>(a.VInt64);
          }
        } else {
          Invalid();
        }
        AnsiString digits = type == 'x' ? detail::ToHex(magnitude, 0) : detail::UnsignedToStr(magnitude);
        digits = PadDigits(digits, precision);
        // The minus is added after the zeros, so "%.5d" of -42 gives "-00042".
        return negative ? "-" + digits : digits;
      }
      case 'e': {
        const double v = FloatArg();
        if (const char* t = NonFiniteText(v)) return t;
        // precision counts all digits here, not decimals: "%.2e" of 1.5 gives "1.5E+000".
        return ExponentTextOf(v, precision < 0 ? 15 : std::clamp(precision, 1, kMaxPrecision), 3);
      }
      case 'f':
      case 'n': {
        const double v = FloatArg();
        return FloatToStrF(v, type == 'f' ? ffFixed : ffNumber, kMaxPrecision,
                           precision < 0 ? 2 : std::min(precision, kMaxPrecision));
      }
      case 'g': {
        const double v = FloatArg();
        return FloatToStrF(v, ffGeneral, precision < 0 ? 15 : std::clamp(precision, 1, kMaxPrecision), 0);
      }
      case 'm': {
        const double v = FloatArg();
        return FloatToStrF(v, ffCurrency, kMaxPrecision,
                           precision < 0 ? CurrencyDecimals : std::min(precision, kMaxPrecision));
      }
      case 'p': {
        const TVarRec& a = NextArg();
        if (a.VType != TVarRec::vtPointer) Invalid();
        // Padded to 16 hex digits, the full width of a 64-bit address.
        return detail::ToHex(reinterpret_cast<std::uintptr_t>(a.VPointer), 16);
      }
      case 's': {
        const TVarRec& a = NextArg();
        AnsiString s;
        switch (a.VType) {
          case TVarRec::vtString:
            s = a.VString;
            break;
          case TVarRec::vtChar:
            s = AnsiString(1, a.VChar);
            break;
          case TVarRec::vtWideString:
            s = WideToAnsi(a.VWideString);
            break;
          default:
            Invalid();
        }
        if (precision >= 0 && static_cast<std::size_t>(precision) < s.size()) {
          std::size_t cut = static_cast<std::size_t>(precision);
          // The byte at position cut is the last one kept. If it is a lead byte, its second half
          // would be lost, so the character is dropped whole: with a pair in bytes 3 and 4,
          // precision 3 keeps 2 bytes.
          if (cut > 0 && ByteType(s, static_cast<int>(cut)) == mbLeadByte) --cut;
          s.resize(cut);
        }
        return s;
      }
      default:
        Invalid();
    }
  }

  std::string_view fmt_;
  const TVarRec* args_;
  std::size_t count_;
  std::size_t next_ = 0;
};

}  // namespace

AnsiString Format(std::string_view format, const TVarRec* args, std::size_t count) {
  return Formatter(format, args, count).Run();
}

// The list lives until the end of the caller's full expression, and the result is a string of its
// own, so nothing refers to the arguments afterwards.
AnsiString Format(std::string_view format, std::initializer_list<TVarRec> args) {
  return Format(format, args.begin(), args.size());
}

AnsiString Format(std::string_view format, const std::vector<TVarRec>& args) {
  return Format(format, args.data(), args.size());
}

// ---------------------------------------------------------------------------
// Beeps and the tick count

namespace {

// One mutex guards both the beep hook and the tick source. As function-local statics, all three
// are built at first use and are ready even for code that runs during static initialization.
std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}
// Returns a reference to shared state; the caller must hold HookMutex while using it.
std::function<void(UINT)>& BeepHook() {
  static std::function<void(UINT)> hook;
  return hook;
}
std::function<DWORD()>& TickSource() {
  static std::function<DWORD()> source;
  return source;
}
// Milliseconds of the monotonic clock (<chrono> is avoided: its headers do
// not compile with the GB execution character set).
std::uint64_t MonotonicMs() {
  // Counts from an arbitrary point and is not moved by changes of the wall clock, so only
  // differences between two readings mean anything.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000;
}
std::uint64_t StartTime() {
  static const std::uint64_t start = MonotonicMs();
  return start;
}
// Fix the start when the library is loaded, not at the first call.
[[maybe_unused]] const std::uint64_t startTimeInit = StartTime();

}  // namespace

void SetBeepHook(std::function<void(UINT type)> hook) {
  std::lock_guard<std::mutex> lock(HookMutex());
  BeepHook() = std::move(hook);
}

void Beep() { MessageBeep(0); }

BOOL MessageBeep(UINT type) {
  std::function<void(UINT)> hook;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // Copied under the lock and called after its release, so a hook may itself call SetBeepHook or
    // MessageBeep; std::mutex cannot be locked twice by one thread. A call already under way may
    // still run the previous hook.
    hook = BeepHook();
  }
  if (hook) {
    hook(type);
  } else if (isatty(STDERR_FILENO)) {
    const char bell = '\a';
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, &bell, 1);
  }
  return 1;
}

// An empty function brings the monotonic clock back.
void SetTickCountSource(std::function<DWORD()> source) {
  std::lock_guard<std::mutex> lock(HookMutex());
  TickSource() = std::move(source);
}

DWORD GetTickCount() {
  std::function<DWORD()> source;
  {
    std::lock_guard<std::mutex> lock(HookMutex());
    // Copied and called outside the lock, as in MessageBeep, so that the source may use these
    // functions itself.
    source = TickSource();
  }
  if (source) return source();
  // Milliseconds since the library was loaded. The cast keeps the low 32 bits, so the count starts
  // again at 0 after about 49.7 days; compare two ticks by unsigned subtraction.
  return static_cast<DWORD>(MonotonicMs() - StartTime());
}

}  // namespace vcl
