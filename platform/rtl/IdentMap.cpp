/*
 * Translates between integers and names by scanning a table from the front, so of entries that
 * share a name or a value the first one wins.
 */
#include "platform/rtl/IdentMap.h"

namespace vcl {

namespace {
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
}  // namespace

bool SameIdent(const AnsiString& a, const AnsiString& b) {
  // Unequal lengths end the comparison here, which also keeps b[i] within range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

bool IdentToInt(const AnsiString& ident, Integer& value, std::span<const TIdentMapEntry> map) {
  for (const TIdentMapEntry& e : map)
    if (SameIdent(ident, e.Name)) {
      value = e.Value;
      return true;
    }
  return false;
}

bool IntToIdent(Integer value, AnsiString& ident, std::span<const TIdentMapEntry> map) {
  for (const TIdentMapEntry& e : map)
    if (e.Value == value) {
      ident = e.Name;
      return true;
    }
  return false;
}

}  // namespace vcl
