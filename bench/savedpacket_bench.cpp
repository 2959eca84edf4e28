// Speed of opening a client dataset from its saved file: LoadFromFile of
// 50,000 rows (text, integer, float, date and a half-null text column)
// against SetData of the same rows as a data packet already in memory, in
// the same run. Prints both times and their ratio; the target is at most 1.5.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/RatioReporter.h"
#include "platform/db/ClientDataSet.h"
#include "platform/rtl/FileUtils.h"

namespace {

using namespace vcl;

constexpr int kRows = 50000;

// Holds the same rows in both forms the two benchmarks open, so their times differ by the way of
// opening and not by the data.
struct Sample {
  Variant packet;
  std::string file;
  std::size_t bytes = 0;  // the packet's size, counted for both sides
};

// The sample is built on the first call and kept for the whole run. Both benchmarks call this
// before their timed loop, so building the rows is never part of a measurement.
const Sample& Rows() {
  static const Sample sample = [] {
    Sample s;
    TClientDataSet ds(nullptr);
    ds.FieldDefs().Add("MN002", ftString, 20);
    ds.FieldDefs().Add("MN004", ftString, 10);
    ds.FieldDefs().Add("MN006", ftString, 60);
    ds.FieldDefs().Add("Qty", ftInteger);
    ds.FieldDefs().Add("Price", ftFloat);
    ds.FieldDefs().Add("When", ftDateTime);
    ds.CreateDataSet();
    for (int r = 0; r < kRows; ++r) {
      ds.Append();
      ds.Fields()[0]->SetAsString("DIZO27");
      ds.Fields()[1]->SetAsString("TB" + std::to_string(r % 1000));
      // Odd rows never assign this field, which leaves it null in half of the rows.
      if (r % 2 == 0) ds.Fields()[2]->SetAsString("\xB1\xE4\xB8\xFC\xD4\xAD\xD2\xF2 " + std::to_string(r));
      ds.Fields()[3]->SetAsVariant(Variant(r));
      ds.Fields()[4]->SetAsVariant(Variant(r * 0.25));
      // A hundred rows share each day: row 250 gets 46002.5, the middle of day 46002.
      ds.Fields()[5]->SetAsVariant(Variant::FromDateTime(46000 + r / 100.0));
      ds.Post();
    }
    // Merging first keeps the 50,000 appends from being carried as pending changes in the packet
    // and the file. It has to come before both Data and SaveToFile.
    ds.MergeChangeLog();
    s.packet = ds.Data();
    s.bytes = s.packet.AsString().size();
    // The process id keeps two runs at the same time from overwriting each other's file.
    s.file = std::string(GetTempPath()) + "savedpacket-bench-" + std::to_string(getpid()) + ".cds";
    ds.SaveToFile(s.file);
    return s;
  }();
  return sample;
}

void SetDataOfPacket(benchmark::State& state) {
  const Sample& s = Rows();
  for (auto _ : state) {
    // A fresh dataset for each iteration, so creating and destroying it counts on both sides
    // alike.
    TClientDataSet ds(nullptr);
    ds.SetData(s.packet);
    benchmark::DoNotOptimize(ds.RecordCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
}

void LoadFromSavedFile(benchmark::State& state) {
  const Sample& s = Rows();
  for (auto _ : state) {
    TClientDataSet ds(nullptr);
    ds.LoadFromFile(s.file);
    benchmark::DoNotOptimize(ds.RecordCount());
  }
  // Uses the packet's size, not the file's. With equal byte counts the quotient of the two speeds
  // is exactly the inverse quotient of the times.
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(s.bytes));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("SavedFile/SetData", SetDataOfPacket)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("SavedFile/LoadFromFile", LoadFromSavedFile)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  ::unlink(Rows().file.c_str());
  auto set = reporter.speed.find("SavedFile/SetData"), load = reporter.speed.find("SavedFile/LoadFromFile");
  // A benchmark filter on the command line can leave out either side; then there is no ratio to
  // print.
  if (set == reporter.speed.end() || load == reporter.speed.end() || load->second <= 0) return 0;
  // Speeds are inverse to times, so SetData's speed goes on top: 300 MB/s against 200 MB/s gives
  // 1.5, meaning the load took 1.5 times as long.
  const double ratio = set->second / load->second;
  std::printf("\n50,000 rows: LoadFromFile %.1f ms, SetData %.1f ms, LoadFromFile/SetData %.2f\n",
              double(Rows().bytes) / load->second * 1e3, double(Rows().bytes) / set->second * 1e3, ratio);
  std::printf("target LoadFromFile/SetData <= 1.5: %s\n", ratio <= 1.5 ? "met" : "NOT met");
  return 0;
}
