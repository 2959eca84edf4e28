// The condition texts of the query dialog: grid rows against exact WHERE
// texts, advanced lines, ORDER BY, dates and year-months, hostile input.
#include <gtest/gtest.h>

#include "dialogs/QueryConditions.h"

using namespace dizo;

namespace {

// Each field lists the name a row uses, the name written into the WHERE text, whether its values
// are numbers, its mask kind and its pick list. So N gives an unquoted "T.N = 1.5", while D, with
// the date mask, gives a quoted '20240105'.
TConditionContext Context() {
  TConditionContext c;
  c.Operators = SplitLines(C_Operators);
  c.Fields = {
      {"A", "A", true, mkNone, {}},
      {"B", "B", false, mkNone, {}},
      {"N", "T.N", true, mkNone, {}},
      {"S", "T.S", false, mkNone, {"Open\tO", "Closed\tC"}},
      {"D", "T.D", false, mkDate, {}},
      {"YM", "T.YM", false, mkYearMonth, {}},
      {"P", "T.P", false, mkNone, {"Y", "N"}},
  };
  return c;
}

// The operator label of a symbol in the default list.
AnsiString Op(const AnsiString& symbol) {
  // Each line holds a label, a tab and a symbol. A line without a tab would serve as both: find
  // gives npos, npos + 1 wraps to 0, and both substr calls return the whole line.
  for (const AnsiString& line : SplitLines(C_Operators))
    if (line.substr(line.find('\t') + 1) == symbol) return line.substr(0, line.find('\t'));
  // Only records the failure, so the calling test goes on with an empty label, which gives no
  // condition.
  ADD_FAILURE() << symbol;
  return "";
}

}  // namespace

// The order matters beyond the display: BuildAdvancedCondition takes its operator as a position in
// this same order, so 0 is "=", 6 is LLIKE and 8 is ILIKE.
TEST(QueryConditions, OperatorListHoldsTheTenSymbolsInOrder) {
  std::vector<AnsiString> lines = SplitLines(C_Operators);
  std::vector<AnsiString> symbols;
  for (const AnsiString& l : lines) symbols.push_back(PickListValue(lines, l.substr(0, l.find('\t'))));
  EXPECT_EQ(symbols,
            (std::vector<AnsiString>{"=", ">=", "<=", ">", "<", "<>", "LLIKE", "RLIKE", "ILIKE", "IN"}));
}

// A row's word joins it to the next row, and the last row's word is dropped. The uneven blanks
// belong to the expected text. They fit a closing bracket set three characters before the end of
// the row text, so "A = 1 AND" gives "(A = 1 )" and "A = 1 OR" gives "(A = 1)".
TEST(QueryConditions, GridRowsGiveExactWhereTexts) {
  struct Case {
    std::vector<TConditionRow> rows;
    AnsiString where;
  };
  // Numbers are trimmed and normalised, so " 1.50 " becomes 1.5, but a LIKE pattern on a numeric
  // field is still quoted. Pick list labels turn into their codes, also inside IN. Empty IN items
  // vanish, while a single bad number drops the whole row.
  const std::vector<Case> cases = {
      {{{"A", Op("="), "1", "AND"}, {"B", Op("ILIKE"), "x", "OR"}}, " (A = 1 ) AND (B like '%x%') "},
      {{{"A", Op("="), "1", "OR"}, {"B", Op("="), "y", "AND"}}, " (A = 1)  OR (B = 'y' ) "},
      {{{"N", Op("="), "1.5", ""}}, " (T.N = 1.5 ) "},
      {{{"N", Op("="), " 1.50 ", "AND"}}, " (T.N = 1.5 ) "},
      {{{"S", Op("="), "O'Hara", "AND"}}, " (T.S = 'O''Hara' ) "},
      {{{"S", Op("="), "Open", "AND"}}, " (T.S = 'O' ) "},
      {{{"B", Op("LLIKE"), "ab", "AND"}}, " (B like 'ab%' ) "},
      {{{"B", Op("RLIKE"), "ab", "AND"}}, " (B like '%ab' ) "},
      {{{"N", Op("LLIKE"), "12", "AND"}}, " (T.N like '12%' ) "},
      {{{"B", Op("IN"), "a, b", "AND"}}, " (B IN ('a','b') ) "},
      {{{"S", Op("IN"), "Open,Closed,x'y", "AND"}}, " (T.S IN ('O','C','x''y') ) "},
      // A pick list of bare values: the chosen value is the stored one.
      {{{"P", Op("="), "Y", "AND"}}, " (T.P = 'Y' ) "},
      {{{"P", Op("IN"), "Y,N", "AND"}}, " (T.P IN ('Y','N') ) "},
      {{{"N", Op("IN"), "1, 2", "AND"}}, " (T.N IN (1,2) ) "},
      {{{"N", Op("IN"), "1,,2,", "AND"}}, " (T.N IN (1,2) ) "},
      {{{"D", Op(">="), "2024/1/5", "AND"}}, " (T.D >= '20240105' ) "},
      {{{"YM", Op("="), "2024/3", "AND"}}, " (T.YM = '202403' ) "},
      // Rows that give no condition are left out, the others joined whole.
      {{{"N", Op("="), "abc", "AND"}, {"A", Op("<>"), "2", "AND"}}, " (A <> 2 ) "},
      {{{"", Op("="), "1", "AND"}, {"A", "", "1", "AND"}, {"A", Op("="), "  ", "AND"}}, ""},
      {{{"Nobody", Op("="), "1", "AND"}, {"D", Op("="), "x/1/2", "AND"}}, ""},
      {{{"N", Op("IN"), "1,x", "AND"}}, ""},
      {{}, ""},
  };
  TConditionContext c = Context();
  for (const Case& k : cases) EXPECT_EQ(BuildGridCondition(c, k.rows), k.where) << k.where;
}

// The field name is found whatever its case and written as the context spells it. The word is
// trimmed and put in capitals, and an empty word counts as AND.
TEST(QueryConditions, RowTextEndsInItsWord) {
  TConditionContext c = Context();
  EXPECT_EQ(BuildRowCondition(c, {"a", Op("="), "1", " or "}), "A = 1 OR");
  EXPECT_EQ(BuildRowCondition(c, {"N", Op(">"), "7", ""}), "T.N > 7 AND");
}

// Bad input ends in one of three ways: a value of the wrong kind gives an empty text, quotes in a
// text value are doubled, and an unknown operator or word throws. A caller has to handle both the
// empty text and the exception.
TEST(QueryConditions, HostileInputStaysLiteralOrIsRefused) {
  TConditionContext c = Context();
  // A numeric IN item that is not a number gives no condition at all.
  EXPECT_EQ(BuildRowCondition(c, {"N", Op("IN"), "1) OR (1=1", "AND"}), "");
  EXPECT_EQ(BuildRowCondition(c, {"N", Op("="), "1 OR 1=1", "AND"}), "");
  // A text stays one literal.
  EXPECT_EQ(BuildRowCondition(c, {"B", Op("IN"), "a') OR ('1'='1", "AND"}),
            "B IN ('a'') OR (''1''=''1') AND");
  // The quotes are doubled inside the one literal and the percent signs stand at its ends, so x'
  // starts the pattern as '%x''.
  EXPECT_EQ(BuildRowCondition(c, {"B", Op("ILIKE"), "x' OR 'a'='a", "AND"}),
            "B like '%x'' OR ''a''=''a%' AND");
  // Operators and words not in their lists are refused.
  EXPECT_THROW(BuildRowCondition(c, {"A", "= 1 OR 1=1", "1", "AND"}), EQueryCondition);
  // A row must carry the operator's label. The bare symbol "=" is not a label in the list, so it
  // is refused although it is a known operator.
  EXPECT_THROW(BuildRowCondition(c, {"A", "=", "1", "AND"}), EQueryCondition);
  EXPECT_THROW(BuildRowCondition(c, {"A", Op("="), "1", "OR 1=1"}), EQueryCondition);
  // A bad word stops the whole grid, unlike a bad value, which only drops its row. It is checked
  // even on the last row, where the word would not appear in the result.
  EXPECT_THROW(BuildGridCondition(c, {{"A", Op("="), "1", "AND"}, {"B", Op("="), "x", "OR 1=1"}}),
               EQueryCondition);
  // A language list naming a symbol that is not an operator is refused too.
  c.Operators.push_back("bad\t; DROP TABLE X");
  EXPECT_THROW(BuildRowCondition(c, {"A", "bad", "1", "AND"}), EQueryCondition);
}

// Layout 1 reads year, month, day; 2 reads month, day, year; 3 reads day, month, year. Layouts 4
// and 5 read the year first and add 1911 to it, so 113 becomes 2024. Any other layout gives an
// empty key.
TEST(QueryConditions, DateToKeyTextInEveryLayout) {
  struct Case {
    const char* text;
    int layout;
    const char* separator;
    const char* key;
  };
  // Month and day are padded to two digits, so 1 and 5 end as 0105. The key is empty unless there
  // are exactly three parts, each made of digits, and a separator to split them by.
  const Case cases[] = {
      {"2024/1/5", 1, "/", "20240105"},
      {" 1/5/2024 ", 2, "/", "20240105"},
      {"5-1-2024", 3, "-", "20240105"},
      {"113/1/5", 4, "/", "20240105"},
      {"113.12.31", 5, ".", "20241231"},
      {"2024/1/5", 6, "/", ""},
      {"2024/1/5", 0, "/", ""},
      {"2024/x/5", 1, "/", ""},
      {"2024/1", 1, "/", ""},
      {"2024/1/5/6", 1, "/", ""},
      {"", 1, "/", ""},
      {"2024/1/5", 1, "", ""},
      {"2024/-1/5", 1, "/", ""},
      {"2024//5", 1, "/", ""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(DateToKeyText(k.text, k.layout, k.separator), k.key) << k.text << " " << k.layout;
}

// The month must lie in 01 to 12 and the text needs at least six characters. A longer text can
// pass too, as the full date 20240105 does.
TEST(QueryConditions, YearMonths) {
  const std::pair<const char*, bool> cases[] = {{"202401", true},   {"202412", true}, {"202400", false},
                                                {"202413", false},  {"20241", false}, {"2024a1", false},
                                                {"20240105", true}, {"", false}};
  for (const auto& [text, valid] : cases) EXPECT_EQ(IsValidYearMonth(text), valid) << text;
}

TEST(QueryConditions, WholeWordsAndSelectListExpressions) {
  // TA003C1 stands before TA003C on purpose: a plain substring search for TA003C would stop at the
  // longer name and return the wrong expression.
  const AnsiString select = "A.TA001 TA001, SUBSTRING(A.TA003,1,8) TA003C1,\r\nB.MB002 TA003C, TA009";
  EXPECT_TRUE(FindWholeWord(select, "TA003C"));
  EXPECT_TRUE(FindWholeWord(select, "TA009"));
  // TA00 occurs only as the start of longer names, so it is not a whole word here.
  EXPECT_FALSE(FindWholeWord(select, "TA00"));
  EXPECT_FALSE(FindWholeWord(select, "A.TA00"));
  EXPECT_FALSE(FindWholeWord(select, ""));
  struct Case {
    const char* field;
    const char* qualified;
  };
  // An expression runs from the comma before it, and commas inside brackets do not split it:
  // SUBSTRING(A.TA003,1,8) stays whole. Line breaks and blanks are taken over as they stand. A
  // name without an alias returns itself, and a name not in the list is prefixed with the given
  // table.
  const Case cases[] = {{"TA001", "A.TA001"},
                        {"TA003C", "\r\nB.MB002 "},  // not the expression of TA003C1
                        {"TA003C1", " SUBSTRING(A.TA003,1,8) "},
                        {"TA009", "TA009"},
                        {"TA010", "DEMO.TA010"}};
  for (const Case& k : cases)
    EXPECT_EQ(QualifiedNameFromSelect(select, "DEMO", k.field), k.qualified) << k.field;
  // A blank select list gives an empty result instead of the table prefix that a missing name
  // gets.
  EXPECT_EQ(QualifiedNameFromSelect("  ", "DEMO", "TA001"), "");
}

// A field found in the select list is written bare, and any other gets the table name in front, if
// there is one. So TA001 stays TA001 and TA004 becomes DIZTA.TA004.
TEST(QueryConditions, AdvancedLines) {
  const AnsiString select = "A.TA001 TA001, SUBSTRING(A.TA003,1,8) TA003C";
  struct Case {
    TAdvancedCondition c;
    AnsiString line;
  };
  // LIKE operators quote the value even for a numeric field, as in '%5'. CREATE_DATE and
  // MODI_DATE, in either case, are cut to their first eight characters to compare with a day key;
  // the 0 or 1 before the value chooses SUBSTRING or SUBSTR.
  const std::vector<Case> cases = {
      {{0, "TA002", "TA002", "DIZTA", select, false, 0, "x'y"}, "(DIZTA.TA002 = 'x''y')"},
      {{8, "TA002", "TA002", "", select, false, 0, "ab"}, "(TA002 like '%ab%')"},
      {{6, "TA003C", "TA003C", "DIZTA", select, false, 0, "2024"}, "(TA003C like '2024%')"},
      {{3, "TA004", "TA004", "DIZTA", select, true, 0, "12.5"}, "(DIZTA.TA004 > 12.5)"},
      {{1, "TA001", "TA001", "DIZTA", select, true, 0, " 3 "}, "(TA001 >= 3)"},
      {{7, "TA004", "TA004", "DIZTA", select, true, 0, "5"}, "(DIZTA.TA004 like '%5')"},
      {{2, "CREATE_DATE", "CREATE_DATE", "DIZTA", select, false, 0, "20240105"},
       "(SUBSTRING(DIZTA.CREATE_DATE ,1,8 ) <= '20240105')"},
      {{5, "modi_date", "modi_date", "DIZTA", select, false, 1, "20240105"},
       "(SUBSTR(DIZTA.modi_date ,1,8 ) <> '20240105')"},
  };
  for (const Case& k : cases) EXPECT_EQ(BuildAdvancedCondition(k.c), k.line) << k.line;
  // Position 9 is IN, which the grid rows accept but the advanced line refuses, like any position
  // outside the range.
  EXPECT_THROW(BuildAdvancedCondition({9, "A", "A", "", "", false, 0, "1"}), EQueryCondition);
  EXPECT_THROW(BuildAdvancedCondition({-1, "A", "A", "", "", false, 0, "1"}), EQueryCondition);
  // A numeric field with a text that is no number throws here, whereas the same mistake in a grid
  // row gives an empty condition.
  EXPECT_THROW(BuildAdvancedCondition({0, "A", "A", "", "", true, 0, "1) OR (1=1"}), EQueryCondition);
}

// The first argument marks the first line, which gets no word even when the second argument asks
// for OR. On later lines the second argument chooses OR over AND.
TEST(QueryConditions, AdvancedMemoLinesContinueWithTheirWord) {
  EXPECT_EQ(AdvancedMemoLine(true, true, "(A = 1)"), "(A = 1)");
  EXPECT_EQ(AdvancedMemoLine(false, false, "(B = 2)"), "  AND (B = 2)");
  EXPECT_EQ(AdvancedMemoLine(false, true, "(C = 3)"), "  OR (C = 3)");
}

// Names are qualified as in the advanced lines: TA002 is not in the select list and gets its
// table, the other two stay bare. The flag means descending.
TEST(QueryConditions, OrderBy) {
  const AnsiString select = "A.TA001 TA001, SUBSTRING(A.TA003,1,8) TA003C";
  EXPECT_EQ(BuildOrderBy({{"TA002", false}, {"TA003C", true}, {"TA001", false}}, "DIZTA", select),
            "DIZTA.TA002 asc,TA003C desc,TA001 asc");
  EXPECT_EQ(BuildOrderBy({}, "DIZTA", select), "");
}

TEST(QueryConditions, BodySubQuery) {
  // Head and body keys are comma lists paired by position, with blanks around the names ignored:
  // TA001 meets TB001 and TA002 meets TB002. The database name goes before the body table, as in
  // DEMO..DIZTB.
  TBodyQuery q{"DIZTA", "TA001,TA002", "DIZTB", "TB001, TB002", " LEFT JOIN DEMO..INVMB INVMB ON MB001=TB003",
               "DEMO"};
  EXPECT_EQ(
      BuildBodyCondition(q, "(DIZTA.TA003 = '1')", " (TB004 > 2) "),
      "((DIZTA.TA003 = '1')) and  ( select count(*) FROM DEMO..DIZTB DIZTB LEFT JOIN DEMO..INVMB INVMB ON "
      "MB001=TB003 where  (DIZTA.TA001=DIZTB.TB001) and  (DIZTA.TA002=DIZTB.TB002) and  ( (TB004 > 2) ) ) > "
      "0 ");
  // Without a head condition the text starts at the subquery, with no leading "and".
  EXPECT_EQ(BuildBodyCondition(q, "", "TB004 > 2"),
            " ( select count(*) FROM DEMO..DIZTB DIZTB LEFT JOIN DEMO..INVMB INVMB ON MB001=TB003 where  "
            "(DIZTA.TA001=DIZTB.TB001) and  (DIZTA.TA002=DIZTB.TB002) and  ( TB004 > 2 ) ) > 0 ");
  // A blank body condition needs no subquery, so the head condition comes back unchanged, without
  // added brackets.
  EXPECT_EQ(BuildBodyCondition(q, "A = 1", "  "), "A = 1");
  // Two head keys now face one body key. The lists must be equally long, since an unpaired key
  // could not be joined.
  q.BodyKeys = "TB001";
  EXPECT_THROW(BuildBodyCondition(q, "", "TB004 > 2"), EQueryCondition);
}

TEST(QueryConditions, PickListValue) {
  std::vector<AnsiString> lines = {"Open\tO", "Closed\tC", "Bare"};
  bool matched = false;
  EXPECT_EQ(PickListValue(lines, "Closed", &matched), "C");
  EXPECT_TRUE(matched);
  // The comparison respects case. A text that matches no line is returned as it is, so only the
  // flag tells it from a line without a code.
  EXPECT_EQ(PickListValue(lines, "closed", &matched), "closed");
  EXPECT_FALSE(matched);
  matched = false;
  EXPECT_EQ(PickListValue(lines, "Bare", &matched), "Bare") << "a line without a code is its own value";
  EXPECT_TRUE(matched);
}
