#include "localisation/Language_Convert.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>

#if defined(__SSSE3__)
#include <tmmintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "kernel/ZaradaIniC.h"
#include "kernel/knlLog.h"
#include "localisation/LanguageTableLayout.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"

namespace dizo {

namespace {

const char* const TableFileName = "Language";
constexpr std::uintmax_t MaxTableFileSize = 16u << 20;

struct TLanguageTables {
  std::vector<Word> Big5;  // entry k: the GB code of Big5 index k
  std::vector<Word> GB;    // entry k: the Big5 code of GB index k
  AnsiString Folder;
};
std::unique_ptr<TLanguageTables> tables;

inline unsigned char At(const AnsiString& s, size_t i) { return static_cast<unsigned char>(s[i]); }

// The place of a Big5 trail byte among the 157 of a lead, or -1.
struct TBig5Trails {
  std::array<short, 256> Place;
  constexpr TBig5Trails() : Place() {
    for (int t = 0; t < 256; ++t)
      Place[size_t(t)] = short(t >= 0x40 && t <= 0x7E   ? t - 0x40
                               : t >= 0xA1 && t <= 0xFE ? 63 + (t - 0xA1)
                                                        : -1);
  }
};
constexpr TBig5Trails big5Trails;

inline int Big5Index(int lead, int trail) {
  const int place = big5Trails.Place[size_t(trail)];
  return place < 0 ? -1 : (lead - 0xA1) * 157 + place;
}

inline bool GBPair(unsigned lead, unsigned trail) { return lead >= 0x81 && trail != 0x7F; }
inline bool Big5Pair(unsigned lead, unsigned trail) {
  return lead >= 0x80 && big5Trails.Place[trail & 0xFF] >= 0;
}

inline void AppendCode(AnsiString& out, Word code) {
  out += char(code >> 8);
  out += char(code & 0xFF);
}

// Splits the file into lines at CR, LF or CR LF.
std::vector<std::string_view> Lines(const AnsiString& text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.data() + start, i - start);
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.data() + start, text.size() - start);
  return lines;
}

// The text after the first "=", up to a second one.
AnsiString EntryValue(std::string_view line) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  std::string_view value = line.substr(eq + 1);
  return AnsiString(value.substr(0, value.find('=')));
}

// The steps of one direction, built from its code table at its first
// conversion after a load. Fast holds, for each pair (lead byte << 8 | trail
// byte), the bytes it becomes in memory order: two when the second is not
// 0, else one; 0 sends the pair to the slow path (the system conversion not
// yet asked, a result with a zero byte or none), which remembers its result
// in Slow: bit 24 when known, the length in bits 16-17, the bytes below
// (high byte first).
struct TSteps {
  std::array<std::uint16_t, 65536> Fast{};
  std::array<std::uint32_t, 65536> Slow{};
};

std::unique_ptr<TSteps> gbToBig5, big5ToGB;

constexpr std::uint32_t KnownStep = 1u << 24;
// Room kept beyond the bytes still to write: the wide stores of the fast
// path write up to 16 bytes ahead.
constexpr size_t Slack = 64;

// What one pair becomes through the code table, or 0 when it takes the
// system conversion.
template <bool FromGB>
std::uint32_t TableStep(unsigned lead, unsigned trail) {
  if (!tables) return 0;
  const std::vector<Word>& table = FromGB ? tables->GB : tables->Big5;
  const int index = FromGB ? GBIndex(lead, trail) : Big5Index(int(lead), int(trail));
  if (index < 0 || size_t(index) >= table.size()) return 0;
  if (!FromGB && lead == 0xA3 && trail == 0xE1) return KnownStep | (1u << 16) | 0x80;  // the euro sign
  const Word code = table[size_t(index)];
  if ((code >> 8) <= 0x20 && (code & 0xFF) <= 0x20) return 0;  // an empty entry
  return KnownStep | (2u << 16) | code;
}

// The pair decoded in one code page to its first character and that
// character encoded in the other.
template <bool FromGB>
std::uint32_t SystemStep(unsigned lead, unsigned trail) {
  const char pair[2] = {char(lead), char(trail)};
  const AnsiString piece =
      WideCharToCodePage(FromGB ? 950 : 936, CodePageToWideChar(FromGB ? 936 : 950, AnsiString(pair, 2)));
  if (piece.size() >= 2) return KnownStep | (2u << 16) | (std::uint32_t(At(piece, 0)) << 8) | At(piece, 1);
  if (piece.size() == 1) return KnownStep | (1u << 16) | At(piece, 0);
  return KnownStep;
}

inline void SetFast(TSteps& steps, unsigned pair, std::uint32_t step) {
  const unsigned length = (step >> 16) & 3;
  if (length == 2 && (step & 0xFF) != 0)
    steps.Fast[pair] = std::uint16_t(((step >> 8) & 0xFF) | ((step & 0xFF) << 8));
  else if (length == 1 && (step & 0xFF) != 0)
    steps.Fast[pair] = std::uint16_t(step & 0xFF);
}

template <bool FromGB>
TSteps& StepsOf() {
  std::unique_ptr<TSteps>& direction = FromGB ? gbToBig5 : big5ToGB;
  if (!direction) {
    auto steps = std::make_unique<TSteps>();
    for (unsigned pair = 0x8000; pair < 0x10000; ++pair) {
      const unsigned lead = pair >> 8, trail = pair & 0xFF;
      if (!(FromGB ? GBPair(lead, trail) : Big5Pair(lead, trail))) continue;
      const std::uint32_t step = TableStep<FromGB>(lead, trail);
      steps->Slow[pair] = step;
      SetFast(*steps, pair, step);
    }
    direction = std::move(steps);
  }
  return *direction;
}

// Appends what one pair becomes.
template <bool FromGB>
inline char* AppendPair(TSteps& steps, char* dst, unsigned lead, unsigned trail) {
  const unsigned pair = (lead << 8) | trail;
  if (const std::uint16_t fast = steps.Fast[pair]) {
    std::memcpy(dst, &fast, 2);
    return dst + 1 + (fast > 0xFF);
  }
  std::uint32_t& step = steps.Slow[pair];
  if (!step) {
    step = SystemStep<FromGB>(lead, trail);
    SetFast(steps, pair, step);
  }
  switch ((step >> 16) & 3) {
    case 2:
      *dst++ = char((step >> 8) & 0xFF);
      [[fallthrough]];
    case 1:
      *dst++ = char(step & 0xFF);
  }
  return dst;
}

#if defined(__SSE2__)
// Bit j: byte j of the sixteen can lead a pair (High: the bytes 0x80 and
// up); can trail one.
template <bool FromGB>
inline std::uint64_t PairLeads(__m128i bytes, std::uint64_t high) {
  if (!FromGB) return high;
  return high & ~std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(0x80))))));
}

template <bool FromGB>
inline std::uint64_t PairTrails(__m128i bytes) {
  if (FromGB) return ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)))) & 0xFFFFu;
  // 0x40-0x7E or 0xA1-0xFE.
  auto within = [&bytes](char low, char high) {
    return _mm_and_si128(_mm_cmpeq_epi8(_mm_max_epu8(bytes, _mm_set1_epi8(low)), bytes),
                         _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(high)), bytes));
  };
  return unsigned(_mm_movemask_epi8(_mm_or_si128(within(0x40, 0x7E), within(char(0xA1), char(0xFE)))));
}
#endif

#if defined(__SSSE3__)
// For each set of one-byte pairs among eight (bit k: pair k), the byte
// shuffle that keeps both bytes of the other pairs and the first of these.
struct TSqueeze {
  alignas(16) std::array<std::array<char, 16>, 256> Shuffle;
  constexpr TSqueeze() : Shuffle() {
    for (unsigned mask = 0; mask < 256; ++mask) {
      unsigned j = 0;
      for (unsigned k = 0; k < 8; ++k) {
        Shuffle[mask][j++] = char(2 * k);
        if (!(mask >> k & 1)) Shuffle[mask][j++] = char(2 * k + 1);
      }
      while (j < 16) Shuffle[mask][j++] = char(0x80);
    }
  }
};
constexpr TSqueeze squeezeOneBytePairs;
#endif

// The one converter of both directions. A GB byte 0x80 becomes two bytes;
// every other step writes at most the bytes it reads, so the result needs
// the input's size plus the room for the euro signs, grown when they come.
template <bool FromGB>
AnsiString ConvertPairs(const AnsiString& S) {
  TSteps& steps = StepsOf<FromGB>();
  const size_t n = S.size();
  const unsigned char* in = reinterpret_cast<const unsigned char*>(S.data());
  AnsiString out;
#if defined(__cpp_lib_string_resize_and_overwrite)
  out.resize_and_overwrite(n + Slack, [](char*, size_t size) { return size; });  // every byte kept is written
#else
  out.resize(n + Slack);
#endif
  char* dst = out.data();
  char* end = dst + out.size();
  size_t i = 0;

  // One step at in[i]: a single byte, the euro sign or a pair.
  auto step = [&]() {
    const unsigned lead = in[i];
    if (FromGB && lead == 0x80) {
      if (size_t(end - dst) < n - i + Slack + 1) {
        const size_t used = size_t(dst - out.data());
        out.resize(out.size() + n / 8 + Slack);
        dst = out.data() + used;
        end = out.data() + out.size();
      }
      *dst++ = '\xA3';
      *dst++ = '\xE1';
      ++i;
    } else if (lead >= 0x80 && i + 1 < n && (FromGB ? GBPair(lead, in[i + 1]) : Big5Pair(lead, in[i + 1]))) {
      dst = AppendPair<FromGB>(steps, dst, lead, in[i + 1]);
      i += 2;
    } else {
      *dst++ = char(lead);
      ++i;
    }
  };

#if defined(__SSE2__)
  // Thirty-two bytes at a time: the ASCII bytes up to the first other byte
  // (up to 16) are copied, then the pairs that follow from there (the byte
  // there begins a step, so pairs stand at even places) are converted, up
  // to eight.
  while (i + 48 <= n) {
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 16));
    const std::uint64_t high0 = unsigned(_mm_movemask_epi8(first)),
                        high1 = unsigned(_mm_movemask_epi8(second));
    // Bit j: byte j is 0x80 or above, can lead a pair, can trail one.
    const std::uint64_t high = high0 | high1 << 16;
    const std::uint64_t lead = PairLeads<FromGB>(first, high0) | PairLeads<FromGB>(second, high1) << 16;
    const std::uint64_t trail = PairTrails<FromGB>(first) | PairTrails<FromGB>(second) << 16;
    const unsigned ascii = unsigned(__builtin_ctzll(high | 0x10000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), first);
    dst += ascii;
    i += ascii;

    const std::uint64_t notPair = ~((lead >> ascii) & (trail >> (ascii + 1))) & 0x5555u;
    const unsigned pairs = unsigned(__builtin_ctzll(notPair | 0x10000u)) >> 1;
    const unsigned char* p = in + i;
    // The pairs' bytes gathered into one vector (pairs beyond the run are
    // gathered too and left off).
    __m128i pairBytes = _mm_setzero_si128();
#define ZARADA_LANE(k) \
  pairBytes = _mm_insert_epi16(pairBytes, steps.Fast[(unsigned(p[2 * k]) << 8) | p[2 * k + 1]], k)
    ZARADA_LANE(0);
    ZARADA_LANE(1);
    ZARADA_LANE(2);
    ZARADA_LANE(3);
    ZARADA_LANE(4);
    ZARADA_LANE(5);
    ZARADA_LANE(6);
    ZARADA_LANE(7);
#undef ZARADA_LANE
    const __m128i zero = _mm_setzero_si128();
#if defined(__SSSE3__)
    // Bit k: pair k gives one byte (its second byte is 0); is not yet known.
    const unsigned inPairs = (1u << pairs) - 1;
    const unsigned oneByte = unsigned(_mm_movemask_epi8(_mm_packs_epi16(
                                 _mm_cmpeq_epi16(_mm_srli_epi16(pairBytes, 8), zero), zero))) &
                             inPairs;
    const unsigned unknown =
        unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_cmpeq_epi16(pairBytes, zero), zero))) & inPairs;
    if (!unknown) {
      // The one-byte pairs' zero bytes are squeezed pairBytes.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                       _mm_shuffle_epi8(pairBytes, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                       squeezeOneBytePairs.Shuffle[oneByte].data()))));
      dst += 2 * pairs - unsigned(__builtin_popcount(oneByte));
    } else {
      for (unsigned k = 0; k < pairs; ++k) dst = AppendPair<FromGB>(steps, dst, p[2 * k], p[2 * k + 1]);
    }
#else
    const unsigned oneByte =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_srli_epi16(pairBytes, 8), zero))) & 0x5555u;
    if ((oneByte & ((1u << (2 * pairs)) - 1)) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), pairBytes);
      dst += 2 * pairs;
    } else if ((unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(pairBytes, zero))) & ((1u << (2 * pairs)) - 1)) ==
               0) {
      // Some pairs give one byte ("?" for a character the other side lacks).
      std::uint16_t lanes[8];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), pairBytes);
      for (unsigned k = 0; k < pairs; ++k) {
        std::memcpy(dst, &lanes[k], 2);
        dst += 1 + (lanes[k] > 0xFF);
      }
    } else {
      for (unsigned k = 0; k < pairs; ++k) dst = AppendPair<FromGB>(steps, dst, p[2 * k], p[2 * k + 1]);
    }
#endif
    i += 2 * pairs;
    if (pairs == 0 && *p >= 0x80) step();
  }
#endif
  while (i < n) step();
  out.resize(size_t(dst - out.data()));
  return out;
}

}  // namespace

int GBTableIndex(const AnsiString& S) { return S.size() < 2 ? -1 : GBIndex(At(S, 0), At(S, 1)); }

int BIG5TableIndex(const AnsiString& S) { return S.size() < 2 ? -1 : Big5Index(At(S, 0), At(S, 1)); }

bool IsGBDoubleByte(const AnsiString& S) { return S.size() >= 2 && GBPair(At(S, 0), At(S, 1)); }

bool IsBIG5DoubleByte(const AnsiString& S) { return S.size() >= 2 && Big5Pair(At(S, 0), At(S, 1)); }

Word HexCodeToInt(const AnsiString& Value) {
  if (Value.size() < 5) throw vcl::EConvertError("'" + Value + "' is not a valid code table value");
  unsigned code = 0;
  for (size_t i = 1; i <= 4; ++i) {
    const char c = Value[i];
    unsigned digit;
    if (c >= 'A' && c <= 'F')
      digit = unsigned(c - 'A' + 10);
    else if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else
      throw vcl::EConvertError("'" + AnsiString(1, c) + "' is not a valid integer value");
    code = code * 16 + digit;
  }
  return Word(code);
}

AnsiString CodeToDoubleByte(Word Code) {
  AnsiString s;
  AppendCode(s, Code);
  return s;
}

char16_t CodePageToWideChar(UINT CodePage, const AnsiString& S) {
  if (S.empty()) return 0;
  char16_t wide[8] = {};
  const int n = vcl::MultiByteToWideChar(CodePage, 0, S.data(), int(std::min<size_t>(S.size(), 4)), wide, 8);
  return n > 0 ? wide[0] : 0;
}

AnsiString WideCharToCodePage(UINT CodePage, char16_t Ch) {
  char bytes[8] = {};
  const int n = vcl::WideCharToMultiByte(CodePage, 0, &Ch, 1, bytes, 8, nullptr, nullptr);
  return AnsiString(bytes, size_t(n > 0 ? n : 0));
}

void LoadLanguageTable() { LoadLanguageTable(90); }

void LoadLanguageTable(int Edition) {
  AnsiString folder;
  {
    TZaradaIniC config(Edition);
    folder = config.ClientPath;
  }
  if (Edition == 50 && (folder.empty() || !vcl::FileExists(folder + TableFileName))) {
    vcl::ShowMessage("找不到 Language 档 !!");
    return;
  }
  if (folder.empty() || !vcl::FileExists(folder + TableFileName)) {
    folder = vcl::IncludeTrailingBackslash(ProgramFolder());
    if (!vcl::FileExists(folder + TableFileName)) {
      vcl::ShowMessage("Can't find file Language !!");
      return;
    }
  }
  const AnsiString fileName = folder + TableFileName;
  // A complete file is about 550 KB; a file far larger is not a code table
  // and is not read into memory.
  std::error_code ec;
  const auto size = std::filesystem::file_size(vcl::MapPath(fileName), ec);
  if (!ec && size > MaxTableFileSize)
    throw vcl::EInOutError("The code table " + fileName + " is too large (" +
                           vcl::IntToStr(vcl::Int64(size)) + " bytes)");
  AnsiString text;
  try {
    text = vcl::ReadFileBytes(fileName);
  } catch (const vcl::Exception& e) {
    throw vcl::EInOutError("Cannot read the code table " + fileName + ": " + e.Message);
  }

  // The taken lines with their line numbers, and the entry counts.
  std::vector<std::pair<std::string_view, size_t>> taken;
  size_t big5Count = 0, gbCount = 0;
  const auto lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (!line.empty() && line[0] == '[') continue;
    if (vcl::Trim(line).empty()) continue;
    taken.emplace_back(line, i + 1);
    if (line.substr(0, 4) == "BIG5")
      ++big5Count;
    else if (line.substr(0, 2) == "GB")
      ++gbCount;
  }

  tables = std::make_unique<TLanguageTables>();
  gbToBig5.reset();
  big5ToGB.reset();
  tables->Folder = folder;
  tables->Big5.assign(big5Count, 0);
  tables->GB.assign(gbCount, 0);
  for (size_t k = 0; k < big5Count + gbCount; ++k) {
    const auto& [line, number] = taken[k];
    Word code;
    try {
      code = HexCodeToInt(EntryValue(line));
    } catch (const vcl::EConvertError& e) {
      throw vcl::EConvertError("Code table " + fileName + ", line " + vcl::IntToStr(int(number)) + ": " +
                               e.Message);
    }
    if (k < big5Count)
      tables->Big5[k] = code;
    else
      tables->GB[k - big5Count] = code;
  }
}

void UnloadLanguageTable() {
  tables.reset();
  gbToBig5.reset();
  big5ToGB.reset();
}

bool LanguageTableLoaded() { return tables != nullptr; }
int BIG5TableCount() { return tables ? int(tables->Big5.size()) : 0; }
int GBTableCount() { return tables ? int(tables->GB.size()) : 0; }
AnsiString LanguageTableFolder() { return tables ? tables->Folder : AnsiString(); }

namespace {

// Edition 5.0's steps: the test, the index and the entry, no fallback.
inline bool GBPair50(unsigned lead, unsigned trail) {
  return lead >= 0xA1 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE;
}
inline bool Big5Pair50(unsigned lead, unsigned trail) {
  return lead >= 0xA1 && big5Trails.Place[trail & 0xFF] >= 0;
}

template <bool FromGB>
AnsiString ConvertPairs50(const AnsiString& S) {
  const std::vector<Word>* table = !tables ? nullptr : FromGB ? &tables->GB : &tables->Big5;
  AnsiString out;
  out.reserve(S.size() + 2);
  const size_t n = S.size();
  for (size_t i = 0; i < n;) {
    const unsigned lead = At(S, i), trail = i + 1 < n ? At(S, i + 1) : 0;
    if (FromGB && lead == 0x80) {
      out += "\xA3\xE1";
      ++i;
      continue;
    }
    if (!FromGB && lead == 0xA3 && trail == 0xE1) {
      out += '\x80';
      i += 2;
      continue;
    }
    const bool pair = FromGB ? GBPair50(lead, trail) : Big5Pair50(lead, trail);
    const int index = !pair    ? -1
                      : FromGB ? int((lead - 0xA1) * 94 + (trail - 0xA1))
                               : Big5Index(int(lead), int(trail));
    if (table == nullptr || index < 0 || size_t(index) >= table->size()) {
      out += char(lead);
      ++i;
      continue;
    }
    const Word code = (*table)[size_t(index)];
    if (code == 0) {
      out += char(lead);
      out += char(trail);
    } else {
      AppendCode(out, code);
    }
    i += 2;
  }
  return out;
}

}  // namespace

bool IsGBDoubleByte(const AnsiString& S, int Edition) {
  if (Edition != 50) return IsGBDoubleByte(S);
  return S.size() >= 2 && GBPair50(At(S, 0), At(S, 1));
}

bool IsBIG5DoubleByte(const AnsiString& S, int Edition) {
  if (Edition != 50) return IsBIG5DoubleByte(S);
  return S.size() >= 2 && Big5Pair50(At(S, 0), At(S, 1));
}

int GBTableIndex(const AnsiString& S, int Edition) {
  if (Edition != 50) return GBTableIndex(S);
  return S.size() < 2 ? -1 : int((At(S, 0) - 0xA1) * 94 + (At(S, 1) - 0xA1));
}

AnsiString ConvertGBToBIG5ByEdition(const AnsiString& S, int Edition) {
  if (Edition != 50) return ConvertGBToBIG5(S);
  if (!tables) LoadLanguageTable(50);
  return ConvertPairs50<true>(S);
}

AnsiString ConvertBIG5ToGBByEdition(const AnsiString& S, int Edition) {
  if (Edition != 50) return ConvertBIG5ToGB(S);
  if (!tables) LoadLanguageTable(50);
  return ConvertPairs50<false>(S);
}

AnsiString ConvertGBToBIG5(const AnsiString& S) {
  if (!tables) LoadLanguageTable();
  return ConvertPairs<true>(S);
}

AnsiString ConvertBIG5ToGB(const AnsiString& S) {
  if (!tables) LoadLanguageTable();
  return ConvertPairs<false>(S);
}

}  // namespace dizo
