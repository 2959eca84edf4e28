// Test helper: a fresh copy of the demo database in a temporary folder. The
// demo data is generated once per test binary and copied for each test.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "standins/appserver/DemoData.h"
#include "standins/appserver/Storage.h"

namespace appserver::testing {

// The demo data generated once per test binary, removed when it ends.
class TemplateFolder {
 public:
  TemplateFolder()
      : dir_(std::filesystem::temp_directory_path() / ("as1-template-" + std::to_string(getpid()))) {
    std::filesystem::remove_all(dir_);
    InitDemo(Storage(dir_), HashStrength::Minimal);
    // A checkpoint folds the write-ahead log into the file before it is copied.
    Storage(dir_).Open(kDemoDatabase)->ExecScript("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  ~TemplateFolder() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

inline const std::filesystem::path& TemplateDir() {
  static const TemplateFolder folder;
  return folder.dir();
}

class DemoDatabase {
 public:
  DemoDatabase() {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("as1-demo-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    std::filesystem::copy_file(TemplateDir() / "DEMO.db", dir_ / "DEMO.db");
    storage_ = std::make_unique<Storage>(dir_);
  }
  ~DemoDatabase() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const Storage& storage() const { return *storage_; }
  std::unique_ptr<Database> Open() const { return storage_->Open(kDemoDatabase); }

 private:
  std::filesystem::path dir_;
  std::unique_ptr<Storage> storage_;
};

}  // namespace appserver::testing
