// The whole system as processes on loopback: appserver with the demo
// database and razorodesk with the test program, driven through the host's
// control channel (commands on its standard input, events on its output).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/vcl/XClient.h"
#include "tests/standins/razorodesk/Workplace.h"

namespace {

using namespace e2e;

class EndToEnd : public Workplace {
 protected:
  void SetUp() override { StartWorkplace("e2e"); }
  // A host logged in as user, loading programs from folder under the test
  // programs' folder (or from an absolute folder).
  std::unique_ptr<Child> Host(const std::string& user, const std::string& folder, int port = 0,
                              const std::vector<std::string>& options = {}) {
    const std::string work = folder.rfind('/', 0) == 0 ? folder : std::string(TEST_PLUGINS_DIR) + folder;
    std::vector<std::string> argv = {RAZORODESK_EXE,
                                     "--server",
                                     "localhost:" + std::to_string(port ? port : port_),
                                     "--user",
                                     user,
                                     "--company",
                                     "01",
                                     "--database",
                                     "DEMO",
                                     "--work-folder",
                                     work,
                                     "--password-stdin",
                                     "--control"};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<Child>(argv, (dir_ / ("razorodesk-" + user + ".log")).string());
  }
  std::string HostLog(const std::string& user) {
    return ReadFile((dir_ / ("razorodesk-" + user + ".log")).string());
  }
  // A headless host (no control channel) with options of its own after the
  // login's, its standard error in razorodesk-headless.log.
  std::unique_ptr<Child> Headless(const std::vector<std::string>& options,
                                  const std::vector<std::string>& env = {}) {
    std::vector<std::string> argv = {RAZORODESK_EXE, "--company",        "01",        "--database",
                                     "DEMO",         "--password-stdin", "--headless"};
    argv.insert(argv.end(), options.begin(), options.end());
    std::vector<std::string> vars = {"TMPDIR=" + dir_.string()};
    vars.insert(vars.end(), env.begin(), env.end());
    return std::make_unique<Child>(argv, (dir_ / "razorodesk-headless.log").string(), vars);
  }
  std::string HeadlessLog() { return ReadFile((dir_ / "razorodesk-headless.log").string()); }
  std::string Server(int port = 0) { return "localhost:" + std::to_string(port ? port : port_); }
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

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Nobody answers a headless host's message boxes: each is written to
// standard error, and a refused login or a failed start ends the host.
TEST_F(EndToEnd, HeadlessRunsEndWithTheirMessageAndStatusOne) {
  struct Case {
    const char *name, *password, *folder, *text;
  } cases[] = {{"wrong password", "wrong", "good/", "(Login failed: wrong user or password)"},
               {"missing library", "admin", "missing/", "9.0/DIZO27C.so [-1]"},
               {"library without controller", "admin", "bad/", "has no GetController"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto host = Headless({"--server", Server(), "--user", "admin", "--program", "DIZO27C", "--work-folder",
                          std::string(TEST_PLUGINS_DIR) + c.folder});
    host->Send(c.password);
    const long long start = NowMs();
    EXPECT_EQ(host->Wait(10000), 1) << HeadlessLog();
    EXPECT_LT(NowMs() - start, 10000);
    // Once, as the box's own line.
    EXPECT_EQ(Count(HeadlessLog(), c.text), 1u) << HeadlessLog();
    EXPECT_NE(HeadlessLog().find("razorodesk: Error: "), std::string::npos) << HeadlessLog();
  }
  // A run that started well says how it is stopped, and stops on SIGTERM.
  auto host =
      Headless({"--server", Server(), "--user", "admin", "--program", "DIZO27C", "--work-folder",
                std::string(TEST_PLUGINS_DIR) + "good/", "--screenshot", (dir_ / "shot.png").string()});
  host->Send("admin");
  for (int i = 0; i < 500 && HeadlessLog().find("Ctrl-C") == std::string::npos; ++i) usleep(20 * 1000);
  EXPECT_NE(HeadlessLog().find("screenshot written to"), std::string::npos) << HeadlessLog();
  EXPECT_EQ(ReadFile((dir_ / "shot.png").string()).substr(1, 3), "PNG");
  host->Signal(SIGTERM);
  EXPECT_EQ(host->Wait(10000), 0) << HeadlessLog();
}

TEST_F(EndToEnd, AHostOptionWithoutItsValueSaysSoInOneLine) {
  struct Case {
    std::vector<std::string> options;
    std::string said;
  } cases[] = {{{"--user"}, "razorodesk: --user needs a value\n"},
               {{"--edition", "--user", "admin"}, "razorodesk: --edition needs a value\n"},
               {{"--edition", "7.0"}, "razorodesk: --edition: '7.0' is neither 9.0 nor 5.0\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.said);
    std::vector<std::string> argv = {RAZORODESK_EXE};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    Child host(argv, (dir_ / "razorodesk-options.log").string());
    EXPECT_EQ(host.Wait(10000), 2);
    EXPECT_EQ(ReadFile((dir_ / "razorodesk-options.log").string()), c.said);
  }
}

// Where the host looked for its registry and INI files when one is missing;
// the defaults (or the command line) stand in. Without XDG_RUNTIME_DIR it
// makes a private runtime folder, so Qt does not warn.
TEST_F(EndToEnd, MissingRegistryOrIniFileIsNamedAndTheHostGoesOn) {
  const std::filesystem::path client = dir_ / "drives" / "c" / "Zarada" / "Client";
  std::filesystem::create_directories(client);
  auto write = [](const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
  };
  write(dir_ / "nokey.reg", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Other]\n\"X\"=\"1\"\n");
  write(dir_ / "noini.reg",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\n\"ClientPath\"=\"C:\\\\Nowhere\\\\\"\n");
  write(dir_ / "good.reg",
        "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\n"
        "\"ClientPath\"=\"C:\\\\Zarada\\\\Client\\\\\"\n");
  write(client / "ZaradaC.ini", "[Server Information]\nComputerName=localhost\nServerPort=" +
                                    std::to_string(port_) + "\n[Login]\nUser=admin\n");
  const std::string drives = "DRIVES_ROOT=" + (dir_ / "drives").string();
  struct Case {
    std::string name, registry, said;
  } cases[] = {
      {"no REGISTRY_FILE", "", "REGISTRY_FILE is not set"},
      {"no registry file", (dir_ / "absent.reg").string(),
       "The registry file " + (dir_ / "absent.reg").string() + " (REGISTRY_FILE) does not exist"},
      {"no key", (dir_ / "nokey.reg").string(),
       "has no HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada ClientPath"},
      {"no INI file", (dir_ / "noini.reg").string(),
       "The client INI file " + (dir_ / "drives" / "c" / "Nowhere" / "ZaradaC.ini").string() +
           " does not exist"},
      {"all there", (dir_ / "good.reg").string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> env = {drives};
    if (!c.registry.empty()) env.push_back("REGISTRY_FILE=" + c.registry);
    // The command line names the server unless the INI file is read.
    std::vector<std::string> options = {"--user", "admin"};
    if (!c.said.empty()) options.insert(options.end(), {"--server", Server()});
    auto host = Headless(options, env);
    host->Send("wrong");
    EXPECT_EQ(host->Wait(10000), 1) << HeadlessLog();
    const std::string log = HeadlessLog();
    // The server was reached either way: the password was refused.
    EXPECT_NE(log.find("wrong user or password"), std::string::npos) << log;
    if (c.said.empty())
      EXPECT_EQ(log.find("the defaults are used"), std::string::npos) << log;
    else
      EXPECT_EQ(Count(log, c.said), 1u) << log;
    EXPECT_EQ(log.find("XDG_RUNTIME_DIR"), std::string::npos) << log;
  }
  struct stat st {};
  ASSERT_EQ(lstat((dir_ / ("razorodesk-runtime-" + std::to_string(getuid()))).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A port that takes the connection but never answers: the host gives up
// after the INI file's time-out and names the address once.
TEST_F(EndToEnd, ASilentServerGivesUpAfterTheTimeOut) {
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  ASSERT_EQ(listen(silent, 4), 0);  // connections wait in the backlog, unanswered
  socklen_t len = sizeof a;
  getsockname(silent, reinterpret_cast<sockaddr*>(&a), &len);
  const std::string where = "localhost:" + std::to_string(ntohs(a.sin_port));
  const std::filesystem::path client = dir_ / "drives" / "c" / "Zarada" / "Client";
  std::filesystem::create_directories(client);
  std::ofstream(dir_ / "zarada.reg") << "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\n"
                                        "\"ClientPath\"=\"C:\\\\Zarada\\\\Client\\\\\"\n";
  std::ofstream(client / "ZaradaC.ini")
      << "[Server Information]\nComputerName=localhost\nServerPort=" << ntohs(a.sin_port)
      << "\n[Host]\nTimeout=2\n";
  auto host = Headless({"--user", "admin"}, {"DRIVES_ROOT=" + (dir_ / "drives").string(),
                                             "REGISTRY_FILE=" + (dir_ / "zarada.reg").string()});
  host->Send("admin");
  const long long start = NowMs();
  EXPECT_EQ(host->Wait(15000), 1) << HeadlessLog();
  const long long took = NowMs() - start;
  EXPECT_GE(took, 1500);
  EXPECT_LT(took, 8000);
  EXPECT_EQ(Count(HeadlessLog(), where), 1u) << HeadlessLog();
  EXPECT_NE(HeadlessLog().find("cannot be reached"), std::string::npos) << HeadlessLog();
  close(silent);
}

// Under Xvfb without a window manager, with real windows and the host's
// own modal loop: a person double-clicks the program in the list, closes
// the error box with its OK button, and double-clicks the list again; the
// second error box shows that the click reached the list.
TEST_F(EndToEnd, ChildClicksTheProgramListAfterAnErrorBox) {
  if (std::getenv("ZARADA_HOST_UNDER_XVFB") == nullptr)
    GTEST_SKIP() << "run by TheProgramListTakesClicksAfterAnErrorBox";
  xtest::XClient x;
  ASSERT_TRUE(x.Connected());
  std::vector<std::string> env = {"QT_QPA_PLATFORM=xcb", std::string("DISPLAY=") + std::getenv("DISPLAY"),
                                  "TMPDIR=" + dir_.string()};
  if (const char* auth = std::getenv("XAUTHORITY")) env.push_back(std::string("XAUTHORITY=") + auth);
  Child host({RAZORODESK_EXE, "--server", Server(), "--user", "admin", "--company", "01", "--database",
              "DEMO", "--work-folder", std::string(TEST_PLUGINS_DIR) + "missing/", "--password-stdin"},
             (dir_ / "razorodesk-xvfb.log").string(), env);
  host.Send("admin");
  auto waitFor = [&](const std::string& title, bool shown) {
    for (int i = 0; i < 500; ++i) {
      if ((x.FindWindow(title) != 0) == shown) return true;
      usleep(20 * 1000);
    }
    return false;
  };
  const std::string mainTitle = "RazoroDesk 9.0 - admin @ 01/DEMO";
  ASSERT_TRUE(waitFor(mainTitle, true)) << ReadFile((dir_ / "razorodesk-xvfb.log").string());
  usleep(300 * 1000);  // mapped and painted
  const xcb_window_t main = x.FindWindow(mainTitle);
  // The list's first row: below the menu bar and the group box caption.
  const int rowX = 60, rowY = 48;
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    x.Click(main, rowX, rowY, 2);
    ASSERT_TRUE(waitFor("Error", true)) << "no error box: the double click did not reach the list";
    const xcb_window_t box = x.FindWindow("Error");
    auto [w, h] = x.Size(box);
    x.Click(box, w / 2, h - 8 - 12);  // the OK button, centred at the bottom
    ASSERT_TRUE(waitFor("Error", false)) << "the OK button did not close the box";
  }
  host.Signal(SIGTERM);
  EXPECT_EQ(host.Wait(10000), 0) << ReadFile((dir_ / "razorodesk-xvfb.log").string());
}

TEST(EndToEndUnderXvfb, TheProgramListTakesClicksAfterAnErrorBox) {
  if (std::getenv("ZARADA_HOST_UNDER_XVFB") != nullptr) GTEST_SKIP() << "already the child";
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  Child child({"/usr/bin/timeout", "90", "xvfb-run", "-a", "env", "ZARADA_HOST_UNDER_XVFB=1", exe,
               "--gtest_filter=EndToEnd.ChildClicksTheProgramListAfterAnErrorBox"},
              std::filesystem::temp_directory_path() / ("xvfb-e2e-" + std::to_string(getpid()) + ".log"));
  EXPECT_EQ(child.Wait(100000), 0);
}

}  // namespace
