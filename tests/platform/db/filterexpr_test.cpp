// Filter expressions: the text functions UPPER and LOWER.
#include "platform/db/FilterExpr.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

bool Matches(const char* expression, const Variant& value) {
  TFilterExpression e(expression);
  return e.Evaluate([&](const AnsiString&) { return value; }, TFilterOptions());
}

TEST(FilterExpression, UpperAndLowerChangeTheLetterCaseOfTheirOperand) {
  struct Case {
    const char* expression;
    Variant value;
    bool matches;
  } cases[] = {
      {"UPPER(MN002) = 'DIZO27'", Variant("dizo27"), true},
      {"upper(MN002) = 'DIZO27'", Variant("DiZo27"), true},
      {"UPPER(MN002) = 'dizo27'", Variant("dizo27"), false},
      {"LOWER(MN002) = 'radical'", Variant("RADICAL"), true},
      {"LOWER( [MN002] ) <> 'radical'", Variant("Double"), true},
      {"UPPER(LOWER(MN002)) = 'AB'", Variant("aB"), true},
      {"UPPER(MN002) = 'DIZ*'", Variant("dizo27"), true},
      {"UPPER(MN002) LIKE 'D%7'", Variant("dizo27"), true},
      {"UPPER(MN002) IS NULL", Null(), true},
      {"UPPER(MN002) = 'X'", Null(), false},
      {"UPPER('abc') = MN002", Variant("ABC"), true},
      // The trail bytes of double-byte characters keep their case: Big5
      // A4 61 stays, the ASCII "b" after it becomes "B".
      {"UPPER(MN002) = '\xA4"
       "aB'",
       Variant("\xA4"
               "ab"),
       true},
      // A field called Upper is still a field.
      {"Upper = 'x'", Variant("x"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(Matches(c.expression, c.value), c.matches) << c.expression;
}

TEST(FilterExpression, BadFunctionCallsAreRefused) {
  for (const char* bad : {"UPPER(MN002 = 'A'", "UPPER() = 'A'", "LOWER(MN002", "UPPER(MN002)) = 'A'"})
    EXPECT_THROW(TFilterExpression e(bad), EDatabaseError) << bad;
  AnsiString deep;
  for (int i = 0; i < 100000; ++i) deep += "UPPER(";
  EXPECT_THROW(TFilterExpression e(deep + "A"), EDatabaseError);
}

}  // namespace
