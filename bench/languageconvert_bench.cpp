// Speed of the GB/Big5 conversion through the code tables of the file
// "Language" against ICU's ucnv_convert between windows-936 and windows-950,
// on the same bytes: 8 MB of mixed GB text (GB2312 characters with ASCII)
// to Big5, that Big5 text back to GB, and the round trip. Prints MB/s and
// the ratio of our speed to ICU's. The target is a ratio of at least 3 for
// GB to Big5 and for the round trip; Big5 to GB is shown for information.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unicode/ucnv.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>

#include "bench/RatioReporter.h"
#include "localisation/Language_Convert.h"
#include "platform/rtl/FileUtils.h"

namespace {

constexpr std::size_t kTextBytes = 8 << 20;

// Chinese runs of 1-20 GB2312 characters between ASCII words, spaces and
// line breaks, ending on a whole character.
std::string MixedGBText() {
  std::mt19937 random(936);
  std::string text;
  text.reserve(kTextBytes + 64);
  while (text.size() < kTextBytes) {
    const int chinese = std::uniform_int_distribution<int>(1, 20)(random);
    for (int i = 0; i < chinese; ++i) {
      text += static_cast<char>(std::uniform_int_distribution<int>(0xB0, 0xF7)(random));
      text += static_cast<char>(std::uniform_int_distribution<int>(0xA1, 0xFE)(random));
    }
    const int ascii = std::uniform_int_distribution<int>(1, 12)(random);
    for (int i = 0; i < ascii; ++i) text += static_cast<char>('a' + random() % 26);
    text += random() % 8 ? ' ' : '\n';
  }
  while (text.size() > kTextBytes) text.pop_back();
  if (static_cast<unsigned char>(text.back()) >= 0x80) text.pop_back();
  return text;
}

const std::string& GBSample() {
  static const std::string text = MixedGBText();
  return text;
}
const std::string& Big5Sample() {
  static const std::string text = dizo::ConvertGBToBIG5(GBSample());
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

void TableToBig5(benchmark::State& state) {
  const std::string& gb = GBSample();
  for (auto _ : state) benchmark::DoNotOptimize(dizo::ConvertGBToBIG5(gb));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gb.size()));
}
void IcuToBig5(benchmark::State& state) {
  const std::string& gb = GBSample();
  for (auto _ : state)
    if (IcuConvert("windows-950", "windows-936", gb).empty()) state.SkipWithError("ICU failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gb.size()));
}
void TableToGB(benchmark::State& state) {
  const std::string& big5 = Big5Sample();
  for (auto _ : state) benchmark::DoNotOptimize(dizo::ConvertBIG5ToGB(big5));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big5.size()));
}
void IcuToGB(benchmark::State& state) {
  const std::string& big5 = Big5Sample();
  for (auto _ : state)
    if (IcuConvert("windows-936", "windows-950", big5).empty()) state.SkipWithError("ICU failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(big5.size()));
}
void TableRoundTrip(benchmark::State& state) {
  const std::string& gb = GBSample();
  for (auto _ : state) benchmark::DoNotOptimize(dizo::ConvertBIG5ToGB(dizo::ConvertGBToBIG5(gb)));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gb.size()));
}
void IcuRoundTrip(benchmark::State& state) {
  const std::string& gb = GBSample();
  for (auto _ : state)
    if (IcuConvert("windows-936", "windows-950", IcuConvert("windows-950", "windows-936", gb)).empty())
      state.SkipWithError("ICU failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(gb.size()));
}

}  // namespace

int main(int argc, char** argv) {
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

  const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
      {"ToBig5/table", TableToBig5}, {"ToBig5/icu", IcuToBig5},           {"ToGB/table", TableToGB},
      {"ToGB/icu", IcuToGB},         {"RoundTrip/table", TableRoundTrip}, {"RoundTrip/icu", IcuRoundTrip}};
  for (const auto& [name, fn] : runs) benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf("\n%-16s %12s %12s %11s\n", "8 MB GB text", "table MB/s", "ICU MB/s", "table/ICU");
  bool ok = true;
  for (const char* key : {"ToBig5", "ToGB", "RoundTrip"}) {
    auto table = reporter.speed.find(std::string(key) + "/table");
    auto icu = reporter.speed.find(std::string(key) + "/icu");
    if (table == reporter.speed.end() || icu == reporter.speed.end() || icu->second <= 0) continue;
    const double ratio = table->second / icu->second;
    if (std::string(key) != "ToGB") ok = ok && ratio >= 3;
    std::printf("%-16s %12.1f %12.1f %11.2f\n", key, table->second / 1e6, icu->second / 1e6, ratio);
  }
  std::printf("target table/ICU >= 3 (ToBig5, RoundTrip): %s\n", ok ? "met" : "NOT met");
  return 0;
}
