/*
 * Provides the registry classes on top of a text file in .reg format, named by the environment
 * variable REGISTRY_FILE. Reads go through Contents, which parses the file again when its name or
 * version has changed and otherwise returns the cached result. Writes go through Change, which
 * parses the current bytes afresh, applies a callback and serialises the whole file if the
 * callback reports a change. An open key is just a remembered path below the root, so it holds no
 * resource and is looked up again on each access. TRegIniFile uses the same two routes, but
 * addresses values by section and name below a fixed base key.
 */
#include "platform/rtl/Registry.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TRegistry)
VCL_IMPLEMENT_CLASS(TRegIniFile)

namespace {

// The header also decides how text inside hex data is encoded: ANSI bytes under this one, UTF-16
// low byte first under the other.
const char* const kHeader4 = "REGEDIT4";
const char* const kHeader5 = "Windows Registry Editor Version 5.00";

struct RootName {
  HKEY Key;
  const char* Name;
};
const RootName kRoots[] = {{HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT"},
                           {HKEY_CURRENT_USER, "HKEY_CURRENT_USER"},
                           {HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE"},
                           {HKEY_USERS, "HKEY_USERS"},
                           {HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG"}};

// Returns nullptr for an unknown handle, which SetRootKey uses to reject it.
const char* NameOfRoot(HKEY key) {
  for (const auto& r : kRoots)
    if (r.Key == key) return r.Name;
  return nullptr;
}

// True when path is parent or lies below it.
bool IsAtOrBelow(const AnsiString& path, const AnsiString& parent) {
  if (path.size() < parent.size() || !AnsiSameText(std::string_view(path).substr(0, parent.size()), parent))
    return false;
  // The character after the prefix must be a separator, or "Software\App2" would count as lying
  // below "Software\App".
  return path.size() == parent.size() || path[parent.size()] == '\\';
}

// Joins the non-empty components of a key path with single backslashes.
AnsiString NormaliseKey(const AnsiString& key) {
  AnsiString out;
  size_t start = 0;
  // Runs one step past the end so that the last component is flushed like the others: "\A\\B\"
  // becomes "A\B".
  for (size_t i = 0; i <= key.size(); ++i) {
    unsigned char c = i < key.size() ? static_cast<unsigned char>(key[i]) : 0;
    // The second byte of a double-byte character can have the value of a backslash, so it is
    // skipped and does not split the name.
    if (i < key.size() && c >= 0x80 && IsDBCSLeadByte(c)) {
      ++i;
      continue;
    }
    if (i == key.size() || c == '\\') {
      if (i > start) {
        if (!out.empty()) out += '\\';
        out.append(key, start, i - start);
      }
      start = i + 1;
    }
  }
  return out;
}

// Names that would break the file's lines are refused.
void CheckName(const AnsiString& name) {
  // The explicit length 3 makes the zero byte part of the searched set; as a plain literal the set
  // would end before it.
  if (name.find_first_of(AnsiString("\r\n\0", 3)) != AnsiString::npos)
    throw ERegistryException("Invalid registry name \"" + AnsiString(name.c_str()) +
                             "\": line breaks are not allowed");
}

AnsiString HexByte(unsigned char b) {
  static const char* digits = "0123456789abcdef";
  return {digits[b >> 4], digits[b & 15]};
}

AnsiString ToUtf16Le(const AnsiString& ansi) {
  WideString w = AnsiToWide(ansi);
  AnsiString out;
  for (char16_t c : w) {
    out += char(c & 0xFF);
    out += char(c >> 8);
  }
  return out;
}

AnsiString FromUtf16Le(const AnsiString& bytes) {
  WideString w;
  // An odd byte at the end has no partner and is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    w += char16_t(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
  return WideToAnsi(w);
}

}  // namespace

namespace detail {

// The registry file: its keys in file order, each with its values.
class RegistryFile {
 public:
  // One value of a key. HexKind matters only for rdUnknown, where it lets the value be written
  // back under the type number it was read with.
  struct Value {
    AnsiString Name;  // "" for the default value
    TRegDataType Type = rdUnknown;
    int HexKind = -1;  // the n of hex(n) for data of other types
    AnsiString Data;   // strings as ANSI bytes, DWORDs as four bytes low first
  };
  struct Key {
    AnsiString Path;  // "HKEY_LOCAL_MACHINE\Software\..."
    std::vector<Value> Values;
  };

  // Replaces the whole contents. An exception leaves the keys read so far in place, so a caller
  // must not use the object after a failed parse.
  void Parse(const AnsiString& raw, const AnsiString& fileName) {
    keys_.clear();
    version5_ = false;
    fileName_ = fileName;
    AnsiString text = Decode(raw);
    std::vector<AnsiString> lines;
    for (size_t i = 0, n = text.size(); i < n;) {
      size_t start = i;
      while (i < n && text[i] != '\r' && text[i] != '\n') ++i;
      lines.push_back(text.substr(start, i - start));
      // CR, LF and CR LF each end one line. Taking the pair together keeps the line numbers in
      // error messages right.
      if (i < n && text[i] == '\r') ++i;
      if (i < n && text[i] == '\n') ++i;
    }
    size_t at = 0;
    while (at < lines.size() && Trim(lines[at]).empty()) ++at;
    if (at == lines.size()) return;  // an empty file is an empty registry
    AnsiString header = Trim(lines[at]);
    if (header == kHeader5) {
      version5_ = true;
    } else if (header != kHeader4) {
      Fail(at, "not a registry file (expected REGEDIT4 or \"" + AnsiString(kHeader5) + "\")");
    }
    // Points into keys_, which may move its elements when it grows. Only the key lines below
    // change keys_, and each of them sets this pointer anew, so it stays valid for the value lines
    // that follow.
    Key* current = nullptr;
    for (++at; at < lines.size(); ++at) {
      AnsiString line = TrimLeft(lines[at]);
      if (line.empty() || line[0] == ';') continue;
      if (line[0] == '[') {
        AnsiString t = TrimRight(line);
        if (t.back() != ']') Fail(at, "key name without closing \"]\"");
        AnsiString name = t.substr(1, t.size() - 2);
        // "[-HKEY_CURRENT_USER\Software\App]" removes that key and the keys below it that earlier
        // lines created.
        bool remove = !name.empty() && name[0] == '-';
        if (remove) name.erase(0, 1);
        AnsiString path = NormaliseKey(name);
        CheckRoot(path, at);
        if (remove) {
          Delete(path);
          // A value line right after a removal has no key to go to and is reported, instead of
          // landing in the key before it.
          current = nullptr;
        } else {
          current = &Ensure(path);
        }
        continue;
      }
      if (line[0] != '"' && line[0] != '@') Fail(at, "expected a key in [] or a value");
      if (current == nullptr) Fail(at, "a value before the first key");
      // Joining continuation lines advances at, so the first line number is kept for messages
      // about the value.
      size_t firstLine = at;
      // hex data continues on the next line after a trailing backslash
      while (IsHexLine(line)) {
        AnsiString t = TrimRight(line);
        if (t.back() != '\\' || at + 1 >= lines.size()) break;
        // The backslash is replaced by the trimmed next line: "hex:01,\" followed by "  02"
        // becomes "hex:01,02". The loop then tests the joined line again, so a value may span many
        // lines.
        line = t.substr(0, t.size() - 1) + Trim(lines[++at]);
      }
      ParseValue(*current, line, firstLine);
    }
  }

  // Writes the keys in list order under the header kind that Parse found. Comment and removal
  // lines are not kept by Parse, so they do not survive a rewrite.
  AnsiString Serialize() const {
    AnsiString out = version5_ ? kHeader5 : kHeader4;
    out += "\r\n";
    for (const auto& key : keys_) {
      out += "\r\n[" + key.Path + "]\r\n";
      for (const auto& v : key.Values)
        out += (v.Name.empty() ? AnsiString("@") : Quote(v.Name)) + "=" + Data(v) + "\r\n";
    }
    return out;
  }

  Key* Find(const AnsiString& path) {
    for (auto& k : keys_)
      if (AnsiSameText(k.Path, path)) return &k;
    return nullptr;
  }
  const Key* Find(const AnsiString& path) const { return const_cast<RegistryFile*>(this)->Find(path); }

  // A key exists when it is in the file, lies above one that is, or is a root.
  bool Exists(const AnsiString& path) const {
    // A path without a backslash is a bare root name and needs no entry in the file.
    if (path.find('\\') == AnsiString::npos) return true;
    for (const auto& k : keys_)
      if (IsAtOrBelow(k.Path, path)) return true;
    return false;
  }

  // The reference lasts only until the next call that adds or deletes a key, since keys_ may move
  // its elements. Because new keys enter here after a Find, a path occurs once whatever its case.
  Key& Ensure(const AnsiString& path) {
    if (Key* k = Find(path)) return *k;
    // Parents first, as the platform creates them.
    size_t slash = path.rfind('\\');
    // The second test ends the recursion below the root: for "HKEY_USERS\A\B" it first ensures
    // "HKEY_USERS\A", whose only backslash is the first one, and no entry is made for "HKEY_USERS"
    // itself.
    if (slash != AnsiString::npos && path.find('\\') != slash) Ensure(path.substr(0, slash));
    keys_.push_back(Key{path, {}});
    return keys_.back();
  }

  bool Delete(const AnsiString& path) {
    size_t before = keys_.size();
    // Takes the whole subtree; the result is false when nothing matched.
    std::erase_if(keys_, [&](const Key& k) { return IsAtOrBelow(k.Path, path); });
    return keys_.size() != before;
  }

  // The names of the keys directly below path, each once, in file order.
  std::vector<AnsiString> Children(const AnsiString& path) const {
    std::vector<AnsiString> names;
    for (const auto& k : keys_) {
      // Skips path itself and guarantees that at least one character follows the separator.
      if (k.Path.size() <= path.size() + 1 || !IsAtOrBelow(k.Path, path)) continue;
      AnsiString rest = k.Path.substr(path.size() + 1);
      // With path "R\A", the key "R\A\B\C" yields rest "B\C" and child "B", so a child is listed
      // even if only deeper keys are in the file. Without a further backslash the whole rest is
      // the name.
      AnsiString child = rest.substr(0, rest.find('\\'));
      bool seen = false;
      for (const auto& n : names) seen = seen || AnsiSameText(n, child);
      if (!seen) names.push_back(child);
    }
    return names;
  }

  static Value* FindValue(Key& key, const AnsiString& name) {
    for (auto& v : key.Values)
      if (AnsiSameText(v.Name, name)) return &v;
    return nullptr;
  }
  static const Value* FindValue(const Key& key, const AnsiString& name) {
    return FindValue(const_cast<Key&>(key), name);
  }

 private:
  [[noreturn]] void Fail(size_t line, const AnsiString& what) const {
    // Lines are counted from 0 inside Parse and from 1 in messages.
    throw ERegistryException("Registry file " + fileName_ + ", line " + std::to_string(line + 1) + ": " +
                             what);
  }

  // UTF-16 files (regedit's own export) and UTF-8 ones with a mark become ANSI text.
  static AnsiString Decode(const AnsiString& raw) {
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF &&
        static_cast<unsigned char>(raw[1]) == 0xFE)
      return FromUtf16Le(raw.substr(2));
    if (raw.compare(0, 3, "\xEF\xBB\xBF") == 0) return Utf8ToAnsi(raw.substr(3));
    // Without a byte order mark the bytes are taken as ANSI text unchanged.
    return raw;
  }

  void CheckRoot(const AnsiString& path, size_t line) const {
    AnsiString root = path.substr(0, path.find('\\'));
    for (const auto& r : kRoots)
      if (AnsiSameText(root, r.Name)) return;
    Fail(line, "unknown root key \"" + root + "\"");
  }

  // Whether the data of a value line is hex data (which may continue on the next line).
  bool IsHexLine(const AnsiString& line) const {
    // The name is read first so that an "=" or "hex" inside the quotes is not mistaken for the
    // data.
    size_t pos = 0;
    AnsiString name;
    if (line[0] == '@') {
      pos = 1;
    } else if (!ReadQuoted(line, pos, name)) {
      return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    // Three letters cover both "hex:" and typed forms such as "hex(2):".
    return AnsiSameText(std::string_view(line).substr(pos, 3), "hex");
  }

  // Reads a quoted string at text[pos] (the opening quote); pos ends after the closing one.
  bool ReadQuoted(const AnsiString& text, size_t& pos, AnsiString& out) const {
    out.clear();
    for (size_t i = pos + 1; i < text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(text[i]);
      // Copies a double-byte character as a pair, because its second byte may look like a
      // backslash or a quote.
      if (c >= 0x80 && i + 1 < text.size() && IsDBCSLeadByte(c)) {
        out += text[i];
        out += text[++i];
      } else if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
        out += text[++i];
      } else if (c == '"') {
        pos = i + 1;
        return true;
      } else {
        out += char(c);
      }
    }
    // No closing quote was found; pos is left where it was.
    return false;
  }

  // Applies one joined value line to key: it removes, replaces or appends a value. An error is
  // raised before the key's values are touched.
  void ParseValue(Key& key, const AnsiString& line, size_t at) {
    Value v;
    size_t pos = 0;
    if (line[0] == '@') {
      // The name stays empty, which stands for the default value of the key.
      pos = 1;
    } else if (!ReadQuoted(line, pos, v.Name)) {
      Fail(at, "value name without closing quote");
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size() || line[pos] != '=') Fail(at, "expected \"=\" after the value name");
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    AnsiString data = line.substr(pos);
    AnsiString trimmed = TrimRight(data);
    // A lone minus as data removes a value of that name read earlier; it is no error if there is
    // none.
    if (trimmed == "-") {
      std::erase_if(key.Values, [&](const Value& x) { return AnsiSameText(x.Name, v.Name); });
      return;
    }
    if (!trimmed.empty() && trimmed[0] == '"') {
      size_t p = 0;
      // Comparing p with the length refuses text after the closing quote, as in "a"b.
      if (!ReadQuoted(trimmed, p, v.Data) || p != trimmed.size()) Fail(at, "malformed string data");
      v.Type = rdString;
    } else if (AnsiSameText(trimmed.substr(0, 6), "dword:")) {
      AnsiString digits = trimmed.substr(6);
      // Eight hex digits at most, so the number fits 32 bits and strtoul cannot overflow.
      if (digits.empty() || digits.size() > 8 ||
          digits.find_first_not_of("0123456789abcdefABCDEF") != AnsiString::npos)
        Fail(at, "malformed dword data \"" + digits + "\"");
      std::uint32_t n = std::uint32_t(std::strtoul(digits.c_str(), nullptr, 16));
      v.Type = rdInteger;
      // A raw copy of the number's memory; ReadInteger and Data copy it back the same way.
      v.Data.assign(reinterpret_cast<const char*>(&n), 4);
    } else if (AnsiSameText(trimmed.substr(0, 3), "hex")) {
      size_t colon = trimmed.find(':');
      if (colon == AnsiString::npos) Fail(at, "malformed hex data");
      AnsiString kind = trimmed.substr(3, colon - 3);
      int hexKind = 3;  // REG_BINARY
      if (!kind.empty()) {
        // The search starts after the opening bracket and must stop exactly at the last character.
        // "(2)" passes and gives 2, while "(2x)" stops at the x and is refused.
        if (kind.size() < 3 || kind.front() != '(' || kind.back() != ')' ||
            kind.find_first_not_of("0123456789abcdefABCDEF", 1) != kind.size() - 1)
          Fail(at, "malformed hex type \"" + kind + "\"");
        // The type number is hexadecimal: hex(b) means 11, and Data prints it with %x to get b
        // again.
        hexKind = int(std::strtol(kind.substr(1, kind.size() - 2).c_str(), nullptr, 16));
      }
      AnsiString bytes;
      AnsiString list = trimmed.substr(colon + 1);
      size_t i = 0;
      while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
        if (i >= list.size()) break;
        size_t start = i;
        while (i < list.size() && std::isxdigit(static_cast<unsigned char>(list[i]))) ++i;
        // One digit is accepted as a byte, so "1,ff" gives 01 ff. An empty list gives no bytes,
        // and a comma at the end is tolerated.
        if (i - start != 2 && i - start != 1) Fail(at, "malformed hex byte in \"" + list + "\"");
        bytes += char(std::strtoul(list.substr(start, i - start).c_str(), nullptr, 16));
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t')) ++i;
        if (i < list.size()) {
          if (list[i] != ',') Fail(at, "malformed hex data \"" + list + "\"");
          ++i;
        }
      }
      SetHexData(v, hexKind, bytes);
    } else {
      Fail(at, "malformed value data \"" + trimmed + "\"");
    }
    if (Value* old = FindValue(key, v.Name)) {
      // When a name occurs twice the later data wins, but the value keeps its place and its first
      // spelling.
      v.Name = old->Name;
      *old = std::move(v);
    } else {
      key.Values.push_back(std::move(v));
    }
  }

  // Sorts decoded bytes into the data types that the read methods know.
  void SetHexData(Value& v, int kind, const AnsiString& bytes) const {
    if (kind == 1 || kind == 2) {  // REG_SZ, REG_EXPAND_SZ
      AnsiString s = version5_ ? FromUtf16Le(bytes) : bytes;
      // Removes one terminator, which Data adds again on writing. Under REGEDIT4, hex(2):41,00
      // gives "A"; under version 5 the same text is 41,00,00,00.
      if (!s.empty() && s.back() == '\0') s.pop_back();
      v.Type = kind == 1 ? rdString : rdExpandString;
      v.Data = s;
    } else if (kind == 4 && bytes.size() == 4) {
      v.Type = rdInteger;
      v.Data = bytes;
    } else if (kind == 3) {
      v.Type = rdBinary;
      v.Data = bytes;
    } else {
      // Also receives hex(4) data that is not four bytes long. The bytes are kept untouched
      // together with their kind.
      v.Type = rdUnknown;
      v.HexKind = kind;
      v.Data = bytes;
    }
  }

  // The inverse of ReadQuoted: a\b is written as "a\\b".
  static AnsiString Quote(const AnsiString& s) {
    AnsiString out = "\"";
    for (size_t i = 0; i < s.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(s[i]);
      // Both bytes pass unescaped; a backslash put before the second byte would corrupt the
      // character.
      if (c >= 0x80 && i + 1 < s.size() && IsDBCSLeadByte(c)) {
        out += s[i];
        out += s[++i];
        continue;
      }
      if (c == '\\' || c == '"') out += '\\';
      out += char(c);
    }
    return out + "\"";
  }

  static AnsiString HexList(const AnsiString& bytes) {
    AnsiString out;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i > 0) out += ',';
      out += HexByte(static_cast<unsigned char>(bytes[i]));
    }
    return out;
  }

  AnsiString Data(const Value& v) const {
    switch (v.Type) {
      case rdString:
        // Line breaks and zero bytes cannot stand inside a quoted line, so such strings are
        // written as hex(1) instead.
        if (v.Data.find_first_of(AnsiString("\r\n\0", 3)) == AnsiString::npos) return Quote(v.Data);
        // The terminator is one zero byte in ANSI and two in UTF-16, matching what SetHexData
        // strips.
        return "hex(1):" + HexList(version5_ ? ToUtf16Le(v.Data) + AnsiString(2, '\0') : v.Data + '\0');
      case rdExpandString:
        return "hex(2):" + HexList(version5_ ? ToUtf16Le(v.Data) + AnsiString(2, '\0') : v.Data + '\0');
      case rdInteger: {
        std::uint32_t n = 0;
        // n starts at zero and the copy is bounded, so data shorter than four bytes cannot cause a
        // read past its end.
        std::memcpy(&n, v.Data.data(), std::min<size_t>(4, v.Data.size()));
        AnsiString hex = IntToHex(n, 8);
        return "dword:" + LowerCase(hex);
      }
      case rdBinary:
        return "hex:" + HexList(v.Data);
      case rdUnknown:
        break;
    }
    // The longest text is "hex(" plus eight digits plus "):", 14 characters and the final zero,
    // which fits.
    char kind[16];
    std::snprintf(kind, sizeof kind, "hex(%x):", unsigned(v.HexKind));
    return kind + HexList(v.Data);
  }

  std::vector<Key> keys_;
  bool version5_ = false;
  AnsiString fileName_;
};

}  // namespace detail

using detail::RegistryFile;

// ---------------------------------------------------------------------------
// TRegistry

struct TRegistry::Cache {
  // Together with Version it tells which state of which file Contents was parsed from. Version
  // counts only while Loaded is true.
  AnsiString FileName;
  bool Loaded = false;
  TFileVersion Version;
  RegistryFile Contents;
};

TRegistry::TRegistry() : TRegistry(KEY_ALL_ACCESS) {}

TRegistry::TRegistry(LongWord access) : Access(access), cache_(std::make_unique<Cache>()) {}

// Defined here, where Cache is a complete type, because destroying cache_ needs its definition.
TRegistry::~TRegistry() = default;

// An unset variable gives an empty name: Contents then shows an empty registry and Change raises.
AnsiString TRegistry::RegistryFileName() {
  const char* name = std::getenv("REGISTRY_FILE");
  return name == nullptr ? AnsiString() : AnsiString(name);
}

void TRegistry::SetRootKey(HKEY rootKey) {
  if (NameOfRoot(rootKey) == nullptr) throw ERegistryException("Invalid root key " + IntToHex(rootKey, 8));
  // The open path belongs to the old root, so it is dropped. The check comes first, so a bad
  // handle leaves the current key open.
  CloseKey();
  rootKey_ = rootKey;
}

AnsiString TRegistry::RootName() const { return NameOfRoot(rootKey_); }

// Both must allow it: the access mask given at construction and the way the current key was
// opened.
bool TRegistry::CanWrite() const { return !readOnly_ && (Access & KEY_SET_VALUE) != 0; }

// Gives a path without the root name. With "Software\App" open, "Main" becomes
// "Software\App\Main", while "\Main" starts at the root and becomes "Main".
AnsiString TRegistry::ResolveKey(const AnsiString& key) const {
  if (!key.empty() && key[0] == '\\') return NormaliseKey(key);
  AnsiString rel = NormaliseKey(key);
  if (!open_ || currentPath_.empty()) return rel;
  return rel.empty() ? currentPath_ : currentPath_ + "\\" + rel;
}

// The result and the pointers into it stay usable only until a later call parses again, so a
// caller finishes with them before the next access.
const RegistryFile& TRegistry::Contents() {
  AnsiString name = RegistryFileName();
  // The variable is read on each call, so a changed name takes effect at once and discards the
  // cached state.
  if (name != cache_->FileName) {
    cache_->FileName = name;
    cache_->Loaded = false;
  }
  if (name.empty()) {
    cache_->Contents.Parse("", name);
    return cache_->Contents;
  }
  // Taken before the bytes are read. If the file changes in between, the older version is stored
  // and the next call, seeing a different one, reads again.
  TFileVersion now = TFileVersion::Of(name);
  if (cache_->Loaded && now == cache_->Version) return cache_->Contents;
  AnsiString bytes;
  // A missing file is not an error; it parses as an empty registry.
  if (now.Exists) {
    try {
      bytes = ReadFileBytes(name);
    } catch (const EStreamError& e) {
      throw ERegistryException("Cannot read the registry file: " + e.Message);
    }
  }
  // Cleared before parsing, so that after a malformed file raises, the next call does not take the
  // half-filled contents for valid.
  cache_->Loaded = false;
  cache_->Contents.Parse(bytes, name);
  cache_->Loaded = true;
  cache_->Version = now;
  return cache_->Contents;
}

// The callback edits the parsed file and returns whether it changed something. valueName serves
// only the error message.
void TRegistry::Change(const AnsiString& valueName, const std::function<bool(RegistryFile&)>& change) {
  if (!CanWrite()) throw ERegistryException("Failed to set data for '" + valueName + "'");
  AnsiString name = RegistryFileName();
  if (name.empty())
    throw ERegistryException(
        "Cannot change the registry: the environment variable REGISTRY_FILE names no file");
  try {
    UpdateFileLocked(name, [&](AnsiString& bytes, bool) {
      // Parses the bytes handed in rather than using the cache, which may be older than the file;
      // otherwise changes written meanwhile by others would be lost.
      RegistryFile file;
      file.Parse(bytes, name);
      // Returning before bytes is assigned leaves the text as it was.
      if (!change(file)) return false;
      bytes = file.Serialize();
      return true;
    });
  } catch (const EStreamError& e) {
    throw ERegistryException("Cannot write the registry file: " + e.Message);
  } catch (const EInOutError& e) {
    throw ERegistryException("Cannot write the registry file: " + e.Message);
  }
  // Makes the next read parse the file again, even if its version looks the same.
  cache_->Loaded = false;
}

bool TRegistry::OpenKey(const AnsiString& key, bool canCreate) {
  AnsiString path = ResolveKey(key);
  AnsiString full = path.empty() ? RootName() : RootName() + "\\" + path;
  if (!Contents().Exists(full)) {
    if (!canCreate || (Access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) == 0) return false;
    // Names are checked only when a key is to be created, since only then do they reach the file.
    CheckName(full);
    Change(key, [&](RegistryFile& f) {
      // Tested again on the fresh contents, because the key may have appeared since the cached
      // read.
      if (f.Find(full) != nullptr) return false;
      f.Ensure(full);
      return true;
    });
  }
  // Reached only on success. A false result or an exception leaves the previously open key in
  // place.
  currentPath_ = path;
  open_ = true;
  readOnly_ = false;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const AnsiString& key) {
  AnsiString path = ResolveKey(key);
  AnsiString full = path.empty() ? RootName() : RootName() + "\\" + path;
  if (!Contents().Exists(full)) return false;
  currentPath_ = path;
  open_ = true;
  // Makes CanWrite false, and so Change raise, until the key is closed or another is opened with
  // OpenKey.
  readOnly_ = true;
  return true;
}

void TRegistry::CloseKey() {
  currentPath_.clear();
  open_ = false;
  readOnly_ = false;
}

bool TRegistry::KeyExists(const AnsiString& key) {
  AnsiString path = ResolveKey(key);
  return Contents().Exists(path.empty() ? RootName() : RootName() + "\\" + path);
}

bool TRegistry::CreateKey(const AnsiString& key) {
  AnsiString path = ResolveKey(key);
  if (path.empty()) return true;
  AnsiString full = RootName() + "\\" + path;
  // Uses Find, not Exists: a key that is only implied by a deeper one still gets its own entry.
  // The open key is not affected.
  if (Contents().Find(full) != nullptr) return true;
  CheckName(full);
  Change(key, [&](RegistryFile& f) {
    if (f.Find(full) != nullptr) return false;
    f.Ensure(full);
    return true;
  });
  return true;
}

bool TRegistry::DeleteKey(const AnsiString& key) {
  AnsiString path = ResolveKey(key);
  if (path.empty()) return false;  // a root cannot be deleted
  AnsiString full = RootName() + "\\" + path;
  if (!Contents().Exists(full)) return false;
  bool deleted = false;
  // The flag records what happened to the fresh contents, so it stays false if the key vanished
  // after the Exists test.
  Change(key, [&](RegistryFile& f) { return deleted = f.Delete(full); });
  return deleted;
}

namespace {
AnsiString FullPath(const AnsiString& root, const AnsiString& path) {
  return path.empty() ? root : root + "\\" + path;
}
}  // namespace

bool TRegistry::HasSubKeys() { return !Contents().Children(FullPath(RootName(), currentPath_)).empty(); }

void TRegistry::GetKeyNames(TStrings* strings) {
  if (strings == nullptr) return;
  // Fetched before the list is touched, so an unreadable file raises with the caller's strings
  // unchanged.
  auto names = Contents().Children(FullPath(RootName(), currentPath_));
  strings->BeginUpdate();
  strings->Clear();
  for (const auto& n : names) strings->Add(n);
  strings->EndUpdate();
}

void TRegistry::GetValueNames(TStrings* strings) {
  if (strings == nullptr) return;
  // A key implied only by deeper keys has no entry and yields an empty list. The default value is
  // listed as an empty name.
  const RegistryFile::Key* key = Contents().Find(FullPath(RootName(), currentPath_));
  strings->BeginUpdate();
  strings->Clear();
  if (key != nullptr)
    for (const auto& v : key->Values) strings->Add(v.Name);
  strings->EndUpdate();
}

namespace {
// A missing key and a missing value both give nullptr. The pointer leads into the cached contents
// and must not be kept across another read.
const RegistryFile::Value* LookUp(const RegistryFile& file, const AnsiString& path, const AnsiString& name) {
  const RegistryFile::Key* key = file.Find(path);
  return key == nullptr ? nullptr : RegistryFile::FindValue(*key, name);
}
[[noreturn]] void InvalidType(const AnsiString& name) {
  throw ERegistryException("Invalid data type for '" + name + "'");
}
}  // namespace

bool TRegistry::ValueExists(const AnsiString& name) {
  return LookUp(Contents(), FullPath(RootName(), currentPath_), name) != nullptr;
}

TRegDataType TRegistry::GetDataType(const AnsiString& name) {
  const auto* v = LookUp(Contents(), FullPath(RootName(), currentPath_), name);
  return v == nullptr ? rdUnknown : v->Type;
}

int TRegistry::GetDataSize(const AnsiString& name) {
  const auto* v = LookUp(Contents(), FullPath(RootName(), currentPath_), name);
  if (v == nullptr) return -1;
  // Text counts its terminator, which Data does not store: "abc" has size 4. A missing value gives
  // -1, which differs from an empty binary value with 0.
  bool text = v->Type == rdString || v->Type == rdExpandString;
  return int(v->Data.size()) + (text ? 1 : 0);
}

AnsiString TRegistry::ReadString(const AnsiString& name) {
  const auto* v = LookUp(Contents(), FullPath(RootName(), currentPath_), name);
  // Absence gives an empty string, whereas a value of another type raises.
  if (v == nullptr) return {};
  if (v->Type != rdString && v->Type != rdExpandString) InvalidType(name);
  return v->Data;
}

Integer TRegistry::ReadInteger(const AnsiString& name) {
  const auto* v = LookUp(Contents(), FullPath(RootName(), currentPath_), name);
  // A missing value raises here too, so callers test ValueExists first if it may be absent.
  // ReadBool inherits this.
  if (v == nullptr || v->Type != rdInteger || v->Data.size() != 4) InvalidType(name);
  std::uint32_t n;
  std::memcpy(&n, v->Data.data(), 4);
  // The bits are taken as signed: ffffffff reads as -1, which is how WriteInteger stores it.
  return Integer(n);
}

bool TRegistry::ReadBool(const AnsiString& name) { return ReadInteger(name) != 0; }

int TRegistry::ReadBinaryData(const AnsiString& name, void* buffer, int bufferSize) {
  const auto* v = LookUp(Contents(), FullPath(RootName(), currentPath_), name);
  // Data of unnamed types such as hex(7) can be read as raw bytes too.
  if (v == nullptr || (v->Type != rdBinary && v->Type != rdUnknown)) InvalidType(name);
  // Nothing is copied unless everything fits. A null buffer is accepted only for empty data.
  if (int(v->Data.size()) > bufferSize || (buffer == nullptr && !v->Data.empty()))
    throw ERegistryException("The buffer is too small for '" + name + "'");
  if (!v->Data.empty()) std::memcpy(buffer, v->Data.data(), v->Data.size());
  return int(v->Data.size());
}

namespace {
// Builds the callback that the write methods pass to Change. The names are checked at once, before
// the file is touched.
std::function<bool(RegistryFile&)> SetValue(const AnsiString& path, const AnsiString& name, TRegDataType type,
                                            const AnsiString& data) {
  CheckName(path);
  CheckName(name);
  // Captures by copy, because the callback runs after the arguments of this function are gone.
  return [=](RegistryFile& f) {
    RegistryFile::Key& key = f.Ensure(path);
    RegistryFile::Value* v = RegistryFile::FindValue(key, name);
    if (v == nullptr) {
      key.Values.push_back(RegistryFile::Value{name, type, -1, data});
      return true;
    }
    // Writing an equal value reports no change, so the file is not rewritten. A key newly made by
    // Ensure has no values and therefore always takes the branch above.
    if (v->Type == type && v->Data == data) return false;
    v->Type = type;
    // Clears the kind of a former rdUnknown value, which has no meaning for the new type.
    v->HexKind = -1;
    v->Data = data;
    return true;
  };
}
}  // namespace

void TRegistry::WriteString(const AnsiString& name, const AnsiString& value) {
  Change(name, SetValue(FullPath(RootName(), currentPath_), name, rdString, value));
}

void TRegistry::WriteExpandString(const AnsiString& name, const AnsiString& value) {
  Change(name, SetValue(FullPath(RootName(), currentPath_), name, rdExpandString, value));
}

void TRegistry::WriteInteger(const AnsiString& name, Integer value) {
  std::uint32_t n = std::uint32_t(value);
  Change(name, SetValue(FullPath(RootName(), currentPath_), name, rdInteger,
                        AnsiString(reinterpret_cast<const char*>(&n), 4)));
}

void TRegistry::WriteBool(const AnsiString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteBinaryData(const AnsiString& name, const void* buffer, int bufferSize) {
  // Null with size 0 is valid and stores an empty binary value.
  if (bufferSize < 0 || (buffer == nullptr && bufferSize > 0))
    throw ERegistryException("Failed to set data for '" + name + "'");
  AnsiString data =
      bufferSize > 0 ? AnsiString(static_cast<const char*>(buffer), size_t(bufferSize)) : AnsiString();
  Change(name, SetValue(FullPath(RootName(), currentPath_), name, rdBinary, data));
}

bool TRegistry::DeleteValue(const AnsiString& name) {
  AnsiString path = FullPath(RootName(), currentPath_);
  // Ends early without asking for write access when there is nothing to delete.
  if (LookUp(Contents(), path, name) == nullptr) return false;
  bool deleted = false;
  Change(name, [&](RegistryFile& f) {
    // Looked up again, since the callback works on a freshly parsed file and not on the cached
    // one.
    RegistryFile::Key* key = f.Find(path);
    if (key == nullptr) return false;
    deleted = std::erase_if(key->Values,
                            [&](const RegistryFile::Value& v) { return AnsiSameText(v.Name, name); }) > 0;
    return deleted;
  });
  return deleted;
}

// ---------------------------------------------------------------------------
// TRegIniFile

TRegIniFile::TRegIniFile(const AnsiString& fileName, LongWord access)
    : TRegistry(access), fileName_(fileName) {
  // Opens without creating, so constructing the object does not write to the file.
  if (!OpenKey(fileName, false)) {
    // Remember the key; it is created by the first write.
    CloseKey();
  }
}

// Starts from fileName_ and ignores the open key: base "Software\App" with section "Main" gives
// the root name plus "\Software\App\Main". An empty section means the base key itself.
AnsiString TRegIniFile::SectionPath(const AnsiString& section) const {
  AnsiString base = NormaliseKey(fileName_);
  AnsiString sub = NormaliseKey(section);
  AnsiString path = sub.empty() ? base : base.empty() ? sub : base + "\\" + sub;
  return FullPath(RootName(), path);
}

AnsiString TRegIniFile::ReadString(const AnsiString& section, const AnsiString& ident,
                                   const AnsiString& defaultValue) {
  const auto* v = LookUp(Contents(), SectionPath(section), ident);
  if (v == nullptr) return defaultValue;
  // A dword is accepted as text in signed decimal form, so values written through TRegistry can be
  // read here.
  if (v->Type == rdInteger && v->Data.size() == 4) {
    std::uint32_t n;
    std::memcpy(&n, v->Data.data(), 4);
    return IntToStr(Integer(n));
  }
  if (v->Type != rdString && v->Type != rdExpandString) InvalidType(ident);
  return v->Data;
}

Integer TRegIniFile::ReadInteger(const AnsiString& section, const AnsiString& ident, Integer defaultValue) {
  const auto* v = LookUp(Contents(), SectionPath(section), ident);
  if (v == nullptr) return defaultValue;
  // The usual case, since this class writes numbers as text. Text that is no number gives the
  // default.
  if (v->Type == rdString || v->Type == rdExpandString) return StrToIntDef(v->Data, defaultValue);
  if (v->Type != rdInteger || v->Data.size() != 4) InvalidType(ident);
  std::uint32_t n;
  std::memcpy(&n, v->Data.data(), 4);
  return Integer(n);
}

bool TRegIniFile::ReadBool(const AnsiString& section, const AnsiString& ident, bool defaultValue) {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const AnsiString& section, const AnsiString& ident, const AnsiString& value) {
  Change(ident, SetValue(SectionPath(section), ident, rdString, value));
}

void TRegIniFile::WriteInteger(const AnsiString& section, const AnsiString& ident, Integer value) {
  // Stored as a decimal string, not as a dword: 640 is written as "640".
  WriteString(section, ident, IntToStr(value));
}

void TRegIniFile::WriteBool(const AnsiString& section, const AnsiString& ident, bool value) {
  WriteString(section, ident, value ? "1" : "0");
}

void TRegIniFile::ReadSection(const AnsiString& section, TStrings* strings) {
  if (strings == nullptr) return;
  const RegistryFile::Key* key = Contents().Find(SectionPath(section));
  strings->BeginUpdate();
  strings->Clear();
  if (key != nullptr)
    for (const auto& v : key->Values) strings->Add(v.Name);
  strings->EndUpdate();
}

void TRegIniFile::ReadSections(TStrings* strings) {
  if (strings == nullptr) return;
  auto names = Contents().Children(SectionPath(""));
  strings->BeginUpdate();
  strings->Clear();
  for (const auto& n : names) strings->Add(n);
  strings->EndUpdate();
}

void TRegIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) {
  if (strings == nullptr) return;
  // A separate list holds the names while strings is filled with "name=value" lines; dword values
  // appear in decimal.
  TStringList names;
  ReadSection(section, &names);
  strings->BeginUpdate();
  strings->Clear();
  for (int i = 0; i < names.Count(); ++i) strings->Add(names[i] + "=" + ReadString(section, names[i], ""));
  strings->EndUpdate();
}

void TRegIniFile::EraseSection(const AnsiString& section) {
  AnsiString path = SectionPath(section);
  // An empty section would resolve to the base key, and erasing that would take every section with
  // it.
  if (NormaliseKey(section).empty() || !Contents().Exists(path)) return;
  Change(section, [&](RegistryFile& f) { return f.Delete(path); });
}

// Deletes one value of a section, not a key as the method of the same name in TRegistry does. A
// missing value is ignored.
void TRegIniFile::DeleteKey(const AnsiString& section, const AnsiString& ident) {
  AnsiString path = SectionPath(section);
  if (LookUp(Contents(), path, ident) == nullptr) return;
  Change(ident, [&](RegistryFile& f) {
    RegistryFile::Key* key = f.Find(path);
    return key != nullptr && std::erase_if(key->Values, [&](const RegistryFile::Value& v) {
                               return AnsiSameText(v.Name, ident);
                             }) > 0;
  });
}

}  // namespace vcl
