// The text of a saved query scheme: the packed state of the query dialog's
// condition grid or advanced pages, with the record limit.
//
//   grid:     limit #7 { field CRLF operator CRLF value CRLF word #8 }
//   advanced: limit #7 head-where #3 { entry #8 "1"|"0" #9 } #3 "1"|"0" #3 body-where
#pragma once

#include <utility>
#include <vector>

#include "dialogs/QueryConditions.h"

namespace dizo {

// The packed grid: rows with neither field nor value, or blank after
// trimming, are left out.
AnsiString PackGridScheme(const AnsiString& TopRows, const std::vector<TConditionRow>& Rows);
// The limit and the rows of a packed grid. A text without #7 is all limit
// and no rows. Each row's four lines are split before they are trimmed, so
// that an empty cell keeps its place; the value keeps its blanks, as typed.
void UnpackGridScheme(const AnsiString& Text, AnsiString& TopRows, std::vector<TConditionRow>& Rows);

struct TAdvancedScheme {
  AnsiString TopRows;
  AnsiString HeadWhere;
  std::vector<std::pair<AnsiString, bool>> SortFields;  // entry, descending
  bool Body = false;
  AnsiString BodyWhere;
};
AnsiString PackAdvancedScheme(const TAdvancedScheme& Scheme);
TAdvancedScheme UnpackAdvancedScheme(const AnsiString& Text);

// Name cut to at most MaxBytes bytes, never inside a double-byte character
// of the code page (936 or 950 lead bytes 0x81-0xFE).
AnsiString CutSchemeName(const AnsiString& Name, size_t MaxBytes);

}  // namespace dizo
