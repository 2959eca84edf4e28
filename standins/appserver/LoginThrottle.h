// Slows down password guessing at the host's login: after a few failed
// attempts in a row for one user or from one address, each further attempt
// waits before it is answered (doubling up to a ceiling); a success of the
// user clears that user's and that address's count, and a count is
// forgotten after a quiet while. Failed attempts are logged with the user
// and the address, never the password.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace appserver {

class LoginThrottle {
 public:
  static constexpr int kFreeAttempts = 3;
  static constexpr int kFirstDelayMs = 200;
  static constexpr int kMaxDelayMs = 5000;
  static constexpr std::int64_t kForgetAfterMs = 15 * 60 * 1000;
  static constexpr std::size_t kMaxTracked = 10000;

  // How long to wait before answering an attempt of user from address.
  int DelayMs(const std::string& user, const std::string& address);
  void Failed(const std::string& user, const std::string& address);
  void Succeeded(const std::string& user, const std::string& address);

 private:
  struct Count {
    int failures = 0;
    std::int64_t lastMs = 0;
  };
  int FailuresOf(std::map<std::string, Count>& counts, const std::string& key, std::int64_t now);
  static void Add(std::map<std::string, Count>& counts, const std::string& key, std::int64_t now);

  std::mutex mutex_;
  std::map<std::string, Count> users_, addresses_;
};

// The server's throttle, shared by every host session.
LoginThrottle& ServerLoginThrottle();

// Where failed logins are logged (stderr by default).
using LoginLog = std::function<void(const std::string& line)>;
void SetLoginLog(LoginLog log);
void LogLoginLine(const std::string& line);

}  // namespace appserver
