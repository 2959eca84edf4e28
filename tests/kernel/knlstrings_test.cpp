// The kernel's token, filling, replacing, rounding, variant and code-page
// routines.
#include "kernel/knlStrings.h"

#include <gtest/gtest.h>

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace dizo {
namespace {

// Runs a test in a given process code page and restores the previous one.
class CodePageScope {
 public:
  explicit CodePageScope(vcl::UINT cp) : saved_(vcl::GetACP()) { vcl::SetACP(cp); }
  ~CodePageScope() { vcl::SetACP(saved_); }

 private:
  vcl::UINT saved_;
};

// A GBK character whose trail byte is "|", and a Big5 character ("功") whose
// trail byte is "\": a byte-wise search would cut them in two.
const AnsiString GbkBar = "\x81|";
const AnsiString Big5Backslash = "\xA5\\";

// ---------------------------------------------------------------------------
// Tokens

TEST(KnlStringsTokens, GetTokenPicksTheNthPiece) {
  CodePageScope cp(936);
  struct Case {
    AnsiString text, delimiter;
    int n;
    AnsiString expected;
  } cases[] = {
      {"a;b;c", ";", 3, "c"},
      {"a;b;c", ";", 4, ""},
      {"abc", ";", 1, "abc"},
      {"a;b;c", ";", 1, "a"},
      {"a;b;c", ";", 0, ""},
      {"a;b;c", ";", -1, ""},
      {"a;;c", ";", 2, ""},
      {"a;b;", ";", 3, ""},
      {"", ";", 1, ""},
      {"k1||k2||k3", "||", 2, "k2"},
      {"abc", "", 1, "abc"},
      {"abc", "", 2, ""},
      {GbkBar + "|x", "|", 1, GbkBar},
      {GbkBar + "|x", "|", 2, "x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetToken(c.text, c.delimiter, c.n), c.expected)
        << c.text << " / " << c.delimiter << " / " << c.n;
}

TEST(KnlStringsTokens, CutTokenSplitsAtTheFirstDelimiter) {
  CodePageScope cp(950);
  struct Case {
    AnsiString text, delimiter, token, rest;
  } cases[] = {
      {"a,b,c", ",", "a", "b,c"}, {"abc", ",", "abc", ""},
      {",abc", ",", "", "abc"},   {"abc,", ",", "abc", ""},
      {"", ",", "", ""},          {"x||y||z", "||", "x", "y||z"},
      {"abc", "", "abc", ""},     {Big5Backslash + "\\tail", "\\", Big5Backslash, "tail"},
  };
  for (const auto& c : cases) {
    AnsiString text = c.text, token = "old";
    CutToken(text, c.delimiter, token);
    EXPECT_EQ(token, c.token) << c.text;
    EXPECT_EQ(text, c.rest) << c.text;
  }
}

TEST(KnlStringsTokens, TokenCountCountsDelimitersPlusOne) {
  CodePageScope cp(936);
  struct Case {
    AnsiString text, delimiter;
    int expected;
  } cases[] = {
      {"a,b,", ",", 3},  {"", ",", 0},       {"abc", ",", 1},           {",,", ",", 3},
      {"a||b", "||", 2}, {"a|||b", "||", 2}, {GbkBar + GbkBar, "|", 1}, {GbkBar + "|", "|", 2},
      {"abc", "", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(TokenCount(c.text, c.delimiter), c.expected) << c.text;
}

// ---------------------------------------------------------------------------
// Filling and replacing

TEST(KnlStringsFill, PadAndZeroPad) {
  EXPECT_EQ(PadLeft("7", 3, '0'), "007");
  EXPECT_EQ(PadLeft("1234", 3, '0'), "1234");
  EXPECT_EQ(PadLeft("ab", 4), "  ab");
  EXPECT_EQ(PadLeft("ab", -1), "ab");
  EXPECT_EQ(PadRight("ab", 4, '*'), "ab**");
  EXPECT_EQ(PadRight("abcd", 2, '*'), "abcd");
  EXPECT_EQ(PadRight("", 2), "  ");

  struct Case {
    int digits;
    Int64 value;
    AnsiString expected;
  } cases[] = {
      {3, 7, "007"},
      {3, -7, "-007"},
      {2, 12345, "12345"},
      {0, 0, "0"},
      {-5, 3, "3"},
      {4, 2024, "2024"},
      {20, 1, "00000000000000000001"},
      {1, std::numeric_limits<Int64>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZeroPad(c.digits, c.value), c.expected) << c.digits << " " << c.value;
}

TEST(KnlStringsFill, ReplaceAllIsOnePassAndEnds) {
  CodePageScope cp(936);
  struct Case {
    AnsiString text, oldText, newText;
    bool trim;
    AnsiString expected;
  } cases[] = {
      // The new text holds the old one: one pass, no endless rescanning.
      {"it's Bob's", "'", "''", false, "it''s Bob''s"},
      {"aaa", "a", "ab", false, "ababab"},
      {"abc", "", "x", false, "abc"},
      // A change of case only is a change.
      {"Abc Abc", "A", "a", false, "abc abc"},
      {"abc", "b", "b", false, "abc"},
      // Case-sensitive search.
      {"ABC", "b", "x", false, "ABC"},
      {"  a b  ", "b", "c", true, "a c"},
      {"  a b  ", "b", "c", false, "  a c  "},
      {"x", "x", "", false, ""},
      // A match never takes the trail byte of a double-byte character.
      {GbkBar + "|", "|", "#", false, GbkBar + "#"},
  };
  for (const auto& c : cases) {
    AnsiString result = "old";
    ReplaceAll(c.text, c.oldText, c.newText, result, c.trim);
    EXPECT_EQ(result, c.expected) << c.text << " / " << c.oldText << " / " << c.newText;
  }
}

TEST(KnlStringsFill, ReplaceAllSearchesAgainWhenNewIsShorter) {
  CodePageScope cp(936);
  struct Case {
    AnsiString text, oldText, newText, expected;
  } cases[] = {
      {"aaaa", "aa", "a", "a"},
      {"a    b", "  ", " ", "a b"},
      {"a     b  c", "  ", " ", "a b c"},
      {"aabb", "ab", "", ""},
      {"X AS AS Y", " AS ", " ", "X Y"},
      {"\r\r\n\n", "\r\n", "\n", "\n\n"},
      // A new occurrence counts only on character boundaries: the "|" that
      // ends a double-byte character never joins the one after it.
      {GbkBar + "||", "||", "|", GbkBar + "|"},
      {GbkBar + "|aa", "|a", "", GbkBar + "a"},
      // A New that is not shorter is not searched again.
      {"aab", "ab", "ba", "aba"},
  };
  for (const auto& c : cases) {
    AnsiString result = "old";
    ReplaceAll(c.text, c.oldText, c.newText, result, false);
    EXPECT_EQ(result, c.expected) << c.text << " / " << c.oldText << " / " << c.newText;
  }
}

TEST(KnlStringsFill, StripSortDirectionsLeavesFieldNames) {
  struct Case {
    AnsiString text, expected;
  } cases[] = {
      {"TA001 desc, TA002 ASC", "TA001,TA002"},
      {"TA001", "TA001"},
      {"ta001 asc", "TA001"},
      {" TA001  DESC ,TA002 ", "TA001,TA002"},
      // Field names that begin with the words keep them.
      {"DESCR, ASCODE desc", "DESCR,ASCODE"},
      {"TB_ASC,TC_DESC", "TB_ASC,TC_DESC"},
      {"", ""},
      {"a b", "AB"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripSortDirections(c.text), c.expected) << c.text;
}

// ---------------------------------------------------------------------------
// Numbers

TEST(KnlStringsNumbers, RoundFloatHalfAwayFromZeroInBothEditions) {
  struct Case {
    int decimals;
    double x;
    double expected;
  } cases[] = {
      {2, 1.005, 1.01},          {0, -2.5, -3},  {2, 2.675, 2.68}, {0, 0.5, 1},
      {2, -1.005, -1.01},        {3, 1.0, 1.0},  {1, 0.05, 0.1},   {2, 1234.565, 1234.57},
      {0, 12345678.5, 12345679}, {2, 9.995, 10}, {0, -9.5, -10},   {1, 99.95, 100},
      {4, 0.00005, 0.0001},
  };
  for (int edition : {90, 50}) {
    for (const auto& c : cases) {
      const long double r = RoundFloatOfEdition(c.decimals, c.x, edition);
      EXPECT_EQ(static_cast<double>(r), c.expected) << edition << ": " << c.decimals << " " << c.x;
    }
  }
}

// Random decimal texts, rounded half away from zero as decimal texts: the
// rounding gives the number nearest to the rounded text, whether the value
// is near a half (rounded through its text) or not (rounded without one).
// Ties are a fifth of the cases.
TEST(KnlStringsNumbers, RoundFloatGivesTheNumberOfTheRoundedDecimalText) {
  std::mt19937 random(20261219);
  auto roundText = [](std::string digits, int places, int decimals) {
    // digits: the number's digits with places of them after the point.
    while (int(digits.size()) <= places) digits.insert(0, "0");
    const size_t keep = digits.size() - size_t(places - decimals);
    const bool up = places > decimals && digits[keep] >= '5';
    std::string kept = digits.substr(0, keep);
    if (up) {
      size_t i = kept.size();
      while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
      if (i == 0)
        kept.insert(0, "1");
      else
        ++kept[i - 1];
    }
    if (decimals > 0) kept.insert(kept.size() - size_t(decimals), ".");
    return kept;
  };
  int nearHalf = 0;
  for (int n = 0; n < 20000; ++n) {
    // Up to five places before the point: a tie there is still told from
    // its neighbours in both editions once nudged.
    const int places = int(random() % 7), decimals = int(random() % (places + 1));
    const int length = 1 + int(random() % (places + 5));
    std::string digits;
    for (int i = 0; i < length; ++i) digits += char('0' + random() % 10);
    // Every fifth a tie at the first dropped place.
    if (n % 5 == 0 && places > decimals) {
      while (int(digits.size()) < places) digits.insert(0, "0");
      digits.replace(digits.size() - size_t(places - decimals), std::string::npos,
                     "5" + std::string(size_t(places - decimals - 1), '0'));
      ++nearHalf;
    }
    const bool negative = random() % 2 == 1;
    std::string text = digits;
    while (int(text.size()) <= places) text.insert(0, "0");
    if (places > 0) text.insert(text.size() - size_t(places), ".");
    const double x = (negative ? -1 : 1) * std::stod(text);
    const std::string rounded = roundText(digits, places, decimals);
    for (int edition : {90, 50}) {
      long double want = 0;
      if (edition == 50) {
        double d = 0;
        std::from_chars(rounded.data(), rounded.data() + rounded.size(), d);
        want = d;
      } else {
        std::from_chars(rounded.data(), rounded.data() + rounded.size(), want);
      }
      if (negative && want != 0) want = -want;
      const long double got = RoundFloatOfEdition(decimals, x, edition);
      ASSERT_EQ(got, want) << edition << ": " << (negative ? "-" : "") << text << " to " << decimals;
    }
  }
  EXPECT_GT(nearHalf, 1000);
}

// Whole numbers, which are read without their text, round and compare as
// the number of their text does: themselves, at any number of decimals.
TEST(KnlStringsNumbers, WholeNumbersRoundAndCompareAsTheirText) {
  const double wholes[] = {0.0,
                           -0.0,
                           1,
                           -1,
                           7,
                           100,
                           1e15,
                           -123456789012345.0,
                           9007199254740991.0,
                           -9007199254740991.0,
                           9007199254740992.0,
                           4503599627370497.0};
  for (double x : wholes) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, x);
    long double text = 0;
    std::from_chars(buf, res.ptr, text);
    for (int edition : {90, 50})
      for (int decimals : {0, 1, 2, 3, 6, 8, 9, 12}) {
        const long double got = RoundFloatOfEdition(decimals, x, edition);
        const long double fromText = RoundFloatOfEdition(decimals, double(text), edition);
        EXPECT_EQ(got, fromText) << x << " to " << decimals << " in " << edition;
        EXPECT_EQ(got, text == 0 ? 0.0L : text) << x << " to " << decimals << " in " << edition;
      }
    EXPECT_EQ(CompareFloat(x, double(text)), 0) << x;
    EXPECT_EQ(CompareFloat(x, x + 1), x + 1 == x ? 0 : -1) << x;
  }
}

TEST(KnlStringsNumbers, RoundFloatNudgeAroundTheDecimalsWhereItIsCut) {
  // Up to eight decimals the place after the last kept one stays above both
  // editions' nudges, so the nudge is never cut there.
  for (int d = 0; d <= 8; ++d) {
    EXPECT_GT(std::pow(10.0L, -(long double)d - 1), 1e-12L) << d;
    EXPECT_GT(std::pow(10.0, -double(d) - 1), 1e-10) << d;
  }
  // Ties and near-ties on either side of eight decimals: a tie is rounded
  // away from zero; a value a little below it is not, unless it is within
  // the nudge of the tie (edition 5.0's nudge is 10^-10).
  struct Case {
    int decimals;
    const char* x;
    const char* want;
    const char* want50;
  };
  const Case cases[] = {
      {7, "0.00000005", "0.0000001", "0.0000001"},
      {7, "-0.00000005", "-0.0000001", "-0.0000001"},
      {8, "0.000000005", "0.00000001", "0.00000001"},
      {8, "1.000000015", "1.00000002", "1.00000002"},
      {8, "2.0000000049", "2.00000000", "2.00000000"},
      {9, "0.0000000005", "0.000000001", "0.000000001"},
      {9, "3.0000000014", "3.000000001", "3.000000002"},
      {10, "0.00000000005", "0.0000000001", "0.0000000001"},
      {11, "7.000000000005", "7.00000000001", "7.00000000001"},
      {6, "1.0000004999", "1.000000", "1.000001"},
      {6, "1.0000004998", "1.000000", "1.000000"},
  };
  for (const Case& c : cases) {
    const long double x = std::stold(c.x);
    long double want = 0;
    std::from_chars(c.want, c.want + std::strlen(c.want), want);
    EXPECT_EQ(RoundFloatOfEdition(c.decimals, x, 90), want) << c.x << " to " << c.decimals;
    if (c.want50 != nullptr) {
      double want50 = 0;
      std::from_chars(c.want50, c.want50 + std::strlen(c.want50), want50);
      EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(c.decimals, std::stod(c.x), 50)), want50)
          << c.x << " to " << c.decimals;
    }
  }
}

TEST(KnlStringsNumbers, RoundFloatEdgeValues) {
  for (int edition : {90, 50}) {
    // Results that round to zero are 0, never -0.
    for (double x : {-0.001, 0.0, -0.0, -0.004}) {
      const long double r = RoundFloatOfEdition(2, x, edition);
      EXPECT_EQ(r, 0.0L) << x;
      EXPECT_FALSE(std::signbit(r)) << edition << ": " << x;
    }
    // With many decimals the nudge does not show in the result.
    EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(12, 0.1, edition)), 0.1) << edition;
    EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(20, 0.1, edition)), 0.1) << edition;
    EXPECT_TRUE(std::isnan(RoundFloatOfEdition(2, std::nan(""), edition)));
    EXPECT_EQ(RoundFloatOfEdition(2, HUGE_VALL, edition), HUGE_VALL);
    EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(0, 1e300, edition)), 1e300);
    EXPECT_THROW(RoundFloatOfEdition(-1, 1.5, edition), vcl::EConvertError);
  }
  // The editions' nudges differ: 1e-10 lifts 1.00499999999 over the half,
  // 1e-12 does not.
  EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(2, 1.00499999999, 50)), 1.01);
  EXPECT_EQ(static_cast<double>(RoundFloatOfEdition(2, 1.00499999999, 90)), 1.0);
  // Edition 9.0 keeps long double precision that a double lacks.
  EXPECT_EQ(RoundFloatOfEdition(3, 1.0000000000000001L, 90), 1.0L);
  EXPECT_EQ(RoundFloat(2, 1.005), RoundFloatOfEdition(2, 1.005, EDITION));
}

TEST(KnlStringsNumbers, CompareFloatWithTolerance) {
  struct Case {
    long double a, b;
    int expected;
  } cases[] = {
      {0.1 + 0.2, 0.3, 0}, {1, 1.0001, -1}, {1.0001, 1, 1},       {1, 1 + 1e-11, 0},
      {-5, -5.0, 0},       {0, -1e-9, 1},   {1e15, 1e15 + 1, -1}, {-1e-11, 1e-11, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareFloat(c.a, c.b), c.expected) << c.a << " " << c.b;
  EXPECT_THROW(CompareFloat(std::nanl(""), 1), vcl::EConvertError);
  EXPECT_EQ(CompareFloat(-HUGE_VALL, 1), -1);

  // Against the comparison of the values read back from their shortest
  // texts, on pairs whose difference is near the tolerance, at magnitudes
  // from subnormal to huge, as doubles and as long doubles.
  auto normalised = [](long double x) {
    const double d = static_cast<double>(x);
    if (static_cast<long double>(d) != x) return x;
    char buf[64];
    auto end = std::to_chars(buf, buf + sizeof buf, d).ptr;
    long double v = 0;
    std::from_chars(buf, end, v);
    return v;
  };
  auto reference = [&](long double a, long double b) {
    const long double x = normalised(a), y = normalised(b);
    if (std::fabs(x - y) < 1e-10L) return 0;
    return x < y ? -1 : 1;
  };
  srandom(29);
  int near = 0;
  for (int n = 0; n < 40000; ++n) {
    const double magnitude = std::pow(10.0, int(random() % 40) - 20) * (n % 97 == 0 ? 1e-300 : 1);
    const double a = magnitude * double(random() % 100000) / 1000;
    const double step = 1e-10 * (0.98 + 0.04 * double(random() % 1001) / 1000);
    const double sign = random() % 2 == 0 ? 1 : -1;
    double b = random() % 3 == 0 ? a + sign * step : a + sign * magnitude * double(random() % 1000) / 1e6;
    if (n % 7 == 0) b = std::nextafter(a, sign > 0 ? HUGE_VAL : -HUGE_VAL);
    if (std::fabs(std::fabs(a - b) - 1e-10) < 1e-12) ++near;
    ASSERT_EQ(CompareFloat(a, b), reference(a, b)) << std::hexfloat << a << " " << b;
    const long double la = static_cast<long double>(a) + (n % 2 == 0 ? 0.0L : 1e-19L);
    ASSERT_EQ(CompareFloat(la, b), reference(la, b)) << std::hexfloat << la << " " << b;
  }
  EXPECT_GT(near, 1000);
  EXPECT_EQ(StrToFloatDef("x1", 7.5), 7.5);
  EXPECT_EQ(StrToFloatDef(" 2.5 ", 7.5), 2.5);
}

// ---------------------------------------------------------------------------
// Variants

TEST(KnlStringsVariants, SmallHelpers) {
  EXPECT_EQ(IIfVar(true, Variant(1), Variant("no")).AsInteger(), 1);
  EXPECT_EQ(IIfVar(false, Variant(1), Variant("no")).AsString(), "no");
  EXPECT_TRUE(IIfVar(false, Variant(1), vcl::Null()).IsNull());

  struct Blank {
    Variant v;
    bool expected;
  } blanks[] = {{vcl::Unassigned(), true}, {vcl::Null(), true},   {Variant(0), false},
                {Variant(""), false},      {Variant(u""), false}, {Variant(false), false}};
  for (const auto& c : blanks) EXPECT_EQ(VarIsBlank(c.v), c.expected) << vcl::VarTypeAsText(c.v.Type());

  struct Host {
    AnsiString address;
    bool expected;
  } hosts[] = {{"127.0.0.1", true},   {"localhost", false}, {" 127.0.0.1", false},
               {"127.0.0.10", false}, {"127.0.0.2", false}, {"", false}};
  for (const auto& c : hosts) EXPECT_EQ(IsLocalHost(c.address), c.expected) << c.address;
}

// ---------------------------------------------------------------------------
// Code pages

const WideString Chinese = u"\u4e2d\u6587\u529f";  // 中文功

TEST(KnlStringsCodePages, ConversionsInAGivenCodePage) {
  CodePageScope cp(936);
  const AnsiString big5 = vcl::WideToAnsi(Chinese, 950);
  const AnsiString gb = vcl::WideToAnsi(Chinese, 936);
  ASSERT_NE(big5, gb);
  EXPECT_EQ(WideToAnsi(Chinese, 950), big5);
  EXPECT_EQ(WideToAnsi(Chinese, 936), gb);
  EXPECT_EQ(AnsiToWide(big5, 950), Chinese);
  EXPECT_EQ(AnsiToWide(gb, 936), Chinese);
  EXPECT_EQ(WideToAnsi(u"", 950), "");
  EXPECT_EQ(AnsiToWide("", 950), u"");
  // A code page that cannot convert falls back to the process code page.
  EXPECT_EQ(WideToAnsi(Chinese, 1252), gb);
  EXPECT_EQ(AnsiToWide(gb, 1252), Chinese);
}

TEST(KnlStringsCodePages, VarWideToAnsiConvertsEveryCellOfATwoByThreeArray) {
  CodePageScope cp(936);
  Variant v = vcl::VarArrayCreate({0, 1, 1, 3}, vcl::varVariant);
  v.PutElement({0, 1}, Variant(Chinese));
  v.PutElement({0, 2}, Variant(42));
  v.PutElement({0, 3}, Variant(u"abc"));
  v.PutElement({1, 1}, Variant(1.5));
  v.PutElement({1, 2}, Variant(u"\u529f"));
  v.PutElement({1, 3}, vcl::Null());

  const Variant r = VarWideToAnsi(v, 950);
  ASSERT_EQ(r.DimCount(), 2);
  EXPECT_EQ(r.LowBound(1), 0);
  EXPECT_EQ(r.HighBound(1), 1);
  EXPECT_EQ(r.LowBound(2), 1);
  EXPECT_EQ(r.HighBound(2), 3);
  EXPECT_EQ(r.GetElement({0, 1}).Type(), vcl::varString);
  EXPECT_EQ(r.GetElement({0, 1}).AsString(), vcl::WideToAnsi(Chinese, 950));
  EXPECT_EQ(r.GetElement({0, 2}).Type(), vcl::varInteger);
  EXPECT_EQ(r.GetElement({0, 2}).AsInteger(), 42);
  EXPECT_EQ(r.GetElement({0, 3}).AsString(), "abc");
  EXPECT_EQ(r.GetElement({1, 1}).Type(), vcl::varDouble);
  EXPECT_EQ(r.GetElement({1, 2}).AsString(), vcl::WideToAnsi(u"\u529f", 950));
  EXPECT_TRUE(r.GetElement({1, 3}).IsNull());
  // The original is not changed.
  EXPECT_EQ(v.GetElement({0, 1}).Type(), vcl::varOleStr);
}

TEST(KnlStringsCodePages, VarWideToAnsiNestedTypedAndSingleValues) {
  CodePageScope cp(936);
  const AnsiString big5 = vcl::WideToAnsi(Chinese, 950);
  // A one-dimensional array whose element is an array.
  const Variant nested = vcl::VarArrayOf({Variant(Chinese), vcl::VarArrayOf({Variant(7), Variant(Chinese)})});
  const Variant r = VarWideToAnsi(nested, 950);
  EXPECT_EQ(r[0].AsString(), big5);
  ASSERT_TRUE(r[1].IsArray());
  EXPECT_EQ(r[1][0].AsInteger(), 7);
  EXPECT_EQ(r[1][1].Type(), vcl::varString);
  EXPECT_EQ(r[1][1].AsString(), big5);

  // An array typed as OLE strings becomes an array of variants, bounds kept.
  Variant typed = vcl::VarArrayCreate({5, 6}, vcl::varOleStr);
  typed.PutElement({5}, Variant(Chinese));
  const Variant t = VarWideToAnsi(typed, 950);
  EXPECT_EQ(t.ElementType(), vcl::varVariant);
  EXPECT_EQ(t.LowBound(1), 5);
  EXPECT_EQ(t.GetElement({5}).AsString(), big5);
  EXPECT_EQ(t.GetElement({6}).AsString(), "");

  // Three dimensions, and an empty array.
  Variant cube = vcl::VarArrayCreate({0, 1, 0, 1, 0, 1}, vcl::varVariant);
  cube.PutElement({1, 1, 1}, Variant(Chinese));
  EXPECT_EQ(VarWideToAnsi(cube, 950).GetElement({1, 1, 1}).AsString(), big5);
  const Variant empty = vcl::VarArrayCreate({0, -1}, vcl::varVariant);
  EXPECT_EQ(VarWideToAnsi(empty, 950).ElementCount(), 0);

  EXPECT_EQ(VarWideToAnsi(Variant(Chinese), 950).AsString(), big5);
  EXPECT_EQ(VarWideToAnsi(Variant(3), 950).AsInteger(), 3);
}

TEST(KnlStringsCodePages, VarAnsiToWideIsTheMirrorImage) {
  CodePageScope cp(936);
  const AnsiString big5 = vcl::WideToAnsi(Chinese, 950);
  const Variant v = vcl::VarArrayOf({Variant(big5), Variant(12), Variant(vcl::AnsiToWide("abc"))});
  const Variant r = VarAnsiToWide(v, 950);
  EXPECT_EQ(r[0].Type(), vcl::varOleStr);
  EXPECT_EQ(r[0].AsWideString(), Chinese);
  EXPECT_EQ(r[1].AsInteger(), 12);
  EXPECT_EQ(r[2].AsWideString(), u"abc");
  // A round trip through both gives the text back.
  EXPECT_EQ(VarAnsiToWide(VarWideToAnsi(v, 950), 950)[0].AsWideString(), Chinese);
}

TEST(KnlStringsCodePages, VarToAndFromCodePage) {
  CodePageScope cp(936);
  const AnsiString big5 = vcl::WideToAnsi(Chinese, 950);
  const AnsiString gb = vcl::WideToAnsi(Chinese, 936);
  EXPECT_TRUE(VarToCodePage(vcl::Null(), 950).IsNull());
  EXPECT_TRUE(VarToCodePage(vcl::Unassigned(), 950).IsEmpty());
  EXPECT_EQ(VarToCodePage(Variant(2.5), 950).AsDouble(), 2.5);
  EXPECT_EQ(VarToCodePage(Variant(Chinese), 950).AsString(), big5);
  // A platform string holds bytes of the process code page.
  EXPECT_EQ(VarToCodePage(Variant(gb), 950).AsString(), big5);
  EXPECT_EQ(VarToCodePage(vcl::VarArrayOf({Variant(Chinese)}), 950)[0].AsString(), big5);

  EXPECT_TRUE(VarFromCodePage(vcl::Null(), 950).IsNull());
  const Variant w = VarFromCodePage(Variant(big5), 950);
  EXPECT_EQ(w.Type(), vcl::varOleStr);
  EXPECT_EQ(w.AsWideString(), Chinese);
  EXPECT_EQ(VarFromCodePage(vcl::VarArrayOf({Variant(big5), Variant(1)}), 950)[0].AsWideString(), Chinese);
  EXPECT_EQ(VarFromCodePage(Variant(true), 950).AsBoolean(), true);
}

}  // namespace
}  // namespace dizo
