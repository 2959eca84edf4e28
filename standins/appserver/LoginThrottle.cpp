/*
 * Counts failed logins per user and per address, turns the counts into a waiting time, and passes
 * login messages to a replaceable log. A login calls DelayMs first and sleeps that long itself,
 * then reports the outcome with Failed or Succeeded. One mutex guards both maps, and the log has
 * its own.
 */
#include "standins/appserver/LoginThrottle.h"

#include <time.h>

#include <algorithm>
#include <cstdio>

namespace appserver {

namespace {

std::int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct LogSlot {
  std::mutex mutex;
  LoginLog log;
};

LogSlot& TheLog() {
  static LogSlot slot;
  return slot;
}

}  // namespace

// The caller must hold mutex_. A count that has lapsed is removed by the lookup itself; Add does
// not test the age of its own entry, so DelayMs has to come first.
int LoginThrottle::FailuresOf(std::map<std::string, Count>& counts, const std::string& key,
                              std::int64_t now) {
  auto it = counts.find(key);
  if (it == counts.end()) return 0;
  if (now - it->second.lastMs > kForgetAfterMs) {
    counts.erase(it);
    return 0;
  }
  return it->second.failures;
}

void LoginThrottle::Add(std::map<std::string, Count>& counts, const std::string& key, std::int64_t now) {
  if (counts.size() >= kMaxTracked && !counts.count(key)) {
    // Many names at once: forget the quiet ones, and all when none is quiet.
    std::erase_if(counts, [&](const auto& entry) { return now - entry.second.lastMs > kForgetAfterMs; });
    if (counts.size() >= kMaxTracked) counts.clear();
  }
  Count& c = counts[key];
  ++c.failures;
  c.lastMs = now;
}

int LoginThrottle::DelayMs(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t now = NowMs();
  const int failures = std::max(FailuresOf(users_, user, now), FailuresOf(addresses_, address, now));
  if (failures < kFreeAttempts) return 0;
  // The wait starts at kFirstDelayMs and doubles with each further failure: three failures beyond
  // kFreeAttempts give kFirstDelayMs * 8, up to kMaxDelayMs. The limit of 16 keeps the shift count
  // small however many failures there are.
  const int doublings = std::min(failures - kFreeAttempts, 16);
  return std::min(kFirstDelayMs << doublings, kMaxDelayMs);
}

void LoginThrottle::Failed(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::int64_t now = NowMs();
  Add(users_, user, now);
  Add(addresses_, address, now);
}

void LoginThrottle::Succeeded(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(mutex_);
  users_.erase(user);
  addresses_.erase(address);
}

LoginThrottle& ServerLoginThrottle() {
  static LoginThrottle throttle;
  return throttle;
}

void SetLoginLog(LoginLog log) {
  LogSlot& slot = TheLog();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.log = std::move(log);
}

void LogLoginLine(const std::string& line) {
  LogSlot& slot = TheLog();
  // Held while the log runs, so lines from different sessions do not mix; the log must not call
  // LogLoginLine or SetLoginLog itself.
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (slot.log) {
    slot.log(line);
  } else {
    std::fprintf(stderr, "appserver: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

}  // namespace appserver
