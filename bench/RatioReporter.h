// The console reporter of the benchmarks that print speed ratios: it prints
// each run as usual and keeps its bytes per second by benchmark name.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      auto it = run.counters.find("bytes_per_second");
      if (it != run.counters.end()) speed[run.benchmark_name()] = it->second;
    }
  }
  std::map<std::string, double> speed;
};

}  // namespace bench
