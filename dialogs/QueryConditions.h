// The condition texts of the query-by-example dialog, free of its window:
// one condition per grid row and their joining into a WHERE text, one line
// per condition added on the advanced pages, the ORDER BY text, and the
// reading of dates and year-months typed on the grid.
//
// Every value the user typed becomes a quoted literal (quotes doubled) or,
// for a numeric field, a number that was checked as one; an operator or an
// AND/OR word that matches no entry of its list raises EQueryCondition, so
// that nothing the user typed reaches the SQL text as SQL.
#pragma once

#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"

namespace dizo {

using vcl::AnsiString;

class EQueryCondition : public vcl::Exception {
  VCL_CLASS(EQueryCondition, vcl::Exception)
  using Exception::Exception;
};

// The operator pick list of the grid: lines of a label, a TAB and the SQL
// symbol ("=", ">=", "<=", ">", "<", "<>", "LLIKE", "RLIKE", "ILIKE", "IN").
extern const char* const C_Operators;

// The value part of the first "display<TAB>value" line whose display part
// equals text (a line without a TAB is its own value); text itself when none
// does (matched tells which).
AnsiString PickListValue(const std::vector<AnsiString>& lines, const AnsiString& text,
                         bool* matched = nullptr);
// The lines of a multi-line text (CR LF, LF or CR ends a line).
std::vector<AnsiString> SplitLines(const AnsiString& text);
// The trimmed, non-empty items of a comma-separated list.
std::vector<AnsiString> CommaList(const AnsiString& text);

// What the grid knows of a field it offers.
enum TMaskKind { mkNone, mkDate, mkYearMonth };
struct TConditionField {
  AnsiString Label;
  AnsiString QualifiedName;  // the SQL expression written into the condition
  bool Numeric = false;      // the grid page's numeric type class
  TMaskKind Mask = mkNone;
  std::vector<AnsiString> PickList;  // "shown text<TAB>stored code" lines
};

// One data row of the condition grid.
struct TConditionRow {
  AnsiString Field;     // the field's label
  AnsiString Operator;  // an operator label of the pick list
  AnsiString Value;
  AnsiString Logic;  // "AND", "OR"; empty counts as "AND"
};

struct TConditionContext {
  std::vector<AnsiString> Operators;  // the lines of C_Operators
  std::vector<TConditionField> Fields;
  int DateLayout = 1;
  AnsiString DateSeparator = "/";
};

// The row's condition followed by a blank and its AND/OR word ("A = 1 AND"),
// or empty when the row gives none (no field or operator, a blank value, an
// unknown field, a numeric value that is not a number, an empty date).
// EQueryCondition for an operator or AND/OR word not in its list.
AnsiString BuildRowCondition(const TConditionContext& context, const TConditionRow& row);
// The rows that give a condition, each in parentheses and joined by its
// AND/OR word, the last row's word left out: " (A = 1 ) AND (B like '%x%') ".
AnsiString BuildGridCondition(const TConditionContext& context, const std::vector<TConditionRow>& rows);

// A date typed as three numbers split by separator in the layout (1 Y-M-D,
// 2 M-D-Y, 3 D-M-Y, 4 and 5 Republic-of-China year-M-D) as YYYYMMDD; empty
// for anything else.
AnsiString DateToKeyText(const AnsiString& text, int layout, const AnsiString& separator);
// A stored year-month: more than five characters, the 5th and 6th a month 1-12.
bool IsValidYearMonth(const AnsiString& text);

// True when word occurs in text bounded by its start or end, a blank, a
// comma, CR or LF.
bool FindWholeWord(const AnsiString& text, const AnsiString& word);
// The expression of a field in a select list: the text before the field's
// name (as a whole word), its last comma-separated piece; table.name when
// the name is not in the list, empty (the field is not offered) when the
// list is empty.
AnsiString QualifiedNameFromSelect(const AnsiString& selectList, const AnsiString& table,
                                   const AnsiString& fieldName);

// One condition of the advanced pages.
struct TAdvancedCondition {
  int OperatorIndex = 0;  // 0 "=", 1 ">=", 2 "<=", 3 ">", 4 "<", 5 "<>", 6-8 like
  AnsiString Expression;  // the field entry's part after its TAB
  AnsiString FieldName;
  AnsiString Table;
  AnsiString SelectList;
  bool Numeric = false;  // the advanced pages' numeric type class
  int SqlType = 0;       // 0: SUBSTRING, otherwise SUBSTR
  AnsiString Value;
};
// "(T.F = 'x')" and the like. EQueryCondition for an operator index out of
// range or a numeric value that is not a number.
AnsiString BuildAdvancedCondition(const TAdvancedCondition& c);
// The memo line of a condition: the first as it stands, each further one
// two blanks, the AND/OR word and a blank before it.
AnsiString AdvancedMemoLine(bool first, bool useOr, const AnsiString& condition);

// The head condition narrowed to the documents that have a body line
// meeting bodyCondition: "(head) and  ( select count(*) FROM DB..BODY BODY
// <joins> where  (H.K1=BODY.K1) and  ( body ) ) > 0 "; the head condition
// alone when bodyCondition is blank. The body keys pair with the head keys
// in order (comma lists); EQueryCondition when the body has fewer.
struct TBodyQuery {
  AnsiString HeadTable, HeadKeys;
  AnsiString BodyTable, BodyKeys, BodyJoin;
  AnsiString DatabaseID;
  bool NoDatabasePrefix = false;
};
AnsiString BuildBodyCondition(const TBodyQuery& q, const AnsiString& headCondition,
                              const AnsiString& bodyCondition);

// One entry of the sort list: the part after its TAB, descending when checked.
struct TSortField {
  AnsiString Expression;
  bool Descending = false;
};
// "T.A asc,B desc": the table prefixed unless the expression is a whole word
// of the select list.
AnsiString BuildOrderBy(const std::vector<TSortField>& fields, const AnsiString& headTable,
                        const AnsiString& selectList);

// --- The older dialog of edition 5.0: key filters on its first page, SQL
// operators on the advanced pages, sort fields by name.

// The operators of an edition 5.0 key-filter row and of its advanced pages.
extern const char* const C_KeyFilterOperators;  // "<", "<=", "=", ">=", ">", "like"
extern const char* const C_SqlOperators;        // "=", ">=", "<=", ">", "<", "<>", "like"

// One key-filter row: the key field, its operator and typed value, and
// whether the key is numeric (its value then stands unquoted).
struct TKeyFilterRow {
  AnsiString Field;
  AnsiString Operator;
  AnsiString Value;
  bool Numeric = false;
};
// The rows with a value, each "T.K op value", joined by " and ": a text
// value quoted (quotes doubled), "like" adding "%" to it; a numeric value
// as typed. EQueryCondition naming the field for a numeric value that is
// not a number, and for an operator not in C_KeyFilterOperators.
AnsiString BuildKeyFilterCondition(const AnsiString& table, const std::vector<TKeyFilterRow>& rows);
// One advanced line: "(T.F op value)" ("F" alone when table is blank), the
// value quoted unless numeric, "like" adding "%". EQueryCondition for an
// operator not in C_SqlOperators or a numeric value that is not a number.
AnsiString BuildSqlOperatorCondition(const AnsiString& table, const AnsiString& field, const AnsiString& op,
                                     const AnsiString& value, bool numeric);
// "A asc,B desc": each sort entry's part before its first blank.
AnsiString BuildFieldNameOrderBy(const std::vector<TSortField>& fields);
// Whether an edition 5.0 field list offers a field: its last three
// characters a number above 0 ("TA100" yes, "TA000" and "TB00" no).
bool IsNumberedField(const AnsiString& name);

}  // namespace dizo
