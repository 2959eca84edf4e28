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
  // The median run of a benchmark run with repetitions ("NAME/repeats:N_median",
  // "NAME/min_warmup_time:T/repeats:N_median"), else its one run; speed.end()
  // when there is none.
  std::map<std::string, double>::const_iterator Median(const std::string& name) const {
    for (auto it = speed.begin(); it != speed.end(); ++it) {
      const std::string& run = it->first;
      if (run.rfind(name + "/", 0) != 0 || run.size() < 7 || run.compare(run.size() - 7, 7, "_median") != 0)
        continue;
      const std::string rest = run.substr(name.size());
      if (rest.rfind("/repeats:", 0) == 0 || rest.rfind("/min_warmup_time:", 0) == 0) return it;
    }
    return speed.find(name);
  }
  std::map<std::string, double> speed;
};

}  // namespace bench
