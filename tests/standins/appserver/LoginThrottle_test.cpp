// The login throttle: free attempts, then doubling waits up to a ceiling,
// per user and per address; a success clears them.
#include "standins/appserver/LoginThrottle.h"

#include <gtest/gtest.h>

namespace appserver {
namespace {

TEST(LoginThrottle, WaitsGrowAfterRepeatedFailuresPerUserAndPerAddress) {
  LoginThrottle t;
  std::vector<int> waits;
  for (int i = 0; i < 10; ++i) {
    waits.push_back(t.DelayMs("admin", "10.0.0.1"));
    t.Failed("admin", "10.0.0.1");
  }
  const std::vector<int> expected = {0, 0, 0, 200, 400, 800, 1600, 3200, 5000, 5000};
  EXPECT_EQ(waits, expected);
  // The same user from elsewhere, and another user from the same address,
  // wait as well; an unrelated user and address do not.
  EXPECT_EQ(t.DelayMs("admin", "10.0.0.2"), 5000);
  EXPECT_EQ(t.DelayMs("wangxm", "10.0.0.1"), 5000);
  EXPECT_EQ(t.DelayMs("wangxm", "10.0.0.2"), 0);
  // Guessing many users from one address is slowed down too.
  for (int i = 0; i < 5; ++i) t.Failed("user" + std::to_string(i), "10.0.0.3");
  EXPECT_EQ(t.DelayMs("user9", "10.0.0.3"), 800);
  // A success clears the user's and the address's count.
  t.Succeeded("admin", "10.0.0.1");
  EXPECT_EQ(t.DelayMs("admin", "10.0.0.1"), 0);
}

}  // namespace
}  // namespace appserver
