// The workplace of an end-to-end test: a temporary folder holding the
// application server's data, a client folder under the host's drive C and a
// registry file naming it, with appserver started on a free loopback port
// over the demo database. Fixtures derive from it and start hosts with
// HostArguments and HostEnvironment.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tests/standins/razorodesk/Processes.h"

namespace e2e {

class Workplace : public ::testing::Test {
 protected:
  // Lays out the folder "<temp>/<name>-<pid>" and starts the server with
  // extra arguments; registryExtra is appended to the registry file (keys
  // of its own, each starting with a blank line).
  void StartWorkplace(const std::string& name, const std::string& registryExtra = "",
                      const std::vector<std::string>& serverOptions = {}) {
    dir_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(ClientDir());
    std::ofstream(dir_ / "zarada.reg") << "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                                          "\"ClientPath\"=\"C:\\\\Zarada\\\\Client\\\\\"\r\n"
                                       << registryExtra;
    // A port found free can be taken by another test's server before this
    // one binds it, and a connection would then reach that server: this
    // server's own log tells that it listens, and one that could not is
    // started again on another port.
    std::string listening;
    for (int attempt = 0; attempt < 5; ++attempt) {
      port_ = FreePort();
      std::vector<std::string> argv = {APPSERVER_EXE, "--data",   (dir_ / "data").string(),
                                       "--init-demo", "--port",   std::to_string(port_),
                                       "--listen",    "127.0.0.1"};
      argv.insert(argv.end(), serverOptions.begin(), serverOptions.end());
      server_ = std::make_unique<Child>(argv, (dir_ / "appserver.log").string());
      listening = "listening on 127.0.0.1 port " + std::to_string(port_);
      bool refused = false;
      for (int i = 0; i < 500 && !refused && ServerLog().find(listening) == std::string::npos; ++i) {
        refused = ServerLog().find("Cannot listen") != std::string::npos;
        if (!refused) usleep(20 * 1000);
      }
      if (!refused) break;
      server_->Wait();
      server_.reset();
    }
    ASSERT_TRUE(server_ != nullptr && ServerLog().find(listening) != std::string::npos && Listening(port_))
        << ServerLog();
  }
  // Stops the server (it must end cleanly) and removes the folder.
  void TearDown() override {
    if (server_) {
      server_->Signal(SIGTERM);
      EXPECT_EQ(server_->Wait(), 0) << ServerLog();
      server_.reset();
    }
    std::error_code ec;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
  }

  std::filesystem::path ClientDir() const { return dir_ / "drives" / "c" / "Zarada" / "Client"; }
  // Links the build's client files of these names into the client folder;
  // with no names, every one of them (language packages, code table,
  // language and glyph libraries).
  void LinkClientFiles(std::initializer_list<const char*> names = {}) {
    const std::filesystem::path from = ZARADA_CLIENT_DIR;
    if (names.size() == 0) {
      for (const auto& entry : std::filesystem::directory_iterator(from))
        std::filesystem::create_symlink(entry.path(), ClientDir() / entry.path().filename());
      return;
    }
    for (const char* name : names) std::filesystem::create_symlink(from / name, ClientDir() / name);
  }
  std::string ServerLog() const { return ReadFile((dir_ / "appserver.log").string()); }
  // The standard error of the host started with razorodesk.log as its file.
  std::string HostLog() const { return ReadFile((dir_ / "razorodesk.log").string()); }
  // Sends a control command to a host and waits for its answer.
  void Do(Child& host, const std::string& command, const std::string& answer) {
    host.Send(command);
    ASSERT_TRUE(host.WaitFor(answer)) << command << "\n" << HostLog();
  }
  // Pictures a program's window into TEST_BINARY_DIR/name.png.
  void Shot(Child& host, const std::string& name, const std::string& program = "DIZO27C") {
    const std::string shot = std::string(TEST_BINARY_DIR) + "/" + name + ".png";
    std::filesystem::remove(shot);
    Do(host, "screenshot " + shot + " " + program, "event screenshot");
    EXPECT_EQ(ReadFile(shot).substr(1, 3), "PNG");
  }
  // The host's command line: logged in as user to this workplace's server,
  // programs from workFolder, the password on its input, the control
  // channel on its standard streams.
  std::vector<std::string> HostArguments(const std::string& workFolder,
                                         const std::string& user = "admin") const {
    return {RAZORODESK_EXE,
            "--server",
            "localhost:" + std::to_string(port_),
            "--user",
            user,
            "--company",
            "01",
            "--database",
            "DEMO",
            "--work-folder",
            workFolder,
            "--password-stdin",
            "--control"};
  }
  // The host's environment: this workplace's registry file and drives.
  std::vector<std::string> HostEnvironment() const {
    return {"REGISTRY_FILE=" + (dir_ / "zarada.reg").string(), "DRIVES_ROOT=" + (dir_ / "drives").string()};
  }

  std::filesystem::path dir_;
  int port_ = 0;
  std::unique_ptr<Child> server_;
};

}  // namespace e2e
