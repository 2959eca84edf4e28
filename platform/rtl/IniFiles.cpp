/*
 * Holds INI text as a list of classified lines, so that lines which are neither section nor key
 * keep their text in a rewrite. Reads call the virtual Refresh before they query the lines in
 * data_; writes pass an edit callback to the virtual Change. TIniFile runs that callback on lines
 * freshly parsed from the file and marks data_ stale, while TMemIniFile runs it on data_ and
 * stores nothing until UpdateFile is called. Both fill data_ through LoadIniFile, which shares
 * parsed lines between objects through one mutex-guarded cache.
 */
#include "platform/rtl/IniFiles.h"

#include <mutex>
#include <unordered_map>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomIniFile)
VCL_IMPLEMENT_CLASS(TIniFile)
VCL_IMPLEMENT_CLASS(TMemIniFile)

namespace detail {

// The lines of an INI file, each kept as it was read, with what it means.
class IniData {
 public:
  enum Kind { kOther, kSection, kKey };
  struct Line {
    AnsiString Text;  // as in the file, without its line break
    Kind What = kOther;
    AnsiString Name;   // section or key name, trimmed
    AnsiString Value;  // the key's value, trimmed, quotes not yet removed
  };

  void Parse(const AnsiString& bytes) {
    lines_.clear();
    size_t i = 0, n = bytes.size();
    while (i < n) {
      size_t start = i;
      while (i < n && bytes[i] != '\r' && bytes[i] != '\n') ++i;
      lines_.push_back(Classify(bytes.substr(start, i - start), lines_.empty()));
      // CR LF counts as one break, and a lone CR or LF also ends a line. "a\r\nb\n" gives two
      // lines, since a break at the very end starts no further one.
      if (i < n && bytes[i] == '\r') ++i;
      if (i < n && bytes[i] == '\n') ++i;
    }
  }

  AnsiString Serialize() const {
    AnsiString out;
    for (const auto& line : lines_) {
      out += line.Text;
      // The original breaks are not remembered, so a rewrite turns lone LF breaks into CR LF and
      // ends the last line with one.
      out += "\r\n";
    }
    return out;
  }

  void Clear() { lines_.clear(); }

  // The first line of the first section named section, npos when none.
  size_t FindSection(const AnsiString& section) const {
    AnsiString name = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i)
      if (lines_[i].What == kSection && AnsiSameText(lines_[i].Name, name)) return i;
    return npos;
  }
  // The end of the section starting at header: the next header or the end.
  size_t SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].What != kSection) ++i;
    return i;
  }
  size_t FindKey(size_t header, const AnsiString& ident) const {
    AnsiString name = Trim(ident);
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (lines_[i].What == kKey && AnsiSameText(lines_[i].Name, name)) return i;
    return npos;
  }

  bool Read(const AnsiString& section, const AnsiString& ident, AnsiString& value) const {
    size_t header = FindSection(section);
    if (header == npos) return false;
    size_t key = FindKey(header, ident);
    if (key == npos) return false;
    value = Unquote(lines_[key].Value);
    return true;
  }

  // Repeated keys are all returned, although Read sees just the first.
  std::vector<std::pair<AnsiString, AnsiString>> Keys(const AnsiString& section) const {
    std::vector<std::pair<AnsiString, AnsiString>> keys;
    size_t header = FindSection(section);
    if (header == npos) return keys;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i)
      if (lines_[i].What == kKey) keys.emplace_back(lines_[i].Name, Unquote(lines_[i].Value));
    return keys;
  }

  std::vector<AnsiString> Sections() const {
    std::vector<AnsiString> names;
    for (const auto& line : lines_) {
      if (line.What != kSection) continue;
      bool seen = false;
      for (const auto& n : names) seen = seen || AnsiSameText(n, line.Name);
      if (!seen) names.push_back(line.Name);
    }
    return names;
  }

  // Relies on names already checked by WriteString: the text built here goes through Classify
  // again, so a key holding "=" would be stored under a shorter name.
  void Write(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
    AnsiString name = Trim(ident);
    AnsiString text = Quote(value);
    size_t header = FindSection(section);
    if (header == npos) {
      if (!lines_.empty() && !Trim(lines_.back().Text).empty()) lines_.push_back(Classify("", false));
      lines_.push_back(Classify("[" + Trim(section) + "]", false));
      lines_.push_back(Classify(name + "=" + text, false));
      return;
    }
    size_t key = FindKey(header, ident);
    if (key != npos) {
      // Of duplicate keys just the first line is rewritten, the one Read returns. Its indentation
      // and the blanks around "=" are lost, as the line is rebuilt from the trimmed name.
      lines_[key] = Classify(lines_[key].Name + "=" + text, false);
      return;
    }
    // After the last line of the section that is not blank.
    size_t at = SectionEnd(header);
    while (at > header + 1 && Trim(lines_[at - 1].Text).empty()) --at;
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, at goes from 3
    // to 2 and the new key lands before the blank line. In a section without keys or comments it
    // lands right under the header.
    lines_.insert(lines_.begin() + long(at), Classify(name + "=" + text, false));
  }

  bool DeleteKey(const AnsiString& section, const AnsiString& ident) {
    size_t header = FindSection(section);
    if (header == npos) return false;
    bool changed = false;
    // Every line of the key, so that a duplicate does not come to light.
    for (size_t key; (key = FindKey(header, ident)) != npos; changed = true)
      lines_.erase(lines_.begin() + long(key));
    return changed;
  }

  bool EraseSection(const AnsiString& section) {
    bool changed = false;
    // Repeats for later sections of the same name, since erasing just the first would bring the
    // next one into view.
    for (size_t header; (header = FindSection(section)) != npos; changed = true)
      lines_.erase(lines_.begin() + long(header), lines_.begin() + long(SectionEnd(header)));
    return changed;
  }

  static constexpr size_t npos = size_t(-1);

 private:
  static Line Classify(AnsiString text, bool first) {
    Line line;
    line.Text = std::move(text);
    std::string_view body = line.Text;
    // Just the view loses the byte-order mark; Text keeps it for Serialize. Left in the view, it
    // would hide a "[" or ";" from the tests below.
    if (first && body.substr(0, 3) == "\xEF\xBB\xBF") body.remove_prefix(3);
    AnsiString trimmed = Trim(body);
    if (trimmed.empty() || trimmed[0] == ';') return line;
    if (trimmed[0] == '[') {
      // The last bracket ends the name: in "[a]b]" close is 4, so the name is "a]b". Text after
      // that bracket is ignored. Without a closing bracket the line stays kOther, even if it holds
      // "=".
      size_t close = trimmed.rfind(']');
      if (close != AnsiString::npos) {
        line.What = kSection;
        line.Name = Trim(std::string_view(trimmed).substr(1, close - 1));
      }
      return line;
    }
    // AnsiPos counts from 1 and gives 0 when nothing is found. For "ab = c" it gives 4, so the
    // name comes from the first 3 characters and the value from index 4 on. Later "=" signs belong
    // to the value.
    int eq = AnsiPos("=", trimmed);
    if (eq <= 1) return line;  // no "=", or an empty name
    line.What = kKey;
    line.Name = Trim(std::string_view(trimmed).substr(0, size_t(eq - 1)));
    line.Value = Trim(std::string_view(trimmed).substr(size_t(eq)));
    if (line.Name.empty()) line.What = kOther;
    return line;
  }

  static AnsiString Unquote(const AnsiString& v) {
    // The size test leaves a lone quote character as it is.
    if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) return v.substr(1, v.size() - 2);
    return v;
  }
  // The text that reads back as v.
  static AnsiString Quote(const AnsiString& v) {
    bool blankEnds = !v.empty() && (static_cast<unsigned char>(v.front()) <= ' ' ||
                                    static_cast<unsigned char>(v.back()) <= ' ');
    // Such a value needs an outer pair for Unquote to remove: "x" is stored as ""x"" and reads
    // back with its own quotes. Inner quotes need no escaping, because Unquote looks at just the
    // first and last characters.
    bool quoted = v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0];
    return blankEnds || quoted ? "\"" + v + "\"" : v;
  }

  std::vector<Line> lines_;
};

}  // namespace detail

namespace {

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

// The lines of the INI files read in this process, by name, each with the
// version of the file they were read from: a file read again while it has
// that version is not read and parsed again. Only settled versions are kept
// (see TFileVersion::Settled), so a change is always seen.
class TIniCache {
 public:
  static TIniCache& Instance() {
    static TIniCache cache;
    return cache;
  }
  bool Find(const AnsiString& fileName, const TFileVersion& version, detail::IniData& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = entries_.find(fileName);
    if (it == entries_.end() || !(it->second.Version == version)) return false;
    data = it->second.Data;
    return true;
  }
  void Keep(const AnsiString& fileName, const TFileVersion& version, const detail::IniData& data) {
    std::lock_guard<std::mutex> lock(mutex_);
    // A full cache is emptied as a whole when a 65th name arrives; renewing an entry that is
    // already there evicts nothing.
    if (entries_.size() >= kMaxFiles && entries_.find(fileName) == entries_.end()) entries_.clear();
    entries_[fileName] = {version, data};
  }

 private:
  static constexpr size_t kMaxFiles = 64;
  struct Entry {
    TFileVersion Version;
    detail::IniData Data;
  };
  std::mutex mutex_;
  std::unordered_map<AnsiString, Entry> entries_;
};

// The lines of fileName, which had version when it was taken at seenAt;
// a missing or unreadable file has none.
void LoadIniFile(const AnsiString& fileName, const TFileVersion& version, long long seenAt,
                 detail::IniData& data) {
  if (!version.Exists) {
    data.Clear();
    return;
  }
  const bool settled = version.Settled(seenAt);
  if (settled && TIniCache::Instance().Find(fileName, version, data)) return;
  AnsiString bytes;
  try {
    // The bytes are read after the caller took the version. If the file changes in between, newer
    // lines are kept under the older version, which the changed file no longer matches, so they
    // are read again. The reverse order could keep old lines under the new version.
    bytes = ReadFileBytes(fileName);
  } catch (const EStreamError&) {
    data.Clear();  // an unreadable file reads as the defaults
    return;
  }
  data.Parse(bytes);
  if (settled) TIniCache::Instance().Keep(fileName, version, data);
}

}  // namespace

// ---------------------------------------------------------------------------
// TCustomIniFile

TCustomIniFile::TCustomIniFile(const AnsiString& fileName)
    : data_(std::make_unique<detail::IniData>()), fileName_(fileName) {}

// Defined here because the header only declares IniData, and unique_ptr needs the complete type to
// delete it.
TCustomIniFile::~TCustomIniFile() = default;

void TCustomIniFile::WriteError(const AnsiString& reason) const {
  throw EIniFileException("Unable to write to " + fileName_ + (reason.empty() ? "" : ": " + reason));
}

AnsiString TCustomIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                      const AnsiString& defaultValue) {
  Refresh();
  AnsiString value;
  return data_->Read(section, ident, value) ? value : defaultValue;
}

void TCustomIniFile::WriteString(const AnsiString& section, const AnsiString& ident,
                                 const AnsiString& value) {
  AnsiString s = Trim(section), k = Trim(ident);
  // The checks come before Change, so a refused name or value touches neither the file nor data_.
  // Line breaks are looked for in the untrimmed arguments, and k.empty() is tested first so that
  // k[0] is read from a non-empty name.
  if (s.empty() || HasLineBreak(section)) WriteError("invalid section name \"" + section + "\"");
  if (k.empty() || HasLineBreak(ident) || k.find('=') != AnsiString::npos || k[0] == '[' || k[0] == ';')
    WriteError("invalid key name \"" + ident + "\"");
  if (HasLineBreak(value)) WriteError("the value of " + ident + " holds a line break");
  Change([&](detail::IniData& d) {
    d.Write(section, ident, value);
    return true;
  });
}

Integer TCustomIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident,
                                    Integer defaultValue) {
  AnsiString s = ReadString(section, ident, "");
  return s.empty() ? defaultValue : StrToIntDef(s, defaultValue);
}

void TCustomIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value) {
  WriteString(section, ident, IntToStr(value));
}

bool TCustomIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

double TCustomIniFile::ReadFloat(const AnsiString& section, const AnsiString& ident, double defaultValue) {
  AnsiString s = ReadString(section, ident, "");
  return s.empty() ? defaultValue : StrToFloatDef(s, defaultValue);
}

void TCustomIniFile::WriteFloat(const AnsiString& section, const AnsiString& ident, double value) {
  WriteString(section, ident, FloatToStr(value));
}

// A null list is ignored. Any other is cleared even when the section is missing, and the catch
// block keeps EndUpdate paired with BeginUpdate when filling the list throws.
void TCustomIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  if (strings == nullptr) return;
  Refresh();
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const auto& [name, value] : data_->Keys(section)) strings->Add(name);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TCustomIniFile::ReadSections(TStrings* strings) {
  if (strings == nullptr) return;
  Refresh();
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const auto& name : data_->Sections()) strings->Add(name);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TCustomIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  if (strings == nullptr) return;
  Refresh();
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (const auto& [name, value] : data_->Keys(section)) strings->Add(name + "=" + value);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

bool TCustomIniFile::SectionExists(const AnsiString& section) {
  Refresh();
  return !data_->Keys(section).empty();
}

bool TCustomIniFile::ValueExists(const AnsiString& section, const AnsiString& ident) {
  Refresh();
  AnsiString value;
  return data_->Read(section, ident, value);
}

void TCustomIniFile::EraseSection(const AnsiString& section) {
  Change([&](detail::IniData& d) { return d.EraseSection(section); });
}

void TCustomIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  Change([&](detail::IniData& d) { return d.DeleteKey(section, ident); });
}

// ---------------------------------------------------------------------------
// TIniFile

struct TIniFile::FileStamp {
  bool Loaded = false;
  bool Settled = false;  // the version can be relied on (TFileVersion::Settled)
  TFileVersion Version;
};

TIniFile::TIniFile(const AnsiString& fileName)
    : TCustomIniFile(fileName), stamp_(std::make_unique<FileStamp>()) {}

TIniFile::~TIniFile() = default;

void TIniFile::Refresh() {
  const long long seenAt = TFileVersion::Now();
  TFileVersion now = TFileVersion::Of(FileName());
  // An unsettled version is no proof of equal content, so the lines are loaded on each access
  // until a load finds the version settled.
  if (stamp_->Loaded && stamp_->Settled && now == stamp_->Version) return;
  LoadIniFile(FileName(), now, seenAt, *data_);
  stamp_->Loaded = true;
  stamp_->Settled = now.Settled(seenAt);
  stamp_->Version = now;
}

void TIniFile::Change(const std::function<bool(detail::IniData&)>& change) {
  try {
    UpdateFileLocked(FileName(), [&](AnsiString& bytes, bool) {
      // The edit runs on the bytes that UpdateFileLocked supplies and not on data_, which may lack
      // what others stored since the last read.
      detail::IniData current;
      current.Parse(bytes);
      if (!change(current)) return false;
      bytes = current.Serialize();
      return true;
    });
  } catch (const EStreamError& e) {
    WriteError(e.Message);
  } catch (const EInOutError& e) {
    WriteError(e.Message);
  }
  stamp_->Loaded = false;  // read again on the next access
}

// ---------------------------------------------------------------------------
// TMemIniFile

TMemIniFile::TMemIniFile(const AnsiString& fileName) : TCustomIniFile(fileName) {
  const long long seenAt = TFileVersion::Now();
  LoadIniFile(fileName, TFileVersion::Of(fileName), seenAt, *data_);
}

// Does not store pending changes: edits made since the last UpdateFile are dropped with the
// object.
TMemIniFile::~TMemIniFile() = default;

void TMemIniFile::Change(const std::function<bool(detail::IniData&)>& change) {
  // An edit without effect leaves modified_ alone, so an earlier change still waiting for
  // UpdateFile stays marked.
  if (change(*data_)) modified_ = true;
}

void TMemIniFile::Clear() {
  data_->Clear();
  modified_ = true;
}

void TMemIniFile::UpdateFile() {
  if (!modified_) return;
  try {
    // Replaces the whole file with these lines, so changes that others made since the constructor
    // ran are overwritten.
    WriteFileAtomic(FileName(), data_->Serialize());
  } catch (const EStreamError& e) {
    WriteError(e.Message);
  } catch (const EInOutError& e) {
    WriteError(e.Message);
  }
  // Reached only when the write did not throw; after a failure the content stays marked and
  // UpdateFile can be called again.
  modified_ = false;
}

}  // namespace vcl
