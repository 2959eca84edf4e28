/*
 * Turns the query dialog's state into one string and back, with control characters between the
 * parts. Packing joins the texts as they stand; unpacking cuts first at #7, which sets the record
 * limit apart, then at the delimiters of the grid or the advanced form. Neither form carries a
 * mark of its kind, so a text must be unpacked by the counterpart of the function that packed it.
 * Parts absent from a short text come out empty or false.
 */
#include "dialogs/QuerySchemeText.h"

#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

namespace {

// kRowEnd has two uses: it ends a grid row, and in the advanced form it stands between a sort
// entry and its flag.
constexpr char kLimitEnd = '\7', kRowEnd = '\b', kPartEnd = '\3', kSortEnd = '\t';

// The pieces of text each ended by the delimiter; the rest after the last
// one in Rest.
std::vector<AnsiString> EndedPieces(const AnsiString& Text, char End, AnsiString* Rest = nullptr) {
  // For "a#8b#8c" the pieces are "a" and "b", and "c" goes to Rest.
  std::vector<AnsiString> pieces;
  size_t start = 0;
  for (size_t at = Text.find(End); at != AnsiString::npos; at = Text.find(End, start)) {
    pieces.push_back(Text.substr(start, at - start));
    start = at + 1;
  }
  if (Rest != nullptr) *Rest = Text.substr(start);
  return pieces;
}

// The four lines of a packed row (missing lines empty): the field, operator
// and AND/OR words trimmed, the value as it was typed.
std::vector<AnsiString> RowLines(const AnsiString& Piece) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  // Only the first three line ends split, so the fourth line takes all that follows them.
  while (lines.size() < 3) {
    const size_t at = Piece.find("\r\n", start);
    if (at == AnsiString::npos) break;
    lines.push_back(Piece.substr(start, at - start));
    start = at + 2;
  }
  lines.push_back(Piece.substr(start));
  lines.resize(4);
  for (int i : {0, 1, 3}) lines[size_t(i)] = Trim(lines[size_t(i)]);
  return lines;
}

}  // namespace

AnsiString PackGridScheme(const AnsiString& TopRows, const std::vector<TConditionRow>& Rows) {
  AnsiString text = TopRows + kLimitEnd;
  for (const TConditionRow& r : Rows) {
    // A row holding just an operator or an AND/OR word is dropped here.
    if (r.Field.empty() && r.Value.empty()) continue;
    const AnsiString row = r.Field + "\r\n" + r.Operator + "\r\n" + r.Value + "\r\n" + r.Logic;
    if (Trim(row).empty()) continue;
    text += row + kRowEnd;
  }
  return text;
}

void UnpackGridScheme(const AnsiString& Text, AnsiString& TopRows, std::vector<TConditionRow>& Rows) {
  Rows.clear();
  const size_t limit = Text.find(kLimitEnd);
  if (limit == AnsiString::npos) {
    TopRows = Text;
    return;
  }
  TopRows = Text.substr(0, limit);
  // Rest is not asked for, so a last row without its closing #8 is ignored.
  for (const AnsiString& piece : EndedPieces(Text.substr(limit + 1), kRowEnd)) {
    const std::vector<AnsiString> l = RowLines(piece);
    Rows.push_back({l[0], l[1], l[2], l[3]});
  }
}

AnsiString PackAdvancedScheme(const TAdvancedScheme& s) {
  AnsiString sort;
  for (const auto& [entry, descending] : s.SortFields)
    sort += entry + kRowEnd + (descending ? "1" : "0") + kSortEnd;
  return s.TopRows + kLimitEnd + s.HeadWhere + kPartEnd + sort + kPartEnd + (s.Body ? "1" : "0") + kPartEnd +
         s.BodyWhere;
}

TAdvancedScheme UnpackAdvancedScheme(const AnsiString& Text) {
  TAdvancedScheme s;
  const size_t limit = Text.find(kLimitEnd);
  // Without #7 limit is npos, and substr then takes the whole text.
  s.TopRows = Text.substr(0, limit);
  if (limit == AnsiString::npos) return s;
  AnsiString last;
  std::vector<AnsiString> parts = EndedPieces(Text.substr(limit + 1), kPartEnd, &last);
  parts.push_back(last);
  // Guarantees that parts[0] to parts[3] exist for the reads below.
  parts.resize(std::max<size_t>(parts.size(), 4));
  s.HeadWhere = parts[0];
  if (!Trim(parts[1]).empty()) {
    AnsiString rest = parts[1];
    for (size_t at = rest.find(kRowEnd); at != AnsiString::npos; at = rest.find(kRowEnd)) {
      const AnsiString entry = Trim(rest.substr(0, at));
      rest = rest.substr(at + 1);
      const size_t end = rest.find(kSortEnd);
      // A last flag without #9 runs to the end of the text; rest then becomes empty and the loop
      // stops.
      const AnsiString flag = Trim(rest.substr(0, end));
      rest = end == AnsiString::npos ? AnsiString() : rest.substr(end + 1);
      s.SortFields.emplace_back(entry, flag == "1");
    }
  }
  s.Body = Trim(parts[2]) == "1";
  // The body condition is the rest, whatever it holds.
  for (size_t i = 3; i < parts.size(); ++i) s.BodyWhere += (i > 3 ? AnsiString(1, kPartEnd) : "") + parts[i];
  return s;
}

// Walks from the start because a trail byte can also lie in the lead-byte range, so the byte at
// the cut alone does not tell. With "A" plus one double-byte character and MaxBytes 2, the result
// is "A".
AnsiString CutSchemeName(const AnsiString& Name, size_t MaxBytes) {
  size_t end = 0;
  while (end < Name.size()) {
    const size_t width = Byte(Name[end]) >= 0x81 && Byte(Name[end]) <= 0xFE && end + 1 < Name.size() ? 2 : 1;
    if (end + width > MaxBytes) break;
    end += width;
  }
  return Name.substr(0, end);
}

}  // namespace dizo
