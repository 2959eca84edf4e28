/*
 * Connects a workstation to the document server and handles the text and files that come back.
 * ReadClientSetup goes from the registry to the client folder and on to its INI file; the
 * resulting TClientSetup feeds TDocumentSession, which connects and logs in, and also decides the
 * language and encoding of messages. Callers must check Accepted() before they use Server(),
 * because a refused login raises nothing. WriteLocalFile stores content under a name cleaned by
 * SafeComponent, while IsExecutable is a separate test that the caller has to make itself.
 */
#include "standins/comservers/DocumentLink.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "standins/comservers/pemrot/ChineseConversion.h"

namespace docclients {

using vcl::EOleError;
using vcl::Variant;

// The client folder, the INI file and the database name are required and raise when absent. Host
// and port keep the defaults of TClientSetup when their entries are empty, and the company may
// stay empty.
TClientSetup ReadClientSetup() {
  TClientSetup setup;
  vcl::TRegistry reg(vcl::KEY_READ);
  reg.SetRootKey(vcl::HKEY_LOCAL_MACHINE);
  if (!reg.OpenKeyReadOnly("Software\\Vad\\Zarada"))
    throw EOleError("The registry has no key HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada");
  setup.ClientFolder = vcl::Trim(reg.ReadString("ClientPath"));
  if (setup.ClientFolder.empty()) throw EOleError("The registry names no client folder (ClientPath)");
  // Later code appends names directly to the folder, so the trailing backslash has to be there.
  setup.ClientFolder = vcl::IncludeTrailingBackslash(setup.ClientFolder);
  const AnsiString iniName = setup.ClientFolder + "ZaradaC.ini";
  if (!vcl::FileExists(iniName)) throw EOleError("The client INI file " + iniName + " does not exist");
  vcl::TMemIniFile ini(iniName);
  const AnsiString hosts = vcl::Trim(ini.ReadString("Server Information", "ComputerName", ""));
  // A list such as "srv1, srv2" gives "srv1". Without a comma find returns npos, and substr takes
  // the whole text.
  if (!hosts.empty()) setup.Host = vcl::Trim(hosts.substr(0, hosts.find(',')));
  const AnsiString port = vcl::Trim(ini.ReadString("Server Information", "ServerPort", ""));
  vcl::Integer value = 0;
  if (!port.empty()) {
    // A port that is present but wrong, such as "70000" or "abc", raises instead of falling back
    // to the default.
    if (!vcl::TryStrToInt(port, value) || value < 1 || value > 65535)
      throw EOleError(iniName + " [Server Information] ServerPort is not a port number");
    setup.Port = int(value);
  }
  setup.Company = vcl::Trim(ini.ReadString("Login", "Company", ""));
  setup.Database = vcl::Trim(ini.ReadString("Login", "Database", ""));
  if (setup.Database.empty()) throw EOleError(iniName + " names no database ([Login] Database)");
  // Upper case here lets the later comparisons with "ENG" and "CHT" be exact.
  setup.Language = vcl::UpperCase(vcl::Trim(ini.ReadString("Client Components", "LangType", "CHS")));
  return setup;
}

// Converts only if the language is CHT and the code page is 950; both are needed. A text the
// converter rejects comes back unconverted, so showing a message cannot fail on it.
AnsiString ToInterface(const TClientSetup& setup, const AnsiString& gb) {
  if (setup.Language != "CHT" || vcl::GetACP() != 950 || gb.empty()) return gb;
  // A Big5 interface: simplified characters become traditional ones, which
  // Big5 has (a plain code-page conversion would leave "?" for them).
  try {
    return hanconv::GBToBig5(gb);
  } catch (const vcl::Exception&) {
    return gb;
  }
}

// Any language other than ENG takes the Chinese text, so an unknown LangType shows it unconverted.
AnsiString Localised(const TClientSetup& setup, const char* chs, const char* eng) {
  if (setup.Language == "ENG") return eng;
  return ToInterface(setup, chs);
}

TDocumentSession::TDocumentSession(const TClientSetup& setup, const AnsiString& program,
                                   const AnsiString& user, const AnsiString& company)
    : connection_(std::make_unique<vcl::TSocketConnection>(nullptr)) {
  connection_->SetServerName("Korlint.Server");
  if (setup.Host == vcl::TSocketConnection::LocalAddress)
    connection_->SetAddress(setup.Host);
  else
    connection_->SetHost(setup.Host);
  connection_->SetPort(setup.Port);
  // Server name, address and port are all set before this call asks for the server object.
  server_ = connection_->AppServer();
  const Variant login = vcl::VarArrayOf({Variant(program), Variant(user), Variant(company),
                                         Variant(setup.Database), Variant("True"), Variant("False")});
  // The login array is positional, and 0 is the only answer that counts as accepted. Failures of
  // the connection leave the constructor as exceptions.
  accepted_ = server_.Invoke("Connect", {login}).AsInteger() == 0;
}

TDocumentSession::~TDocumentSession() {
  // The server object goes before the connection it was obtained from. Doing it explicitly keeps
  // that order even if the fields are rearranged.
  server_ = vcl::OleObject();
  connection_.reset();
}

AnsiString SafeComponent(const AnsiString& name) {
  AnsiString out;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // Bytes are read in pairs from a lead byte on, because a second byte can have the value of an
    // ASCII character such as the backslash (0x5C).
    if (c >= 0x81 && c <= 0xFE && i + 1 < name.size()) {
      // A double-byte character stays whole, unless its second byte would
      // read as a folder separator on this file system.
      const char trail = name[i + 1];
      // The bytes 81 5C become a single "_", while 81 41 is kept as it is.
      out += (trail == '\\' || trail == '/' || trail == ':') ? AnsiString("_") : name.substr(i, 2);
      ++i;
    } else if (c < 0x20 || c == 0x7F ||
               std::string_view("\\/:*?\"<>|").find(char(c)) != std::string_view::npos) {
      out += '_';
    } else {
      out += char(c);
    }
  }
  while (!out.empty() && (out.back() == '.' || out.back() == ' ')) out.pop_back();
  // Names such as ".." or a few blanks are empty by now; without this the path would end at the
  // folder itself.
  if (out.empty()) out = "_";
  return out;
}

bool IsExecutable(const AnsiString& fileName, const std::string& bytes) {
  static const char* const kPrograms[] = {".exe", ".com",     ".bat",      ".cmd", ".scr", ".pif", ".msi",
                                          ".vbs", ".vbe",     ".js",       ".jse", ".wsf", ".wsh", ".ps1",
                                          ".hta", ".cpl",     ".lnk",      ".reg", ".jar", ".sh",  ".bash",
                                          ".run", ".desktop", ".appimage", ".so",  ".dll", ".py",  ".pl"};
  // Lower case makes "Setup.EXE" match ".exe".
  const AnsiString ext = vcl::LowerCase(vcl::ExtractFileExt(fileName));
  for (const char* p : kPrograms)
    if (ext == p) return true;
  // rfind with position 0 is a test for a prefix, so a program renamed to "a.txt" is still
  // recognised by its content. The ELF mark is split into two literals because E is a hex digit
  // and would be read as part of the \x7F escape.
  return bytes.rfind("MZ", 0) == 0 ||
         bytes.rfind(
             "\x7F"
             "ELF",
             0) == 0 ||
         bytes.rfind("#!", 0) == 0;
}

// Only the name is cleaned; the folder is used as given, so callers must clean any outside text
// they put into it. The returned path can differ from the name asked for: "a/b.txt" is written as
// "a_b.txt".
AnsiString WriteLocalFile(const AnsiString& folder, const AnsiString& name, const std::string& bytes) {
  const AnsiString dir = vcl::IncludeTrailingBackslash(folder);
  if (!vcl::ForceDirectories(dir)) throw vcl::EInOutError("Cannot create the folder " + dir);
  const AnsiString file = dir + SafeComponent(name);
  vcl::WriteFileAtomic(file, bytes);
  return file;
}

}  // namespace docclients
