// The condition texts of edition 5.0's query dialog (see QueryConditions.h).
#include <array>

#include "dialogs/QueryConditions.h"
#include "platform/rtl/SysUtils.h"

namespace dizo {

using namespace vcl;

// One operator per line in both lists. Keep "like" in lower case: ValueText compares with exactly
// that spelling.
const char* const C_KeyFilterOperators = "<\r\n<=\r\n=\r\n>=\r\n>\r\nlike";
const char* const C_SqlOperators = "=\r\n>=\r\n<=\r\n>\r\n<\r\n<>\r\nlike";

namespace {

// The operator as listed, or an EQueryCondition: nothing typed reaches the
// text as SQL.
AnsiString ListedOperator(const char* list, const AnsiString& op) {
  // Case and outer blanks are ignored, but the list's own spelling is returned: " LIKE " gives
  // "like".
  for (const AnsiString& listed : SplitLines(list))
    if (SameText(listed, Trim(op))) return listed;
  throw EQueryCondition("Unknown operator '" + op + "'");
}

AnsiString CheckedNumber(const AnsiString& field, const AnsiString& value) {
  const AnsiString number = Trim(value);
  // Parsed only as a check; the trimmed text is returned, so the digits stay as typed.
  double d = 0;
  if (!TryStrToFloat(number, d)) throw EQueryCondition(field + ": '" + value + "' is not a number");
  return number;
}

AnsiString ValueText(const AnsiString& field, const AnsiString& op, const AnsiString& value, bool numeric) {
  if (numeric) return CheckedNumber(field, value);
  // A like value becomes a prefix search: AB gives 'AB%'. Numbers get neither quotes nor a percent
  // sign.
  return QuotedStr(op == "like" ? value + "%" : value);
}

}  // namespace

AnsiString BuildKeyFilterCondition(const AnsiString& table, const std::vector<TKeyFilterRow>& rows) {
  AnsiString where;
  for (const TKeyFilterRow& row : rows) {
    // Rows with a blank value set no condition; when all are blank the result is empty, without
    // any "and".
    if (Trim(row.Value).empty()) continue;
    const AnsiString op = ListedOperator(C_KeyFilterOperators, row.Operator);
    const AnsiString value = ValueText(row.Field, op, row.Value, row.Numeric);
    if (!where.empty()) where += " and ";
    where += (Trim(table).empty() ? AnsiString() : table + ".") + row.Field + " " + op + " " + value;
  }
  return where;
}

AnsiString BuildSqlOperatorCondition(const AnsiString& table, const AnsiString& field, const AnsiString& op,
                                     const AnsiString& value, bool numeric) {
  const AnsiString listed = ListedOperator(C_SqlOperators, op);
  const AnsiString prefix = Trim(table).empty() ? AnsiString() : table + ".";
  // A blank value is not skipped here: as text it compares with '', as a number it throws.
  return "(" + prefix + field + " " + listed + " " + ValueText(field, listed, value, numeric) + ")";
}

AnsiString BuildFieldNameOrderBy(const std::vector<TSortField>& fields) {
  AnsiString text;
  for (const TSortField& f : fields) {
    if (!text.empty()) text += ",";
    const AnsiString entry = Trim(f.Expression);
    // Only the part before the first blank is kept, so "NAME desc" with Descending false gives
    // "NAME asc".
    text += entry.substr(0, entry.find(' ')) + (f.Descending ? " desc" : " asc");
  }
  return text;
}

// True when the last three characters are digits above 000: "ITEM005" passes, "ITEM000" and "12"
// do not.
bool IsNumberedField(const AnsiString& name) {
  if (name.size() < 3) return false;
  int n = 0;
  for (size_t i = name.size() - 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    n = n * 10 + (name[i] - '0');
  }
  return n > 0;
}

}  // namespace dizo
