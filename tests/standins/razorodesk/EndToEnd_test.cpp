// The whole system as processes on loopback: appserver with the demo
// database and razorodesk with the test program, driven through the host's
// control channel (commands on its standard input, events on its output).
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// <chrono> does not compile with the program's execution character set.
long long NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// A child process with its standard input and output as pipes.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::string& errFile) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<std::string> env = {"QT_QPA_PLATFORM=offscreen", "PATH=/usr/bin:/bin"};
    if (const char* home = getenv("HOME")) env.push_back(std::string("HOME=") + home);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
  }
  ~Child() {
    CloseInput();
    if (out_ >= 0) close(out_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Send(const std::string& line) {
    std::string l = line + "\n";
    ASSERT_EQ(write(in_, l.data(), l.size()), ssize_t(l.size()));
  }
  void CloseInput() {
    if (in_ >= 0) close(in_);
    in_ = -1;
  }
  // Reads lines until one starts with prefix (true) or time runs out or the
  // output ends (false); every line read is kept in Lines.
  bool WaitFor(const std::string& prefix, int timeoutMs = 20000) {
    const long long deadline = NowMs() + timeoutMs;
    for (;;) {
      size_t nl;
      while ((nl = buffer_.find('\n')) != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        Lines.push_back(line);
        if (line.rfind(prefix, 0) == 0) return true;
      }
      int left = int(deadline - NowMs());
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, left) <= 0) return false;
      char buf[4096];
      ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      buffer_.append(buf, size_t(n));
    }
  }
  bool Saw(const std::string& line) const {
    for (const auto& l : Lines)
      if (l == line) return true;
    return false;
  }
  // The exit status (-1 when it did not end in time, or by a signal).
  int Wait(int timeoutMs = 20000) {
    for (int waited = 0; waited < timeoutMs; waited += 20) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(20 * 1000);
    }
    return -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  std::vector<std::string> Lines;

 private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  bool waited_ = false;
  std::string buffer_;
};

int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  close(fd);
  return ntohs(a.sin_port);
}

bool Listening(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(fd);
  return ok;
}

std::string ReadFile(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("e2e-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    port_ = FreePort();
    server_ = std::make_unique<Child>(
        std::vector<std::string>{APPSERVER_EXE, "--data", (dir_ / "data").string(), "--init-demo", "--port",
                                 std::to_string(port_), "--listen", "127.0.0.1"},
        (dir_ / "appserver.log").string());
    for (int i = 0; i < 500 && !Listening(port_); ++i) usleep(20 * 1000);
    ASSERT_TRUE(Listening(port_)) << ReadFile((dir_ / "appserver.log").string());
  }
  void TearDown() override {
    if (server_) {
      server_->Signal(SIGTERM);
      EXPECT_EQ(server_->Wait(), 0) << ReadFile((dir_ / "appserver.log").string());
    }
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // A host logged in as user, loading programs from folder under the test
  // programs' folder (or from an absolute folder).
  std::unique_ptr<Child> Host(const std::string& user, const std::string& folder, int port = 0) {
    const std::string work = folder.rfind('/', 0) == 0 ? folder : std::string(TEST_PLUGINS_DIR) + folder;
    return std::make_unique<Child>(
        std::vector<std::string>{RAZORODESK_EXE, "--server",
                                 "localhost:" + std::to_string(port ? port : port_), "--user", user,
                                 "--company", "01", "--database", "DEMO", "--work-folder", work,
                                 "--password-stdin", "--control"},
        (dir_ / ("razorodesk-" + user + ".log")).string());
  }
  std::string HostLog(const std::string& user) {
    return ReadFile((dir_ / ("razorodesk-" + user + ".log")).string());
  }

  std::filesystem::path dir_;
  int port_ = 0;
  std::unique_ptr<Child> server_;
};

TEST_F(EndToEnd, LogsInOpensAndClosesTheProgramAndBothStopCleanly) {
  auto host = Host("admin", "good/");
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog("admin");
  EXPECT_TRUE(host->Saw("event login ok admin"));
  host->Send("open DIZO27C");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog("admin");
  EXPECT_TRUE(host->Saw("event start DIZO27C 0"));
  EXPECT_TRUE(host->Saw("event notify DIZO27C 0x100"));
  EXPECT_TRUE(host->Saw("event notify DIZO27C 0x110"));
  EXPECT_TRUE(host->Saw("event message KQNT:TESTPROGRAM$$<p>EC01 : 20240001</p>"));
  // The main window with its program menu, as a picture.
  const std::string shot = std::string(TEST_BINARY_DIR) + "/razorodesk-main.png";
  std::filesystem::remove(shot);
  host->Send("screenshot " + shot);
  ASSERT_TRUE(host->WaitFor("event screenshot"));
  EXPECT_EQ(ReadFile(shot).substr(1, 3), "PNG");
  host->Send("programs");
  ASSERT_TRUE(host->WaitFor("event program DIZO27C"));
  EXPECT_TRUE(host->Saw("event program DIZO27C open"));
  host->Send("close DIZO27C");
  ASSERT_TRUE(host->WaitFor("event closed DIZO27C"));
  EXPECT_TRUE(host->Saw("event notify DIZO27C 0x140"));
  EXPECT_TRUE(host->Saw("event notify DIZO27C 0x130"));
  host->CloseInput();
  EXPECT_TRUE(host->WaitFor("event bye"));
  EXPECT_EQ(host->Wait(), 0) << HostLog("admin");
}

TEST_F(EndToEnd, RefusedLoginsAndADownServerEndTheHostWithAClearMessage) {
  struct Case {
    const char *user, *password;
    bool serverDown;
    const char* text;
  } cases[] = {{"admin", "wrong", false, "wrong user or password"},
               {"nobody", "admin", false, "wrong user or password"},
               {"admin", "admin", true, "cannot be reached"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    auto host = Host(c.user, "good/", c.serverDown ? FreePort() : 0);
    host->Send(c.password);
    EXPECT_EQ(host->Wait(), 1);
    EXPECT_NE(HostLog(c.user).find(c.text), std::string::npos) << HostLog(c.user);
  }
}

TEST_F(EndToEnd, MissingOrBrokenProgramLibrariesAreReportedAndTheHostGoesOn) {
  for (const auto& [folder, code, text] :
       {std::tuple{"missing/", -1, "does not exist"}, std::tuple{"bad/", -2, "has no GetController"}}) {
    SCOPED_TRACE(folder);
    auto host = Host("admin", folder);
    host->Send("admin");
    ASSERT_TRUE(host->WaitFor("event ready"));
    host->Send("open DIZO27C");
    ASSERT_TRUE(host->WaitFor("event start DIZO27C"));
    EXPECT_TRUE(host->Saw("event start DIZO27C " + std::to_string(code)));
    bool shown = false;
    for (const auto& l : host->Lines)
      if (l.rfind("dialog ", 0) == 0 && l.find(text) != std::string::npos) shown = true;
    EXPECT_TRUE(shown);
    host->Send("programs");
    EXPECT_TRUE(host->WaitFor("event program DIZO27C closed"));
    host->Send("quit");
    EXPECT_EQ(host->Wait(), 0);
  }
}

// The real plug-in without its change-order window: the controller's Open
// fails with the library's internal error, which the host shows and survives.
TEST_F(EndToEnd, TheRealPluginReportsItsMissingWindowClass) {
  auto host = Host("admin", PLUGINS_DIR);
  host->Send("admin");
  ASSERT_TRUE(host->WaitFor("event ready")) << HostLog("admin");
  host->Send("open DIZO27C");
  ASSERT_TRUE(host->WaitFor("event start DIZO27C")) << HostLog("admin");
  bool shown = false;
  for (const auto& l : host->Lines)
    if (l.rfind("dialog ", 0) == 0 && l.find("Vad DLL Internal Error :") != std::string::npos &&
        l.find("Not Assign \"frmRadicalClass\" varible") != std::string::npos)
      shown = true;
  EXPECT_TRUE(shown) << HostLog("admin");
  host->Send("quit");
  EXPECT_EQ(host->Wait(), 0) << HostLog("admin");
}

}  // namespace
