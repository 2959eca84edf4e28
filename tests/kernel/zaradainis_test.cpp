/*
 * Checks how the server settings reader turns the registry key and ZaradaS.ini into a grid of
 * database settings, code-page modes and work-library folders. A test writes the registry, and
 * where it needs one the INI file, before it constructs TZaradaIniS, because the results are
 * already in the public fields once the constructor returns. The constructor's number is the
 * edition, and 50 leaves some cells unset that 90 fills. The last test sets a client reader beside
 * the server one and compares what both hold in their common base.
 */
#include "kernel/ZaradaIniS.h"

#include <gtest/gtest.h>

#include "kernel/PasswordScramble.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Variant.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo::test {
namespace {

using vcl::Variant;

class ZaradaIniSTest : public ConfigFixture {
 protected:
  // Takes extra by value so that ServerPath can be added to the test's own registry values. An
  // empty ini writes no file, which is how a test gets the settings of a missing one.
  void Server(const std::string& ini, std::map<std::string, std::string> extra = {}) {
    extra["ServerPath"] = "C:\\Srv";
    WriteRegistry(extra);
    if (!ini.empty()) WriteFile("C:\\Srv\\ZaradaS.ini", ini);
  }
  // Compares cells as text, so the integer 300 equals "300"; a test that cares about the type or
  // about an unset cell asks the Variant itself.
  static std::string Cell(const TZaradaIniS& ini, int row, int col) {
    return vcl::VarToStr(ini.DBSettings.GetElement({row, col}));
  }
};

TEST_F(ZaradaIniSTest, DefaultsOfTheDatabaseSettings) {
  Server("");
  TZaradaIniS ini(90);
  EXPECT_EQ(ini.Status, "");
  // The registry value has no trailing backslash; the reader adds it, and the file name and
  // folders are built on that form.
  EXPECT_EQ(ini.ServerPath, "C:\\Srv\\");
  EXPECT_EQ(ini.IniFileName, "C:\\Srv\\ZaradaS.ini");
  struct Case {
    int row, col;
    const char* value;
  } cases[] = {
      {0, 0, "Razoro"},     {0, 1, "sa"},         {0, 2, ""},     {0, 3, "MSSQL"},
      {0, 4, ""},           {0, 5, ""},           {0, 6, "300"},  {0, 7, "3000"},
      {1, 0, "RazoroTemp"}, {1, 1, "sa"},         {1, 2, ""},     {1, 3, "PARADOX"},
      {1, 4, ""},           {1, 5, "PostgreSQL"}, {1, 6, "300"},  {1, 7, "3000"},
      {2, 0, ""},           {2, 1, "211"},        {2, 2, "1024"}, {2, 3, "Chinese_Taiwan_Stroke_BIN"},
      {3, 0, "EDIDATA"},    {3, 1, "sa"},         {3, 2, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Cell(ini, c.row, c.col), c.value) << c.row << "," << c.col;
  // The loop above sees only text, so the integer type of the timeout needs its own check.
  EXPECT_EQ(ini.DBSettings.GetElement({0, 6}).Type(), vcl::varInteger);
  EXPECT_EQ(ini.DBKind, 0);
  EXPECT_FALSE(ini.SupportCallBack);
  EXPECT_EQ(ini.WorkDLLPaths->Count(), 1);
  EXPECT_EQ((*ini.WorkDLLPaths)[0], "C:\\Srv\\S_PKG\\");
}

TEST_F(ZaradaIniSTest, ValuesAndPasswordsAreRead) {
  // The key XXXXXX holds the main password in scrambled form and ends up readable in cell 0,2,
  // while EctPassword stays scrambled in cell 3,2.
  Server("[DBE Setting]\r\nMainAlias=Prod\r\nMainUserName=erp\r\nXXXXXX=" + ScramblePassword("s3cret!") +
         "\r\nTempPassword=" + ScramblePassword("") + "\r\nEctPassword=" + ScramblePassword("x") +
         "\r\nMainServerName=db1\r\nSystemControlAddress=  \r\nOtherSystemControlAddress=ctl2\r\n"
         "MainConnectionTimeOut=30\r\n"
         "[DBPasswordCtrl]\r\nComputerName=  pwhost \r\nServerPort=3000\r\nSupportCallBack=TRUE\r\n"
         "[CodePage]\r\nUICodePage=950\r\nDBCodePage=936\r\n"
         "[WorkDLLPath]\r\nP=Pkg\r\n");
  TZaradaIniS ini(90);
  EXPECT_EQ(Cell(ini, 0, 0), "Prod");
  EXPECT_EQ(Cell(ini, 0, 1), "erp");
  EXPECT_EQ(Cell(ini, 0, 2), "s3cret!");
  EXPECT_EQ(Cell(ini, 1, 2), "");                     // the stored form of an empty password
  EXPECT_EQ(Cell(ini, 3, 2), ScramblePassword("x"));  // kept as stored
  EXPECT_EQ(Cell(ini, 0, 5), "db1");
  EXPECT_EQ(Cell(ini, 0, 6), "30");
  // The blanks around the value in the file are trimmed.
  EXPECT_EQ(Cell(ini, 2, 0), "pwhost");
  EXPECT_EQ(Cell(ini, 2, 1), "3000");
  EXPECT_EQ(ini.SystemControlAddress, "db1");  // blank: the main server
  EXPECT_EQ(ini.OtherSystemControlAddress, "ctl2");
  EXPECT_TRUE(ini.SupportCallBack);
  EXPECT_EQ(ini.UIMode, 2);
  EXPECT_EQ(ini.DataMode, 2);
  // A relative entry is put below the server folder and closed with a backslash; it takes the
  // first place that S_PKG has by default.
  EXPECT_EQ((*ini.WorkDLLPaths)[0], "C:\\Srv\\Pkg\\");
}

// The type is matched without regard to case but as a whole word: "Db2" gives 2, while "DB2X"
// falls back to 0 like MSSQL.
TEST_F(ZaradaIniSTest, DatabaseKind) {
  struct Case {
    const char* type;
    int kind;
  } cases[] = {{"ORACLE", 1}, {"oracle", 1}, {"Db2", 2}, {"MSSQL", 0}, {"DB2X", 0}};
  for (const Case& c : cases) {
    Server(std::string("[DBE Setting]\r\nMainDBType=") + c.type + "\r\n");
    EXPECT_EQ(TZaradaIniS(90).DBKind, c.kind) << c.type;
  }
}

TEST_F(ZaradaIniSTest, EditionFiveLeavesItsUnreadKeysEmpty) {
  Server("[DBE Setting]\r\nMainServerName=db1\r\nMainCommandTimeOut=9\r\nTempDriverName=X\r\n");
  TZaradaIniS ini(50);
  // The cells must be Empty, not blank text: edition 90 would put db1 into 0,5 and default numbers
  // into the timeouts.
  for (auto [row, col] : {std::pair{0, 5}, {0, 6}, {0, 7}, {1, 5}, {1, 6}, {1, 7}})
    EXPECT_TRUE(ini.DBSettings.GetElement({row, col}).IsEmpty()) << row << "," << col;
  // The fallback from a blank control address to the main server does not happen here either,
  // though MainServerName is set.
  EXPECT_EQ(ini.SystemControlAddress, "");
  EXPECT_EQ(ini.OtherSystemControlAddress, "");
  EXPECT_EQ(Cell(ini, 0, 0), "Razoro");
}

TEST_F(ZaradaIniSTest, NoServerFolderReadsNoFileAndKeepsTheDefaults) {
  // A file in the current folder must not stand in for the server's; the
  // settings are those of a missing file.
  const AnsiString user = OSAccountName();
  for (const char* profileType : {"0", "1"}) {
    SCOPED_TRACE(profileType);
    WriteRegistry({{"ProfileType", profileType}});
    std::string cwd = vcl::GetCurrentDir();
    // With the root as current folder, a path built on an empty ServerPath would find the stray
    // files, and cell 0,0 would read "Stray".
    ASSERT_TRUE(vcl::SetCurrentDir(root_.string()));
    WriteFile((root_ / "ZaradaS.ini").string(), "[DBE Setting]\r\nMainAlias=Stray\r\n");
    WriteFile((root_ / "Profile" / user / "ZaradaS.ini").string(), "[DBE Setting]\r\nMainAlias=Stray\r\n");
    TZaradaIniS ini(90);
    // Restored before the checks, since the ASSERT below can leave the test early and later tests
    // would then run in the wrong folder.
    vcl::SetCurrentDir(cwd);
    EXPECT_EQ(ini.Status, "");
    EXPECT_EQ(ini.ServerPath, "");
    EXPECT_EQ(ini.IniFileName, "");
    EXPECT_EQ(Cell(ini, 0, 0), "Razoro");
    EXPECT_EQ(Cell(ini, 0, 1), "sa");
    EXPECT_EQ(Cell(ini, 1, 3), "PARADOX");
    EXPECT_EQ(Cell(ini, 2, 1), "211");
    EXPECT_EQ(Cell(ini, 3, 0), "EDIDATA");
    ASSERT_EQ(ini.WorkDLLPaths->Count(), 1);
    EXPECT_EQ((*ini.WorkDLLPaths)[0], "S_PKG\\");
  }

  // Without the registry key nothing is read at all.
  WriteEmptyRegistry();
  TZaradaIniS none(90);
  // Spelled out to pin the code itself; the last test compares the same case with
  // StatusNoRegistryKey.
  EXPECT_EQ(none.Status, "E;000015");
  EXPECT_TRUE(none.DBSettings.GetElement({0, 0}).IsEmpty());
  EXPECT_EQ(none.WorkDLLPaths->Count(), 0);
}

// The registry value replaces "sa" as the default user for rows 0 and 3, and a name in the INI
// file still wins, as "tmp" does in row 1.
TEST_F(ZaradaIniSTest, DefaultUserNameIsASetting) {
  Server("[DBE Setting]\r\nTempUserName=tmp\r\n", {{"DefaultDBUserName", "erpuser"}});
  TZaradaIniS ini(90);
  EXPECT_EQ(Cell(ini, 0, 1), "erpuser");
  EXPECT_EQ(Cell(ini, 1, 1), "tmp");
  EXPECT_EQ(Cell(ini, 3, 1), "erpuser");
}

TEST_F(ZaradaIniSTest, BadNumbersNameTheKey) {
  // One value for each way to fail: above the highest port 65535, no number at all, negative, and
  // an exponent where plain digits are wanted.
  struct Case {
    const char *section, *key, *value;
  } cases[] = {
      {"DBPasswordCtrl", "ServerPort", "99999"},
      {"DBPasswordCtrl", "ClientSocketPort", "x"},
      {"DBE Setting", "MainConnectionTimeOut", "-5"},
      {"DBE Setting", "TempCommandTimeOut", "1e3"},
  };
  for (const Case& c : cases) {
    Server(std::string("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
    try {
      TZaradaIniS ini(90);
      // Reached only if the constructor did not throw; it records the failure and lets the
      // remaining cases run.
      ADD_FAILURE() << c.key;
    } catch (const vcl::EConvertError& e) {
      EXPECT_NE(e.Message.find(c.key), std::string::npos) << e.Message;
      EXPECT_NE(e.Message.find("ZaradaS.ini"), std::string::npos) << e.Message;
    }
  }
}

// The client and the server reader read their shared part alike: the same
// sections in either file give the same code pages, modes, version and
// work-library folders (each below its own folder).
TEST_F(ZaradaIniSTest, TheClientAndTheServerReaderShareTheirCommonPart) {
  // B begins with a backslash, yet it must land below the reader's folder, as C:\Srv\Other\, and
  // not at the root of the drive.
  const std::string common =
      "[ProductVersion]\r\nVersion=9.0.0.0\r\n[CodePage]\r\nUICodePage=950\r\nDBCodePage=936\r\n"
      "[WorkDLLPath]\r\nA=Pkg\r\nB=\\Other\r\n";
  WriteRegistry({{"ServerPath", "C:\\Srv"}, {"ClientPath", "C:\\Cli"}});
  WriteFile("C:\\Srv\\ZaradaS.ini", common);
  WriteFile("C:\\Cli\\ZaradaC.ini", common + "[Server Information]\r\nComputerName=host1\r\n");
  for (int edition : {90, 50}) {
    TZaradaIniS server(edition);
    TZaradaIniC client(edition);
    // Read through the base class, so that the comparison covers the shared fields and not a
    // member of the same name in a derived reader.
    const TZaradaIniReader& s = server;
    const TZaradaIniReader& c = client;
    EXPECT_EQ(s.ProductVersion, "9.0.0.0");
    EXPECT_EQ(c.ProductVersion, s.ProductVersion);
    EXPECT_EQ(s.UICodePage, "950");
    EXPECT_EQ(c.UICodePage, s.UICodePage);
    EXPECT_EQ(c.DBCodePage, s.DBCodePage);
    EXPECT_EQ(s.UIMode, 2);
    EXPECT_EQ(c.UIMode, s.UIMode);
    EXPECT_EQ(s.DataMode, 2);
    EXPECT_EQ(c.DataMode, s.DataMode);
    EXPECT_EQ(c.SysCodePage, s.SysCodePage);
    ASSERT_EQ(s.WorkDLLPaths->Count(), 2);
    EXPECT_EQ((*s.WorkDLLPaths)[1], "C:\\Srv\\Other\\");
    ASSERT_EQ(c.WorkDLLPaths->Count(), 2);
    EXPECT_EQ((*c.WorkDLLPaths)[0], "C:\\Cli\\Pkg\\");
  }
  // Without the registry key both say so alike.
  WriteEmptyRegistry();
  TZaradaIniS server(90);
  TZaradaIniC client(90);
  EXPECT_EQ(server.Status, StatusNoRegistryKey);
  EXPECT_EQ(client.Status, server.Status);
  EXPECT_EQ(client.IniFileName, "");
}

}  // namespace
}  // namespace dizo::test
