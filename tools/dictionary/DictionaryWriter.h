// Writes local data dictionary files: client datasets of text columns saved
// in the saved-packet format, one file per dictionary and language type
// ("DDFD" field settings, "DDFM" pick-list entries, "DDOBJ" component
// properties, each followed by the language type and ".cds").
//
// The demo program and the tests write their dictionaries through here.
#pragma once

#include <optional>
#include <vector>

#include "platform/rtl/Types.h"

namespace demodict {

// One row: a value per column, std::nullopt for null.
using TRow = std::vector<std::optional<vcl::AnsiString>>;

// The columns of the three dictionaries.
const std::vector<vcl::AnsiString>& FieldColumns();     // MN001 .. MN009
const std::vector<vcl::AnsiString>& PickListColumns();  // MP001 .. MP006
const std::vector<vcl::AnsiString>& ObjectColumns();    // MO001 .. MO006

// A file of text columns with the rows in order (a row shorter than the
// columns is filled with nulls). Raises when the file cannot be written.
void WriteDictionaryFile(const vcl::AnsiString& fileName, const std::vector<vcl::AnsiString>& columns,
                         const std::vector<TRow>& rows);

// The three files of one language type in folder (which must exist).
struct TDictionary {
  std::vector<TRow> Fields;
  std::vector<TRow> PickLists;
  std::vector<TRow> Objects;
};
void WriteDictionary(const vcl::AnsiString& folder, const vcl::AnsiString& langType, const TDictionary& d);

// The demo dictionary of one language type: "CHS" (GB texts), "CHT" (Big5)
// or "ENG".
TDictionary DemoDictionary(const vcl::AnsiString& langType);
// The demo dictionaries of all three language types in folder.
void WriteDemoDictionaries(const vcl::AnsiString& folder);

}  // namespace demodict
