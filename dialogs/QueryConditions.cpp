/*
 * Turns the fields, operators and values a user picks into SQL text: conditions on a head table, a
 * subquery over a body table and a sort list. Grid rows go from BuildGridCondition to
 * BuildRowCondition, which maps labels through pick lists, converts dates and quotes texts;
 * BuildAdvancedCondition does a similar job for a single condition given by operator index. The
 * functions share no changing state and hand their results on as strings. In the grid path an
 * empty string means that a row adds nothing, whereas an operator or logic word that is not
 * recognised raises EQueryCondition.
 */
#include "dialogs/QueryConditions.h"

#include <array>

#include "datamodules/FieldHandlers.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

VCL_IMPLEMENT_CLASS(EQueryCondition)

const char* const C_Operators =
    "等于\t=\r\n"
    "大于或等于\t>=\r\n"
    "小于或等于\t<=\r\n"
    "大于\t>\r\n"
    "小于\t<\r\n"
    "不等于\t<>\r\n"
    "起始于\tLLIKE\r\n"
    "终止于\tRLIKE\r\n"
    "包含\tILIKE\r\n"
    "存在于\tIN\r\n";

namespace {

// okCompare keeps the symbol of the operator line in the SQL. The three like kinds all become
// "like" and differ only in where LikePattern puts the "%".
enum TOperatorKind { okCompare, okLeftLike, okRightLike, okInnerLike, okIn };

// The symbols an operator line may name; anything else is not passed on.
bool OperatorKind(const AnsiString& symbol, TOperatorKind& kind) {
  // Comparison symbols must match exactly, while the keywords below are accepted in either case.
  static const std::array<const char*, 6> compare = {"=", ">=", "<=", ">", "<", "<>"};
  for (const char* s : compare)
    if (symbol == s) return kind = okCompare, true;
  if (SameText(symbol, "LLIKE")) return kind = okLeftLike, true;
  if (SameText(symbol, "RLIKE")) return kind = okRightLike, true;
  if (SameText(symbol, "ILIKE")) return kind = okInnerLike, true;
  if (SameText(symbol, "IN")) return kind = okIn, true;
  return false;
}

// The "%" is added before quoting, so it ends up inside the literal: O'Neil with okLeftLike gives
// 'O''Neil%'.
AnsiString LikePattern(TOperatorKind kind, const AnsiString& value) {
  switch (kind) {
    case okLeftLike:
      return QuotedStr(value + "%");
    case okRightLike:
      return QuotedStr("%" + value);
    default:
      return QuotedStr("%" + value + "%");
  }
}

// The AND/OR word of a row: empty counts as AND; any other text is refused.
AnsiString LogicWord(const AnsiString& text) {
  AnsiString word = Trim(text);
  if (word.empty() || SameText(word, "AND")) return "AND";
  // The word is returned in capitals however it was typed, because BuildGridCondition recognises
  // an OR row by the exact ending " OR".
  if (SameText(word, "OR")) return "OR";
  throw EQueryCondition("'" + word + "' is neither AND nor OR");
}

// Labels are compared trimmed and without regard to case; when two fields share a label the first
// one wins. The pointer refers into context.Fields and is valid only as long as that list is
// unchanged.
const TConditionField* FindField(const TConditionContext& context, const AnsiString& label) {
  for (const TConditionField& f : context.Fields)
    if (SameText(Trim(f.Label), label)) return &f;
  return nullptr;
}

bool IsNumber(const AnsiString& text) {
  double d = 0;
  return TryStrToFloat(text, d);
}

// The items of an IN list, numbers checked and left as typed, texts mapped
// through the pick list and quoted; empty when a numeric item is no number.
AnsiString InList(const TConditionField& field, const AnsiString& value) {
  AnsiString list;
  size_t start = 0;
  bool any = false;
  // The "<=" lets the loop visit the empty item after a final comma. For a text field "A,"
  // therefore gives 'A','' and for a numeric one "1,,2" gives 1,2, since empty numeric items are
  // skipped.
  while (start <= value.size()) {
    size_t comma = value.find(',', start);
    if (comma == AnsiString::npos) comma = value.size();
    AnsiString item = Trim(value.substr(start, comma - start));
    start = comma + 1;
    AnsiString text;
    if (field.Numeric) {
      if (item.empty()) continue;
      if (!IsNumber(item)) return "";
      text = item;
    } else {
      text = QuotedStr(item.empty() ? item : PickListValue(field.PickList, item));
    }
    list += (any ? "," : "") + text;
    any = true;
  }
  return list;
}

// Dots and parentheses are not boundaries, so QTY is not found as a word in "TA.QTY" or
// "SUM(QTY)".
bool IsBoundary(char c) { return c == ' ' || c == ',' || c == '\r' || c == '\n'; }

// The position of word as a whole word in text, or npos.
size_t WholeWordPos(const AnsiString& text, const AnsiString& word) {
  if (word.empty()) return AnsiString::npos;
  // A hit inside a longer word does not end the search. For QTY in "QTY2, QTY" the hit at 0 fails
  // on the "2" behind it, and the one at 6 is returned. Case matters here.
  for (size_t at = text.find(word); at != AnsiString::npos; at = text.find(word, at + 1)) {
    size_t end = at + word.size();
    if ((at == 0 || IsBoundary(text[at - 1])) && (end == text.size() || IsBoundary(text[end]))) return at;
  }
  return AnsiString::npos;
}

AnsiString Dotted(const AnsiString& table, const AnsiString& name) {
  return Trim(table).empty() ? name : table + "." + name;
}

}  // namespace

// Each line is display text, a tab, then the value, so "大于\t>" turns 大于 into ">". The match is
// exact and the first fitting line wins. An unmatched text comes back unchanged, which is why a
// caller that must tell the two cases apart passes matched.
AnsiString PickListValue(const std::vector<AnsiString>& lines, const AnsiString& text, bool* matched) {
  for (const AnsiString& line : lines) {
    size_t tab = line.find('\t');
    AnsiString display = line.substr(0, tab);
    if (display == text) {
      if (matched != nullptr) *matched = true;
      // A line without a value part stands for itself.
      return tab == AnsiString::npos ? line : line.substr(tab + 1);
    }
  }
  if (matched != nullptr) *matched = false;
  return text;
}

// A "\r\n" pair counts as one break, and a lone "\r" or "\n" as one too. Blank lines in the middle
// are kept, but a break at the very end adds no empty line: "a\r\n\r\nb\r\n" gives "a", "" and
// "b".
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == AnsiString::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end;
    if (start < text.size() && text[start] == '\r') ++start;
    if (start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

AnsiString BuildRowCondition(const TConditionContext& context, const TConditionRow& row) {
  AnsiString label = Trim(row.Field);
  AnsiString operatorLabel = Trim(row.Operator);
  // Checked before the test for empty cells, so a wrong logic word raises even in a row that would
  // otherwise be skipped.
  AnsiString word = LogicWord(row.Logic);
  if (label.empty() || operatorLabel.empty() || Trim(row.Value).empty()) return "";
  bool known = false;
  AnsiString symbol = Trim(PickListValue(context.Operators, operatorLabel, &known));
  TOperatorKind kind = okCompare;
  // An operator must be listed in the context and also name a symbol OperatorKind knows, so no
  // other operator text gets into the SQL.
  if (!known || !OperatorKind(symbol, kind))
    throw EQueryCondition("Unknown operator '" + operatorLabel + "'");
  const TConditionField* field = FindField(context, label);
  // An unknown field label drops the row quietly, unlike an unknown operator, which raises.
  if (field == nullptr) return "";

  AnsiString value = row.Value;
  // An IN value is a list, so InList looks up its items one by one; looking up the whole text here
  // would miss them.
  if (kind != okIn) value = PickListValue(field->PickList, value);
  if (field->Mask == mkDate)
    value = DateToKeyText(value, context.DateLayout, context.DateSeparator);
  else if (field->Mask == mkYearMonth)
    value = YearMonthToDB(value, context.DateLayout, context.DateSeparator);
  // The date conversions return an empty text for input they cannot read, and the row is then left
  // out.
  if (value.empty()) return "";

  AnsiString condition;
  if (kind == okIn) {
    AnsiString list = InList(*field, value);
    if (list.empty()) return "";
    condition = field->QualifiedName + " " + symbol + " (" + list + ")";
  } else {
    if (field->Numeric) {
      double number = 0;
      if (!TryStrToFloat(value, number)) return "";
      // Rewriting the parsed number gives one plain form, so "1.50" becomes 1.5. A like operator
      // then still puts it in a quoted pattern.
      value = FloatToStr(number);
    }
    AnsiString operand = kind != okCompare ? LikePattern(kind, value)
                         : field->Numeric  ? value
                                           : QuotedStr(value);
    condition =
        field->QualifiedName + " " + (kind == okCompare ? symbol : AnsiString("like")) + " " + operand;
  }
  return Trim(condition) + " " + word;
}

// Two rows A and B, the first with AND, give " (A ) AND (B ) "; with OR they give " (A)  OR (B )
// ". A row's word joins it to the next row that yields a condition, so skipped rows leave no stray
// word behind.
AnsiString BuildGridCondition(const TConditionContext& context, const std::vector<TConditionRow>& rows) {
  // Each row is " (condition ) AND" or " (condition)  OR"; the word of the
  // last row is left out, so the text ends in ") " either way.
  AnsiString text, pendingWord;
  for (const TConditionRow& row : rows) {
    AnsiString rowText = BuildRowCondition(context, row);
    if (rowText.empty()) continue;
    bool isOr = rowText.size() >= 3 && rowText.compare(rowText.size() - 3, 3, " OR") == 0;
    // Cuts the word and the blank before it: 3 characters for " OR", 4 for " AND".
    AnsiString condition = rowText.substr(0, rowText.size() - (isOr ? 3 : 4));
    text += pendingWord + " (" + condition + (isOr ? ") " : " ) ");
    pendingWord = isOr ? " OR" : "AND";
  }
  return text;
}

// Gives year, month and day as one digit string, the last two padded to two digits: "3/5/2024" in
// layout 2 with "/" becomes "20240305". Unless there are exactly three non-negative integers
// between separators, the result is empty; a doubled separator fails too, because the part between
// is no number.
AnsiString DateToKeyText(const AnsiString& text, int layout, const AnsiString& separator) {
  AnsiString t = Trim(text);
  if (separator.empty() || t.empty()) return "";
  std::vector<Integer> parts;
  size_t start = 0;
  while (true) {
    size_t at = t.find(separator, start);
    AnsiString part = Trim(t.substr(start, at == AnsiString::npos ? AnsiString::npos : at - start));
    Integer n = 0;
    if (!TryStrToInt(part, n) || n < 0) return "";
    parts.push_back(n);
    if (at == AnsiString::npos) break;
    start = at + separator.size();
  }
  if (parts.size() != 3) return "";
  Integer year = 0, month = 0, day = 0;
  switch (layout) {
    case 1:
      year = parts[0], month = parts[1], day = parts[2];
      break;
    case 2:
      month = parts[0], day = parts[1], year = parts[2];
      break;
    case 3:
      day = parts[0], month = parts[1], year = parts[2];
      break;
    case 4:
    case 5:
      // These layouts hold a year counted from another start: "113/3/5" becomes 2024 and gives
      // "20240305".
      year = parts[0] + 1911, month = parts[1], day = parts[2];
      break;
    default:
      return "";
  }
  return Format("%d%.2d%.2d", {year, month, day});
}

// Reads the month from the fifth and sixth characters, so "202412" passes while "202413" and
// "202400" do not. The length test comes first because both positions are indexed directly.
bool IsValidYearMonth(const AnsiString& text) {
  if (text.size() <= 5) return false;
  char a = text[4], b = text[5];
  if (a < '0' || a > '9' || b < '0' || b > '9') return false;
  int month = (a - '0') * 10 + (b - '0');
  return month >= 1 && month <= 12;
}

bool FindWholeWord(const AnsiString& text, const AnsiString& word) {
  return WholeWordPos(text, word) != AnsiString::npos;
}

// Finds what the select list computes under a field's name. In "CODE, ROUND(QTY, 2) AMT" the name
// AMT yields " ROUND(QTY, 2) " with its blanks, and CODE yields itself. A name that is not listed
// gets the table as prefix, and a blank select list gives an empty result.
AnsiString QualifiedNameFromSelect(const AnsiString& selectList, const AnsiString& table,
                                   const AnsiString& fieldName) {
  if (Trim(selectList).empty()) return "";
  size_t at = WholeWordPos(selectList, fieldName);
  if (at == AnsiString::npos) return Dotted(table, fieldName);
  AnsiString before = selectList.substr(0, at);
  // The last comma that separates select items, not one inside a function's
  // arguments.
  size_t comma = AnsiString::npos;
  for (size_t i = 0, depth = 0; i < before.size(); ++i) {
    if (before[i] == '(') ++depth;
    // The depth is unsigned, so a stray ")" must not take it below zero: it would wrap to a huge
    // number and hide all later commas.
    if (before[i] == ')' && depth > 0) --depth;
    if (before[i] == ',' && depth == 0) comma = i;
  }
  AnsiString expression = comma != AnsiString::npos ? before.substr(comma + 1) : Trim(before);
  // A name listed bare has no expression before it: it stands for itself.
  return Trim(expression).empty() ? fieldName : expression;
}

// Indexes 0 to 5 compare, 6 matches the start, 7 the end and 8 any part of the text. An expression
// found as a whole word in the select list is used as it stands; otherwise the field is qualified
// with its table.
AnsiString BuildAdvancedCondition(const TAdvancedCondition& c) {
  static const std::array<const char*, 9> operators = {"=",  ">=",   "<=",   ">",   "<",
                                                       "<>", "like", "like", "like"};
  if (c.OperatorIndex < 0 || c.OperatorIndex >= int(operators.size()))
    throw EQueryCondition("Unknown operator " + IntToStr(c.OperatorIndex));
  AnsiString op = operators[size_t(c.OperatorIndex)];
  bool like = c.OperatorIndex >= 6;
  AnsiString value = c.Value;
  if (like)
    value = c.OperatorIndex == 6 ? value + "%" : c.OperatorIndex == 7 ? "%" + value : "%" + value + "%";
  bool inSelect = FindWholeWord(c.SelectList, c.Expression);
  // A numeric field under a like operator skips this branch, since its value has become a pattern
  // with "%" and must be quoted as text.
  if (c.Numeric && !like) {
    if (!IsNumber(c.Value)) throw EQueryCondition("'" + c.Value + "' is not a number");
    AnsiString number = Trim(c.Value);
    if (inSelect) return "(" + c.Expression + " " + op + " " + number + ")";
    return "(" + Dotted(c.Table, c.FieldName) + " " + op + " " + number + ")";
  }
  value = QuotedStr(value);
  if (inSelect) return "(" + c.Expression + " " + op + " " + value + ")";
  // For these two fields only the first eight characters take part, so "20240305" equals a stored
  // text that begins with that day and goes on. The function is named SUBSTRING for SqlType 0 and
  // SUBSTR otherwise.
  if (!c.Numeric && (SameText(c.FieldName, "CREATE_DATE") || SameText(c.FieldName, "MODI_DATE")))
    return AnsiString(c.SqlType == 0 ? "(SUBSTRING(" : "(SUBSTR(") + Dotted(c.Table, c.FieldName) +
           " ,1,8 ) " + op + " " + value + ")";
  return "(" + Dotted(c.Table, c.FieldName) + " " + op + " " + value + ")";
}

// Items are trimmed and empty ones dropped, so " A,,B " gives A and B.
std::vector<AnsiString> CommaList(const AnsiString& text) {
  std::vector<AnsiString> items;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    if (comma == AnsiString::npos) comma = text.size();
    AnsiString item = Trim(text.substr(start, comma - start));
    if (!item.empty()) items.push_back(item);
    start = comma + 1;
  }
  return items;
}

// Keeps the head records that have at least one body record meeting the condition, by comparing a
// correlated count with 0. Without a body condition the head condition is returned as it came.
AnsiString BuildBodyCondition(const TBodyQuery& q, const AnsiString& headCondition,
                              const AnsiString& bodyCondition) {
  AnsiString body = Trim(bodyCondition);
  if (body.empty()) return headCondition;
  std::vector<AnsiString> headKeys = CommaList(q.HeadKeys), bodyKeys = CommaList(q.BodyKeys);
  // Keys are paired by position, so each head key needs a partner; surplus body keys are ignored.
  // Without this test the loop below would read past the end of bodyKeys.
  if (bodyKeys.size() < headKeys.size())
    throw EQueryCondition("The body has fewer key fields than the head: " + q.BodyKeys);
  AnsiString joins;
  // Each pair ends in " and ", which the body condition appended later completes; with no head
  // keys the text is just empty.
  for (size_t i = 0; i < headKeys.size(); ++i)
    joins += " (" + Dotted(q.HeadTable, headKeys[i]) + "=" + Dotted(q.BodyTable, bodyKeys[i]) + ") and ";
  AnsiString from = (q.NoDatabasePrefix ? AnsiString() : q.DatabaseID + "..") + q.BodyTable;
  // The table name is repeated as its own alias, so that qualifiers such as BodyTable.Key also fit
  // when the name carries a database prefix.
  AnsiString count = " select count(*) FROM " + from + " " + q.BodyTable + q.BodyJoin + " where " + joins +
                     " ( " + body + " ) ";
  // The parentheses keep an OR inside the head condition from mixing with the "and" that follows.
  AnsiString text = headCondition.empty() ? AnsiString() : "(" + headCondition + ") and ";
  return text + " (" + count + ") > 0 ";
}

// The first line has nothing before it to join, so useOr is ignored there.
AnsiString AdvancedMemoLine(bool first, bool useOr, const AnsiString& condition) {
  if (first) return condition;
  return AnsiString("  ") + (useOr ? "OR" : "AND") + " " + condition;
}

// Returns only the list, without the words "order by", and an empty text for no fields.
// Expressions in the select list stay bare and others get the head table: "AMT desc,TA.CODE asc"
// when AMT is listed and CODE is not.
AnsiString BuildOrderBy(const std::vector<TSortField>& fields, const AnsiString& headTable,
                        const AnsiString& selectList) {
  AnsiString text;
  for (const TSortField& f : fields) {
    if (!text.empty()) text += ",";
    text += FindWholeWord(selectList, f.Expression) ? f.Expression : Dotted(headTable, f.Expression);
    text += f.Descending ? " desc" : " asc";
  }
  return text;
}

}  // namespace dizo
