// INI files with the semantics of Windows' profile functions:
//   - section and key names are compared without regard to case;
//   - names and values are trimmed, and one pair of matching quotes ('"' or
//     "'") around a value is removed;
//   - lines starting with ";" and lines without "=" are not keys; lines
//     before the first section belong to none; of two sections or keys with
//     the same name the first is seen;
//   - a missing or unreadable file reads as the defaults;
//   - writing keeps every other line, the order of the keys and the spelling
//     of an existing key; a new key goes after the last line of its section,
//     a new section at the end.
// Contents are bytes of the ANSI code page; a UTF-8 byte-order mark at the
// start is kept and does not hide the first section.
//
// Beyond Windows: a value that would not read back as written (blanks at
// its ends, or surrounding quotes) is written in quotes so that it does;
// names and values that would break the file's structure (line breaks, a key
// with "=" or starting with "[" or ";", an empty name) are refused with
// EIniFileException; values are never truncated.
//
// TIniFile writes every change at once, under a lock and through a
// temporary file, merging with changes that other writers made to the file
// meanwhile, and sees changes made by others on its next read. TMemIniFile
// reads the file once and writes it back as a whole on UpdateFile. Both
// raise EIniFileException "Unable to write to <file>" when writing fails.
// Both take the lines of a file that has not changed since this process last
// read it (same version, see TFileVersion) from memory instead of reading and
// parsing it again.
#pragma once

#include <functional>
#include <memory>

#include "platform/rtl/Object.h"

namespace vcl {

class TStrings;

namespace detail {
class IniData;
}

class TCustomIniFile : public TObject {
  VCL_CLASS(TCustomIniFile, TObject)
  explicit TCustomIniFile(const AnsiString& fileName);
  ~TCustomIniFile() override;

  const AnsiString& FileName() const { return fileName_; }

  virtual AnsiString ReadString(const AnsiString& section, const AnsiString& ident,
                                const AnsiString& defaultValue);
  virtual void WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  // Decimal or hex ("$FF", "0xFF"); anything else gives the default.
  virtual Integer ReadInteger(const AnsiString& section, const AnsiString& ident, Integer defaultValue);
  virtual void WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value);
  // An integer other than 0 is true; anything that is not an integer gives the default.
  virtual bool ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue);
  virtual void WriteBool(const AnsiString& section, const AnsiString& ident, bool value);  // "1" / "0"
  virtual double ReadFloat(const AnsiString& section, const AnsiString& ident, double defaultValue);
  virtual void WriteFloat(const AnsiString& section, const AnsiString& ident, double value);

  // The key names of a section, in file order.
  virtual void ReadSection(const AnsiString& section, TStrings* strings);
  // The section names, in file order, each once.
  virtual void ReadSections(TStrings* strings);
  // "key=value" per key of a section, in file order.
  virtual void ReadSectionValues(const AnsiString& section, TStrings* strings);
  // A section exists when it has a key, as on the platform.
  bool SectionExists(const AnsiString& section);
  bool ValueExists(const AnsiString& section, const AnsiString& ident);

  virtual void EraseSection(const AnsiString& section);
  virtual void DeleteKey(const AnsiString& section, const AnsiString& ident);
  virtual void UpdateFile() = 0;

 protected:
  // Brings the content up to date before a read.
  virtual void Refresh() = 0;
  // Applies change to the content and stores the result as the class does.
  virtual void Change(const std::function<bool(detail::IniData&)>& change) = 0;
  [[noreturn]] void WriteError(const AnsiString& reason) const;

  std::unique_ptr<detail::IniData> data_;

 private:
  AnsiString fileName_;
};

class TIniFile : public TCustomIniFile {
  VCL_CLASS(TIniFile, TCustomIniFile)
  explicit TIniFile(const AnsiString& fileName);
  ~TIniFile() override;
  // Changes are written at once; nothing is left to write.
  void UpdateFile() override {}

 protected:
  void Refresh() override;
  void Change(const std::function<bool(detail::IniData&)>& change) override;

 private:
  struct FileStamp;
  std::unique_ptr<FileStamp> stamp_;
};

class TMemIniFile : public TCustomIniFile {
  VCL_CLASS(TMemIniFile, TCustomIniFile)
  explicit TMemIniFile(const AnsiString& fileName);
  ~TMemIniFile() override;
  // Writes the content when it has changed (temporary file and rename).
  void UpdateFile() override;
  // Forgets every section.
  void Clear();
  bool Modified() const { return modified_; }

 protected:
  void Refresh() override {}
  void Change(const std::function<bool(detail::IniData&)>& change) override;

 private:
  bool modified_ = false;
};

}  // namespace vcl
