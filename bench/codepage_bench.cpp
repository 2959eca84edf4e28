// Speed of the code-page conversions against ICU's own converters on the same
// bytes: 8 MB of mixed GB text and of mixed Big5 text (Chinese with ASCII),
// to UTF-16 and back. Prints MB/s of the multi-byte text and the ratio of
// ICU's speed to ours; the target is a ratio of at most 1.5.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/rtl/CodePage.h"

namespace {
using namespace vcl;

// Times each conversion direction on two generated texts, once through the vcl functions and once
// through ICU, and turns each pair of speeds into a ratio. SampleFor builds each text once
// together with its wide form, and the timing functions read that shared copy, so both sides work
// on the same input. main registers the runs under names ending in /ours and /icu and, after the
// run, looks the same names up in the reporter's speed map, so the two places must change
// together. Timed passes check only the length of their result, not its content.
constexpr std::size_t kTextBytes = 8 << 20;

// Chinese runs of 1-20 characters between ASCII words, spaces and line breaks.
// lead/trail ranges are those of assigned characters only.
std::string MixedText(Byte leadFirst, Byte leadLast, bool big5) {
  // The fixed seed repeats the same text on each run, so speeds from different runs can be
  // compared.
  std::mt19937 random(936);
  std::string text;
  // One round adds at most 20 * 2 + 12 + 1 = 53 bytes, so the text overshoots the target by at
  // most 52 and the extra 64 spare a reallocation.
  text.reserve(kTextBytes + 64);
  while (text.size() < kTextBytes) {
    int chinese = std::uniform_int_distribution<int>(1, 20)(random);
    for (int i = 0; i < chinese; ++i) {
      text += static_cast<char>(std::uniform_int_distribution<int>(leadFirst, leadLast)(random));
      // Big5 has 63 + 94 = 157 trails in two ranges: a drawn 62 gives 0x7E, 63 gives 0xA1 and 156
      // gives 0xFE. GB has one range of 94, drawn as 0 to 93.
      int trail = std::uniform_int_distribution<int>(0, big5 ? 156 : 93)(random);
      // GB2312 trails 0xA1-0xFE; Big5 trails 0x40-0x7E and 0xA1-0xFE.
      text += static_cast<char>(big5 ? (trail < 63 ? 0x40 + trail : 0xA1 + trail - 63) : 0xA1 + trail);
    }
    int ascii = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < ascii; ++i) text += static_cast<char>('a' + random() % 26);
    text += random() % 8 ? ' ' : '\n';
  }
  text.resize(kTextBytes);
  // Do not end in the middle of a character.
  std::size_t i = 0;
  while (i < text.size()) i += IsDBCSLeadByteEx(big5 ? 950 : 936, static_cast<Byte>(text[i])) ? 2 : 1;
  // The walk starts at the front because a trail byte can look like a lead byte or an ASCII letter
  // when seen alone. It ends at size + 1 only if the resize cut the last character after its lead
  // byte, which is then dropped.
  if (i > text.size()) text.pop_back();
  return text;
}

// The wide text comes from AnsiToWide, so its length is the expected result for ICU as well, and
// it is the input of both FromWide runs.
struct Sample {
  UINT codePage;
  const char* icuName;
  std::string bytes;
  std::u16string wide;
};

const Sample& SampleFor(UINT cp) {
  // Built on the first call, which the timing functions make ahead of their loops, so generating
  // and converting the sample is not timed.
  static const Sample gb = [] {
    Sample s{936, "windows-936", MixedText(0xB0, 0xF7, false), {}};
    s.wide = AnsiToWide(s.bytes, 936);
    return s;
  }();
  static const Sample big5 = [] {
    Sample s{950, "windows-950", MixedText(0xA4, 0xC5, true), {}};
    s.wide = AnsiToWide(s.bytes, 950);
    return s;
  }();
  return cp == 936 ? gb : big5;
}

UConverter* IcuConverter(const char* name) {
  UErrorCode err = U_ZERO_ERROR;
  UConverter* cnv = ucnv_open(name, &err);
  if (U_FAILURE(err)) throw std::runtime_error(std::string("ucnv_open ") + name);
  return cnv;
}

void OursToWide(benchmark::State& state, UINT cp) {
  const Sample& s = SampleFor(cp);
  // A two-byte character becomes one UTF-16 unit and an ASCII byte also one, so as many units as
  // there are bytes is enough.
  std::u16string out(s.bytes.size(), u'\0');
  for (auto _ : state) {
    int n = MultiByteToWideChar(cp, 0, s.bytes.data(), int(s.bytes.size()), out.data(), int(out.size()));
    if (n != int(s.wide.size())) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

void IcuToWide(benchmark::State& state, UINT cp) {
  const Sample& s = SampleFor(cp);
  UConverter* cnv = IcuConverter(s.icuName);
  std::u16string out(s.bytes.size(), u'\0');
  for (auto _ : state) {
    // Must be reset for each pass: ICU functions return at once when the error code passed in
    // already holds a failure.
    UErrorCode err = U_ZERO_ERROR;
    int n = ucnv_toUChars(cnv, out.data(), int(out.size()), s.bytes.data(), int(s.bytes.size()), &err);
    if (n != int(s.wide.size())) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(out.data());
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

void OursFromWide(benchmark::State& state, UINT cp) {
  const Sample& s = SampleFor(cp);
  std::string out(s.bytes.size(), '\0');
  for (auto _ : state) {
    int n = WideCharToMultiByte(cp, 0, s.wide.data(), int(s.wide.size()), out.data(), int(out.size()),
                                nullptr, nullptr);
    if (n != int(s.bytes.size())) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(out.data());
  }
  // Counts the multi-byte side although the input is UTF-16, so the speeds of both directions are
  // in the same unit.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

void IcuFromWide(benchmark::State& state, UINT cp) {
  const Sample& s = SampleFor(cp);
  UConverter* cnv = IcuConverter(s.icuName);
  std::string out(s.bytes.size(), '\0');
  for (auto _ : state) {
    UErrorCode err = U_ZERO_ERROR;
    // The result fills the buffer exactly, leaving no room for a terminator. ICU reports that as a
    // warning and still returns the full length.
    int n = ucnv_fromUChars(cnv, out.data(), int(out.size()), s.wide.data(), int(s.wide.size()), &err);
    if (n != int(s.bytes.size())) state.SkipWithError("wrong length");
    benchmark::DoNotOptimize(out.data());
  }
  ucnv_close(cnv);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

// The whole-string helpers, allocation included (for information).
void OursStrings(benchmark::State& state, UINT cp) {
  const Sample& s = SampleFor(cp);
  for (auto _ : state) {
    AnsiString back = WideToAnsi(AnsiToWide(s.bytes, cp), cp);
    if (back.size() != s.bytes.size()) state.SkipWithError("round trip changed the text");
    benchmark::DoNotOptimize(back.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes.size()));
}

}  // namespace

int main(int argc, char** argv) {
  for (UINT cp : {936u, 950u}) {
    const std::string name = cp == 936 ? "GB" : "Big5";
    benchmark::RegisterBenchmark((name + "/ToWide/ours").c_str(), OursToWide, cp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/ToWide/icu").c_str(), IcuToWide, cp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/FromWide/ours").c_str(), OursFromWide, cp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/FromWide/icu").c_str(), IcuFromWide, cp)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/RoundTripStrings/ours").c_str(), OursStrings, cp)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-16s %12s %12s %8s\n", "8 MB text", "ours MB/s", "ICU MB/s", "ICU/ours");
  bool ok = true;
  for (const char* text : {"GB", "Big5"}) {
    for (const char* direction : {"ToWide", "FromWide"}) {
      const std::string key = std::string(text) + "/" + direction;
      auto ours = reporter.speed.find(key + "/ours");
      auto icu = reporter.speed.find(key + "/icu");
      // A pair with either half absent, for instance after a benchmark filter, gets no row and
      // does not affect the verdict.
      if (ours == reporter.speed.end() || icu == reporter.speed.end() || ours->second <= 0) continue;
      // Above 1 means ICU is faster: 600 MB/s against our 500 gives 1.2, which meets the target.
      const double ratio = icu->second / ours->second;
      ok = ok && ratio <= 1.5;
      std::printf("%-16s %12.1f %12.1f %8.2f\n", key.c_str(), ours->second / 1e6, icu->second / 1e6, ratio);
    }
  }
  std::printf("target ICU/ours <= 1.5: %s\n", ok ? "met" : "NOT met");
  return 0;
}
