/*
 * Loads the server's settings in one pass during construction: code page defaults first, then the
 * INI file's location from the registry, then the file's values, with a default for each missing
 * key. The values land in a table of variants, four rows by eight columns, and in a few plain
 * fields. The base class supplies the shared steps and holds the status and the list of sources. A
 * memoised function at the end hands out only the folder, file name and code pages, rereading when
 * a source has changed.
 */
#include "kernel/ZaradaIniS.h"

#include "kernel/PasswordScramble.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TZaradaIniS)

AnsiString TZaradaIniS::DefaultDBUserName() {
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  AnsiString name;
  if (reg.OpenKeyReadOnly(ZaradaRegistryKey)) name = reg.ReadString("DefaultDBUserName");
  return name.empty() ? AnsiString("sa") : name;
}

// The table must exist before Read, which stores into its elements. Read's result is dropped here,
// so a missing registry key shows only in Status.
TZaradaIniS::TZaradaIniS(int edition) : DBSettings(VarArrayCreate({0, 3, 0, 7}, varVariant)) {
  Read(edition);
}

TZaradaIniS::~TZaradaIniS() = default;

bool TZaradaIniS::Read(int edition) {
  const bool e90 = edition >= 90;
  ReadDefaultCodePages(edition);
  if (!LocateIniFile("ServerPath", "ZaradaS.ini", ServerPath)) return false;

  // Without a server folder no file is read, and every setting takes its
  // default as from a missing file.
  if (!IniFileName.empty()) Sources.push_back(TConfigSource::Of(IniFileName));
  TMemIniFile ini(IniFileName);
  const char* dbe = "DBE Setting";
  const AnsiString defaultUser = DefaultDBUserName();
  auto put = [this](int row, int col, const Variant& v) { DBSettings.PutElement({row, col}, v); };
  auto str = [&ini](const char* section, const char* key, const AnsiString& def) {
    return Variant(ini.ReadString(section, key, def));
  };
  auto num = [&ini](const char* section, const char* key, Integer def, Integer lo, Integer hi) {
    return Variant(ReadCheckedInteger(ini, section, key, def, lo, hi));
  };
  const Integer maxInt = 0x7fffffff;

  ReadCodePages(ini, edition);

  put(dbrMain, 0, str(dbe, "MainAlias", "Razoro"));
  put(dbrMain, 1, str(dbe, "MainUserName", defaultUser));
  put(dbrMain, 2, Variant(UnscramblePassword(ini.ReadString(dbe, "XXXXXX", ""))));
  AnsiString mainType = ini.ReadString(dbe, "MainDBType", "MSSQL");
  put(dbrMain, 3, Variant(mainType));
  put(dbrMain, 4, str(dbe, "MainDBName", ""));
  // Below edition 90, columns 5 to 7 of this row stay unassigned.
  if (e90) {
    AnsiString mainServer = ini.ReadString(dbe, "MainServerName", "");
    put(dbrMain, 5, Variant(mainServer));
    SystemControlAddress = ini.ReadString(dbe, "SystemControlAddress", "");
    // Trim serves only the test: a blank address gives way to the main server, any other keeps its
    // spaces.
    if (Trim(SystemControlAddress).empty()) SystemControlAddress = mainServer;
    OtherSystemControlAddress = ini.ReadString(dbe, "OtherSystemControlAddress", "");
    if (Trim(OtherSystemControlAddress).empty()) OtherSystemControlAddress = mainServer;
    put(dbrMain, 6, num(dbe, "MainConnectionTimeOut", 300, 0, maxInt));
    put(dbrMain, 7, num(dbe, "MainCommandTimeOut", 3000, 0, maxInt));
  }

  put(dbrTemp, 0, str(dbe, "TempAlias", "RazoroTemp"));
  put(dbrTemp, 1, str(dbe, "TempUserName", defaultUser));
  put(dbrTemp, 2, Variant(UnscramblePassword(ini.ReadString(dbe, "TempPassword", ""))));
  put(dbrTemp, 3, str(dbe, "TempDBType", "PARADOX"));
  put(dbrTemp, 4, str(dbe, "TempDBName", ""));
  if (e90) {
    put(dbrTemp, 5, str(dbe, "TempDriverName", "PostgreSQL"));
    put(dbrTemp, 6, num(dbe, "TempConnectionTimeOut", 300, 0, maxInt));
    put(dbrTemp, 7, num(dbe, "TempCommandTimeOut", 3000, 0, maxInt));
  }

  put(dbrControl, 0, Variant(Trim(ini.ReadString("DBPasswordCtrl", "ComputerName", ""))));
  put(dbrControl, 1, num("DBPasswordCtrl", "ServerPort", 211, 1, 65535));
  put(dbrControl, 2, num("DBPasswordCtrl", "ClientSocketPort", 1024, 1, 65535));
  SupportCallBack = SupportCallBackOf(ini.ReadString("DBPasswordCtrl", "SupportCallBack", "0"));
  put(dbrControl, 3, str(dbe, "DataBaseCodeOrder", "Chinese_Taiwan_Stroke_BIN"));

  put(dbrExchange, 0, str(dbe, "EctAlias", "EDIDATA"));
  put(dbrExchange, 1, str(dbe, "EctUserName", defaultUser));
  put(dbrExchange, 2, str(dbe, "EctPassword", ""));

  AnsiString kind = UpperCase(mainType);
  // Compared in upper case, so "Oracle" gives 1, while column 3 keeps the file's spelling; the
  // default "MSSQL" gives 0.
  DBKind = kind == "ORACLE" ? 1 : kind == "DB2" ? 2 : 0;

  ReadWorkDLLFolders(ini, ServerPath, "S_PKG\\", *WorkDLLPaths);
  return true;
}

TConfigSnapshot ServerConfig() {
  // One memo serves all callers. The reader lives only inside the lambda, so the passwords it read
  // are not kept in the snapshot.
  static TConfigMemo memo;
  return memo.Get([] {
    TZaradaIniS ini;
    return TConfigSnapshot::Of(ini, ini.ServerPath);
  });
}

}  // namespace dizo
