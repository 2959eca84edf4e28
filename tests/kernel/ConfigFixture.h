// A sandbox for the configuration readers: a drives root, a registry file and
// the process code page of its own, all restored after each test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"

namespace dizo::test {

class ConfigFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = vcl::GetTempPath() + "dizo-config-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    savedAcp_ = vcl::GetACP();
  }
  void TearDown() override {
    vcl::SetACP(savedAcp_);
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }

  // The key "Software\Vad\Zarada" of HKEY_LOCAL_MACHINE with these string values.
  void WriteRegistry(const std::map<std::string, std::string>& values) {
    std::string text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n";
    for (const auto& [name, value] : values) {
      std::string escaped;
      for (char c : value) {
        if (c == '\\' || c == '"') escaped += '\\';
        escaped += c;
      }
      text += "\"" + name + "\"=\"" + escaped + "\"\r\n";
    }
    vcl::WriteFileAtomic(root_ / "registry.reg", text);
  }
  // A registry file without the key.
  void WriteEmptyRegistry() {
    vcl::WriteFileAtomic(root_ / "registry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Other]\r\n");
  }
  // A file named the Windows way, with its folders.
  void WriteFile(const std::string& windowsName, const std::string& contents) {
    ASSERT_TRUE(vcl::ForceDirectories(vcl::ExtractFilePath(windowsName)));
    vcl::WriteFileAtomic(windowsName, contents);
  }
  std::string ReadFile(const std::string& windowsName) { return vcl::ReadFileBytes(windowsName); }
  // Alert logs go to C:\Erp\Log of the sandbox.
  void LogToSandbox() { WriteRegistry({{"ClientPath", "C:\\Erp\\"}}); }
  // What the sandbox's alert logs named LogName hold (all periods).
  std::string AlertLogText(const std::string& LogName) {
    std::string all;
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_, ec))
      if (entry.is_regular_file() && entry.path().filename().string().rfind("Alert_" + LogName + "_", 0) == 0)
        all += vcl::ReadFileBytes(entry.path().string());
    return all;
  }

  std::filesystem::path root_;
  vcl::UINT savedAcp_ = 936;
};

}  // namespace dizo::test
