// Runs one test of this binary again in a child process under a virtual X
// server of its own, where its windows are real X windows; timeout(1) bounds
// the child so that a window left open cannot hold the run.
#pragma once

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace xtest {

// Starts the test `filter` with `variable` ("NAME=value") set and expects it
// to end with exit code 0.
inline void RunThisTestUnderXvfb(const std::string& variable, const std::string& filter) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> args = {
      "timeout", "60", "xvfb-run", "-a", "env", variable, "ZARADA_QPA=xcb", exe, "--gtest_filter=" + filter};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  ASSERT_EQ(posix_spawnp(&pid, "timeout", nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace xtest
