// The server configuration: the registry key that names the server folder,
// and the server INI file "ZaradaS.ini" in that folder or in the user's
// profile folder below it. Created where needed, read in the constructor,
// freed after reading.
//
// The database passwords are held in memory only: nothing here logs, shows
// or stores them.
#pragma once

#include <memory>

#include "kernel/ZaradaIniC.h"

namespace dizo {

// Rows of the database-settings table.
enum TDBSettingRow { dbrMain = 0, dbrTemp = 1, dbrControl = 2, dbrExchange = 3 };

class TZaradaIniS : public TZaradaIniReader {
  VCL_CLASS(TZaradaIniS, TZaradaIniReader)
  // Reads the registry and "ZaradaS.ini" as the given edition does.
  explicit TZaradaIniS(int edition = EDITION);
  ~TZaradaIniS() override;

  // Ends with a backslash; empty when not set, and then no file is read:
  // the settings keep the defaults of a missing file.
  AnsiString ServerPath;
  // Rows 0 to 3 (TDBSettingRow) by columns 0 to 7: alias, user name,
  // password, database type, database name, server or driver name,
  // connection time-out, command time-out (the control row: computer name,
  // server port, client socket port, code order).
  vcl::OleVariant DBSettings;
  // 1 for an "ORACLE" main database, 2 for "DB2", else 0.
  Byte DBKind = 0;
  AnsiString SystemControlAddress;
  AnsiString OtherSystemControlAddress;

  // The database user name a missing user-name key stands for: the registry
  // value "DefaultDBUserName" of the key, "sa" when it is not set.
  static AnsiString DefaultDBUserName();

 private:
  bool Read(int edition);
};

// ServerPath, the INI file and the code pages as a new TZaradaIniS reads
// them; the files are not read again while they are unchanged
// (TConfigSnapshot::Current).
TConfigSnapshot ServerConfig();

}  // namespace dizo
