// The client configuration: the registry key that names the client folder,
// and the client INI file "ZaradaC.ini" in that folder or in the user's
// profile folder below it. A reader is created where a value is needed and
// freed right after; it reads everything in its constructor.
//
// The helpers above the class are shared with the server reader
// (ZaradaIniS.h); those that differ between the editions take the edition.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"

namespace dizo {

using vcl::AnsiString;
using vcl::Byte;

// HKEY_LOCAL_MACHINE, read only.
inline constexpr const char* ZaradaRegistryKey = "Software\\Vad\\Zarada";

// Status texts of the readers.
inline constexpr const char* StatusNoRegistryKey = "E;000015";
inline constexpr const char* StatusNoServerAddress = "E;000016";

// The system's ANSI code page as text. Edition 9.0 knows "936", "950" and
// "437" (every other code page counts as "437"); edition 5.0 keeps the number.
AnsiString SystemCodePageText(vcl::UINT ansiCodePage, int edition);
// The interface conversion mode: 0 none, 2 GB to Big5, 4 a GB interface on a
// Big5 system.
Byte InterfaceModeOf(const AnsiString& uiCodePage, const AnsiString& sysCodePage, int edition);
// The data conversion mode: 0 none, 1 Big5 to GB, 2 GB to Big5.
Byte DataModeOf(const AnsiString& uiCodePage, const AnsiString& dbCodePage);
// "1", "Y", "YES" and "TRUE" (in any case) switch call-backs on.
bool SupportCallBackOf(const AnsiString& text);

// A work-library folder of the [WorkDLLPath] section made absolute against
// the root folder (which ends with a backslash): with a trailing backslash;
// a drive path stays, a leading backslash is replaced by the root, anything
// else goes below the root.
AnsiString WorkDLLFolder(const AnsiString& rootPath, const AnsiString& value);
// The work-library folders of an INI file's [WorkDLLPath] section, in file
// order; the single folder rootPath + defaultFolder when it has none.
void ReadWorkDLLFolders(vcl::TCustomIniFile& ini, const AnsiString& rootPath, const AnsiString& defaultFolder,
                        vcl::TStrings& folders);

// The name of the account the process runs under, from the operating system
// (not from the environment). Raises EOSError when there is none.
AnsiString OSAccountName();
// rootPath + "Profile\" + userName + "\". Raises EInOutError for a user name
// that could leave the profile folder or is not a folder name: empty, longer
// than 256 bytes, "." or "..", or holding "\", "/", ":" or a control character.
AnsiString ProfileFolderOf(const AnsiString& rootPath, const AnsiString& userName);

// A file a reader read (the registry file, an INI file looked for or read),
// with the version it had just before.
struct TConfigSource {
  AnsiString FileName;
  vcl::TFileVersion Version;
  bool Settled = false;  // the version can be relied on (TFileVersion::Settled)
  static TConfigSource Of(const AnsiString& fileName);
};

// Where a reader's INI file lies: the outcome of the registry key and the
// profile setting. Shared by the client and the server reader.
struct TConfigLocation {
  bool KeyOpened = false;  // the registry key exists
  AnsiString RootPath;     // the client or server folder
  AnsiString ProfileType = "0";
  AnsiString ProfilePath;
  AnsiString UserFolderName = "Default";
  AnsiString IniFileName;
  std::vector<TConfigSource> Sources;  // the registry file, then the profile's INI file looked for
};
// Reads the registry key: the folder value rootValueName (a backslash is
// put after a folder that lacks one) and "ProfileType". With a folder, the
// INI file is the profile folder's iniName when that file exists, else the
// folder's.
TConfigLocation LocateConfigFile(const AnsiString& rootValueName, const AnsiString& iniName);

// Reads an integer key; missing or blank gives the default. A value that is
// not an integer in [minValue, maxValue] raises EConvertError naming the
// file, the section and the key.
vcl::Integer ReadCheckedInteger(vcl::TCustomIniFile& ini, const AnsiString& section, const AnsiString& key,
                                vcl::Integer defaultValue, vcl::Integer minValue, vcl::Integer maxValue);

// What the client and the server reader share: the configuration's
// location, its code pages and conversion modes, call-backs, the product
// version and the work-library folders, and the steps that read them.
class TZaradaIniReader : public vcl::TObject {
  VCL_CLASS(TZaradaIniReader, vcl::TObject)
  TZaradaIniReader();
  ~TZaradaIniReader() override;

  AnsiString ProfilePath;
  AnsiString ProfileType = "0";
  AnsiString UserFolderName = "Default";
  AnsiString UICodePage;
  AnsiString DBCodePage = "936";
  AnsiString SysCodePage;
  Byte UIMode = 0;
  Byte DataMode = 0;
  bool SupportCallBack = false;
  AnsiString IniFileName;
  AnsiString Status;
  std::unique_ptr<vcl::TStringList> WorkDLLPaths;
  AnsiString ProductVersion;
  // What the values were read from: the registry file first, then the INI
  // files looked for and read; and the process code page of the defaults.
  std::vector<TConfigSource> Sources;
  vcl::UINT AnsiCodePage = 0;

 protected:
  // The code pages before any file is read: the system's, the interface's
  // default for the edition, "936" for the data; edition 9.0 also sets the
  // modes from them.
  void ReadDefaultCodePages(int edition);
  // Finds the INI file through the registry value rootValueName and stores
  // where it lies; RootPath := the folder (with a backslash). False, with
  // the status set, when the registry key is missing. A key that names no
  // folder leaves RootPath and IniFileName empty: there is no file to read
  // (a bare file name would be whatever file the current folder holds).
  bool LocateIniFile(const AnsiString& rootValueName, const AnsiString& iniName, AnsiString& RootPath);
  // [ProductVersion] Version and the [CodePage] section, then the modes.
  void ReadCodePages(vcl::TCustomIniFile& ini, int edition);
};

// The folder (client or server path), the INI file and the code pages of a
// reader, with what they were read from.
struct TConfigSnapshot {
  AnsiString Path;
  AnsiString IniFileName;
  AnsiString SysCodePage, UICodePage, DBCodePage;
  Byte UIMode = 0, DataMode = 0;
  vcl::UINT AnsiCodePage = 0;
  std::vector<TConfigSource> Sources;
  static TConfigSnapshot Of(const TZaradaIniReader& reader, const AnsiString& path);
  // Whether a new reader would read the same: the registry file is still
  // the one REGISTRY_FILE names, the process code page is the same, and
  // every source had settled and still has its version.
  bool Current() const;
};

// The last snapshot while it is current, else a new one from read, kept for
// the next call. Thread-safe; what read raises is passed on.
class TConfigMemo {
 public:
  TConfigSnapshot Get(const std::function<TConfigSnapshot()>& read);

 private:
  std::mutex mutex_;
  std::optional<TConfigSnapshot> last_;
};

class TZaradaIniC : public TZaradaIniReader {
  VCL_CLASS(TZaradaIniC, TZaradaIniReader)
  // Reads the registry and "ZaradaC.ini" as the given edition does.
  explicit TZaradaIniC(int edition = EDITION);
  ~TZaradaIniC() override;

  AnsiString ClientPath;  // ends with a backslash
  // Two dimensions: row 0 the host, row 1 the port, one column per host.
  vcl::OleVariant ServerList;
  AnsiString LangType;
  AnsiString CreateGifBeforeSendXq;
  // The sender address of the workflow's opinion request ([UserDefine]
  // SignOffSenderIP, default 127.0.0.1).
  AnsiString SignOffSenderIP;
  // The message centre: AutoCheckNewMsg, CheckInterval, PopupMsg, LoginCheck.
  AnsiString AutoCheckNewMsg;
  AnsiString CheckInterval;
  AnsiString PopupMsg;
  AnsiString LoginCheck;

 private:
  bool Read(int edition);
};

// ClientPath, the INI file and the code pages as a new TZaradaIniC reads
// them; the files are not read again while they are unchanged
// (TConfigSnapshot::Current).
TConfigSnapshot ClientConfig();

}  // namespace dizo
