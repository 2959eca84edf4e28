/*
 * Resolves a log folder, builds file names and appends stamped lines with the system's own file
 * calls. Both writers pass through LogFolderBelow, which creates the folder, and AppendLine, which
 * opens and closes the file for every line, so no handle or shared state lives between calls. The
 * folder is looked up again on each call, and a changed registry value therefore takes effect at
 * once. WriteAlertLog and LogException differ in their fallback when the registry names no folder.
 */
#include "kernel/knlLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "kernel/ZaradaIniC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

namespace {

// A string value of the key; "" when it is missing or not a string.
AnsiString ReadFolderValue(vcl::TRegistry& reg, const char* name) {
  // Catching here, and not in RegistryFolder, lets an unreadable ClientPath still fall through to
  // ServerPath; the outer handler would end the search and report the registry as unreadable.
  try {
    return vcl::Trim(reg.ReadString(name));
  } catch (const vcl::ERegistryException&) {
    return {};
  }
}

// "ClientPath", else "ServerPath" of the key; readable := whether the
// registry could be read at all.
AnsiString RegistryFolder(bool& readable) {
  readable = true;
  try {
    vcl::TRegistry reg(vcl::KEY_READ);
    reg.SetRootKey(vcl::HKEY_LOCAL_MACHINE);
    // A key that does not open leaves readable true, so LogException goes on to the temporary
    // folder; an exception sets it false and leads straight to "C:\Temp".
    if (!reg.OpenKeyReadOnly(ZaradaRegistryKey)) return {};
    AnsiString folder = ReadFolderValue(reg, "ClientPath");
    if (folder.empty()) folder = ReadFolderValue(reg, "ServerPath");
    return folder;
  } catch (const vcl::Exception&) {
    readable = false;
    return {};
  }
}

AnsiString LogFolderBelow(const AnsiString& folder) {
  AnsiString log = vcl::ExcludeTrailingBackslash(folder) + "\\Log";
  // The result is not looked at: if the folder cannot be made, the open in AppendLine fails and
  // gives false.
  vcl::ForceDirectories(log);
  return log;
}

// Appends one line with its line break; false when the file cannot be
// opened or written.
bool AppendLine(const AnsiString& fileName, const AnsiString& line) {
  try {
    const std::string native = vcl::MapPath(fileName);
    const int fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const AnsiString bytes = line + "\r\n";
    std::size_t done = 0;
    // A write may take only part of the bytes or be interrupted by a signal, so the loop resumes
    // at done; any other error ends it and the size comparison below reports false.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    return closed && done == bytes.size();
  } catch (const std::exception&) {
    return false;
  }
}

// The log name as one file-name component: path separators, control
// characters and ".." go; a double-byte character whose trail byte is a path
// separator becomes "_" (the path mapping would split it).
AnsiString SafeLogName(const AnsiString& name) {
  const vcl::UINT codePage = vcl::GetACP();
  AnsiString safe;
  for (std::size_t i = 0; i < name.size();) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The trail byte of a double-byte character can have the value of a backslash, so the pair is
    // consumed whole; a lead byte at the end of the name is handled as a single byte.
    if (i + 1 < name.size() && name[i + 1] != '\0' && vcl::IsDBCSLeadByteEx(codePage, c)) {
      const char trail = name[i + 1];
      if (trail == '\\' || trail == '/')
        safe += '_';
      else
        safe.append(name, i, 2);
      i += 2;
      continue;
    }
    if (c >= ' ' && c != '\\' && c != '/' && c != 0x7F) safe += static_cast<char>(c);
    ++i;
  }
  // Each search starts again at the front because an erase can bring points together: "a....b"
  // becomes "a..b" and then "ab".
  for (std::size_t at = safe.find(".."); at != AnsiString::npos; at = safe.find("..")) safe.erase(at, 2);
  return safe;
}

AnsiString Digits(int value, int width) { return vcl::Format("%.*d", {width, value}); }

}  // namespace

AnsiString ProgramFolder() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return vcl::GetCurrentDir();
  return exe.parent_path().string();
}

AnsiString LogFolder() {
  bool readable = true;
  AnsiString folder = RegistryFolder(readable);
  if (folder.empty()) folder = ProgramFolder();
  return LogFolderBelow(folder);
}

AnsiString AlertLogFileName(const AnsiString& folder, const AnsiString& LogName, const AnsiString& Period,
                            vcl::TDateTime now) {
  vcl::Word y, m, d;
  vcl::DecodeDate(now, y, m, d);
  AnsiString date = Digits(y, 4);
  // The comparison is case-sensitive: on 5 March 2024 "M" gives "202403", "Y" gives "2024" and "m"
  // gives "20240305".
  if (Period != "Y") date += Digits(m, 2);
  if (Period != "Y" && Period != "M") date += Digits(d, 2);
  const AnsiString name = SafeLogName(LogName);
  AnsiString file = vcl::ExcludeTrailingBackslash(folder) + "\\Alert_" + name + "_" + date;
  if (name.find('.') == AnsiString::npos) file += ".log";
  return file;
}

bool WriteAlertLog(const AnsiString& LogName, const AnsiString& Message, const AnsiString& Period) {
  try {
    // The clock is read once for both file name and stamp, so a line written at midnight carries
    // the date of its file.
    const vcl::TDateTime now = vcl::Now();
    const AnsiString file = AlertLogFileName(LogFolder(), LogName, Period, now);
    vcl::Word y, mo, d, h, mi, s, ms;
    vcl::DecodeDateTime(now, y, mo, d, h, mi, s, ms);
    const AnsiString stamp = vcl::Format("[%.4d/%.2d/%.2d %.2d:%.2d:%.2d:%.3d] ", {y, mo, d, h, mi, s, ms});
    return AppendLine(file, stamp + Message);
  } catch (const std::exception&) {
    return false;
  }
}

bool LogException(const vcl::Exception* E, const AnsiString& Context, const AnsiString& ProgrammerMessage) {
  try {
    bool readable = true;
    AnsiString folder = RegistryFolder(readable);
    if (folder.empty() && readable) {
      const AnsiString temp = vcl::GetTempPath();
      if (!temp.empty() && vcl::DirectoryExists(temp)) folder = temp;
    }
    if (folder.empty()) folder = "C:\\Temp";
    const AnsiString log = LogFolderBelow(folder);
    const vcl::TDateTime now = vcl::Now();
    const AnsiString file = log + "\\Alert_VTERPGenerator_" + vcl::FormatDateTime("yyyymmdd", now) + ".log";
    const AnsiString stamp = "[" + vcl::DateTimeToStr(now) + "] ";
    bool ok = true;
    // AppendLine stands before "&& ok" so that later lines are still tried after one has failed,
    // while ok stays false.
    auto line = [&](const AnsiString& text) { ok = AppendLine(file, stamp + text) && ok; };

    const AnsiString hyphens(34, '-');
    line(vcl::Trim(Context).empty() ? hyphens + hyphens : hyphens + " on " + Context + " " + hyphens);
    if (E != nullptr) {
      line("讯息信息:");
      if (const auto* os = dynamic_cast<const vcl::EOSError*>(E)) {
        line(vcl::Format("EWin32Error Error %.2d: Code: %d, Message: %s", {1, os->ErrorCode, os->Message}));
      } else if (const auto* io = dynamic_cast<const vcl::EInOutError*>(E)) {
        line(vcl::Format("EInOutError Error %.2d: Code: %d, Message: %s", {1, io->ErrorCode, io->Message}));
      } else {
        // The embedded break puts the message on a line of its own that has no stamp.
        line(vcl::Format("Exception is %s\r\nMessage %.2d: ", {E->ClassName(), 1}) + E->Message);
      }
      line("ErrorMessage Count: 1");
    }
    if (!vcl::Trim(ProgrammerMessage).empty()) line("Programer Message: " + ProgrammerMessage);
    return ok;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace dizo
