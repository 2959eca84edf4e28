/*
 * Collects the settings in layers: the defaults of the struct, then the client INI file that the
 * registry leads to, then the command line, each layer overwriting the one before. A missing file
 * or key leaves a note and the defaults, while a malformed value raises EConvertError. The edition
 * and the pairing of import and program are checked last, on the merged result. LibraryPath later
 * turns the work folder and edition into the path of a program's library.
 */
#include "standins/razorodesk/HostSettings.h"

#include <memory>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

namespace razorodesk {

using vcl::EConvertError;
using vcl::EInOutError;

namespace {

// Blanks around the number are dropped; 0 and 65536 are both refused. The second argument says
// where the text came from and opens the error message.
int ParsePort(const AnsiString& text, const AnsiString& where) {
  vcl::Integer port = 0;
  if (!vcl::TryStrToInt(vcl::Trim(text), port) || port < 1 || port > 65535)
    throw EConvertError(where + ": '" + text.substr(0, 20) + "' is not a port number (1 to 65535)");
  return port;
}

// An empty path stays empty, since adding the slash would turn "not set" into the root folder.
AnsiString WithSlash(const std::string& path) {
  return path.empty() || path.back() == '/' ? path : path + "/";
}

}  // namespace

// Letters and digits alone keep '/' and '.' out of the id, so it can't name another folder. With
// work folder "/opt/work", edition "9.0" and program "dizo27c" the result is
// "/opt/work/9.0/DIZO27C.so"; the library files must therefore be named in capitals where the file
// system tells case apart.
std::string THostSettings::LibraryPath(const AnsiString& program) const {
  if (program.empty() || program.size() > 20 ||
      program.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789") !=
          std::string::npos)
    throw EInOutError("The program id '" + program.substr(0, 40) + "' is not a plain name");
  if (WorkFolder.empty() || WorkFolder[0] != '/')
    throw EInOutError("The work folder '" + WorkFolder + "' is not an absolute path");
  return WithSlash(WorkFolder) + Edition + "/" + vcl::UpperCase(program) + ".so";
}

void ParseServerAddress(const AnsiString& text, THostSettings& settings) {
  AnsiString t = vcl::Trim(text);
  if (t.empty()) throw EConvertError("--server: the address is empty");
  // For "[::1]:211" the bracket closes at index 4, so the host is the three characters from index
  // 1, "::1", and the port text starts at index 6. Without anything after the bracket the port
  // stays as it was.
  if (t[0] == '[') {  // [v6]:port
    size_t close = t.find(']');
    if (close == std::string::npos) throw EConvertError("--server: '" + t + "' lacks the closing ']'");
    settings.ServerHost = t.substr(1, close - 1);
    if (close + 1 < t.size()) {
      if (t[close + 1] != ':') throw EConvertError("--server: '" + t + "' is not [address]:port");
      settings.ServerPort = ParsePort(t.substr(close + 2), "--server");
    }
    return;
  }
  size_t colon = t.rfind(':');
  // Exactly one colon separates host and port, as in "srv:300". With two or more, as in "fe80::1",
  // the text is taken whole as an IPv6 address and the port is kept.
  if (colon != std::string::npos && t.find(':') == colon) {
    settings.ServerHost = t.substr(0, colon);
    settings.ServerPort = ParsePort(t.substr(colon + 1), "--server");
  } else {
    settings.ServerHost = t;  // a name, an IPv4 address or a bare IPv6 address
  }
  // Catches input such as ":211", where the part before the colon is empty.
  if (settings.ServerHost.empty()) throw EConvertError("--server: '" + t + "' names no host");
}

void ReadClientIni(const AnsiString& iniFile, const AnsiString& clientFolder, THostSettings& settings) {
  settings.ClientFolder = WithSlash(clientFolder);
  if (!vcl::FileExists(iniFile)) {
    settings.Notes.push_back("The client INI file " + iniFile + " does not exist; the defaults are used");
    return;
  }
  vcl::TIniFile ini(iniFile);
  AnsiString hosts = vcl::Trim(ini.ReadString("Server Information", "ComputerName", ""));
  // Takes the first name of the list: "alpha, beta" gives "alpha". Without a comma find returns
  // npos and the whole text is used.
  if (!hosts.empty()) settings.ServerHost = vcl::Trim(hosts.substr(0, hosts.find(',')));
  AnsiString port = vcl::Trim(ini.ReadString("Server Information", "ServerPort", ""));
  if (!port.empty()) settings.ServerPort = ParsePort(port, iniFile + " [Server Information] ServerPort");
  // The present value is passed as the default in these reads, so an absent key changes nothing.
  settings.UICodePage = ini.ReadString("CodePage", "UICodePage", settings.UICodePage);
  settings.User = ini.ReadString("Login", "User", settings.User);
  settings.Company = ini.ReadString("Login", "Company", settings.Company);
  settings.Database = ini.ReadString("Login", "Database", settings.Database);
  settings.Edition = ini.ReadString("Host", "Edition", settings.Edition);
  AnsiString timeout = vcl::Trim(ini.ReadString("Host", "Timeout", ""));
  if (!timeout.empty()) {
    vcl::Integer seconds = 0;
    if (!vcl::TryStrToInt(timeout, seconds) || seconds < 1 || seconds > 600)
      throw EConvertError(iniFile + " [Host] Timeout: '" + timeout.substr(0, 20) +
                          "' is not a number of seconds (1 to 600)");
    settings.TimeoutSeconds = int(seconds);
  }
  vcl::TStringList folders;
  ini.ReadSectionValues("WorkDLLPath", &folders);
  // The first entry of the section is used whatever its key is called; further entries are
  // ignored.
  if (folders.Count() > 0) {
    AnsiString value = vcl::Trim(folders.ValueFromIndex(0));
    std::string path = vcl::MapPath(value);
    // A mapped path that does not begin with '/' is taken as relative to the client folder.
    if (!path.empty() && path[0] != '/') path = vcl::MapPath(settings.ClientFolder) + path;
    settings.WorkFolder = WithSlash(path);
  }
}

void ApplyCommandLine(const std::vector<std::string>& args, THostSettings& settings) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps i onto the value, so the loop's own increment then goes to the next option. A
    // following word that begins with "--" is refused as a value: "--user --company X" raises for
    // --user instead of taking "--company" as the name.
    auto value = [&]() -> AnsiString {
      if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].rfind("--", 0) == 0)
        throw EConvertError(a + " needs a value");
      return args[++i];
    };
    if (a == "--server")
      ParseServerAddress(value(), settings);
    else if (a == "--user")
      settings.User = value();
    else if (a == "--company")
      settings.Company = value();
    else if (a == "--database")
      settings.Database = value();
    else if (a == "--program")
      settings.Program = vcl::UpperCase(value());
    else if (a == "--edition")
      settings.Edition = value();
    else if (a == "--work-folder")
      settings.WorkFolder = WithSlash(value());
    else if (a == "--password-stdin")
      settings.PasswordFromStdin = true;
    else if (a == "--control")
      settings.Control = true;
    else if (a == "--headless")
      settings.Headless = true;
    else if (a == "--screenshot")
      settings.Screenshot = value();
    else if (a == "--import")
      settings.ImportFile = value();
    else
      throw EConvertError("Unknown option '" + a.substr(0, 40) + "'");
  }
  // Checked after the loop, so an edition from the INI file is tested as well, though the message
  // speaks of --edition, and --import may stand before its --program.
  if (settings.Edition != "9.0" && settings.Edition != "5.0")
    throw EConvertError("--edition: '" + settings.Edition + "' is neither 9.0 nor 5.0");
  if (!settings.ImportFile.empty() && settings.Program.empty())
    throw EConvertError("--import needs --program naming the program that imports");
}

THostSettings LoadSettings(const std::vector<std::string>& args) {
  THostSettings settings;
  const AnsiString file = vcl::TRegistry::RegistryFileName();
  const AnsiString key = "HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada";
  AnsiString client;
  // Each way of not finding the client folder adds one note and leaves client empty; the INI file
  // is then skipped and ClientFolder stays empty.
  if (file.empty()) {
    settings.Notes.push_back("REGISTRY_FILE is not set, so no registry file names the client folder with " +
                             key + " ClientPath; the defaults are used");
  } else if (!vcl::FileExists(file)) {
    settings.Notes.push_back("The registry file " + file +
                             " (REGISTRY_FILE) does not exist; the defaults are used");
  } else {
    vcl::TRegistry reg(vcl::KEY_READ);
    reg.SetRootKey(vcl::HKEY_LOCAL_MACHINE);
    if (reg.OpenKeyReadOnly("Software\\Vad\\Zarada")) client = reg.ReadString("ClientPath");
    if (client.empty())
      settings.Notes.push_back("The registry file " + file + " has no " + key +
                               " ClientPath naming the client folder; the defaults are used");
  }
  if (!client.empty()) {
    std::string folder = vcl::MapPath(client);
    ReadClientIni(WithSlash(folder) + "ZaradaC.ini", folder, settings);
  }
  // Must come after the INI file, or the file's values would replace those typed on the command
  // line.
  ApplyCommandLine(args, settings);
  return settings;
}

}  // namespace razorodesk
