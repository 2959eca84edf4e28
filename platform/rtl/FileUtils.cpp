#include "platform/rtl/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

namespace {

// A delimiter test must skip the second byte of a double-byte character:
// GBK and Big5 trail bytes include "\" (0x5C).
bool IsLead(unsigned char b) { return b >= 0x80 && IsDBCSLeadByte(b); }

// Index of the last byte of s that is one of delims and not a trail byte; npos when none.
size_t LastDelim(const char* delims, const AnsiString& s) {
  int i = LastDelimiter(delims, s);
  return i == 0 ? AnsiString::npos : size_t(i - 1);
}

bool IsPathDelim(char c) { return c == '\\' || c == '/'; }

// The last byte of s is a delimiter and not the trail byte of a double-byte character.
bool EndsWithDelimiter(const AnsiString& s) {
  return !s.empty() && IsPathDelim(s.back()) && LastDelim("\\/", s) == s.size() - 1;
}

bool HasDrive(const AnsiString& s) {
  return s.size() >= 2 && s[1] == ':' && ((s[0] >= 'A' && s[0] <= 'Z') || (s[0] >= 'a' && s[0] <= 'z'));
}

AnsiString ErrorText(int err) { return std::strerror(err); }

// Splits on "/" and "\" (outside double-byte characters), dropping empty components.
std::vector<std::string> SplitComponents(const std::string& s) {
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsLead(c) && i + 1 < s.size()) {
      cur += s[i];
      cur += s[++i];
    } else if (IsPathDelim(char(c))) {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += char(c);
    }
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  return parts;
}

bool SameNameIgnoringCase(const char* a, const std::string& b) {
  size_t n = std::strlen(a);
  if (n != b.size()) return false;
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = x - 'A' + 'a';
    if (y >= 'A' && y <= 'Z') y = y - 'A' + 'a';
    if (x != y) return false;
  }
  return true;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The version of what st describes.
TFileVersion VersionOf(const struct stat& st) {
  TFileVersion v;
  v.Exists = true;
  v.Device = st.st_dev;
  v.Inode = st.st_ino;
  v.Size = st.st_size;
  v.ModifiedSec = st.st_mtim.tv_sec;
  v.ModifiedNsec = st.st_mtim.tv_nsec;
  v.ChangedSec = st.st_ctim.tv_sec;
  v.ChangedNsec = st.st_ctim.tv_nsec;
  return v;
}

// The entries of folders, each read once for each version of its folder: a
// folder's times change with every entry made, removed or renamed in it, so
// a listing kept is used only while they are as they were, and only once
// they have settled (see TFileVersion::Settled).
class TFolderListings {
 public:
  // The smallest entry of folder whose name is name ignoring case (several
  // may differ only in case: the smallest gives a stable answer); empty
  // when there is none or the folder cannot be read.
  std::string Match(const std::string& folder, const std::string& name) {
    const std::string path = folder.empty() ? "." : folder;
    const long long seenAt = TFileVersion::Now();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return {};
    const TFileVersion version = VersionOf(st);
    std::vector<std::string> names;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto it = listings_.find(path); it != listings_.end() && it->second.Settled &&
                                          it->second.Version == version)
        return Smallest(it->second.Names, name);
    }
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return {};
    while (dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    std::string match = Smallest(names, name);
    std::lock_guard<std::mutex> lock(mutex_);
    if (listings_.size() >= kMaxFolders) listings_.clear();
    listings_[path] = TListing{version, version.Settled(seenAt), std::move(names)};
    return match;
  }

 private:
  struct TListing {
    TFileVersion Version;
    bool Settled = false;
    std::vector<std::string> Names;
  };
  static std::string Smallest(const std::vector<std::string>& names, const std::string& name) {
    const std::string* match = nullptr;
    for (const std::string& n : names)
      if (SameNameIgnoringCase(n.c_str(), name) && (match == nullptr || *match > n)) match = &n;
    return match != nullptr ? *match : std::string();
  }
  static constexpr std::size_t kMaxFolders = 1024;
  std::mutex mutex_;
  std::unordered_map<std::string, TListing> listings_;
};

TFolderListings& FolderListings() {
  static TFolderListings listings;
  return listings;
}

// Walks the components below base, taking an existing entry that differs only
// in case where the exact name is missing; the rest stays as given once a
// component is not found at all.
std::string ResolveCase(const std::string& base, const std::vector<std::string>& comps) {
  std::string cur = base;
  size_t i = 0;
  struct stat st;
  // A name mostly differs (or is missing) in its last component only: when
  // the folder above it exists as given, the walk starts there.
  if (comps.size() > 1) {
    std::string parent = base;
    for (size_t j = 0; j + 1 < comps.size(); ++j) parent = JoinPath(parent, comps[j]);
    if (::lstat(parent.c_str(), &st) == 0) {
      cur = std::move(parent);
      i = comps.size() - 1;
    }
  }
  for (; i < comps.size(); ++i) {
    const std::string& comp = comps[i];
    std::string exact = JoinPath(cur, comp);
    if (comp == "." || comp == ".." || ::lstat(exact.c_str(), &st) == 0) {
      cur = std::move(exact);
      continue;
    }
    const std::string match = FolderListings().Match(cur, comp);
    if (match.empty()) break;
    cur = JoinPath(cur, match);
  }
  for (; i < comps.size(); ++i) cur = JoinPath(cur, comps[i]);
  return cur;
}

std::string StripTrailingSlashes(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

int CurrentUmask() {
  // umask() can only be read by changing it, which races with other threads;
  // the kernel reports it in /proc.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return int(std::strtol(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= size_t(n);
  }
  return true;
}

// Days from 1970-01-01 of a proleptic Gregorian date.
long DaysFromCivil(long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + long(doe) - 719468;
}

}  // namespace

std::string PrivateUserFolder(const std::string& parent) {
  const uid_t uid = ::getuid();
  const std::string folder = StripTrailingSlashes(parent) + "/.zarada-" + std::to_string(uid);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    throw EInOutError("Cannot create the private folder " + folder + ". " + ErrorText(errno), errno);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0)
    throw EInOutError("Cannot read the private folder " + folder + ". " + ErrorText(errno), errno);
  // Someone else's folder, a link or one that others may write would let
  // them see or change this user's files.
  if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0)
    throw EInOutError("The folder " + folder + " is not private to this user (owner, type or rights)");
  return folder;
}

std::string DrivesRoot() {
  if (const char* root = std::getenv("DRIVES_ROOT"); root != nullptr && *root != '\0')
    return StripTrailingSlashes(root);
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return StripTrailingSlashes(home) + "/.zarada/drives";
  // Without HOME: the user's home from the user database, else a folder of
  // the user's own under the temporary folder, never a shared one.
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr &&
                                                   *user->pw_dir != '\0' &&
                                                   std::strcmp(user->pw_dir, "/") != 0)
    return StripTrailingSlashes(user->pw_dir) + "/.zarada/drives";
  return PrivateUserFolder(StripTrailingSlashes(GetTempPath())) + "/drives";
}

namespace {

// A name split for mapping: the folder the components lie below, the
// components (when asked for), whether the name ends with a delimiter, and
// the native path with the components' case as given.
struct TSplitName {
  std::string Base;
  std::vector<std::string> Comps;
  bool Trailing = false;
  std::string Exact;
};

TSplitName SplitName(const AnsiString& fileName, bool withComps) {
  TSplitName n;
  std::string drive;
  size_t from = 0;  // where the components start
  if (HasDrive(fileName)) {
    n.Base = DrivesRoot();
    drive = std::string(1, char(std::tolower(static_cast<unsigned char>(fileName[0]))));
    from = 2;
  } else if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
    n.Base = DrivesRoot();
    drive = "unc";
    from = 2;
  } else if (!fileName.empty() && fileName[0] == '\\') {
    n.Base = DrivesRoot();
    drive = "c";
  } else if (!fileName.empty() && fileName[0] == '/') {
    n.Base = "/";
  }
  n.Exact.reserve(n.Base.size() + fileName.size() + 8);
  n.Exact = n.Base;
  size_t count = 0;
  // As JoinPath, component by component; components as SplitComponents cuts them.
  auto add = [&](std::string_view comp) {
    ++count;
    if (withComps) n.Comps.emplace_back(comp);
    if (!n.Exact.empty() && n.Exact.back() != '/') n.Exact += '/';
    n.Exact += comp;
  };
  if (!drive.empty()) add(drive);
  const std::string_view name = fileName;
  for (size_t i = from; i < name.size();) {
    while (i < name.size() && IsPathDelim(name[i])) ++i;
    const size_t start = i;
    while (i < name.size() && !IsPathDelim(name[i]))
      i += IsLead(static_cast<unsigned char>(name[i])) && i + 1 < name.size() ? 2 : 1;
    if (i > start) add(name.substr(start, i - start));
  }
  n.Trailing = EndsWithDelimiter(fileName) && count > 0;
  return n;
}

// stat of the mapped name (fileName without NUL bytes). A name that exists
// with its case as given maps to itself, so that one stat of it answers;
// only when that fails is the name mapped (its case looked up) first.
int StatMapped(const AnsiString& fileName, struct stat& st) {
  if (fileName.empty() || fileName.find('\0') != AnsiString::npos) return -1;
  const TSplitName n = SplitName(fileName, false);
  if (::stat((n.Trailing ? n.Exact + '/' : n.Exact).c_str(), &st) == 0) return 0;
  return ::stat(MapPath(fileName).c_str(), &st);
}

}  // namespace

std::string MapPath(const AnsiString& fileName) {
  if (fileName.find('\0') != AnsiString::npos)
    throw EInOutError("Invalid file name (embedded NUL byte): \"" + AnsiString(fileName.c_str()) + "\"");
  if (fileName.empty()) return {};
  TSplitName n = SplitName(fileName, false);
  struct stat st;
  std::string result;
  if (::lstat(n.Exact.c_str(), &st) == 0) {
    result = n.Exact;
  } else {
    n = SplitName(fileName, true);
    result = ResolveCase(n.Base, n.Comps);
  }
  if (n.Trailing) result += '/';
  return result;
}

AnsiString ExtractFileName(const AnsiString& fileName) {
  size_t i = LastDelim("\\/:", fileName);
  return i == AnsiString::npos ? fileName : fileName.substr(i + 1);
}

AnsiString ExtractFileExt(const AnsiString& fileName) {
  size_t i = LastDelim(".\\/:", fileName);
  if (i == AnsiString::npos || fileName[i] != '.') return {};
  return fileName.substr(i);
}

AnsiString ExtractFilePath(const AnsiString& fileName) {
  size_t i = LastDelim("\\/:", fileName);
  return i == AnsiString::npos ? AnsiString() : fileName.substr(0, i + 1);
}

AnsiString ExtractFileDir(const AnsiString& fileName) {
  size_t i = LastDelim("\\/:", fileName);
  if (i == AnsiString::npos) return {};
  // Keep the delimiter of a root ("C:\", "\") and of a double delimiter.
  if (i > 0 && IsPathDelim(fileName[i]) && !(fileName[i - 1] == ':' || IsPathDelim(fileName[i - 1])))
    return fileName.substr(0, i);
  return fileName.substr(0, i + 1);
}

AnsiString ExtractFileDrive(const AnsiString& fileName) {
  if (HasDrive(fileName)) return fileName.substr(0, 2);
  if (fileName.size() >= 2 && IsPathDelim(fileName[0]) && IsPathDelim(fileName[1])) {
    // \\server\share: up to the delimiter after the share name.
    int delims = 0;
    for (size_t i = 2; i < fileName.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(fileName[i]);
      if (IsLead(c)) {
        ++i;
      } else if (IsPathDelim(char(c)) && ++delims == 2) {
        return fileName.substr(0, i);
      }
    }
    return fileName;
  }
  return {};
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  size_t i = LastDelim(".\\/:", fileName);
  if (i == AnsiString::npos || fileName[i] != '.') return fileName + extension;
  return fileName.substr(0, i) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& path) {
  if (EndsWithDelimiter(path)) return path;
  bool posix = !path.empty() && path[0] == '/' && path.find('\\') == AnsiString::npos;
  return path + (posix ? '/' : '\\');
}

AnsiString IncludeTrailingBackslash(const AnsiString& path) { return IncludeTrailingPathDelimiter(path); }

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path) {
  return EndsWithDelimiter(path) ? path.substr(0, path.size() - 1) : path;
}

AnsiString ExcludeTrailingBackslash(const AnsiString& path) { return ExcludeTrailingPathDelimiter(path); }

bool FileExists(const AnsiString& fileName) {
  if (fileName.empty() || fileName.find('\0') != AnsiString::npos) return false;
  struct stat st;
  return StatMapped(fileName, st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& directory) {
  if (directory.empty() || directory.find('\0') != AnsiString::npos) return false;
  struct stat st;
  return StatMapped(directory, st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateDir(const AnsiString& directory) {
  if (directory.empty()) return false;
  return ::mkdir(MapPath(directory).c_str(), 0777) == 0;
}

bool RemoveDir(const AnsiString& directory) {
  if (directory.empty()) return false;
  return ::rmdir(MapPath(directory).c_str()) == 0;
}

bool ForceDirectories(const AnsiString& directory) {
  if (directory.empty()) throw EInOutError("Unable to create directory: the name is empty");
  std::string native = StripTrailingSlashes(MapPath(directory));
  struct stat st;
  if (::stat(native.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // Create from the top down; each level goes through the case lookup again
  // so that an existing parent spelt in another case is reused.
  std::string cur;
  size_t pos = 0;
  if (!native.empty() && native[0] == '/') {
    cur = "/";
    pos = 1;
  }
  while (pos <= native.size()) {
    size_t next = native.find('/', pos);
    if (next == std::string::npos) next = native.size();
    std::string comp = native.substr(pos, next - pos);
    pos = next + 1;
    if (comp.empty()) continue;
    cur = JoinPath(cur, comp);
    if (::stat(cur.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
      continue;
    }
    if (::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
  }
  return true;
}

bool DeleteFile(const AnsiString& fileName) {
  if (fileName.empty()) return false;
  std::string native = MapPath(fileName);
  struct stat st;
  if (::lstat(native.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return ::unlink(native.c_str()) == 0;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  if (oldName.empty() || newName.empty()) return false;
  std::string from = MapPath(oldName), to = MapPath(newName);
  // As on the platform, renaming never replaces an existing file.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0 && from != to) return false;
  return ::rename(from.c_str(), to.c_str()) == 0;
}

AnsiString GetTempPath() {
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  return IncludeTrailingPathDelimiter(StripTrailingSlashes(dir));
}

AnsiString GetCurrentDir() {
  std::vector<char> buf(PATH_MAX);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE) throw EInOutError("Cannot read the current directory. " + ErrorText(errno), errno);
    buf.resize(buf.size() * 2);
  }
  return buf.data();
}

bool SetCurrentDir(const AnsiString& directory) {
  return !directory.empty() && ::chdir(MapPath(directory).c_str()) == 0;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  if (fileName.empty()) return {};
  AnsiString root;
  AnsiString rest;
  char delim = '/';
  if (HasDrive(fileName)) {
    root = fileName.substr(0, 2) + "\\";
    rest = fileName.substr(2);
    delim = '\\';
  } else if (fileName.size() >= 2 && fileName[0] == '\\' && fileName[1] == '\\') {
    root = ExtractFileDrive(fileName) + "\\";
    rest = fileName.substr(root.size() - 1);
    delim = '\\';
  } else if (fileName[0] == '\\') {
    root = "\\";
    rest = fileName;
    delim = '\\';
  } else if (fileName[0] == '/') {
    root = "/";
    rest = fileName;
  } else {
    root = "/";
    rest = GetCurrentDir() + "/" + fileName;
  }
  std::vector<std::string> out;
  for (auto& c : SplitComponents(rest)) {
    if (c == ".") continue;
    if (c == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(c));
  }
  AnsiString result = root;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i > 0) result += delim;
    result += out[i];
  }
  if (EndsWithDelimiter(fileName) && !out.empty()) result += delim;
  return result;
}

Integer FileAge(const AnsiString& fileName) {
  if (fileName.empty() || fileName.find('\0') != AnsiString::npos) return -1;
  struct stat st;
  if (::stat(MapPath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  std::tm tm{};
  time_t t = st.st_mtime;
  ::localtime_r(&t, &tm);
  if (tm.tm_year < 80) return (1 << 21) | (1 << 16);  // DOS dates start on 1980-01-01
  return Integer((unsigned(tm.tm_year - 80) << 25) | (unsigned(tm.tm_mon + 1) << 21) |
                 (unsigned(tm.tm_mday) << 16) | (unsigned(tm.tm_hour) << 11) | (unsigned(tm.tm_min) << 5) |
                 unsigned(tm.tm_sec / 2));
}

bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime) {
  if (fileName.empty() || fileName.find('\0') != AnsiString::npos) return false;
  struct stat st;
  if (::stat(MapPath(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::tm tm{};
  time_t t = st.st_mtime;
  ::localtime_r(&t, &tm);
  double days = double(DaysFromCivil(tm.tm_year + 1900, unsigned(tm.tm_mon + 1), unsigned(tm.tm_mday)) -
                       DaysFromCivil(1899, 12, 30));
  double secs = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + st.st_mtim.tv_nsec / 1e9;
  fileDateTime = days + secs / 86400.0;
  return true;
}

TDateTime FileDateToDateTime(Integer fileDate) {
  unsigned v = unsigned(fileDate);
  unsigned year = (v >> 25) + 1980, month = (v >> 21) & 15, day = (v >> 16) & 31;
  unsigned hour = (v >> 11) & 31, minute = (v >> 5) & 63, sec = (v & 31) * 2;
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (month < 1 || month > 12 || day < 1 || day > kDays[month - 1] + (month == 2 && leap ? 1 : 0) ||
      hour > 23 || minute > 59 || sec > 59)
    throw EConvertError("Invalid file date " + std::to_string(fileDate));
  double days = double(DaysFromCivil(year, month, day) - DaysFromCivil(1899, 12, 30));
  return days + (hour * 3600.0 + minute * 60.0 + sec) / 86400.0;
}

AnsiString ReadFileBytes(const AnsiString& fileName) {
  // A name that exists with its case as given maps to itself (see StatMapped).
  int fd = -1;
  if (!fileName.empty() && fileName.find('\0') == AnsiString::npos) {
    const TSplitName n = SplitName(fileName, false);
    fd = ::open((n.Trailing ? n.Exact + '/' : n.Exact).c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) fd = ::open(MapPath(fileName).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError("Cannot open file \"" + fileName + "\". " + ErrorText(errno));
  AnsiString bytes;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      throw EFOpenError("Cannot read file \"" + fileName + "\". " + ErrorText(err));
    }
    if (n == 0) break;
    bytes.append(buf, size_t(n));
  }
  ::close(fd);
  return bytes;
}

void WriteFileAtomic(const AnsiString& fileName, const AnsiString& bytes) {
  std::string target = MapPath(fileName);
  if (target.empty()) throw EFCreateError("Cannot create file \"\": the name is empty");
  // Replace the file a symbolic link points to, not the link.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  bool exists = ::stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode))
    throw EFCreateError("Cannot create file \"" + fileName + "\". Is a directory");
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  std::vector<char> tmpl(temp.begin(), temp.end());
  tmpl.push_back('\0');
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(errno));
  auto fail = [&](int err) {
    ::close(fd);
    ::unlink(tmpl.data());
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(err));
  };
  mode_t mode = exists ? (st.st_mode & 07777) : mode_t(0666 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) fail(errno);
  if (!WriteAll(fd, bytes.data(), bytes.size())) fail(errno);
  if (::fsync(fd) != 0) fail(errno);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmpl.data());
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(err));
  }
  if (::rename(tmpl.data(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmpl.data());
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + ErrorText(err));
  }
}

void UpdateFileLocked(const AnsiString& fileName,
                      const std::function<bool(AnsiString& bytes, bool exists)>& update) {
  std::string native = MapPath(fileName);
  if (native.empty()) throw EFCreateError("Cannot create file \"\": the name is empty");
  std::string lockName = native + ".lock";
  int lock = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (lock < 0) throw EFCreateError("Cannot lock file \"" + fileName + "\". " + ErrorText(errno));
  while (::flock(lock, LOCK_EX) != 0) {
    if (errno != EINTR) {
      int err = errno;
      ::close(lock);
      throw EFCreateError("Cannot lock file \"" + fileName + "\". " + ErrorText(err));
    }
  }
  try {
    struct stat st;
    bool exists = ::stat(native.c_str(), &st) == 0;
    AnsiString bytes = exists ? ReadFileBytes(fileName) : AnsiString();
    if (update(bytes, exists)) WriteFileAtomic(fileName, bytes);
  } catch (...) {
    ::close(lock);  // closing releases the lock
    throw;
  }
  ::close(lock);
}

TFileVersion TFileVersion::Of(const AnsiString& fileName) {
  TFileVersion v;
  if (fileName.empty() || fileName.find('\0') != AnsiString::npos) return v;
  struct stat st;
  if (StatMapped(fileName, st) != 0) return v;
  return VersionOf(st);
}

long long TFileVersion::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

bool TFileVersion::Settled(long long seenAt) const {
  if (!Exists) return true;  // a file that appears has another version
  const long long modified = ModifiedSec * 1000000000LL + ModifiedNsec;
  const long long changed = ChangedSec * 1000000000LL + ChangedNsec;
  const bool wholeSeconds = ModifiedNsec == 0 && ChangedNsec == 0;
  const long long margin = wholeSeconds ? 2000000000LL : 100000000LL;
  return std::max(modified, changed) + margin <= seenAt;
}

}  // namespace vcl
