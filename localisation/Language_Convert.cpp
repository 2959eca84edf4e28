#include "localisation/Language_Convert.h"

#include <array>
#include <filesystem>
#include <memory>

#include "kernel/ZaradaIniC.h"
#include "kernel/knlLog.h"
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

// The system conversion of one pair, remembered per pair: 0 not yet known,
// else the length (1 or 2) in bits 16 and up and the bytes below.
using TFallbackCache = std::array<std::uint32_t, 65536>;
std::unique_ptr<TFallbackCache> gbFallback, big5Fallback;

inline unsigned char At(const AnsiString& s, size_t i) { return static_cast<unsigned char>(s[i]); }

int GBIndex(unsigned lead, unsigned trail) {
  if (lead >= 0xA1 && lead <= 0xA9 && trail >= 0xA1 && trail <= 0xFE)
    return (lead - 0xA1) * 94 + (trail - 0xA1);
  if (lead >= 0xB0 && lead <= 0xF7 && trail >= 0xA1 && trail <= 0xFE)
    return 1410 + (lead - 0xB0) * 94 + (trail - 0xA1);
  if (lead >= 0x81 && lead <= 0xA0 && trail >= 0x40 && trail <= 0xFE)
    return 8178 + (lead - 0x81) * 191 + (trail - 0x40);
  if (lead >= 0xAA && lead <= 0xFE && trail >= 0x40 && trail <= 0xA0)
    return 14290 + (lead - 0xAA) * 97 + (trail - 0x40);
  if (lead >= 0xA8 && lead <= 0xA9 && trail >= 0x40 && trail <= 0xA0)
    return 22535 + (lead - 0xA8) * 97 + (trail - 0x40);
  return -1;
}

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

// The pair decoded in one code page to its first character and that
// character encoded in the other.
char* AppendFallback(char* dst, unsigned lead, unsigned trail, UINT from, UINT to,
                     std::unique_ptr<TFallbackCache>& cache) {
  if (!cache) cache = std::make_unique<TFallbackCache>();
  std::uint32_t& known = (*cache)[(lead << 8) | trail];
  if (known == 0) {
    const char pair[2] = {char(lead), char(trail)};
    const AnsiString piece = WideCharToCodePage(to, CodePageToWideChar(from, AnsiString(pair, 2)));
    if (piece.size() >= 2)
      known = (2u << 16) | (std::uint32_t(At(piece, 0)) << 8) | At(piece, 1);
    else if (piece.size() == 1)
      known = (1u << 16) | At(piece, 0);
  }
  if ((known >> 16) == 2) {
    *dst++ = char((known >> 8) & 0xFF);
    *dst++ = char(known & 0xFF);
  } else if ((known >> 16) == 1) {
    *dst++ = char(known & 0xFF);
  }
  return dst;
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

void LoadLanguageTable() {
  AnsiString folder;
  {
    TZaradaIniC config;
    folder = config.ClientPath;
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

void UnloadLanguageTable() { tables.reset(); }

bool LanguageTableLoaded() { return tables != nullptr; }
int BIG5TableCount() { return tables ? int(tables->Big5.size()) : 0; }
int GBTableCount() { return tables ? int(tables->GB.size()) : 0; }
AnsiString LanguageTableFolder() { return tables ? tables->Folder : AnsiString(); }

// Both conversions write into a buffer of twice the input's size, which no
// result exceeds (a pair gives at most two bytes, a single byte at most two).
AnsiString ConvertGBToBIG5(const AnsiString& S) {
  if (!tables) LoadLanguageTable();
  const Word* table = tables ? tables->GB.data() : nullptr;
  const unsigned count = tables ? unsigned(tables->GB.size()) : 0;
  std::unique_ptr<char[]> out(new char[S.size() * 2 + 1]);  // not cleared: every byte used is written
  const unsigned char* in = reinterpret_cast<const unsigned char*>(S.data());
  const size_t n = S.size();
  char* dst = out.get();
  size_t i = 0;
  while (i < n) {
    const unsigned lead = in[i];
    if (lead < 0x80) {
      *dst++ = char(lead);
      ++i;
    } else if (lead == 0x80) {
      *dst++ = '\xA3';
      *dst++ = '\xE1';
      ++i;
    } else if (i + 1 < n && in[i + 1] != 0x7F) {
      const unsigned trail = in[i + 1];
      const int index = GBIndex(lead, trail);
      const Word code = (index >= 0 && unsigned(index) < count) ? table[index] : 0;
      if ((code >> 8) > 0x20 || (code & 0xFF) > 0x20) {
        *dst++ = char(code >> 8);
        *dst++ = char(code & 0xFF);
      } else {
        dst = AppendFallback(dst, lead, trail, 936, 950, gbFallback);
      }
      i += 2;
    } else {
      *dst++ = char(lead);
      ++i;
    }
  }
  return AnsiString(out.get(), size_t(dst - out.get()));
}

AnsiString ConvertBIG5ToGB(const AnsiString& S) {
  if (!tables) LoadLanguageTable();
  const Word* table = tables ? tables->Big5.data() : nullptr;
  const int count = tables ? int(tables->Big5.size()) : 0;
  std::unique_ptr<char[]> out(new char[S.size() * 2 + 1]);  // not cleared: every byte used is written
  const unsigned char* in = reinterpret_cast<const unsigned char*>(S.data());
  const size_t n = S.size();
  char* dst = out.get();
  size_t i = 0;
  while (i < n) {
    const unsigned lead = in[i];
    if (lead < 0x80) {
      *dst++ = char(lead);
      ++i;
      continue;
    }
    const int place = i + 1 < n ? big5Trails.Place[in[i + 1]] : -1;
    if (place >= 0) {
      const unsigned trail = in[i + 1];
      const int index = (int(lead) - 0xA1) * 157 + place;
      i += 2;
      if (index >= 0 && index < count) {
        if (lead == 0xA3 && trail == 0xE1) {
          *dst++ = '\x80';
          continue;
        }
        const Word code = table[index];
        if ((code >> 8) > 0x20 || (code & 0xFF) > 0x20) {
          *dst++ = char(code >> 8);
          *dst++ = char(code & 0xFF);
          continue;
        }
      }
      dst = AppendFallback(dst, lead, trail, 950, 936, big5Fallback);
    } else {
      *dst++ = char(lead);
      ++i;
    }
  }
  return AnsiString(out.get(), size_t(dst - out.get()));
}

}  // namespace dizo
