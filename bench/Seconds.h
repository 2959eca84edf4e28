// The wall time, and the processor time, a piece of work takes, for the
// benchmarks that time their own rounds.
#pragma once

#include <time.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double Elapsed(clockid_t clock, const std::function<void()>& f) {
  // <chrono> does not compile with the GB execution character set: use the clock directly.
  timespec a, b;
  clock_gettime(clock, &a);
  f();
  clock_gettime(clock, &b);
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
}

inline double Seconds(const std::function<void()>& f) { return Elapsed(CLOCK_MONOTONIC, f); }

// The processor time of the whole process (what a benchmark library counts
// as CPU time): the time a disk spends on a write is not in it.
inline double CpuSeconds(const std::function<void()>& f) { return Elapsed(CLOCK_PROCESS_CPUTIME_ID, f); }

// The least and the median of some rounds' times.
inline double Best(std::vector<double> times) {
  return times.empty() ? 0 : *std::min_element(times.begin(), times.end());
}
inline double Median(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace bench
