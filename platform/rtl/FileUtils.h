// File and path routines of the run-time library, and the mapping of
// Windows paths onto this file system.
//
// The program names files the Windows way ("C:\Zarada\Client\ZaradaC.ini").
// MapPath turns such a name into a native path, as Wine's dosdevices does:
//   - backslashes become slashes;
//   - a drive letter "X:" becomes the folder "x" under the drives root, the
//     environment variable DRIVES_ROOT (default $HOME/.zarada/drives);
//   - a name rooted without a drive ("\Pkg") lies on drive C;
//   - a UNC name ("\\server\share\x") lies under the drives root's "unc" folder;
//   - a POSIX absolute path and a relative path stay as they are;
//   - when a component does not exist with its exact case, an existing file
//     or folder whose name differs only in ASCII case is used instead.
// Every routine below and every file class of the library (TFileStream,
// TStrings::LoadFromFile, TIniFile, the registry file) goes through MapPath.
//
// The Extract* routines work on the name as the program writes it: both "\"
// and "/" separate folders, and a drive "X:" ends the drive part.
#pragma once

#include <functional>

#include "platform/rtl/Types.h"

namespace vcl {

// The folder that holds one folder per drive letter: DRIVES_ROOT, else
// ".zarada/drives" in the user's home (HOME, else the user database), else
// "drives" in the user's private folder under the temporary folder.
std::string DrivesRoot();
// parent + "/.zarada-<uid>", created with rights 0700 when missing; raises
// EInOutError when it exists but is not a folder of this user that only this
// user may use (a link, another owner, rights for others).
std::string PrivateUserFolder(const std::string& parent);
// The native path of a Windows or POSIX file name. Raises EInOutError for a
// name with an embedded NUL byte.
std::string MapPath(const AnsiString& fileName);

AnsiString ExtractFileName(const AnsiString& fileName);
AnsiString ExtractFileExt(const AnsiString& fileName);    // with the dot; "" when none
AnsiString ExtractFilePath(const AnsiString& fileName);   // with the trailing delimiter
AnsiString ExtractFileDir(const AnsiString& fileName);    // without it (except for a root)
AnsiString ExtractFileDrive(const AnsiString& fileName);  // "C:" or "\\server\share"
AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension);

// Append a delimiter unless the name already ends in one: "/" for a POSIX
// name (one that starts with "/" and has no backslash), "\" otherwise.
AnsiString IncludeTrailingPathDelimiter(const AnsiString& path);
AnsiString IncludeTrailingBackslash(const AnsiString& path);
AnsiString ExcludeTrailingPathDelimiter(const AnsiString& path);
AnsiString ExcludeTrailingBackslash(const AnsiString& path);

bool FileExists(const AnsiString& fileName);  // an existing file that is not a folder
bool DirectoryExists(const AnsiString& directory);
bool CreateDir(const AnsiString& directory);
bool RemoveDir(const AnsiString& directory);
// Creates the folder and every missing parent; raises EInOutError for an
// empty name, returns false when a folder cannot be created.
bool ForceDirectories(const AnsiString& directory);
bool DeleteFile(const AnsiString& fileName);
bool RenameFile(const AnsiString& oldName, const AnsiString& newName);

// The temporary folder ($TMPDIR, else /tmp) with a trailing "/".
AnsiString GetTempPath();
AnsiString GetCurrentDir();
bool SetCurrentDir(const AnsiString& directory);
// The absolute form of a name with "." and ".." resolved, in the form the
// name was given: a Windows name stays a Windows name ("C:\a\..\b" ->
// "C:\b"), a relative name is taken from the current folder.
AnsiString ExpandFileName(const AnsiString& fileName);

// The modification time of a file as a DOS date and time (as the platform
// packs it), or -1 when the file does not exist.
Integer FileAge(const AnsiString& fileName);
// The modification time as local date and time; false when there is no file.
bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime);
TDateTime FileDateToDateTime(Integer fileDate);

// Whole-file helpers of the library's file classes. Contents are bytes.
// ReadFileBytes raises EFOpenError naming the file when it cannot be read.
AnsiString ReadFileBytes(const AnsiString& fileName);
// Writes the file in full through a temporary file in the same folder and a
// rename, so that a reader never sees half a file; keeps the permissions of
// the file it replaces. Raises EFCreateError naming the file.
void WriteFileAtomic(const AnsiString& fileName, const AnsiString& bytes);
// Read-modify-write under an exclusive lock (a lock file beside the file,
// "<name>.lock"), so that concurrent writers, in this process or others, do
// not lose each other's changes. update receives the current contents
// (empty, exists false, when there is no file) and returns true to write
// them back through WriteFileAtomic.
void UpdateFileLocked(const AnsiString& fileName,
                      const std::function<bool(AnsiString& bytes, bool exists)>& update);

// What a file's contents were read from, to tell cheaply whether the file
// has changed since: device, inode, size and the modification and change times.
struct TFileVersion {
  bool Exists = false;
  unsigned long long Device = 0, Inode = 0;
  long long Size = 0, ModifiedSec = 0, ModifiedNsec = 0, ChangedSec = 0, ChangedNsec = 0;
  // Of a missing or unnamed file: Exists false.
  static TFileVersion Of(const AnsiString& fileName);
  friend bool operator==(const TFileVersion&, const TFileVersion&) = default;

  // The real-time clock in nanoseconds: when a version is taken, for Settled.
  static long long Now();
  // Whether contents read with this version, taken at seenAt (Now() before
  // Of), may be kept until the version changes. File systems stamp times from
  // a coarse clock, so a second write within one tick can leave every field
  // as it was: the file's times must lie well before seenAt (100 ms; 2 s when
  // they are whole seconds, as on file systems without fractions). A missing
  // file is settled: one that appears has another version.
  bool Settled(long long seenAt) const;
};

}  // namespace vcl
