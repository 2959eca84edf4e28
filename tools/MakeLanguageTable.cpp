// Builds the GB/Big5 code-table file "Language" from ICU: the Windows code
// pages 936 and 950 and the Simplified-Traditional transliterators.
//
//   MakeLanguageTable <Language file> <C++ table source>
//
// A GB character takes the first of its forms that Big5 can encode: its
// transliteration, the other traditional forms (the Big5 characters that
// transliterate back to it), the character itself, then our own variant
// (GBVariants.h). The generator prints how many GB2312 characters are left
// without a Big5 code.
//
// The file holds every slot of both positional tables, the Big5 table first
// (leads 0xA1-0xFE, 157 trail places each: 0x40-0x7E, then 0xA1-0xFE) and
// then the GB table (22729 slots: the GB2312 symbol rows, the rows 0xAA-0xAF
// that are never looked up, the GB2312 character rows and the GBK areas 3, 4
// and 5). A slot's value is the code of the same character in the other
// encoding, or 0000 where there is none with a two-byte round-trip mapping
// (those characters take the system's conversion at run time). The C++
// source holds the same two tables as arrays, for the language library.
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "localisation/LanguageTableLayout.h"
#include "tools/GBVariants.h"

namespace languagetable {

constexpr int Big5Count = 94 * 157;
constexpr int GBCount = 22729;

// The lead and trail byte of Big5 slot k.
std::pair<int, int> Big5Bytes(int k) {
  const int lead = 0xA1 + k / 157;
  const int r = k % 157;
  return {lead, r < 63 ? 0x40 + r : 0xA1 + (r - 63)};
}

// The lead and trail byte of GB slot k (the inverse of the index areas).
std::pair<int, int> GBBytes(int k) {
  if (k < 1410) return {0xA1 + k / 94, 0xA1 + k % 94};  // symbol rows and rows AA-AF
  if (k < 8178) return {0xB0 + (k - 1410) / 94, 0xA1 + (k - 1410) % 94};
  if (k < 14290) return {0x81 + (k - 8178) / 191, 0x40 + (k - 8178) % 191};
  if (k < 22535) return {0xAA + (k - 14290) / 97, 0x40 + (k - 14290) % 97};
  return {0xA8 + (k - 22535) / 97, 0x40 + (k - 22535) % 97};
}

// The GB slot of a lead and trail byte, or -1 (the index areas).
int GBSlot(int lead, int trail) { return dizo::GBIndex(unsigned(lead), unsigned(trail)); }

class Converter {
 public:
  explicit Converter(const char* name) {
    UErrorCode status = U_ZERO_ERROR;
    cnv_ = ucnv_open(name, &status);
    if (U_FAILURE(status))
      throw std::runtime_error(std::string("ICU converter ") + name + ": " + u_errorName(status));
    // Round-trip mappings only: best-fit fallbacks and substitutions fail.
    ucnv_setFallback(cnv_, false);
    ucnv_setToUCallBack(cnv_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(cnv_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  ~Converter() { ucnv_close(cnv_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // The one character of the two bytes, or an empty string.
  icu::UnicodeString Decode(int lead, int trail) {
    const char bytes[2] = {char(lead), char(trail)};
    UChar out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(cnv_);
    const int32_t n = ucnv_toUChars(cnv_, out, 8, bytes, 2, &status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString s(out, n);
    if (s.countChar32() != 1) return {};
    return s;
  }
  // The two-byte code of the one character, or 0.
  std::uint16_t Encode(const icu::UnicodeString& s) {
    if (s.countChar32() != 1) return 0;
    char out[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(cnv_);
    const int32_t n = ucnv_fromUChars(cnv_, out, 8, s.getBuffer(), s.length(), &status);
    if (U_FAILURE(status) || n != 2) return 0;
    return std::uint16_t((std::uint8_t(out[0]) << 8) | std::uint8_t(out[1]));
  }

 private:
  UConverter* cnv_ = nullptr;
};

std::unique_ptr<icu::Transliterator> OpenTransliterator(const char* id) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
  if (U_FAILURE(status) || !t) throw std::runtime_error(std::string("ICU transliterator ") + id);
  return t;
}

// The code in the target encoding of the character that the bytes stand for
// in the source encoding: its transliteration when that has a code, else
// the character itself, else 0.
std::uint16_t Map(const icu::UnicodeString& ch, Converter& to, icu::Transliterator& translit) {
  if (ch.isEmpty()) return 0;
  icu::UnicodeString mapped = ch;
  translit.transliterate(mapped);
  if (const std::uint16_t code = to.Encode(mapped)) return code;
  return to.Encode(ch);
}

// The GB side's choice among the forms of one character (see the top).
class GBToBig5Chooser {
 public:
  GBToBig5Chooser(Converter& gb, Converter& big5, icu::Transliterator& toSimplified,
                  icu::Transliterator& toTraditional)
      : big5_(big5), toTraditional_(toTraditional) {
    // The traditional forms of each simplified character, in Big5 order.
    for (int k = 0; k < Big5Count; ++k) {
      auto [lead, trail] = Big5Bytes(k);
      const icu::UnicodeString ch = big5.Decode(lead, trail);
      if (ch.isEmpty()) continue;
      icu::UnicodeString simplified = ch;
      toSimplified.transliterate(simplified);
      if (simplified != ch && simplified.countChar32() == 1)
        traditional_[simplified.char32At(0)].push_back(std::uint16_t(lead << 8 | trail));
    }
    for (const TVariant& v : kGBVariants) {
      const icu::UnicodeString form(v.Big5Form);
      if (!gb.Encode(icu::UnicodeString(v.Simplified)) || !big5.Encode(form)) {
        std::string pair;
        icu::UnicodeString(v.Simplified).append(u' ').append(form).toUTF8String(pair);
        throw std::runtime_error("the variant " + pair + " is not a GB character with a Big5 form");
      }
      variants_[v.Simplified] = form;
    }
  }

  // The Big5 code of the GB character, or 0; Variant tells whether our own
  // table gave it.
  std::uint16_t Choose(const icu::UnicodeString& ch, bool& variant) {
    variant = false;
    if (ch.isEmpty()) return 0;
    icu::UnicodeString mapped = ch;
    toTraditional_.transliterate(mapped);
    if (const std::uint16_t code = big5_.Encode(mapped)) return code;
    if (auto it = traditional_.find(ch.char32At(0)); it != traditional_.end()) return it->second.front();
    if (const std::uint16_t code = big5_.Encode(ch)) return code;
    if (auto it = variants_.find(ch.char32At(0)); it != variants_.end()) {
      variant = true;
      return big5_.Encode(it->second);
    }
    return 0;
  }

 private:
  Converter& big5_;
  icu::Transliterator& toTraditional_;
  std::map<UChar32, std::vector<std::uint16_t>> traditional_;
  std::map<UChar32, icu::UnicodeString> variants_;
};

std::string Hex(unsigned value, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, value);
  return buf;
}

int Run(const std::string& languageFile, const std::string& sourceFile) {
  Converter gb("windows-936"), big5("windows-950");
  auto toSimplified = OpenTransliterator("Traditional-Simplified");
  auto toTraditional = OpenTransliterator("Simplified-Traditional");

  std::vector<std::uint16_t> big5Table(Big5Count), gbTable(GBCount);
  // The GB2312 codes of each Big5 code that the GB table gives by a
  // character's own or traditional form (not by our variants; not the GBK
  // areas, whose traditional characters would stand in for the simplified
  // ones in Big5 texts).
  std::map<std::uint16_t, std::vector<std::uint16_t>> gbOfBig5;
  GBToBig5Chooser chooser(gb, big5, *toSimplified, *toTraditional);
  int gb2312Characters = 0, unmapped = 0, variants = 0;
  std::string unmappedText;
  for (int k = 0; k < GBCount; ++k) {
    // Rows AA-AF are never looked up; their slots stay empty.
    if (k >= 846 && k < 1410) continue;
    auto [lead, trail] = GBBytes(k);
    const icu::UnicodeString ch = gb.Decode(lead, trail);
    bool variant = false;
    gbTable[k] = chooser.Choose(ch, variant);
    if (gbTable[k] && !variant && k < 8178) gbOfBig5[gbTable[k]].push_back(std::uint16_t(lead << 8 | trail));
    // GB2312: the symbol and character rows, characters outside the
    // private use area.
    if (k >= 8178 || ch.isEmpty() || (ch.char32At(0) >= 0xE000 && ch.char32At(0) <= 0xF8FF)) continue;
    ++gb2312Characters;
    variants += variant;
    if (gbTable[k] == 0) {
      ++unmapped;
      ch.toUTF8String(unmappedText);
    }
  }
  // Every character with a Big5 form is mapped (a variant without one stops
  // the generator), so those left are the ones Big5 has no form for.
  std::cout << "MakeLanguageTable: " << gb2312Characters << " characters in the GB2312 rows, " << variants
            << " mapped through our variants, " << unmapped
            << " left unmapped (no Big5 form; 0 with one): " << unmappedText << "\n";

  // A Big5 character takes its simplified form when that converts back to
  // it; else itself when it is a GB2312 character that converts to it, so
  // that this GB character survives the round trip. (Another GB character
  // converting to it, a rarer variant such as 馀 for 餘, yields to the
  // simplified form: 余.)
  for (int k = 0; k < Big5Count; ++k) {
    auto [lead, trail] = Big5Bytes(k);
    const std::uint16_t code = std::uint16_t(lead << 8 | trail);
    const icu::UnicodeString ch = big5.Decode(lead, trail);
    big5Table[k] = Map(ch, gb, *toSimplified);
    const int slot = big5Table[k] ? GBSlot(big5Table[k] >> 8, big5Table[k] & 0xFF) : -1;
    if (slot >= 0 && gbTable[size_t(slot)] == code) continue;
    auto it = gbOfBig5.find(code);
    if (it == gbOfBig5.end()) continue;
    const std::uint16_t itself = gb.Encode(ch);
    if (std::find(it->second.begin(), it->second.end(), itself) != it->second.end()) big5Table[k] = itself;
  }

  std::string text = "[BIG5]\r\n";
  for (int k = 0; k < Big5Count; ++k) {
    auto [lead, trail] = Big5Bytes(k);
    text += "BIG5" + Hex(unsigned(lead << 8 | trail), 4) + "=$" + Hex(big5Table[k], 4) + "\r\n";
  }
  text += "[GB]\r\n";
  for (int k = 0; k < GBCount; ++k) {
    auto [lead, trail] = GBBytes(k);
    text += "GB" + Hex(unsigned(lead << 8 | trail), 4) + "=$" + Hex(gbTable[k], 4) + "\r\n";
  }

  std::string source =
      "// Generated by tools/MakeLanguageTable from ICU; the same tables as the file \"Language\".\n"
      "#include <cstdint>\n\n";
  auto array = [&source](const char* name, const std::vector<std::uint16_t>& table) {
    source += "extern const std::uint16_t " + std::string(name) + "[" + std::to_string(table.size()) + "];\n";
    source += "const std::uint16_t " + std::string(name) + "[" + std::to_string(table.size()) + "] = {";
    for (size_t i = 0; i < table.size(); ++i)
      source += (i % 16 == 0 ? "\n" : " ") + std::to_string(table[i]) + ",";
    source += "\n};\n";
  };
  array("kBig5ToGBTable", big5Table);
  array("kGBToBig5Table", gbTable);

  for (const auto& [name, contents] : {std::pair{languageFile, &text}, std::pair{sourceFile, &source}}) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out << *contents;
    if (!out.flush()) {
      std::cerr << "MakeLanguageTable: cannot write " << name << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace languagetable

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: MakeLanguageTable <Language file> <C++ table source>\n";
    return 2;
  }
  try {
    return languagetable::Run(argv[1], argv[2]);
  } catch (const std::exception& e) {
    std::cerr << "MakeLanguageTable: " << e.what() << "\n";
    return 1;
  }
}
