// Speed of the GB/Big5 conversion through the code tables of the file
// "Language", in both directions, against ICU's ucnv_convert between
// windows-936 and windows-950 on the same bytes, and against a plain copy
// of those bytes (a new string, as the conversion returns), the floor that
// no conversion can pass. The samples are 8 MB of Chinese runs drawn from
// every assigned character of the GB2312 rows (symbols and characters) and
// of the Big5 rows, between ASCII words. The three are timed in turn, round
// after round, and each keeps its best round.
//
// Targets, each direction: ICU time / table time >= 3, table time / copy
// time <= 10. Correctness: each converted sample equals its conversion step
// by step (a pair or a byte at a time), and the GB sample's round trip
// keeps every character whose own round trip keeps it; a failed check exits
// with 1.
#include <stdlib.h>
#include <time.h>
#include <unicode/ucnv.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "localisation/Language_Convert.h"
#include "platform/rtl/FileUtils.h"

namespace {

constexpr std::size_t kTextBytes = 8 << 20;
constexpr int kRounds = 15;

// The codes of one encoding's rows that ICU decodes to a character.
std::vector<std::uint16_t> AssignedCodes(const char* encoding, int leadFirst, int leadLast,
                                         const std::vector<std::pair<int, int>>& trails) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(encoding, &status);
  ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::vector<std::uint16_t> codes;
  for (int lead = leadFirst; lead <= leadLast; ++lead)
    for (const auto& [first, last] : trails)
      for (int trail = first; trail <= last; ++trail) {
        const char bytes[2] = {char(lead), char(trail)};
        UChar out[4];
        status = U_ZERO_ERROR;
        ucnv_reset(cnv);
        if (ucnv_toUChars(cnv, out, 4, bytes, 2, &status) == 1 && U_SUCCESS(status))
          codes.push_back(std::uint16_t(lead << 8 | trail));
      }
  ucnv_close(cnv);
  return codes;
}

// Chinese runs of 1-20 characters between ASCII words, spaces and line
// breaks, ending on a whole character.
std::string MixedText(const std::vector<std::uint16_t>& codes, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, codes.size() - 1);
  std::string text;
  text.reserve(kTextBytes + 64);
  while (text.size() < kTextBytes) {
    const int chinese = std::uniform_int_distribution<int>(1, 20)(random);
    for (int i = 0; i < chinese; ++i) {
      const std::uint16_t code = codes[pick(random)];
      text += char(code >> 8);
      text += char(code & 0xFF);
    }
    const int ascii = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < ascii; ++i) text += char('a' + random() % 26);
    text += random() % 8 ? ' ' : '\n';
  }
  return text;
}

std::string IcuConvert(const char* to, const char* from, const std::string& source) {
  std::string target(source.size() * 2 + 16, '\0');
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_convert(to, from, target.data(), int32_t(target.size()), source.data(),
                                 int32_t(source.size()), &err);
  if (U_FAILURE(err)) return {};
  target.resize(size_t(n));
  return target;
}

// The conversion of a text step by step: a pair or a byte at a time, each
// converted alone (remembered per step).
std::string StepByStep(const std::string& text, bool fromGB) {
  const auto convert = fromGB ? dizo::ConvertGBToBIG5 : dizo::ConvertBIG5ToGB;
  std::unordered_map<std::string, std::string> known;
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const std::string rest = text.substr(i, 2);
    const bool pair = !(fromGB && rest[0] == '\x80') &&
                      (fromGB ? dizo::IsGBDoubleByte(rest) : dizo::IsBIG5DoubleByte(rest));
    const std::string piece = text.substr(i, pair ? 2 : 1);
    auto it = known.find(piece);
    if (it == known.end()) it = known.emplace(piece, convert(piece)).first;
    out += it->second;
    i += piece.size();
  }
  return out;
}

// The round trip keeps every character whose own round trip keeps it.
bool RoundTripKeepsWhatItCan(const std::string& gb) {
  const std::string back = dizo::ConvertBIG5ToGB(dizo::ConvertGBToBIG5(gb));
  std::string expected;
  for (std::size_t i = 0; i < gb.size();) {
    const std::size_t n = dizo::IsGBDoubleByte(gb.substr(i, 2)) ? 2 : 1;
    expected += dizo::ConvertBIG5ToGB(dizo::ConvertGBToBIG5(gb.substr(i, n)));
    i += n;
  }
  return back == expected;
}

double Seconds(const std::function<std::size_t()>& work) {
  // <chrono> cannot be built with the project's GB execution character set.
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const std::size_t size = work();
  clock_gettime(CLOCK_MONOTONIC, &end);
  const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
  if (size == 0) std::printf("(empty result)\n");
  return seconds;
}

struct Timing {
  double table = 1e9, icu = 1e9, copy = 1e9;
};

}  // namespace

int main() {
  // The tables come from the build's client folder, named by a registry of
  // our own.
  const std::string registry = vcl::GetTempPath() + "languageconvert_bench.reg";
  vcl::WriteFileAtomic(registry,
                       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"" +
                           std::string(ZARADA_CLIENT_DIR) + "/\"\r\n");
  setenv("REGISTRY_FILE", registry.c_str(), 1);
  dizo::LoadLanguageTable();
  vcl::DeleteFile(registry);
  if (!dizo::LanguageTableLoaded()) {
    std::fprintf(stderr, "the code table %s/Language is missing\n", ZARADA_CLIENT_DIR);
    return 1;
  }

  // GB2312: symbol rows A1-A9 and character rows B0-F7, trails A1-FE; Big5:
  // rows A1-F9, trails 40-7E and A1-FE.
  std::vector<std::uint16_t> gbCodes = AssignedCodes("windows-936", 0xA1, 0xA9, {{0xA1, 0xFE}});
  const std::vector<std::uint16_t> gbCharacters = AssignedCodes("windows-936", 0xB0, 0xF7, {{0xA1, 0xFE}});
  gbCodes.insert(gbCodes.end(), gbCharacters.begin(), gbCharacters.end());
  const std::vector<std::uint16_t> big5Codes =
      AssignedCodes("windows-950", 0xA1, 0xF9, {{0x40, 0x7E}, {0xA1, 0xFE}});
  const std::string gb = MixedText(gbCodes, 936), big5 = MixedText(big5Codes, 950);

  bool correct = true;
  auto check = [&correct](bool ok, const char* what) {
    if (!ok) std::printf("correctness check failed: %s\n", what);
    correct = correct && ok;
  };
  check(dizo::ConvertGBToBIG5(gb) == StepByStep(gb, true), "GB to Big5 differs from its steps");
  check(dizo::ConvertBIG5ToGB(big5) == StepByStep(big5, false), "Big5 to GB differs from its steps");
  check(RoundTripKeepsWhatItCan(gb), "the GB round trip loses characters");
  check(!IcuConvert("windows-950", "windows-936", gb).empty() &&
            !IcuConvert("windows-936", "windows-950", big5).empty(),
        "ICU failed");

  Timing toBig5, toGB;
  for (int round = 0; round < kRounds; ++round) {
    toBig5.table = std::min(toBig5.table, Seconds([&] { return dizo::ConvertGBToBIG5(gb).size(); }));
    toBig5.icu =
        std::min(toBig5.icu, Seconds([&] { return IcuConvert("windows-950", "windows-936", gb).size(); }));
    toBig5.copy = std::min(toBig5.copy, Seconds([&] { return std::string(gb).size(); }));
    toGB.table = std::min(toGB.table, Seconds([&] { return dizo::ConvertBIG5ToGB(big5).size(); }));
    toGB.icu =
        std::min(toGB.icu, Seconds([&] { return IcuConvert("windows-936", "windows-950", big5).size(); }));
    toGB.copy = std::min(toGB.copy, Seconds([&] { return std::string(big5).size(); }));
  }

  std::printf("\n8 MB samples (%zu GB2312 and %zu Big5 characters drawn), best of %d rounds\n",
              gbCodes.size(), big5Codes.size(), kRounds);
  std::printf("%-10s %11s %11s %11s %10s %12s\n", "", "table MB/s", "ICU MB/s", "copy MB/s", "ICU/table",
              "table/copy");
  bool met = true;
  for (const auto& [name, t, bytes] :
       {std::tuple{"GB->Big5", toBig5, gb.size()}, {"Big5->GB", toGB, big5.size()}}) {
    const double icuRatio = t.icu / t.table, copyRatio = t.table / t.copy;
    const bool ok = icuRatio >= 3 && copyRatio <= 10;
    met = met && ok;
    std::printf("%-10s %11.1f %11.1f %11.1f %10.2f %12.2f  %s\n", name, double(bytes) / t.table / 1e6,
                double(bytes) / t.icu / 1e6, double(bytes) / t.copy / 1e6, icuRatio, copyRatio,
                ok ? "met" : "NOT met");
  }
  std::printf("target, both directions: ICU/table >= 3 and table/copy <= 10: %s\n", met ? "met" : "NOT met");
  std::printf("correctness: %s\n", correct ? "ok" : "FAILED");
  return correct ? 0 : 1;
}
