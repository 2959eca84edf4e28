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

#include "tests/standins/razorodesk/Workplace.h"

namespace dizo::test {

namespace fs = std::filesystem;

class Dizo27EndToEnd : public e2e::Workplace {
 protected:
  void SetUp() override {
    StartWorkplace("dizo27-e2e");
    LinkClientFiles();
  }
  fs::path Client() const { return ClientDir(); }
  // The interface language: "CHS", "CHT" or "ENG"; its code page unless one
  // is given (edition 5.0 shows English over the GB interface).
  void WriteClientIni(const std::string& language, const std::string& codePage = "") {
    codePage_ = !codePage.empty() ? codePage : language == "CHT" ? "950" : language == "ENG" ? "437" : "936";
    std::ofstream(Client() / "ZaradaC.ini")
        << "[Client Components]\r\nLangType=" << language
        << "\r\n[Server Information]\r\nComputerName=localhost\r\nServerPort=" << port_
        << "\r\n[CodePage]\r\nUICodePage=" << codePage_ << "\r\nDBCodePage=936\r\n";
  }
  // The host with the plug-in of the edition ("9.0" or "5.0"); edition 5.0
  // finds the demo local data dictionary in the client's data folder, as
  // scripts/run puts it there. ExtraEnv: further "NAME=VALUE" settings.
  std::unique_ptr<e2e::Child> Host(const std::string& edition = "9.0",
                                   const std::vector<std::string>& ExtraEnv = {}) {
    if (edition == "5.0" && !fs::exists(Client() / "C_DATA" / "DDFDCHS.cds")) {
      e2e::Child maker({MAKE_DICTIONARY_EXE, (Client() / "C_DATA").string()}, (dir_ / "dictionary.log").string());
      EXPECT_EQ(maker.Wait(), 0) << e2e::ReadFile((dir_ / "dictionary.log").string());
    }
    auto env = HostEnvironment();
    env.insert(env.end(), {"ANSI_CODEPAGE=" + codePage_, "TMPDIR=" + dir_.string()});
    env.insert(env.end(), ExtraEnv.begin(), ExtraEnv.end());
    auto args = HostArguments(PLUGINS_DIR);
    if (edition != "9.0") args.insert(args.end(), {"--edition", edition});
    return std::make_unique<e2e::Child>(args, (dir_ / "razorodesk.log").string(), env);
  }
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
  // Runs statements on the server's database and commits them.
  void ExecSql(const std::string& sql) const {
    const std::string command =
        "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.executescript(sys.argv[2]); "
        "c.commit()\" '" +
        (dir_ / "data" / "DEMO.db").string() + "' \"" + sql + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << sql;
  }
  // The first line of a query's answer without its line break.
  std::string QueryLine(const std::string& sql) const {
    std::string s = Query(sql);
    if (const size_t end = s.find_first_of("\r\n"); end != std::string::npos) s.erase(end);
    return s;
  }

  // Logs in, starts a new change order of type EC01 with a body line for
  // the main item and opens that line's component-line window, held.
  void OpenComponentLinesOfANewLine(e2e::Child& host, const std::string& item) {
    host.Send("admin");
    ASSERT_TRUE(host.WaitFor("event ready")) << HostLog();
    Do(host, "open DIZO27C 1", "event start DIZO27C 0");
    for (const auto& [command, answer] : std::vector<std::pair<std::string, std::string>>{
             {"focus DIZO27C edTA001", "event focus"},
             {"type DIZO27C EC01", "event typed"},
             {"key DIZO27C Tab", "event key"},
             {"focus DIZO27C gdBody1", "event focus"},
             {"key DIZO27C Right", "event key"},
             {"type DIZO27C " + item, "event typed"},
             {"key DIZO27C Enter", "event key"}})
      Do(host, command, answer);
    host.Send("modal-hold");
    Do(host, "click DIZO27C btnFoot", "event modal-held");
  }
  // Closes the change-order program and ends the host cleanly.
  void CloseAndQuit(e2e::Child& host) {
    Do(host, "close DIZO27C", "event closed DIZO27C");
    host.CloseInput();
    EXPECT_EQ(host.Wait(), 0) << HostLog();
  }
  // The bytes in hexadecimal, as the host's "messages" command tells them.
  static std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
      out += digits[c >> 4];
      out += digits[c & 15];
    }
    return out;
  }

  std::string codePage_ = "936";
};

}  // namespace dizo::test
