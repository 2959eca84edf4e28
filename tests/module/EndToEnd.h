// The change-order program end to end: appserver with the demo database and
// razorodesk with the real DIZO27C.so, as processes on loopback, with a
// client folder (INI file, language packages, language library, registry
// file) in the interface language of the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/standins/razorodesk/Processes.h"

namespace dizo::test {

namespace fs = std::filesystem;

class Dizo27EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dizo27-e2e-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    const fs::path client = Client();
    fs::create_directories(client);
    // The build's client files: language packages, code table, language
    // and glyph libraries.
    for (const auto& entry : fs::directory_iterator(ZARADA_CLIENT_DIR))
      fs::create_symlink(entry.path(), client / entry.path().filename());
    std::ofstream(dir_ / "zarada.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                                          "\"ClientPath\"=\"C:\\\\Zarada\\\\Client\\\\\"\r\n";
    port_ = e2e::FreePort();
    server_ = std::make_unique<e2e::Child>(
        std::vector<std::string>{APPSERVER_EXE, "--data", (dir_ / "data").string(), "--init-demo", "--port",
                                 std::to_string(port_), "--listen", "127.0.0.1"},
        (dir_ / "appserver.log").string());
    for (int i = 0; i < 500 && !e2e::Listening(port_); ++i) usleep(20 * 1000);
    ASSERT_TRUE(e2e::Listening(port_)) << e2e::ReadFile((dir_ / "appserver.log").string());
  }
  void TearDown() override {
    if (server_) {
      server_->Signal(SIGTERM);
      EXPECT_EQ(server_->Wait(), 0) << e2e::ReadFile((dir_ / "appserver.log").string());
    }
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path Client() const { return dir_ / "drives" / "c" / "Zarada" / "Client"; }
  // The interface language: "CHS", "CHT" or "ENG".
  void WriteClientIni(const std::string& language) {
    codePage_ = language == "CHT" ? "950" : language == "ENG" ? "437" : "936";
    std::ofstream(Client() / "ZaradaC.ini")
        << "[Client Components]\r\nLangType=" << language
        << "\r\n[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << codePage_ << "\r\nDBCodePage=936\r\n";
  }
  std::unique_ptr<e2e::Child> Host() {
    return std::make_unique<e2e::Child>(
        std::vector<std::string>{RAZORODESK_EXE, "--server", "localhost:" + std::to_string(port_), "--user",
                                 "admin", "--company", "01", "--database", "DEMO", "--work-folder",
                                 PLUGINS_DIR, "--password-stdin", "--control"},
        (dir_ / "razorodesk.log").string(),
        std::vector<std::string>{"REGISTRY_FILE=" + (dir_ / "zarada.reg").string(),
                                 "DRIVES_ROOT=" + (dir_ / "drives").string(), "ANSI_CODEPAGE=" + codePage_,
                                 "TMPDIR=" + dir_.string()});
  }
  std::string HostLog() const { return e2e::ReadFile((dir_ / "razorodesk.log").string()); }
  // The rows of a query on the server's database, one line each, columns
  // separated by "|" (UTF-8).
  std::string Query(const std::string& sql) const {
    const fs::path out = dir_ / "query.txt";
    const std::string command =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
        "print('\\n'.join('|'.join('' if v is None else str(v) for v in r) for r in "
        "c.execute(sys.argv[2])))\" '" +
        (dir_ / "data" / "DEMO.db").string() + "' \"" + sql + "\" > '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << sql;
    return e2e::ReadFile(out.string());
  }

  fs::path dir_;
  int port_ = 0;
  std::string codePage_ = "936";
  std::unique_ptr<e2e::Child> server_;
};

}  // namespace dizo::test
