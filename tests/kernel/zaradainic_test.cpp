/*
 * Checks how the client's settings are gathered from the registry, ZaradaC.ini and the process
 * code page. The registry names the client folder and says whether a per-account profile file may
 * replace the shared one; the chosen file then supplies code pages, servers, library folders and
 * message settings, with defaults for what is absent. Two editions, 90 and 50, differ in defaults,
 * in what they read and in when they work out the modes. The last test covers ClientConfig, which
 * reuses an earlier result and must notice each change to its sources. Tests change process-wide
 * state such as the code page, so each sets what it depends on before it builds a reader.
 */
#include "kernel/ZaradaIniC.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "platform/rtl/Exceptions.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo::test {
namespace {

using vcl::AnsiString;

// Builds the two inputs a reader needs, the registry and the client folder's file, on top of the
// configuration fixture.
class ZaradaIniCTest : public ConfigFixture {
 protected:
  // Empty text removes the file instead of writing an empty one, so a test can ask for the case of
  // no file. The registry is rewritten on each call, which also resets the client folder and the
  // profile type.
  void Client(const std::string& ini, const std::string& profileType = "0") {
    WriteRegistry({{"ClientPath", "C:\\Erp"}, {"ProfileType", profileType}});
    if (ini.empty())
      vcl::DeleteFile("C:\\Erp\\ZaradaC.ini");
    else
      WriteFile("C:\\Erp\\ZaradaC.ini", ini);
  }
  static std::vector<std::string> Lines(const vcl::TStrings& list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
    return lines;
  }
};

TEST(ZaradaCodePages, SystemCodePageAndModesOfBothEditions) {
  // Only edition 9.0 turns 1252 into 437; the East Asian pages pass through unchanged in these
  // samples.
  EXPECT_EQ(SystemCodePageText(1252, 90), "437");
  EXPECT_EQ(SystemCodePageText(1252, 50), "1252");
  EXPECT_EQ(SystemCodePageText(950, 90), "950");
  EXPECT_EQ(SystemCodePageText(936, 50), "936");

  // The editions disagree on 437: 9.0 gives mode 0 on a 950 system, while 5.0 gives mode 2 on a
  // 936 system. In both, 936 on a 950 system gives 4.
  struct Case {
    const char *ui, *sys;
    int edition;
    int mode;
  } cases[] = {
      {"950", "936", 90, 2}, {"936", "950", 90, 4}, {"936", "936", 90, 0}, {"437", "950", 90, 0},
      {"950", "950", 50, 2}, {"437", "936", 50, 2}, {"936", "950", 50, 4}, {"936", "437", 50, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(InterfaceModeOf(c.ui, c.sys, c.edition), c.mode) << c.ui << " on " << c.sys << " " << c.edition;

  // The first argument is the interface page and the second the database page. Only the pairs that
  // mix 950 and 936 need a mode, 2 or 1 by direction; equal pages and 437 give 0.
  EXPECT_EQ(DataModeOf("950", "936"), 2);
  EXPECT_EQ(DataModeOf("936", "950"), 1);
  EXPECT_EQ(DataModeOf("936", "936"), 0);
  EXPECT_EQ(DataModeOf("950", "950"), 0);
  EXPECT_EQ(DataModeOf("437", "950"), 0);

  // Blanks are trimmed and case is ignored, but the accepted words are a fixed set: "on" and "2"
  // count as off.
  for (const char* on : {"1", "Y", "yes", "True", " TRUE "}) EXPECT_TRUE(SupportCallBackOf(on)) << on;
  for (const char* off : {"0", "", "N", "on", "2"}) EXPECT_FALSE(SupportCallBackOf(off)) << off;
}

TEST_F(ZaradaIniCTest, CodePagesAndModesFromTheFile) {
  // Without a UICodePage line, edition 9.0 takes the system's page and 5.0 takes 936, while
  // DBCodePage falls back to 936 in both. So on a 950 system 9.0 pairs 950 with database 936 and
  // gets data mode 2, and 5.0 pairs 936 with 936 and gets 0.
  struct Case {
    vcl::UINT acp;
    const char* section;
    int edition;
    const char *sys, *ui, *db;
    int uiMode, dataMode;
  } cases[] = {
      {437, "", 90, "437", "437", "936", 0, 0},
      {437, "", 50, "437", "936", "936", 0, 0},
      {950, "UICodePage=936\r\nDBCodePage=950\r\n", 90, "950", "936", "950", 4, 1},
      {936, "UICodePage=950\r\nDBCodePage=936\r\n", 90, "936", "950", "936", 2, 2},
      {936, "UICodePage=437\r\n", 90, "936", "437", "936", 0, 0},
      {936, "UICodePage=437\r\n", 50, "936", "437", "936", 2, 0},
      {950, "", 90, "950", "950", "936", 2, 2},
      {950, "", 50, "950", "936", "936", 4, 0},
  };
  for (const Case& c : cases) {
    // Must come before the reader is built, because its constructor takes the system page from
    // here.
    vcl::SetACP(c.acp);
    Client(std::string("[Server Information]\r\nComputerName=host\r\n[CodePage]\r\n") + c.section);
    TZaradaIniC ini(c.edition);
    SCOPED_TRACE(std::to_string(c.acp) + " " + c.section + " " + std::to_string(c.edition));
    EXPECT_EQ(ini.SysCodePage, c.sys);
    EXPECT_EQ(ini.UICodePage, c.ui);
    EXPECT_EQ(ini.DBCodePage, c.db);
    EXPECT_EQ(ini.UIMode, c.uiMode);
    EXPECT_EQ(ini.DataMode, c.dataMode);
    EXPECT_EQ(ini.Status, "");
  }
}

TEST_F(ZaradaIniCTest, MissingKeyOrFolderKeepsTheDefaults) {
  vcl::SetACP(950);
  WriteEmptyRegistry();
  {
    TZaradaIniC ini(90);
    EXPECT_EQ(ini.Status, "E;000015");
    EXPECT_EQ(ini.ClientPath, "");
    EXPECT_EQ(ini.UICodePage, "950");
    EXPECT_EQ(ini.UIMode, 2);  // edition 9.0 works the modes out before reading
    EXPECT_EQ(ini.DataMode, 2);
    EXPECT_TRUE(ini.ServerList.IsEmpty());
    EXPECT_EQ(ini.UserFolderName, "Default");
    EXPECT_EQ(ini.ProfileType, "0");
  }
  {
    TZaradaIniC ini(50);
    EXPECT_EQ(ini.Status, "E;000015");
    EXPECT_EQ(ini.UICodePage, "936");
    // Working the mode out for 936 on a 950 system would give 4, so the 0 shows that this step was
    // not reached.
    EXPECT_EQ(ini.UIMode, 0);  // edition 5.0 only after reading
    EXPECT_EQ(ini.DataMode, 0);
  }
  // A key without a client folder: no status, nothing read.
  WriteRegistry({{"ProfileType", "0"}});
  std::string cwd = vcl::GetCurrentDir();
  // The current folder is given a ZaradaC.ini of its own: if an empty client path were joined with
  // the file name, the reader would pick it up and LangType would be CHT. The old folder is
  // restored before the checks, so a failing one does not leave the process elsewhere.
  ASSERT_TRUE(vcl::SetCurrentDir(root_.string()));
  WriteFile((root_ / "ZaradaC.ini").string(), "[Client Components]\r\nLangType=CHT\r\n");
  TZaradaIniC ini(90);
  vcl::SetCurrentDir(cwd);
  EXPECT_EQ(ini.Status, "");
  EXPECT_EQ(ini.ClientPath, "");
  EXPECT_EQ(ini.IniFileName, "");
  EXPECT_EQ(ini.LangType, "");
  EXPECT_EQ(ini.WorkDLLPaths->Count(), 0);
  // Without a registry file at all the key is missing too.
  unsetenv("REGISTRY_FILE");
  EXPECT_EQ(TZaradaIniC(90).Status, "E;000015");
}

TEST_F(ZaradaIniCTest, ServerList) {
  // A missing ComputerName line means the local host, but a line that names no host is an error
  // with its own status. Names are cut at semicolons and trimmed, and empty ones are dropped. The
  // port of 0 in the error rows is not compared.
  struct Case {
    const char* section;  // of [Server Information]
    std::vector<std::string> hosts;
    int port;
    const char* status;
  } cases[] = {
      {"", {"127.0.0.1"}, 211, ""},
      {"ComputerName=10.0.0.1;10.0.0.2;\r\nServerPort=4000\r\n", {"10.0.0.1", "10.0.0.2"}, 4000, ""},
      {"ComputerName= alpha ; beta \r\n", {"alpha", "beta"}, 211, ""},
      {"ComputerName=alpha;;beta;\r\n", {"alpha", "beta"}, 211, ""},
      {"ComputerName=\r\n", {}, 0, "E;000016"},
      {"ComputerName=;\r\n", {}, 0, "E;000016"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Client(std::string("[Server Information]\r\n") + c.section);
    TZaradaIniC ini(90);
    EXPECT_EQ(ini.Status, c.status);
    if (c.hosts.empty()) {
      EXPECT_TRUE(ini.ServerList.IsEmpty());
      EXPECT_EQ(ini.WorkDLLPaths->Count(), 0);  // not read after a missing address
      continue;
    }
    // The list is a two-row table: row 0 holds the hosts and row 1 the ports, with one column per
    // server. The single ServerPort value, or 211 without one, is repeated in each column.
    ASSERT_EQ(ini.ServerList.DimCount(), 2);
    EXPECT_EQ(ini.ServerList.LowBound(1), 0);
    EXPECT_EQ(ini.ServerList.HighBound(1), 1);
    ASSERT_EQ(ini.ServerList.HighBound(2), int(c.hosts.size()) - 1);
    for (int i = 0; i < int(c.hosts.size()); ++i) {
      EXPECT_EQ(ini.ServerList.GetElement({0, i}).AsString(), c.hosts[size_t(i)]);
      EXPECT_EQ(ini.ServerList.GetElement({1, i}).AsInteger(), c.port);
    }
  }
}

TEST_F(ZaradaIniCTest, BadServerPortNamesTheFile) {
  // Text, trailing letters and numbers outside the port range are all refused. The message must
  // name both the key and the file, so that the user can find the line to correct.
  for (const char* port : {"abc", "0", "70000", "-1", "21x"}) {
    Client(std::string("[Server Information]\r\nComputerName=h\r\nServerPort=") + port + "\r\n");
    try {
      TZaradaIniC ini(90);
      ADD_FAILURE() << "no exception for port " << port;
    } catch (const vcl::EConvertError& e) {
      EXPECT_NE(e.Message.find("ServerPort"), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find("ZaradaC.ini"), std::string::npos) << e.Message;
    }
  }
}

TEST_F(ZaradaIniCTest, ClientFolderGetsABackslashAndSettingsAreRead) {
  Client(
      "[Client Components]\r\nLangType=CHT\r\n[ProductVersion]\r\nVersion=9.0.1\r\n"
      "[Server Information]\r\nComputerName=srv\r\nSupportCallBack=yes\r\n"
      "[TaskMessageCenter Setting]\r\nCheckInterval=5\r\nLoginCheck=1\r\n");
  // The registry gives the folder without a trailing backslash; the reader adds it, and the paths
  // built from it rely on that. AutoCheckNewMsg and PopupMsg are not in the file, so their values
  // here are defaults.
  TZaradaIniC ini(90);
  EXPECT_EQ(ini.ClientPath, "C:\\Erp\\");
  EXPECT_EQ(ini.ProfilePath, "C:\\Erp\\");
  EXPECT_EQ(ini.IniFileName, "C:\\Erp\\ZaradaC.ini");
  EXPECT_EQ(ini.LangType, "CHT");
  EXPECT_EQ(ini.ProductVersion, "9.0.1");
  EXPECT_TRUE(ini.SupportCallBack);
  EXPECT_EQ(ini.CreateGifBeforeSendXq, "Y");
  EXPECT_EQ(ini.SignOffSenderIP, "127.0.0.1");
  EXPECT_EQ(ini.AutoCheckNewMsg, "1");
  EXPECT_EQ(ini.CheckInterval, "5");
  EXPECT_EQ(ini.PopupMsg, "1");
  EXPECT_EQ(ini.LoginCheck, "1");

  // Edition 5.0 reads neither the picture flag nor the message centre.
  TZaradaIniC old(50);
  EXPECT_EQ(old.LangType, "CHT");
  EXPECT_EQ(old.CreateGifBeforeSendXq, "");
  EXPECT_EQ(old.CheckInterval, "");

  // The opinion request's sender address, a setting of its own.
  for (const auto& [line, expected] : std::vector<std::pair<std::string, std::string>>{
           {"SignOffSenderIP=10.1.2.3", "10.1.2.3"}, {"SignOffSenderIP= ", "127.0.0.1"}, {"", "127.0.0.1"}}) {
    Client("[UserDefine]\r\n" + line + "\r\n");
    EXPECT_EQ(TZaradaIniC(90).SignOffSenderIP, expected) << line;
  }

  // No file at all: every default.
  Client("");
  TZaradaIniC bare(90);
  EXPECT_EQ(bare.LangType, "ENG");
  EXPECT_FALSE(bare.SupportCallBack);
  EXPECT_EQ(bare.LoginCheck, "0");
  EXPECT_EQ(bare.ServerList.GetElement({0, 0}).AsString(), "127.0.0.1");
}

TEST_F(ZaradaIniCTest, ProfileFolderOfTheAccount) {
  // The folder name depends on the account running the test, so the expected paths are built from
  // it.
  const AnsiString user = OSAccountName();
  ASSERT_FALSE(user.empty());
  const std::string profileIni = "C:\\Erp\\Profile\\" + user + "\\ZaradaC.ini";

  // Shared settings ("0") ignore a profile file.
  Client("[Client Components]\r\nLangType=ENG\r\n", "0");
  WriteFile(profileIni, "[Client Components]\r\nLangType=CHS\r\n");
  EXPECT_EQ(TZaradaIniC(90).LangType, "ENG");

  // With profile type "1" the file in the account's folder takes the place of the shared one, and
  // ProfilePath and IniFileName both follow it.
  Client("[Client Components]\r\nLangType=ENG\r\n", "1");
  {
    TZaradaIniC ini(90);
    EXPECT_EQ(ini.LangType, "CHS");
    EXPECT_EQ(ini.ProfilePath, "C:\\Erp\\Profile\\" + user + "\\");
    EXPECT_EQ(ini.IniFileName, profileIni);
    EXPECT_EQ(ini.UserFolderName, user);
    EXPECT_EQ(ini.ProfileType, "1");
  }
  // Without the profile file the client folder's file is read.
  ASSERT_TRUE(vcl::DeleteFile(profileIni));
  TZaradaIniC ini(90);
  EXPECT_EQ(ini.LangType, "ENG");
  EXPECT_EQ(ini.ProfilePath, "C:\\Erp\\");
  EXPECT_EQ(ini.IniFileName, "C:\\Erp\\ZaradaC.ini");
  // The account name is kept even when the shared file is the one in use, so it does not tell
  // which file was read; IniFileName does.
  EXPECT_EQ(ini.UserFolderName, user);
}

TEST(ZaradaProfileFolder, RefusesNamesThatLeaveTheFolder) {
  EXPECT_EQ(ProfileFolderOf("C:\\Erp\\", "user1"), "C:\\Erp\\Profile\\user1\\");
  EXPECT_EQ(ProfileFolderOf("C:\\Erp\\", "j.smith"), "C:\\Erp\\Profile\\j.smith\\");
  // The name becomes one path component, so anything that could point elsewhere is refused: empty
  // text, dot names, separators, a drive colon and control characters. A dot inside a name, as in
  // "j.smith", is fine.
  for (const char* bad : {"", ".", "..", "..\\x", "a\\b", "a/b", "C:x", "a\tb"})
    EXPECT_THROW(ProfileFolderOf("C:\\Erp\\", bad), vcl::EInOutError) << bad;
  EXPECT_THROW(ProfileFolderOf("C:\\Erp\\", std::string(257, 'u')), vcl::EInOutError);
}

TEST_F(ZaradaIniCTest, WorkLibraryFolders) {
  Client(
      "[Server Information]\r\nComputerName=h\r\n"
      "[WorkDLLPath]\r\nA=D:\\Pkg\r\nB=\\Pkg2\r\nC=Pkg3\r\nD=Sub\\Pkg4\\\r\nE=\r\n");
  TZaradaIniC ini(90);
  // A path with a drive is kept, while one with or without a leading backslash is placed under the
  // client folder. Each result ends in exactly one backslash, and the empty entry E adds nothing.
  EXPECT_EQ(Lines(*ini.WorkDLLPaths), (std::vector<std::string>{"D:\\Pkg\\", "C:\\Erp\\Pkg2\\",
                                                                "C:\\Erp\\Pkg3\\", "C:\\Erp\\Sub\\Pkg4\\"}));

  // Without any configured folder the list is not empty but holds the default C_PKG folder under
  // the client folder.
  Client("[Server Information]\r\nComputerName=h\r\n");
  EXPECT_EQ(Lines(*TZaradaIniC(90).WorkDLLPaths), std::vector<std::string>{"C:\\Erp\\C_PKG\\"});
}

TEST_F(ZaradaIniCTest, MalformedRegistryRaisesNamingTheFile) {
  // The section line lacks its closing bracket. Such a file must raise, unlike a missing key,
  // which only sets a status.
  vcl::WriteFileAtomic(root_ / "registry.reg",
                       "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada\r\n");
  try {
    TZaradaIniC ini(90);
    ADD_FAILURE() << "no exception";
  } catch (const vcl::ERegistryException& e) {
    EXPECT_NE(e.Message.find("registry.reg"), std::string::npos) << e.Message;
  }
}

// ClientConfig takes the folder and code page from memory while nothing
// they came from has changed: every kind of change between two calls is
// seen, and what it gives is what a new reader reads.
TEST_F(ZaradaIniCTest, ClientConfigSeesEveryChangeBetweenTwoCalls) {
  const std::string user = OSAccountName();
  const std::string ini936 = "[CodePage]\r\nUICodePage=936\r\n";
  // The host path of the same C:\Erp\ZaradaC.ini, for writing it directly through a stream and not
  // through the fixture.
  const std::string native = (root_ / "drives/c/Erp/ZaradaC.ini").string();
  // Each row changes one source of the snapshot. The first keeps the file's length, 936 becoming
  // 950, so a comparison of sizes alone would miss it. The code page row uses a file without a
  // UICodePage line, since only the default follows the process code page. In the profile row the
  // path stays the same and just the code page shows the change.
  struct Case {
    const char* how;
    std::string profileType;
    std::string ini;  // the client folder's file before the change
    std::function<void()> change;
    const char* path;
    const char* uiCodePage;
  } cases[] = {
      {"the file written in place, same size", "0", ini936,
       [&] { std::ofstream(native, std::ios::binary) << "[CodePage]\r\nUICodePage=950\r\n"; }, "C:\\Erp\\",
       "950"},
      {"the file replaced", "0", ini936,
       [&] { WriteFile("C:\\Erp\\ZaradaC.ini", "[CodePage]\r\nUICodePage=437\r\n"); }, "C:\\Erp\\", "437"},
      {"the file removed: the default of the system's code page", "0", "[CodePage]\r\nUICodePage=950\r\n",
       [&] { vcl::DeleteFile("C:\\Erp\\ZaradaC.ini"); }, "C:\\Erp\\", "936"},
      {"the process code page changed, the default with it", "0", "[Client Components]\r\nLangType=CHS\r\n",
       [&] { vcl::SetACP(950); }, "C:\\Erp\\", "950"},
      {"another client folder in the registry", "0", ini936,
       [&] {
         WriteFile("C:\\Erp2\\ZaradaC.ini", "[CodePage]\r\nUICodePage=950\r\n");
         WriteRegistry({{"ClientPath", "C:\\Erp2"}});
       },
       "C:\\Erp2\\", "950"},
      {"another registry file", "0", ini936,
       [&] {
         vcl::WriteFileAtomic(root_ / "other.reg",
                              "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                              "\"ClientPath\"=\"C:\\\\Erp3\\\\\"\r\n");
         setenv("REGISTRY_FILE", (root_ / "other.reg").c_str(), 1);
       },
       "C:\\Erp3\\", "936"},
      {"the profile's file appears", "1", ini936,
       [&] { WriteFile("C:\\Erp\\Profile\\" + user + "\\ZaradaC.ini", "[CodePage]\r\nUICodePage=950\r\n"); },
       "C:\\Erp\\", "950"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // Undoes what earlier rows leave behind: another code page, another registry file and a
    // profile file that would take precedence when the type is "1".
    vcl::SetACP(936);
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    vcl::DeleteFile("C:\\Erp\\Profile\\" + user + "\\ZaradaC.ini");
    Client(c.ini, c.profileType);
    // Settled: the files' times lie well before the first call, which is kept.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const TConfigSnapshot first = ClientConfig();
    EXPECT_EQ(first.Path, "C:\\Erp\\");
    // Guards the table itself: if the expected result equalled the starting one, a stale snapshot
    // would pass unnoticed.
    EXPECT_TRUE(first.Path != c.path || first.UICodePage != c.uiCodePage) << "the change shows";
    EXPECT_TRUE(first.Current());
    EXPECT_EQ(ClientConfig().UICodePage, first.UICodePage);
    c.change();
    // The snapshot taken before the change must itself report that it is out of date, without a
    // new call to ClientConfig.
    EXPECT_FALSE(first.Current());
    // At once, and again once the change has settled.
    for (int round = 0; round < 2; ++round) {
      const TConfigSnapshot after = ClientConfig();
      EXPECT_EQ(after.Path, c.path) << round;
      EXPECT_EQ(after.UICodePage, c.uiCodePage) << round;
      TZaradaIniC fresh;
      EXPECT_EQ(after.Path, fresh.ClientPath) << round;
      EXPECT_EQ(after.UICodePage, fresh.UICodePage) << round;
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
  }
  // Files just written are not relied on: written again at once, the second
  // text is read.
  for (int i = 0; i < 10; ++i) {
    // Rewriting the registry with the default type "0" also keeps the profile file left by the
    // last row out of play. Both texts have the same length and are written moments apart, so
    // neither size nor a coarse file time can be counted on to tell them apart; repeating it makes
    // a coincidence of times more likely to show.
    Client(ini936);
    EXPECT_EQ(ClientConfig().UICodePage, "936");
    std::ofstream(native, std::ios::binary) << "[CodePage]\r\nUICodePage=950\r\n";
    EXPECT_EQ(ClientConfig().UICodePage, "950");
  }
}

}  // namespace
}  // namespace dizo::test
