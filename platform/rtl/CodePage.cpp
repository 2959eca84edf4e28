// Code pages over ICU's converters, corrected where ICU's tables differ from
// the ones Windows publishes. Conversions never go through iconv: glibc's
// tables for these code pages are not Windows' either.
//
// Multi-byte to UTF-16: a lead byte and the byte after it are always one
// character, as on Windows; a pair without a mapping, a lead byte followed by a
// byte that cannot be a trail byte, and a lead byte at the end of the text each
// give one "?". A NUL is never taken as a trail byte: it ends a C string, and
// swallowing it would run the text into whatever follows.
//
// UTF-16 to multi-byte: ICU's fallback mappings are Windows' best fit for 936
// and 950 except for a handful of characters (overridden below); every UTF-16
// unit without a mapping (a lone surrogate, or each half of a pair) gives the
// default character.
#include "platform/rtl/CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace vcl {
namespace {

// A UTF-16 unit converted differently from ICU's table: Bytes is the single
// byte or lead << 8 | trail, or kNoMapping for the default character.
constexpr int kNoMapping = -1;
struct WideOverride {
  char16_t Unit;
  int Bytes;
};
struct ByteOverride {
  Byte Value;
  char16_t Unit;
};

// ICU's windows-936 has fallbacks from the fullwidth arrows, the fullwidth
// white circle and U+FFEE to the control bytes ESC, CAN, SUB, EM and TAB;
// Windows' best fit has no mapping for them.
constexpr WideOverride k936BestFit[] = {
    {0xFFE9, kNoMapping}, {0xFFEA, kNoMapping}, {0xFFEB, kNoMapping},
    {0xFFEC, kNoMapping}, {0xFFEE, kNoMapping},
};
// Windows' best fit for 950 writes the inverted question mark as "?".
constexpr WideOverride k950BestFit[] = {{0x00BF, 0x3F}};
// IBM's 437 rotates 0x1A, 0x1C and 0x7F and has the Greek mu at 0xE6;
// Windows keeps the ASCII controls and has the micro sign there.
constexpr WideOverride k437Wide[] = {
    {0x001A, 0x1A}, {0x001C, 0x1C}, {0x007F, 0x7F}, {0x00B5, 0xE6}, {0x03BC, kNoMapping},
};
constexpr ByteOverride k437Bytes[] = {{0x1A, 0x001A}, {0x1C, 0x001C}, {0x7F, 0x007F}, {0xE6, 0x00B5}};

struct CodePageTable {
  UINT CodePage;
  const char* IcuName;   // the alias we open
  const char* IcuTable;  // the table it must resolve to
  bool Dbcs;             // lead bytes 0x81-0xFE
  bool BestFit;          // ICU's fallback mappings stand for Windows' best fit
  std::span<const ByteOverride> ToWide;
  std::span<const WideOverride> FromWideBestFit;
  std::span<const WideOverride> FromWideExact;  // WC_NO_BEST_FIT_CHARS
};

// 437 has no published best-fit table here, and IBM's fallbacks map symbols
// such as arrows to control bytes, so 437 converts with exact mappings only.
const CodePageTable kTables[] = {
    {936, "windows-936", "windows-936-2000", true, true, {}, k936BestFit, {}},
    {950, "windows-950", "windows-950-2000", true, true, {}, k950BestFit, {}},
    {437, "ibm-437", "ibm-437_P100-1995", false, false, k437Bytes, k437Wide, k437Wide},
};

constexpr DWORD kToWideFlags = MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
constexpr DWORD kFromWideFlags = WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS;
// ICU takes at most this many units of target per call.
constexpr std::ptrdiff_t kMaxWindow = 0x3fffffff;

const CodePageTable* FindTable(UINT codePage) {
  for (const auto& table : kTables) {
    if (table.CodePage == codePage) return &table;
  }
  return nullptr;
}

constexpr bool IsLead(const CodePageTable& table, Byte b) { return table.Dbcs && b >= 0x81 && b <= 0xFE; }

std::atomic<UINT> g_acp{0};

UINT ParseAcpSetting(const char* text) {
  if (text == nullptr || *text == '\0') return 936;
  char* end = nullptr;
  errno = 0;
  unsigned long value = std::strtoul(text, &end, 10);
  if (errno == 0 && *end == '\0' && std::isdigit(static_cast<unsigned char>(*text)) && value <= 0xFFFF &&
      FindTable(static_cast<UINT>(value)))
    return static_cast<UINT>(value);
  throw EConvertError(AnsiString("ANSI_CODEPAGE: '") + text +
                      "' is not a supported code page (936, 950 or 437)");
}

// The code page a call means, or 0 when it is not supported.
UINT Resolve(UINT codePage) {
  if (codePage == CP_ACP) return GetACP();
  if (codePage == CP_UTF8 || FindTable(codePage)) return codePage;
  return 0;
}

AnsiString UnsupportedMessage(UINT codePage) {
  return "Code page " + std::to_string(codePage) + " is not supported";
}

// ICU converters, opened once per thread and code page.

struct ConverterDeleter {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterDeleter>;

struct ToWideContext {
  const CodePageTable* Table = nullptr;
  const char* Begin = nullptr;  // the caller's text; only a byte in it may be taken as trail byte
  const char* End = nullptr;
  bool Invalid = false;
};

struct FromWideContext {
  std::span<const WideOverride> Overrides;  // of the converter in use
  char Default[2] = {'?', 0};
  int DefaultLength = 1;
  bool Used = false;
};

void ToWideCallback(const void* context, UConverterToUnicodeArgs* args, const char* codeUnits, int32_t length,
                    UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  auto* ctx = static_cast<ToWideContext*>(const_cast<void*>(context));
  ctx->Invalid = true;
  // ICU leaves a byte that cannot follow the lead byte for the next character;
  // Windows reads the pair as one.
  if (length == 1 && IsLead(*ctx->Table, static_cast<Byte>(codeUnits[0])) && args->source >= ctx->Begin &&
      args->source < ctx->End && *args->source != '\0') {
    ++args->source;
  }
  *err = U_ZERO_ERROR;
  static const UChar question = u'?';
  ucnv_cbToUWriteUChars(args, &question, 1, 0, err);
}

void FromWideCallback(const void* context, UConverterFromUnicodeArgs* args, const UChar* codeUnits,
                      int32_t length, UChar32 codePoint, UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;
  auto* ctx = static_cast<FromWideContext*>(const_cast<void*>(context));
  // Overrides for characters ICU has no mapping for arrive here.
  if (length == 1) {
    for (const auto& o : ctx->Overrides) {
      if (o.Unit != codeUnits[0] || o.Bytes == kNoMapping) continue;
      const char bytes[2] = {static_cast<char>(o.Bytes >> 8), static_cast<char>(o.Bytes & 0xFF)};
      *err = U_ZERO_ERROR;
      ucnv_cbFromUWriteBytes(args, o.Bytes > 0xFF ? bytes : bytes + 1, o.Bytes > 0xFF ? 2 : 1, 0, err);
      return;
    }
  }
  ctx->Used = true;
  // One default character per UTF-16 unit, written in one call so that an
  // overflow keeps all of them in ICU's buffer.
  char bytes[4];
  int n = 0;
  for (int32_t i = 0; i < length && i < 2; ++i) {
    for (int k = 0; k < ctx->DefaultLength; ++k) bytes[n++] = ctx->Default[k];
  }
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteBytes(args, bytes, n, 0, err);
}

// One ICU converter with the overrides it needs: Scan holds those for
// characters ICU maps differently, which must be found before ICU sees them;
// the others ICU has no mapping for, and the callback applies them.
struct Converter {
  ConverterPtr Cnv;
  std::span<const WideOverride> Overrides;
  std::vector<WideOverride> Scan;
  char16_t ScanLow = 0xFFFF, ScanHigh = 0;
};

struct Engine {
  const CodePageTable* Table = nullptr;
  Converter Main;   // to UTF-16, and from it with best fit
  Converter Exact;  // from UTF-16 without fallbacks, opened on first use
  ToWideContext ToCtx;
  FromWideContext FromCtx;
};

void OpenConverter(const CodePageTable& table, bool fallback, std::span<const WideOverride> overrides,
                   Engine& engine, Converter& converter) {
  UErrorCode err = U_ZERO_ERROR;
  ConverterPtr cnv(ucnv_open(table.IcuName, &err));
  if (U_FAILURE(err) || !cnv)
    throw EConvertError(AnsiString("ICU has no converter ") + table.IcuName + ": " + u_errorName(err));
  err = U_ZERO_ERROR;
  const char* name = ucnv_getName(cnv.get(), &err);
  if (U_FAILURE(err) || std::strcmp(name, table.IcuTable) != 0)
    throw EConvertError(AnsiString("ICU resolves ") + table.IcuName + " to " + (U_FAILURE(err) ? "?" : name) +
                        ", not to " + table.IcuTable);
  ucnv_setFallback(cnv.get(), static_cast<UBool>(fallback));
  err = U_ZERO_ERROR;
  ucnv_setToUCallBack(cnv.get(), ToWideCallback, &engine.ToCtx, nullptr, nullptr, &err);
  ucnv_setFromUCallBack(cnv.get(), FromWideCallback, &engine.FromCtx, nullptr, nullptr, &err);
  if (U_FAILURE(err)) throw EConvertError(AnsiString("Cannot set up converter ") + table.IcuName);
  // Ask ICU which overridden characters it maps itself.
  for (const auto& o : overrides) {
    engine.FromCtx.Overrides = {};
    engine.FromCtx.Used = false;
    char bytes[8];
    err = U_ZERO_ERROR;
    ucnv_fromUChars(cnv.get(), bytes, sizeof bytes, &o.Unit, 1, &err);
    if (U_SUCCESS(err) && !engine.FromCtx.Used) {
      converter.Scan.push_back(o);
      converter.ScanLow = std::min(converter.ScanLow, o.Unit);
      converter.ScanHigh = std::max(converter.ScanHigh, o.Unit);
    }
  }
  converter.Overrides = overrides;
  converter.Cnv = std::move(cnv);
}

Engine& EngineFor(const CodePageTable& table) {
  thread_local std::array<std::unique_ptr<Engine>, std::size(kTables)> engines;
  auto& engine = engines[&table - kTables];
  if (!engine) {
    auto fresh = std::make_unique<Engine>();
    fresh->Table = &table;
    fresh->ToCtx.Table = &table;
    OpenConverter(table, table.BestFit, table.FromWideBestFit, *fresh, fresh->Main);
    engine = std::move(fresh);
  }
  return *engine;
}

Converter& ExactConverter(Engine& engine) {
  if (!engine.Table->BestFit) return engine.Main;
  if (!engine.Exact.Cnv)
    OpenConverter(*engine.Table, false, engine.Table->FromWideExact, engine, engine.Exact);
  return engine.Exact;
}

// The first unit in [p, end) that must be overridden before ICU sees it, or
// end. Whole blocks are tested first, as almost none holds one.
const char16_t* FindScanned(const Converter& c, const char16_t* p, const char16_t* end) {
  if (c.Scan.empty()) return end;
  const char16_t low = c.ScanLow;
  const unsigned span = c.ScanHigh - c.ScanLow;
  constexpr std::ptrdiff_t kBlock = 64;
  while (end - p >= kBlock) {
    // The smallest distance above low; written as a minimum so that it vectorises.
    std::uint16_t nearest = 0xFFFF;
    for (std::ptrdiff_t i = 0; i < kBlock; ++i) {
      const auto d = static_cast<std::uint16_t>(p[i] - low);
      nearest = d < nearest ? d : nearest;
    }
    if (nearest <= span) break;
    p += kBlock;
  }
  for (; p != end; ++p) {
    if (char16_t(*p - low) > span) continue;
    for (const auto& o : c.Scan) {
      if (o.Unit == *p) return p;
    }
  }
  return end;
}

// Where a conversion writes: the caller's buffer, or nowhere but counted when
// the caller gave no room (the length query).
template <class T>
class Output {
 public:
  Output(T* dst, int capacity) : dst_(dst), capacity_(capacity) {}

  // Runs one ICU step, step(target, targetLimit, err), until its input is used up.
  template <class Step>
  bool Run(Step step) {
    UErrorCode err = U_ZERO_ERROR;
    if (capacity_ == 0) {
      T buffer[1024];
      do {
        T* t = buffer;
        err = U_ZERO_ERROR;
        step(t, buffer + std::size(buffer), err);
        length_ += t - buffer;
      } while (err == U_BUFFER_OVERFLOW_ERROR);
      return U_SUCCESS(err) && length_ <= INT_MAX;
    }
    for (;;) {
      T* t = dst_ + length_;
      T* limit = dst_ + capacity_;
      if (limit - t > kMaxWindow) limit = t + kMaxWindow;
      err = U_ZERO_ERROR;
      step(t, limit, err);
      length_ = t - dst_;
      if (err != U_BUFFER_OVERFLOW_ERROR) return U_SUCCESS(err);
      if (length_ == capacity_) return false;
    }
  }

  bool Put(const T* p, int n) {
    if (capacity_ != 0) {
      if (capacity_ - length_ < n) return false;
      std::copy(p, p + n, dst_ + length_);
    }
    length_ += n;
    return length_ <= INT_MAX;
  }

  int Length() const { return static_cast<int>(length_); }

 private:
  T* dst_;
  std::int64_t capacity_;
  std::int64_t length_ = 0;
};

// Result of the table conversions: the length, or 0 on failure. Through
// the converter: what the decoding tables below are made of.
int ConverterToWide(const CodePageTable& table, DWORD flags, const char* src, int srcLen, char16_t* dst,
                    int dstLen) {
  Engine& engine = EngineFor(table);
  UConverter* cnv = engine.Main.Cnv.get();
  engine.ToCtx.Begin = src;
  engine.ToCtx.End = src + srcLen;
  engine.ToCtx.Invalid = false;
  Output<char16_t> out(dst, dstLen);
  auto convert = [&](const char* from, const char* to) {
    ucnv_resetToUnicode(cnv);
    return out.Run([&](char16_t*& t, char16_t* limit, UErrorCode& err) {
      ucnv_toUnicode(cnv, &t, limit, &from, to, nullptr, true, &err);
    });
  };
  const char* p = src;
  const char* end = src + srcLen;
  if (!table.ToWide.empty()) {
    // Single-byte tables only: every byte is a character.
    auto find = [&](char c) {
      return std::find_if(table.ToWide.begin(), table.ToWide.end(),
                          [c](const ByteOverride& o) { return o.Value == static_cast<Byte>(c); });
    };
    for (;;) {
      const char* q = std::find_if(p, end, [&](char c) { return find(c) != table.ToWide.end(); });
      if (q != p && !convert(p, q)) return 0;
      if (q == end) break;
      if (!out.Put(&find(*q)->Unit, 1)) return 0;
      p = q + 1;
    }
  } else if (!convert(p, end)) {
    return 0;
  }
  if (engine.ToCtx.Invalid && (flags & MB_ERR_INVALID_CHARS)) return 0;
  return out.Length();
}

// A code page's bytes to UTF-16 by table: each byte and each lead byte's
// pair as the converter reads it, asked once per process, so that a text
// converts without a call into the converter and gives what it gives.
struct DecodeTable {
  bool Usable = false;         // every byte and pair gave one unit
  bool AsciiStraight = false;  // the bytes below 0x80 are their own units
  char16_t Single[256] = {};   // a byte that leads no pair (a lead byte: alone, at the end or before NUL)
  bool SingleInvalid[256] = {};
  // Of lead bytes 0x81-0xFE, (lead - 0x81) * 256 + trail; a pair the code
  // page does not map reads as "?", which no mapped pair gives.
  std::vector<char16_t> Pairs;
};

void BuildDecodeTable(const CodePageTable& table, DecodeTable& out) {
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    char16_t unit = 0;
    if (ConverterToWide(table, 0, &byte, 1, &unit, 1) != 1) return;
    out.Single[b] = unit;
    char16_t again = 0;
    out.SingleInvalid[b] = ConverterToWide(table, MB_ERR_INVALID_CHARS, &byte, 1, &again, 1) != 1;
  }
  out.AsciiStraight = true;
  for (int b = 0; b < 0x80; ++b) out.AsciiStraight = out.AsciiStraight && out.Single[b] == b;
  if (table.Dbcs) {
    // A lead byte's pairs with every trail byte but NUL, in one text: each
    // pair is one character whatever its trail byte.
    out.Pairs.assign(std::size_t(0xFE - 0x81 + 1) * 256, u'?');
    char pairs[2 * 255];
    char16_t units[255];
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 1; trail < 256; ++trail) {
        pairs[2 * (trail - 1)] = static_cast<char>(lead);
        pairs[2 * (trail - 1) + 1] = static_cast<char>(trail);
      }
      if (ConverterToWide(table, 0, pairs, int(sizeof pairs), units, 255) != 255) return;
      std::copy(units, units + 255, out.Pairs.begin() + (lead - 0x81) * 256 + 1);
    }
  }
  out.Usable = true;
}

const DecodeTable& DecodeTableFor(const CodePageTable& table) {
  static DecodeTable tables[std::size(kTables)];
  static std::once_flag built[std::size(kTables)];
  const std::size_t index = std::size_t(&table - kTables);
  std::call_once(built[index], [&] { BuildDecodeTable(table, tables[index]); });
  return tables[index];
}

int TableToWide(const CodePageTable& table, DWORD flags, const char* src, int srcLen, char16_t* dst,
                int dstLen) {
  const DecodeTable& decode = DecodeTableFor(table);
  if (!decode.Usable) return ConverterToWide(table, flags, src, srcLen, dst, dstLen);
  const auto* p = reinterpret_cast<const Byte*>(src);
  const Byte* const end = p + srcLen;
  const bool counting = dstLen == 0;
  std::int64_t n = 0;
  bool invalid = false;
  while (p != end) {
    char16_t unit;
    const Byte b = *p;
    if (b < 0x80) {
      // ASCII, which every table here maps straight: a run at a time.
      const Byte* q = p;
      while (q != end && *q < 0x80) ++q;
      const std::int64_t run = q - p;
      if (!counting) {
        if (dstLen - n < run) return 0;
        if (decode.AsciiStraight)
          std::copy(p, q, dst + n);
        else
          for (std::int64_t i = 0; i < run; ++i) dst[n + i] = decode.Single[p[i]];
      }
      n += run;
      p = q;
      continue;
    }
    if (IsLead(table, b) && end - p >= 2 && p[1] != 0) {
      unit = decode.Pairs[std::size_t(b - 0x81) * 256 + p[1]];
      invalid = invalid || unit == u'?';
      p += 2;
    } else {
      unit = decode.Single[b];
      invalid = invalid || decode.SingleInvalid[b];
      ++p;
    }
    if (!counting) {
      if (n == dstLen) return 0;
      dst[n] = unit;
    }
    ++n;
  }
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) return 0;
  return n <= INT_MAX ? static_cast<int>(n) : 0;
}

int TableFromWide(const CodePageTable& table, DWORD flags, const char16_t* src, int srcLen, char* dst,
                  int dstLen, const char* defaultChar, BOOL* usedDefaultChar) {
  Engine& engine = EngineFor(table);
  Converter& converter = (flags & WC_NO_BEST_FIT_CHARS) ? ExactConverter(engine) : engine.Main;
  UConverter* cnv = converter.Cnv.get();
  FromWideContext& ctx = engine.FromCtx;
  ctx.Overrides = converter.Overrides;
  ctx.Used = false;
  // The default character is one character: a lead byte with its trail byte,
  // or a single byte. A lead byte alone would take the next character's first
  // byte as its trail when the text is read back, so it becomes "?".
  ctx.Default[0] = defaultChar ? defaultChar[0] : '?';
  ctx.DefaultLength = 1;
  if (defaultChar && IsLead(table, static_cast<Byte>(defaultChar[0]))) {
    ctx.Default[1] = defaultChar[1];
    ctx.DefaultLength = 2;
    if (defaultChar[1] == '\0') {
      ctx.Default[0] = '?';
      ctx.DefaultLength = 1;
    }
  }
  Output<char> out(dst, dstLen);
  auto convert = [&](const char16_t* from, const char16_t* to) {
    ucnv_resetFromUnicode(cnv);
    return out.Run([&](char*& t, char* limit, UErrorCode& err) {
      ucnv_fromUnicode(cnv, &t, limit, &from, to, nullptr, true, &err);
    });
  };
  // Pieces of a few thousand units: the scan and ICU then read the same
  // units from the cache. A piece never ends between a surrogate pair's halves.
  constexpr std::ptrdiff_t kPiece = 8192;
  const char16_t* p = src;
  const char16_t* end = src + srcLen;
  while (p != end) {
    const char16_t* pieceEnd = converter.Scan.empty() || end - p <= kPiece ? end : p + kPiece;
    if (pieceEnd != end && U16_IS_LEAD(pieceEnd[-1])) ++pieceEnd;
    const char16_t* q = FindScanned(converter, p, pieceEnd);
    if (q != p && !convert(p, q)) return 0;
    if (q == pieceEnd) {
      p = pieceEnd;
      continue;
    }
    const WideOverride& hit = *std::find_if(converter.Scan.begin(), converter.Scan.end(),
                                            [q](const WideOverride& o) { return o.Unit == *q; });
    bool ok;
    if (hit.Bytes == kNoMapping) {
      ctx.Used = true;
      ok = out.Put(ctx.Default, ctx.DefaultLength);
    } else {
      const char bytes[2] = {static_cast<char>(hit.Bytes >> 8), static_cast<char>(hit.Bytes & 0xFF)};
      ok = hit.Bytes > 0xFF ? out.Put(bytes, 2) : out.Put(bytes + 1, 1);
    }
    if (!ok) return 0;
    p = q + 1;
  }
  if (usedDefaultChar) *usedDefaultChar = ctx.Used ? 1 : 0;
  return out.Length();
}

int Utf8ToWideChars(DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t length = 0;
  int32_t substitutions = 0;
  u_strFromUTF8WithSub(dstLen == 0 ? nullptr : dst, dstLen, &length, src, srcLen, 0xFFFD, &substitutions,
                       &err);
  if (dstLen == 0 && err == U_BUFFER_OVERFLOW_ERROR) err = U_ZERO_ERROR;
  if (U_FAILURE(err)) return 0;
  if (substitutions > 0 && (flags & MB_ERR_INVALID_CHARS)) return 0;
  return length;
}

int WideCharsToUtf8(DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                    BOOL* usedDefaultChar) {
  UErrorCode err = U_ZERO_ERROR;
  int32_t length = 0;
  int32_t substitutions = 0;
  u_strToUTF8WithSub(dstLen == 0 ? nullptr : dst, dstLen, &length, src, srcLen, 0xFFFD, &substitutions, &err);
  if (dstLen == 0 && err == U_BUFFER_OVERFLOW_ERROR) err = U_ZERO_ERROR;
  if (U_FAILURE(err)) return 0;
  if (substitutions > 0 && (flags & WC_ERR_INVALID_CHARS)) return 0;
  if (usedDefaultChar) *usedDefaultChar = substitutions > 0 ? 1 : 0;
  return length;
}

std::atomic<const TBig5Extension*> g_big5Extension{nullptr};

// Code page 950 with the extension: the runs between extension pairs
// convert through the table, the pairs through the extension. Runs end on
// character boundaries (a byte 0x81-0xFE and the byte after it, unless NUL,
// are one character, as the table reads them).
int ExtendedToWide(const CodePageTable& table, const TBig5Extension& ext, DWORD flags, const char* src,
                   int srcLen, char16_t* dst, int dstLen) {
  int total = 0;
  auto run = [&](const char* a, const char* b) {
    if (a == b) return true;
    if (dstLen > 0 && total == dstLen) return false;
    const int n = TableToWide(table, flags, a, int(b - a), dstLen > 0 ? dst + total : nullptr,
                              dstLen > 0 ? dstLen - total : 0);
    total += n;
    return n > 0;
  };
  const char* end = src + srcLen;
  const char* from = src;
  for (const char* p = src; p < end;) {
    const auto lead = static_cast<Byte>(p[0]);
    if (lead <= 0x80 || lead == 0xFF || p + 1 == end || p[1] == '\0') {
      ++p;
      continue;
    }
    char16_t ch;
    if (!ext.ToWide(lead, static_cast<Byte>(p[1]), ch)) {
      p += 2;
      continue;
    }
    if (!run(from, p)) return 0;
    if (dstLen > 0) {
      if (total == dstLen) return 0;
      dst[total] = ch;
    }
    ++total;
    p += 2;
    from = p;
  }
  return run(from, end) ? total : 0;
}

int ExtendedFromWide(const CodePageTable& table, const TBig5Extension& ext, DWORD flags, const char16_t* src,
                     int srcLen, char* dst, int dstLen, const char* defaultChar, BOOL* usedDefaultChar) {
  int total = 0;
  bool used = false;
  auto run = [&](const char16_t* a, const char16_t* b) {
    if (a == b) return true;
    if (dstLen > 0 && total == dstLen) return false;
    BOOL runUsed = 0;
    const int n = TableFromWide(table, flags, a, int(b - a), dstLen > 0 ? dst + total : nullptr,
                                dstLen > 0 ? dstLen - total : 0, defaultChar, &runUsed);
    used = used || runUsed;
    total += n;
    return n > 0;
  };
  const char16_t* from = src;
  for (const char16_t* q = src; q < src + srcLen; ++q) {
    Byte lead, trail;
    if (!ext.FromWide(*q, lead, trail)) continue;
    if (!run(from, q)) return 0;
    if (dstLen > 0) {
      if (dstLen - total < 2) return 0;
      dst[total] = static_cast<char>(lead);
      dst[total + 1] = static_cast<char>(trail);
    }
    total += 2;
    from = q + 1;
  }
  if (!run(from, src + srcLen)) return 0;
  if (usedDefaultChar) *usedDefaultChar = used ? 1 : 0;
  return total;
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  auto x = reinterpret_cast<std::uintptr_t>(a);
  auto y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + bBytes && y < x + aBytes;
}

// Checks the arguments both directions share and turns -1 into the length
// with the NUL; false when the call fails.
template <class S, class D>
bool CheckArguments(const S* src, int& srcLen, const D* dst, int dstLen) {
  if (src == nullptr || srcLen == 0 || srcLen < -1 || dstLen < 0 || (dst == nullptr && dstLen > 0))
    return false;
  if (srcLen == -1) {
    std::size_t n = std::char_traits<S>::length(src);
    if (n >= static_cast<std::size_t>(INT_MAX)) return false;
    srcLen = static_cast<int>(n) + 1;
  }
  return dstLen == 0 || !Overlap(src, srcLen * sizeof(S), dst, dstLen * sizeof(D));
}

}  // namespace

UINT GetACP() {
  UINT acp = g_acp.load(std::memory_order_acquire);
  if (acp != 0) return acp;
  UINT fromEnvironment = ParseAcpSetting(std::getenv("ANSI_CODEPAGE"));
  g_acp.compare_exchange_strong(acp, fromEnvironment, std::memory_order_acq_rel);
  return g_acp.load(std::memory_order_acquire);
}

void SetACP(UINT codePage) {
  if (!FindTable(codePage))
    throw EConvertError("SetACP: " + UnsupportedMessage(codePage) + " as ANSI code page (936, 950 or 437)");
  g_acp.store(codePage, std::memory_order_release);
}

bool IsValidCodePage(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_UTF8 || FindTable(codePage);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* src, int srcLen, char16_t* dst, int dstLen) {
  if ((flags & ~kToWideFlags) != 0 || !CheckArguments(src, srcLen, dst, dstLen)) return 0;
  UINT cp = Resolve(codePage);
  if (cp == CP_UTF8) return Utf8ToWideChars(flags, src, srcLen, dst, dstLen);
  const CodePageTable* table = FindTable(cp);
  if (table == nullptr) return 0;
  if (const TBig5Extension* ext = GetBig5Extension(); ext != nullptr && cp == 950)
    return ExtendedToWide(*table, *ext, flags, src, srcLen, dst, dstLen);
  return TableToWide(*table, flags, src, srcLen, dst, dstLen);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefaultChar) {
  if ((flags & ~kFromWideFlags) != 0 || !CheckArguments(src, srcLen, dst, dstLen)) return 0;
  UINT cp = Resolve(codePage);
  if (cp == CP_UTF8) return WideCharsToUtf8(flags, src, srcLen, dst, dstLen, usedDefaultChar);
  const CodePageTable* table = FindTable(cp);
  if (table == nullptr) return 0;
  if (const TBig5Extension* ext = GetBig5Extension(); ext != nullptr && cp == 950)
    return ExtendedFromWide(*table, *ext, flags, src, srcLen, dst, dstLen, defaultChar, usedDefaultChar);
  return TableFromWide(*table, flags, src, srcLen, dst, dstLen, defaultChar, usedDefaultChar);
}

void SetBig5Extension(const TBig5Extension* extension) {
  g_big5Extension.store(extension, std::memory_order_release);
}

const TBig5Extension* GetBig5Extension() { return g_big5Extension.load(std::memory_order_acquire); }

bool IsDBCSLeadByteEx(UINT codePage, Byte b) {
  const CodePageTable* table = FindTable(codePage == CP_ACP ? GetACP() : codePage);
  return table && IsLead(*table, b);
}

bool IsDBCSLeadByte(Byte b) { return IsDBCSLeadByteEx(CP_ACP, b); }

WideString AnsiToWide(const AnsiString& s, UINT codePage) {
  UINT cp = Resolve(codePage);
  if (cp == 0) throw EConvertError(UnsupportedMessage(codePage));
  if (s.empty()) return {};
  if (s.size() >= static_cast<std::size_t>(INT_MAX)) throw EConvertError("Text too long to convert");
  // Every byte gives at most one UTF-16 unit in all supported code pages.
  WideString wide(s.size(), u'\0');
  int n = MultiByteToWideChar(cp, 0, s.data(), static_cast<int>(s.size()), wide.data(),
                              static_cast<int>(wide.size()));
  if (n == 0) throw EConvertError("Cannot convert text from code page " + std::to_string(cp));
  wide.resize(n);
  return wide;
}

AnsiString WideToAnsi(const WideString& s, UINT codePage) {
  UINT cp = Resolve(codePage);
  if (cp == 0) throw EConvertError(UnsupportedMessage(codePage));
  if (s.empty()) return {};
  // At most two bytes per unit in the table code pages, three in UTF-8.
  const std::size_t perUnit = cp == CP_UTF8 ? 3 : 2;
  if (s.size() >= static_cast<std::size_t>(INT_MAX) / perUnit)
    throw EConvertError("Text too long to convert");
  AnsiString ansi(s.size() * perUnit, '\0');
  int n = WideCharToMultiByte(cp, 0, s.data(), static_cast<int>(s.size()), ansi.data(),
                              static_cast<int>(ansi.size()), nullptr, nullptr);
  if (n == 0) throw EConvertError("Cannot convert text to code page " + std::to_string(cp));
  ansi.resize(n);
  return ansi;
}

std::string WideToUtf8(const WideString& s) { return WideToAnsi(s, CP_UTF8); }

WideString Utf8ToWide(const std::string& s) { return AnsiToWide(s, CP_UTF8); }

std::string AnsiToUtf8(const AnsiString& s, UINT codePage) { return WideToUtf8(AnsiToWide(s, codePage)); }

AnsiString Utf8ToAnsi(const std::string& s, UINT codePage) { return WideToAnsi(Utf8ToWide(s), codePage); }

}  // namespace vcl
