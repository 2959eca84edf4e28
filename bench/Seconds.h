// The wall time a piece of work takes, for the benchmarks that time their
// own rounds.
#pragma once

#include <time.h>

#include <functional>

namespace bench {

inline double Seconds(const std::function<void()>& f) {
  // <chrono> does not compile with the GB execution character set: use the clock directly.
  timespec a, b;
  clock_gettime(CLOCK_MONOTONIC, &a);
  f();
  clock_gettime(CLOCK_MONOTONIC, &b);
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) / 1e9;
}

}  // namespace bench
