// The registry, kept in one text file in the registry-export format, named
// by the environment variable REGISTRY_FILE:
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Vad\Zarada]
//   "ClientPath"="C:\\Zarada\\Client\\"
//   "UseKBIG5"=dword:00000001
//   @="the key's default value"
//   "Bin"=hex:01,02,ff
//
// "Windows Registry Editor Version 5.00" files (also in UTF-16 with its
// byte-order mark, as regedit writes them) are read too. Key and value names
// are compared without regard to case; strings are ANSI bytes, with \\ and
// \" escaped; a string holding a line break is kept as hex(1) data.
//
// Every change re-reads the file under a lock (a lock file beside it), applies
// itself and replaces the file through a temporary file and a rename, so that
// concurrent writers, in one process or several, neither corrupt the file nor
// lose each other's values; readers see the others' changes on their next
// call. Without REGISTRY_FILE the registry reads as empty and every change
// raises ERegistryException. A malformed file raises ERegistryException
// naming the file and the line, for reading and for writing alike.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/rtl/Object.h"

namespace vcl {

class TStrings;

using HKEY = std::uintptr_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;

// Access rights; a registry object without KEY_SET_VALUE cannot write.
constexpr LongWord KEY_QUERY_VALUE = 0x0001;
constexpr LongWord KEY_SET_VALUE = 0x0002;
constexpr LongWord KEY_CREATE_SUB_KEY = 0x0004;
constexpr LongWord KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr LongWord KEY_READ = 0x20019;
constexpr LongWord KEY_WRITE = 0x20006;
constexpr LongWord KEY_ALL_ACCESS = 0xF003F;

enum TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

namespace detail {
class RegistryFile;
}

class TRegistry : public TObject {
  VCL_CLASS(TRegistry, TObject)
  TRegistry();
  explicit TRegistry(LongWord access);
  ~TRegistry() override;

  // The file REGISTRY_FILE names; "" when it is not set.
  static AnsiString RegistryFileName();

  HKEY RootKey() const { return rootKey_; }
  // Closes the open key; raises ERegistryException for an unknown root.
  void SetRootKey(HKEY rootKey);
  // The open key below the root ("" when none or the root is open).
  const AnsiString& CurrentPath() const { return currentPath_; }
  // Non-zero while a key is open.
  HKEY CurrentKey() const { return open_ ? rootKey_ : 0; }
  LongWord Access;
  bool LazyWrite = true;  // changes are always written at once

  // A key starting with "\" is taken from the root, another one from the
  // open key. OpenKey creates a missing key when canCreate (and the access
  // allows writing); false when the key is missing or cannot be created.
  bool OpenKey(const AnsiString& key, bool canCreate);
  bool OpenKeyReadOnly(const AnsiString& key);
  void CloseKey();
  bool KeyExists(const AnsiString& key);
  bool CreateKey(const AnsiString& key);
  // Deletes the key with its subkeys; false when it does not exist.
  bool DeleteKey(const AnsiString& key);
  bool HasSubKeys();
  void GetKeyNames(TStrings* strings);
  void GetValueNames(TStrings* strings);

  // Values of the open key ("" names the key's default value).
  bool ValueExists(const AnsiString& name);
  TRegDataType GetDataType(const AnsiString& name);  // rdUnknown when missing
  int GetDataSize(const AnsiString& name);           // -1 when missing
  // "" for a missing value; ERegistryException "Invalid data type for 'X'"
  // for a value that is not a string.
  AnsiString ReadString(const AnsiString& name);
  // ERegistryException "Invalid data type for 'X'" for a missing value or one
  // that is not a DWORD.
  Integer ReadInteger(const AnsiString& name);
  bool ReadBool(const AnsiString& name);
  // Copies binary data into buffer; raises ERegistryException when the value
  // is not binary or does not fit. Returns the number of bytes.
  int ReadBinaryData(const AnsiString& name, void* buffer, int bufferSize);

  // Raise ERegistryException "Failed to set data for 'X'" when the key was
  // opened read-only, and a clear ERegistryException when there is no file.
  void WriteString(const AnsiString& name, const AnsiString& value);
  void WriteExpandString(const AnsiString& name, const AnsiString& value);
  void WriteInteger(const AnsiString& name, Integer value);
  void WriteBool(const AnsiString& name, bool value);
  void WriteBinaryData(const AnsiString& name, const void* buffer, int bufferSize);
  bool DeleteValue(const AnsiString& name);

 protected:
  // The path below the root of key, relative to the open key unless it starts with "\".
  AnsiString ResolveKey(const AnsiString& key) const;
  // The current contents of the file (re-read when it has changed).
  const detail::RegistryFile& Contents();
  // Applies change to the file under the lock; change answers whether it changed anything.
  void Change(const AnsiString& valueName, const std::function<bool(detail::RegistryFile&)>& change);
  bool CanWrite() const;
  AnsiString RootName() const;

 private:
  HKEY rootKey_ = HKEY_CURRENT_USER;
  AnsiString currentPath_;
  bool open_ = false;
  bool readOnly_ = false;
  struct Cache;
  std::unique_ptr<Cache> cache_;
};

// The INI-file view of a key of HKEY_CURRENT_USER: sections are its subkeys,
// idents their values. The key is created on the first write, not on
// construction. WriteInteger and WriteBool store strings, as the platform
// does; ReadString of a DWORD gives its decimal text.
class TRegIniFile : public TRegistry {
  VCL_CLASS(TRegIniFile, TRegistry)
  explicit TRegIniFile(const AnsiString& fileName, LongWord access = KEY_ALL_ACCESS);

  const AnsiString& FileName() const { return fileName_; }

  using TRegistry::DeleteKey;
  using TRegistry::ReadBool;
  using TRegistry::ReadInteger;
  using TRegistry::ReadString;
  using TRegistry::WriteBool;
  using TRegistry::WriteInteger;
  using TRegistry::WriteString;

  // Section "" is the key itself.
  AnsiString ReadString(const AnsiString& section, const AnsiString& ident, const AnsiString& defaultValue);
  // A string value is read as an integer (the default when it is not one).
  Integer ReadInteger(const AnsiString& section, const AnsiString& ident, Integer defaultValue);
  bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value);
  void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);
  void ReadSection(const AnsiString& section, TStrings* strings);
  void ReadSections(TStrings* strings);
  void ReadSectionValues(const AnsiString& section, TStrings* strings);
  void EraseSection(const AnsiString& section);
  void DeleteKey(const AnsiString& section, const AnsiString& ident);

 private:
  AnsiString SectionPath(const AnsiString& section) const;
  AnsiString fileName_;
};

}  // namespace vcl
