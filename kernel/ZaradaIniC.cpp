/*
 * Locates and reads the client configuration, and memoizes a snapshot of it for the process. Read
 * first sets code page defaults, then finds the ini file through the registry, then takes
 * settings, servers and library folders from it. On the way each consulted file is recorded in
 * Sources with its version. ClientConfig relies on that list: TConfigSnapshot::Current compares
 * the recorded versions with the files before TConfigMemo reuses a snapshot.
 */
#include "kernel/ZaradaIniC.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <vector>

#include "kernel/knlStrings.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(TZaradaIniC)

AnsiString SystemCodePageText(UINT ansiCodePage, int edition) {
  AnsiString text = IntToStr(ansiCodePage);
  // From edition 90 on, a code page such as 1252 is reported as "437"; earlier editions keep
  // "1252".
  if (edition >= 90 && text != "936" && text != "950") return "437";
  return text;
}

Byte InterfaceModeOf(const AnsiString& uiCodePage, const AnsiString& sysCodePage, int edition) {
  // Before edition 90 any interface code page but "936" gives mode 2, so "437" gives 2 here and 0
  // in the later rule.
  if (edition < 90) {
    if (uiCodePage != "936") return 2;
    return sysCodePage == "950" ? 4 : 0;
  }
  if (uiCodePage == "950") return 2;
  if (uiCodePage == "936" && sysCodePage == "950") return 4;
  return 0;
}

Byte DataModeOf(const AnsiString& uiCodePage, const AnsiString& dbCodePage) {
  // Non-zero just for the two mixed pairs of "950" and "936"; equal or other code pages give 0.
  if (uiCodePage == "950" && dbCodePage == "936") return 2;
  if (uiCodePage == "936" && dbCodePage == "950") return 1;
  return 0;
}

bool SupportCallBackOf(const AnsiString& text) {
  AnsiString s = UpperCase(Trim(text));
  return s == "1" || s == "Y" || s == "YES" || s == "TRUE";
}

namespace {

bool HasDrive(const AnsiString& s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

AnsiString WithBackslash(const AnsiString& s) {
  // An empty text becomes a lone backslash, so callers that treat empty as missing must test
  // before calling.
  if (!s.empty() && s.back() == '\\') return s;
  return s + "\\";
}

}  // namespace

AnsiString WorkDLLFolder(const AnsiString& rootPath, const AnsiString& value) {
  AnsiString folder = WithBackslash(value);
  if (HasDrive(folder)) return folder;
  // The added backslash guarantees a first character here. With root "C:\App\", "\PKG" becomes
  // "C:\App\PKG\", while "D:\X" has already returned as "D:\X\".
  if (folder[0] == '\\') folder.erase(0, 1);
  return rootPath + folder;
}

void ReadWorkDLLFolders(TCustomIniFile& ini, const AnsiString& rootPath, const AnsiString& defaultFolder,
                        TStrings& folders) {
  TStringList values;
  ini.ReadSectionValues("WorkDLLPath", &values);
  folders.Clear();
  for (int i = 0; i < values.Count(); ++i) {
    AnsiString value = Trim(values.ValueFromIndex(i));
    // A key without a folder names nothing; it would only repeat the root.
    if (value.empty()) continue;
    folders.Add(WorkDLLFolder(rootPath, value));
  }
  // Also reached when the section has keys but all their values are blank, so the list ends up
  // with at least one folder.
  if (folders.Count() == 0) folders.Add(rootPath + defaultFolder);
}

AnsiString OSAccountName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit, hence the fixed size instead.
  std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
  // getpwuid_r reports an unknown user as rc 0 with a null result, so both must be tested.
  if (rc != 0 || found == nullptr || found->pw_name == nullptr)
    throw EOSError("The account name of the process cannot be determined", DWORD(rc));
  // pw_name points into buffer; the returned string is built before buffer is destroyed.
  return found->pw_name;
}

AnsiString ProfileFolderOf(const AnsiString& rootPath, const AnsiString& userName) {
  // The name becomes a folder of the path, so it is checked before being joined.
  if (!IsPlainFileName(userName)) throw EInOutError("Invalid user name for a profile folder: \"" + userName + "\"");
  return rootPath + "Profile\\" + userName + "\\";
}

TConfigSource TConfigSource::Of(const AnsiString& fileName) {
  TConfigSource source;
  // Taken before the version is read, so the time given to Settled does not lie after the look at
  // the file.
  const long long seenAt = TFileVersion::Now();
  source.FileName = fileName;
  source.Version = TFileVersion::Of(fileName);
  source.Settled = source.Version.Settled(seenAt);
  return source;
}

TConfigSnapshot TConfigSnapshot::Of(const TZaradaIniReader& reader, const AnsiString& path) {
  // Values are matched by position; two neighbouring code pages swapped here would still compile.
  return {path,          reader.IniFileName, reader.SysCodePage,  reader.UICodePage, reader.DBCodePage,
          reader.UIMode, reader.DataMode,    reader.AnsiCodePage, reader.Sources};
}

bool TConfigSnapshot::Current() const {
  // LocateConfigFile records the registry file first, which this test depends on. The process code
  // page is compared separately because no file version reflects it.
  if (Sources.empty() || Sources.front().FileName != TRegistry::RegistryFileName() ||
      AnsiCodePage != GetACP())
    return false;
  // A source not settled when it was recorded keeps the snapshot from ever being current, so the
  // next request reads again.
  for (const TConfigSource& source : Sources)
    if (!source.Settled || !(TFileVersion::Of(source.FileName) == source.Version)) return false;
  return true;
}

TConfigSnapshot TConfigMemo::Get(const std::function<TConfigSnapshot()>& read) {
  std::optional<TConfigSnapshot> last;
  {
    // The lock covers just the copy; file checks and read run without it. Two threads may
    // therefore both read, and the later one to finish sets the memo. If read throws, the previous
    // memo stays.
    std::lock_guard<std::mutex> lock(mutex_);
    last = last_;
  }
  if (last && last->Current()) return *last;
  TConfigSnapshot now = read();
  std::lock_guard<std::mutex> lock(mutex_);
  last_ = now;
  return now;
}

TConfigLocation LocateConfigFile(const AnsiString& rootValueName, const AnsiString& iniName) {
  TConfigLocation loc;
  // Recorded before the key is opened, so the early returns below also leave a source whose change
  // can be noticed.
  loc.Sources.push_back(TConfigSource::Of(TRegistry::RegistryFileName()));
  TRegistry reg(KEY_READ);
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly(ZaradaRegistryKey)) return loc;
  loc.KeyOpened = true;
  loc.RootPath = reg.ReadString(rootValueName);
  loc.ProfileType = reg.ReadString("ProfileType");
  if (loc.RootPath.empty()) return loc;
  // Follows the empty test, since an empty path would turn into a backslash.
  loc.RootPath = WithBackslash(loc.RootPath);

  if (!loc.ProfileType.empty() && loc.ProfileType != "0") {
    loc.UserFolderName = OSAccountName();
    loc.ProfilePath = ProfileFolderOf(loc.RootPath, loc.UserFolderName);
  } else {
    loc.ProfilePath = loc.RootPath;
  }
  loc.IniFileName = loc.ProfilePath + iniName;
  // Recorded before the existence test: if the profile file is absent now and appears later, the
  // snapshot goes stale and the profile file gets picked up.
  if (loc.ProfilePath != loc.RootPath) loc.Sources.push_back(TConfigSource::Of(loc.IniFileName));
  // Falls back to the root folder without testing that file, so IniFileName may name a file that
  // does not exist.
  if (!FileExists(loc.IniFileName)) {
    loc.ProfilePath = loc.RootPath;
    loc.IniFileName = loc.RootPath + iniName;
  }
  return loc;
}

Integer ReadCheckedInteger(TCustomIniFile& ini, const AnsiString& section, const AnsiString& key,
                           Integer defaultValue, Integer minValue, Integer maxValue) {
  AnsiString text = Trim(ini.ReadString(section, key, ""));
  // A missing or blank key gives the default, which is not range-checked.
  if (text.empty()) return defaultValue;
  Integer value = 0;
  // The range is tested after a successful parse. For the server port, "70000" raises the error
  // while a blank value gives 211.
  if (!TryStrToInt(text, value) || value < minValue || value > maxValue)
    throw EConvertError("Invalid value \"" + text + "\" of [" + section + "] " + key + " in " +
                        ini.FileName());
  return value;
}

TZaradaIniReader::TZaradaIniReader() : WorkDLLPaths(std::make_unique<TStringList>()) {}

TZaradaIniReader::~TZaradaIniReader() = default;

void TZaradaIniReader::ReadDefaultCodePages(int edition) {
  // Runs before any file is looked for, so a failed Read still leaves code pages set. SysCodePage
  // must come first: the later defaults and modes use it.
  AnsiCodePage = GetACP();
  SysCodePage = SystemCodePageText(AnsiCodePage, edition);
  UICodePage = edition >= 90 ? SysCodePage : AnsiString("936");
  DBCodePage = "936";
  if (edition >= 90) {
    UIMode = InterfaceModeOf(UICodePage, SysCodePage, edition);
    DataMode = DataModeOf(UICodePage, DBCodePage);
  }
}

bool TZaradaIniReader::LocateIniFile(const AnsiString& rootValueName, const AnsiString& iniName,
                                     AnsiString& RootPath) {
  TConfigLocation loc = LocateConfigFile(rootValueName, iniName);
  // Replaces the list, so reading again does not pile up old sources.
  Sources = loc.Sources;
  ProfileType = loc.ProfileType;
  // RootPath stays untouched in this case. An opened key without a root value still returns true
  // with an empty path, which Read tests for itself.
  if (!loc.KeyOpened) {
    Status = StatusNoRegistryKey;
    return false;
  }
  RootPath = loc.RootPath;
  ProfilePath = loc.ProfilePath;
  UserFolderName = loc.UserFolderName;
  IniFileName = loc.IniFileName;
  return true;
}

void TZaradaIniReader::ReadCodePages(TCustomIniFile& ini, int edition) {
  ProductVersion = ini.ReadString("ProductVersion", "Version", "");
  // Relies on SysCodePage from ReadDefaultCodePages; the modes below are worked out again from the
  // values in the file.
  UICodePage = ini.ReadString("CodePage", "UICodePage", edition >= 90 ? SysCodePage : AnsiString("936"));
  DBCodePage = ini.ReadString("CodePage", "DBCodePage", "936");
  UIMode = InterfaceModeOf(UICodePage, SysCodePage, edition);
  DataMode = DataModeOf(UICodePage, DBCodePage);
}

VCL_IMPLEMENT_CLASS(TZaradaIniReader)

TZaradaIniC::TZaradaIniC(int edition) { Read(edition); }

TZaradaIniC::~TZaradaIniC() = default;

bool TZaradaIniC::Read(int edition) {
  ReadDefaultCodePages(edition);
  if (!LocateIniFile("ClientPath", "ZaradaC.ini", ClientPath) || ClientPath.empty()) return false;

  // Noted before the file is loaded: a change during loading then differs from the recorded
  // version and leads to a new read.
  Sources.push_back(TConfigSource::Of(IniFileName));
  TMemIniFile ini(IniFileName);
  LangType = ini.ReadString("Client Components", "LangType", "ENG");
  if (edition >= 90) CreateGifBeforeSendXq = ini.ReadString("UserDefine", "CreateGifBeforeSendXq", "Y");
  SignOffSenderIP = Trim(ini.ReadString("UserDefine", "SignOffSenderIP", "127.0.0.1"));
  // The default above covers a missing key; this covers one present but blank.
  if (SignOffSenderIP.empty()) SignOffSenderIP = "127.0.0.1";
  ReadCodePages(ini, edition);
  SupportCallBack = SupportCallBackOf(ini.ReadString("Server Information", "SupportCallBack", "0"));
  AnsiString hosts = Trim(ini.ReadString("Server Information", "ComputerName", "127.0.0.1"));
  Integer port = ReadCheckedInteger(ini, "Server Information", "ServerPort", 211, 1, 65535);
  if (edition >= 90) {
    AutoCheckNewMsg = ini.ReadString("TaskMessageCenter Setting", "AutoCheckNewMsg", "1");
    CheckInterval = ini.ReadString("TaskMessageCenter Setting", "CheckInterval", "1");
    PopupMsg = ini.ReadString("TaskMessageCenter Setting", "PopupMsg", "1");
    LoginCheck = ini.ReadString("TaskMessageCenter Setting", "LoginCheck", "0");
  }

  if (!hosts.empty() && hosts.back() == ';') hosts.pop_back();
  std::vector<AnsiString> hostList;
  for (size_t start = 0; start <= hosts.size();) {
    size_t end = hosts.find(';', start);
    // Without this, end + 1 would wrap from npos to 0 and restart the scan. For "srv1;srv2" start
    // runs 0, 5 and ends at 10.
    if (end == AnsiString::npos) end = hosts.size();
    // An empty part between two semicolons would be a server without an address.
    AnsiString host = Trim(std::string_view(hosts).substr(start, end - start));
    if (!host.empty()) hostList.push_back(host);
    start = end + 1;
  }
  if (hostList.empty()) {
    Status = StatusNoServerAddress;
    return false;
  }
  // The bounds are low and high pairs, so two hosts make a 2 by 2 array: row 0 holds hosts, row 1
  // the shared port. The test above keeps the upper bound from becoming -1.
  ServerList = VarArrayCreate({0, 1, 0, int(hostList.size()) - 1}, varVariant);
  for (int i = 0; i < int(hostList.size()); ++i) {
    ServerList.PutElement({0, i}, Variant(hostList[size_t(i)]));
    ServerList.PutElement({1, i}, Variant(port));
  }

  ReadWorkDLLFolders(ini, ClientPath, "C_PKG\\", *WorkDLLPaths);
  return true;
}

TConfigSnapshot ClientConfig() {
  // One memo serves the whole process. The constructor drops Read's result, so a read that finds
  // no configuration is remembered too, until a source changes.
  static TConfigMemo memo;
  return memo.Get([] {
    TZaradaIniC ini;
    return TConfigSnapshot::Of(ini, ini.ClientPath);
  });
}

}  // namespace dizo
