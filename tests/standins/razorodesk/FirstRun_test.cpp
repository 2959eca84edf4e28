// A new user's first runs: scripts/run as a process (on the build folder as
// it is, the host offscreen, a demo folder of the test's own) and the
// application server's checks at start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/standins/razorodesk/Processes.h"

namespace {

using namespace e2e;

class FirstRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("firstrun-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // scripts/run with options; its standard error in run.log.
  std::unique_ptr<Child> Run(const std::vector<std::string>& options) {
    std::vector<std::string> argv = {"/bin/bash", std::string(SCRIPTS_DIR) + "run"};
    argv.insert(argv.end(), options.begin(), options.end());
    return std::make_unique<Child>(
        argv, (dir_ / "run.log").string(),
        std::vector<std::string>{"ZARADA_RUN_PREBUILT=1", "BUILD_DIR=" BUILD_ROOT,
                                 "ZARADA_DEMO_DIR=" + (dir_ / "demo").string(), "TMPDIR=" + dir_.string()});
  }
  std::string RunLog() { return ReadFile((dir_ / "run.log").string()); }
  std::filesystem::path Ini() const {
    return dir_ / "demo" / "drives" / "c" / "Zarada" / "Client" / "ZaradaC.ini";
  }
  std::filesystem::path Registry() const { return dir_ / "demo" / "zarada.reg"; }
  // The port the run's server listened on ("run: application server on localhost:PORT ...").
  static std::string PortOf(const Child& run) {
    for (const auto& l : run.Lines)
      if (l.rfind("run: application server on localhost:", 0) == 0)
        return l.substr(l.find(':', 10) + 1, l.find(' ', 36) - l.find(':', 10) - 1);
    return "";
  }

  std::filesystem::path dir_;
};

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// A database file as a server before the stored layout version made it:
// tables, a row, and user_version 0.
void MakeOldDatabase(const std::filesystem::path& file) {
  const std::filesystem::path script = file.parent_path() / "make_old.py";
  Write(script,
        "import sqlite3, sys\n"
        "c = sqlite3.connect(sys.argv[1])\n"
        "c.execute('CREATE TABLE ATTACH (KeyText TEXT)')\n"
        "c.execute(\"INSERT INTO ATTACH VALUES ('mine')\")\n"
        "c.commit()\n");
  ASSERT_EQ(std::system(("python3 '" + script.string() + "' '" + file.string() + "'").c_str()), 0);
  std::filesystem::remove(script);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// With -- --control the host takes its commands from the run's input and
// ends at the end of it.
TEST_F(FirstRun, TheUsersIniAndRegistryEditsSurviveTheNextRun) {
  auto first = Run({"--headless", "--", "--control"});
  ASSERT_TRUE(first->WaitFor("event login ok admin", 60000)) << RunLog();
  first->Send("programs");
  EXPECT_TRUE(first->WaitFor("event program DIZO27C")) << RunLog();
  first->CloseInput();
  EXPECT_TRUE(first->WaitFor("event bye")) << RunLog();
  first->Wait(20000);
  const std::string port1 = PortOf(*first);
  ASSERT_FALSE(port1.empty());
  std::string ini = ReadFile(Ini().string());
  EXPECT_NE(ini.find("ServerPort=" + port1 + "\n"), std::string::npos) << ini;
  // The user's edits: a comment, a changed entry, a section of their own;
  // in the registry a value of their own and a stale library path.
  ini = Replace(ini, "[Server Information]\n", "[Server Information]\n; the office server\n");
  ini = Replace(ini, "Timeout=10", "Timeout=7");
  Write(Ini(), ini + "[Mine]\nKeep=yes\n");
  std::string reg = ReadFile(Registry().string());
  reg = Replace(reg, "\"UseKBIG5\"=\"0\"\n", "\"UseKBIG5\"=\"0\"\n\"Mine\"=\"1\"\n");
  const size_t lib = reg.find("\"InprocServer32\"=\"");
  ASSERT_NE(lib, std::string::npos) << reg;
  const std::string module = reg.substr(lib, reg.find('\n', lib) - lib);
  reg.replace(lib, module.size(), "\"InprocServer32\"=\"/old/module.so\"");
  Write(Registry(), reg);

  auto second = Run({"--headless", "--", "--control"});
  ASSERT_TRUE(second->WaitFor("event login ok admin", 60000)) << RunLog();
  second->CloseInput();
  EXPECT_TRUE(second->WaitFor("event bye")) << RunLog();
  second->Wait(20000);
  const std::string port2 = PortOf(*second);
  ASSERT_FALSE(port2.empty());
  ini = ReadFile(Ini().string());
  for (const std::string& line :
       std::vector<std::string>{"; the office server\n", "Timeout=7\n", "[Mine]\nKeep=yes\n",
                                "ServerPort=" + port2 + "\n", "Path1=C:\\Zarada\\Client\\Programs\\\n"})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in\n" << ini;
  if (port1 != port2) {
    EXPECT_EQ(ini.find("ServerPort=" + port1 + "\n"), std::string::npos) << ini;
  }
  reg = ReadFile(Registry().string());
  EXPECT_NE(reg.find("\"Mine\"=\"1\"\n"), std::string::npos) << reg;
  EXPECT_NE(reg.find(module + "\n"), std::string::npos) << reg;
  EXPECT_EQ(reg.find("/old/module.so"), std::string::npos) << reg;
}

// The language chosen for a run is written into the INI file and stays for
// the runs without one; edition 5.0's English keeps the GB code page.
TEST_F(FirstRun, TheLanguageOfARunGoesIntoTheIniFile) {
  for (const auto& [options, language, codePage] :
       {std::tuple{std::vector<std::string>{"--language", "CHT"}, "CHT", "950"},
        std::tuple{std::vector<std::string>{}, "CHT", "950"},
        std::tuple{std::vector<std::string>{"--language", "ENG"}, "ENG", "437"},
        // Edition 5.0 shows English over the GB interface.
        std::tuple{std::vector<std::string>{"--edition", "5.0", "--language", "ENG"}, "ENG", "936"}}) {
    SCOPED_TRACE(language);
    std::vector<std::string> argv = {"--headless"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", "--control"});
    auto run = Run(argv);
    ASSERT_TRUE(run->WaitFor("event login ok admin", 60000)) << RunLog();
    run->CloseInput();
    EXPECT_TRUE(run->WaitFor("event bye")) << RunLog();
    run->Wait(20000);
    const std::string ini = ReadFile(Ini().string());
    EXPECT_NE(ini.find(std::string("LangType=") + language + "\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find(std::string("UICodePage=") + codePage + "\n"), std::string::npos) << ini;
  }
}

TEST_F(FirstRun, AHeadlessRunWithAWrongPasswordEndsWithItsMessage) {
  auto run = Run({"--headless", "--user", "admin", "--password", "wrong"});
  const long long start = NowMs();
  EXPECT_EQ(run->Wait(30000), 1) << RunLog();
  EXPECT_LT(NowMs() - start, 30000);
  EXPECT_NE(RunLog().find("razorodesk: Error: "), std::string::npos) << RunLog();
  EXPECT_NE(RunLog().find("(Login failed: wrong user or password)"), std::string::npos) << RunLog();
}

// A demo database of an older layout is kept beside under a dated name, a
// new one is made, and the run goes on to the login.
TEST_F(FirstRun, AnOlderDemoDatabaseIsKeptBesideAndMadeAnew) {
  const std::filesystem::path server = dir_ / "demo" / "server";
  std::filesystem::create_directories(server);
  MakeOldDatabase(server / "DEMO.db");
  auto run = Run({"--headless", "--user", "admin", "--password", "wrong"});
  EXPECT_EQ(run->Wait(30000), 1) << RunLog();
  EXPECT_NE(RunLog().find("was made for version 0 of the tables"), std::string::npos) << RunLog();
  EXPECT_NE(RunLog().find("the old demo database is kept as"), std::string::npos) << RunLog();
  EXPECT_NE(RunLog().find("(Login failed: wrong user or password)"), std::string::npos)
      << "the new database answers the login: " << RunLog();
  int keptFiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(server))
    if (entry.path().filename().string().rfind("DEMO.db.old-", 0) == 0 &&
        entry.path().filename().string().find("-wal") == std::string::npos &&
        entry.path().filename().string().find("-shm") == std::string::npos) {
      ++keptFiles;
      const std::string kept = ReadFile(entry.path().string());
      EXPECT_NE(kept.find("CREATE TABLE ATTACH (KeyText TEXT)"), std::string::npos)
          << "the old table is kept";
      EXPECT_NE(kept.find("mine"), std::string::npos) << "the old row is kept";
    }
  EXPECT_EQ(keptFiles, 1);
}

// A run that started well runs until Ctrl-C, which ends the host and the
// server, and the run with status 0.
TEST_F(FirstRun, AHeadlessRunStopsCleanlyOnCtrlC) {
  auto run = Run({"--headless", "--", "--work-folder", std::string(TEST_PLUGINS_DIR) + "good/"});
  for (int i = 0; i < 1500 && RunLog().find("the host runs headless") == std::string::npos; ++i)
    usleep(20 * 1000);
  ASSERT_NE(RunLog().find("stop it with Ctrl-C"), std::string::npos) << RunLog();
  run->SignalGroup(SIGINT);
  EXPECT_EQ(run->Wait(20000), 0) << RunLog();
  EXPECT_NE(ReadFile((dir_ / "demo" / "appserver.log").string()).find("appserver: stopped"),
            std::string::npos);
}

// A user named without a password: the password is read from standard input.
TEST_F(FirstRun, AUserWithoutPasswordGivesItOnStandardInput) {
  struct Case {
    const char *user, *typed, *event;
  } cases[] = {{"wangxm", "1234", "event login ok wangxm"}, {"lixh", "admin", "event login failed"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.user);
    auto run = Run({"--headless", "--user", c.user, "--", "--control"});
    run->Send(c.typed);
    EXPECT_TRUE(run->WaitFor(c.event, 60000)) << RunLog();
    run->CloseInput();
    run->Wait(20000);
  }
}

TEST_F(FirstRun, AnOptionWithoutItsValueSaysSoInOneLine) {
  struct Case {
    std::vector<std::string> options;
    std::string line;
  } cases[] = {{{"--user"}, "run: --user needs a value (a user name)\n"},
               {{"--user", "--headless"}, "run: --user needs a value (a user name)\n"},
               {{"--edition"}, "run: --edition needs a value (9.0 or 5.0)\n"},
               {{"--edition", ""}, "run: --edition needs a value (9.0 or 5.0)\n"},
               {{"--password"}, "run: --password needs a value (the user's password)\n"},
               {{"--edition", "7.0"}, "run: --edition must be 9.0 or 5.0\n"},
               {{"--language"}, "run: --language needs a value (CHS, CHT or ENG)\n"},
               {{"--language", "FR"}, "run: --language must be CHS, CHT or ENG\n"},
               {{"--nonsense"}, "run: unknown option '--nonsense' (see the head of scripts/run)\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto run = Run(c.options);
    EXPECT_EQ(run->Wait(10000), 2);
    EXPECT_EQ(RunLog(), c.line);
  }
}

// The application server refuses what cannot work at its start, naming it.
TEST_F(FirstRun, TheServerRefusesABadDataFolderOrOptionAtItsStart) {
  const std::filesystem::path bad = dir_ / "bad";
  std::filesystem::create_directories(bad);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string content;  // DEMO.db in the folder bad/ when not empty ("-" for an empty file)
    std::vector<std::string> said;
  } cases[] = {
      {"missing folder",
       {"--data", (dir_ / "absent").string()},
       "",
       {"the data folder " + (dir_ / "absent").string() + " does not exist", "--init-demo"}},
      {"not a database",
       {"--data", bad.string()},
       "this is not a database, only some text",
       {(bad / "DEMO.db").string() + " is not a database", "remove it", "--init-demo"}},
      {"empty file",
       {"--data", bad.string()},
       "-",
       {(bad / "DEMO.db").string() + " holds no tables", "--init-demo"}},
      {"older layout",
       {"--data", bad.string()},
       "old",
       {(bad / "DEMO.db").string() + " was made for version 0 of the tables and this server needs version",
        "--init-demo"}},
      {"bad option",
       {"--data", bad.string(), "--prot", "211"},
       "",
       {"unknown option '--prot'", "usage: appserver"}},
      {"value missing", {"--data"}, "", {"--data needs a value", "usage: appserver"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(bad / "DEMO.db");
    if (c.content == "old")
      MakeOldDatabase(bad / "DEMO.db");
    else if (!c.content.empty())
      Write(bad / "DEMO.db", c.content == "-" ? "" : c.content);
    std::vector<std::string> argv = {APPSERVER_EXE};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    argv.insert(argv.end(), {"--port", std::to_string(FreePort()), "--listen", "127.0.0.1"});
    Child server(argv, (dir_ / "appserver.log").string());
    EXPECT_EQ(server.Wait(10000), 2);
    const std::string log = ReadFile((dir_ / "appserver.log").string());
    for (const auto& part : c.said) EXPECT_NE(log.find(part), std::string::npos) << part << " in " << log;
  }
}

}  // namespace
