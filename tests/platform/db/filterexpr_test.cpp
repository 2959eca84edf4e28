// Filter expressions: the text functions UPPER and LOWER.
#include "platform/db/FilterExpr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace vcl;

namespace {

// The callback ignores the name it is asked for, so a case may call its field MN002 or Upper and
// still read the one value given. The default options apply: letter case counts, and a trailing
// star in a literal stands for any rest.
bool Matches(const char* expression, const Variant& value) {
  TFilterExpression e(expression);
  return e.Evaluate([&](const AnsiString&) { return value; }, TFilterOptions());
}

// The function changes its operand, not the literal beside it: "dizo27" becomes "DIZO27", which
// equals 'DIZO27' but not 'dizo27'. Null stays null through UPPER, so IS NULL holds and comparing
// it with 'X' gives false.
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
  // In turn: a call left open before the comparison, a call without an operand, a call cut off by
  // the end of the text, and one closing parenthesis too many.
  for (const char* bad : {"UPPER(MN002 = 'A'", "UPPER() = 'A'", "LOWER(MN002", "UPPER(MN002)) = 'A'"})
    EXPECT_THROW(TFilterExpression e(bad), EDatabaseError) << bad;
  AnsiString deep;
  // The missing closing parentheses alone would make this text invalid. The depth matters because
  // a parser that goes one call deeper for each "UPPER(" could exhaust the stack before it could
  // raise EDatabaseError.
  for (int i = 0; i < 100000; ++i) deep += "UPPER(";
  EXPECT_THROW(TFilterExpression e(deep + "A"), EDatabaseError);
}

// The fields by their place, the ANSI texts handed over in place: every
// expression decides as it does with the values read by name.
class TTextReader final : public TFilterExpression::TFieldReader {
 public:
  explicit TTextReader(const Variant& value) : value_(value) {}
  Variant Value(std::size_t) override { return value_; }
  // There are three outcomes. A null returns true with null set and text left alone, a varString
  // returns true with its characters, and another value, such as the integer 10, returns false
  // because it has no ANSI text to hand over.
  bool Text(std::size_t, std::string_view& text, bool& null) override {
    null = value_.IsNull();
    if (VarType(value_) != varString && !null) return false;
    if (!null) {
      // The view points into copy_, a member, so the characters outlive this call. They last until
      // the next Text call that copies a string; a view of a local string would dangle on return.
      copy_ = value_.AsString();
      text = copy_;
    }
    return true;
  }

 private:
  Variant value_;
  std::string copy_;
};

// No expected results are listed: reading by name is the reference, and reading by place must
// agree for each of the 18 expressions, 11 values and 4 option sets.
TEST(FilterExpression, TextsReadInPlaceDecideAsValuesReadByName) {
  const char* expressions[] = {"F = 'ab'",
                               "F <> 'ab'",
                               "F < 'b'",
                               "F >= 'ab'",
                               "F > ''",
                               "F = ''",
                               "F = 'A*'",
                               "F <> 'a*'",
                               "F = '*b'",
                               "F <= 'AB'",
                               "F = 'AB' AND F <> 'x'",
                               "NOT F = 'ab'",
                               "'ab' = F",
                               "F = 10",
                               "F = '10'",
                               "F < '9'",
                               "[F] = 'a''b'",
                               "F = 'a''b*'"};
  const Variant values[] = {Variant("ab"),  Variant("AB"),  Variant("abc"), Variant(""),
                            Null(),         Variant(),      Variant("10"),  Variant(10),
                            Variant(u"ab"), Variant("a'b"), Variant("a'bz")};
  const TFilterOptions options[] = {TFilterOptions(), TFilterOptions{foCaseInsensitive},
                                    TFilterOptions{foNoPartialCompare},
                                    TFilterOptions{foCaseInsensitive, foNoPartialCompare}};
  int texts = 0;
  for (const char* expression : expressions) {
    TFilterExpression e(expression);
    for (const Variant& value : values)
      for (TFilterOptions o : options) {
        // An exception becomes its message, so a comparison that raises must raise the same text
        // both ways instead of ending the test.
        auto byName = [&]() -> std::string {
          try {
            return e.Evaluate([&](const AnsiString&) { return value; }, o) ? "true" : "false";
          } catch (const Exception& x) {
            return x.Message;
          }
        };
        TTextReader reader(value);
        auto byPlace = [&]() -> std::string {
          try {
            return e.Evaluate(reader, o) ? "true" : "false";
          } catch (const Exception& x) {
            return x.Message;
          }
        };
        EXPECT_EQ(byPlace(), byName())
            << expression << " with " << VarToStrDef(value, "<null>") << " options "
            << o.Contains(foCaseInsensitive) << o.Contains(foNoPartialCompare);
        // This counter guards against an empty proof: without a varString among the values, Text
        // would hand over no characters at all.
        texts += VarType(value) == varString ? 1 : 0;
      }
  }
  EXPECT_GT(texts, 0);
  // The partial compare and the letter case in place.
  TTextReader ab(Variant("ABC"));
  EXPECT_TRUE(TFilterExpression("F = 'AB*'").Evaluate(ab, TFilterOptions()));
  // With foNoPartialCompare the star is an ordinary character, so "ABC" no longer equals 'AB*'.
  EXPECT_FALSE(TFilterExpression("F = 'AB*'").Evaluate(ab, TFilterOptions{foNoPartialCompare}));
  EXPECT_TRUE(TFilterExpression("F = 'abc'").Evaluate(ab, TFilterOptions{foCaseInsensitive}));
  EXPECT_FALSE(TFilterExpression("F = 'abc'").Evaluate(ab, TFilterOptions()));
}

TEST(FilterExpression, ATextIsParsedOnceAndABadOneRaisesEachTime) {
  auto a = TFilterExpression::Parse("TL003='0001' AND TL004='0010'");
  auto b = TFilterExpression::Parse("TL003='0001' AND TL004='0020'");
  // The two texts differ in a single digit and must not share a parsed expression.
  EXPECT_NE(a, b);
  EXPECT_EQ(TFilterExpression::Parse("TL003='0001' AND TL004='0010'"), a);
  EXPECT_EQ(a->FieldNames(), (std::vector<AnsiString>{"TL003", "TL004"}));
  // The second round shows that a failed parse leaves nothing behind that a later call could
  // return as a result.
  for (int i = 0; i < 2; ++i) EXPECT_THROW(TFilterExpression::Parse("TL003='0001"), EDatabaseError);
  // Many other texts later the first is parsed again, to the same result.
  for (int i = 0; i < 100; ++i) TFilterExpression::Parse("N = " + std::to_string(i));
  auto again = TFilterExpression::Parse("TL003='0001' AND TL004='0010'");
  // Field names are compared here, not the objects, because parsing again may give a new object.
  EXPECT_EQ(again->FieldNames(), a->FieldNames());
  TTextReader line(Variant("0001"));
  // Both fields read "0001", so TL003 matches and TL004 does not: AND gives false, and OR below
  // gives true.
  EXPECT_FALSE(again->Evaluate(line, TFilterOptions()));
  EXPECT_TRUE(TFilterExpression::Parse("TL003='0001' OR TL004='0010'")->Evaluate(line, TFilterOptions()));
}

}  // namespace
