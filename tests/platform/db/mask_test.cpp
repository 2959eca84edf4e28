/*
 * Exercises the edit mask functions: formatting a value, turning it into edit text and back,
 * validating it, and taking the mask text itself apart. A mask holds up to three parts divided by
 * semicolons: the pattern, whether literals are saved with the value, and the blank shown for
 * unfilled positions. Tables of cases drive formatting and validation, while single tests cover
 * the parts, character kinds and ParsedMask. The date and time separators come from the global
 * FormatSettings, so the test that changes them must put them back for the others. A last test
 * feeds random masks and values to check lengths and error offsets.
 */
#include "platform/db/Mask.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

struct FormatCase {
  const char* Mask;
  const char* Value;
  const char* Expected;
};

class FormatMaskTextTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatMaskTextTest, FormatsValue) {
  const FormatCase& c = GetParam();
  EXPECT_EQ(FormatMaskText(c.Mask, c.Value), c.Expected)
      << "mask \"" << c.Mask << "\" value \"" << c.Value << "\"";
}

// Unfilled positions come out as spaces even when the mask names another blank. A leading "!"
// moves the padding to the left: "2024/3/5" gives "2024/3 /5 " without it and "2024/ 3/ 5" with
// it. Characters beyond the last position are dropped, as "12/345" becomes "12/34". The pair "<>"
// ends a case directive, so ">L<>L" turns "ab" into "Ab".
INSTANTIATE_TEST_SUITE_P(
    Cases, FormatMaskTextTest,
    testing::Values(
        // Saved literals: value holds them; short runs are padded before the literal.
        FormatCase{"9999/99/99;1; ", "2024/03/15", "2024/03/15"},
        FormatCase{"9999/99/99;1; ", "", "    /  /  "},
        FormatCase{"9999/99/99;1; ", "2024/3/5", "2024/3 /5 "},
        FormatCase{"!9999/99/99;1; ", "2024/3/5", "2024/ 3/ 5"},
        FormatCase{"!9999/99/99;1; ", "24/3/5", "  24/ 3/ 5"},
        // A missing literal is supplied and the characters go on.
        FormatCase{"99:99;1; ", "1230", "12:30"}, FormatCase{"###.##%;1; ", "12.50%", "12 .50%"},
        FormatCase{"###.##%;1; ", "112.50%", "112.50%"}, FormatCase{"###.##%;1; ", "5.00%", "5  .00%"},
        FormatCase{"99/99;1; ", "12/345", "12/34"},
        // Literals not saved: the typed characters fill the positions in order.
        FormatCase{"9999/99/99;0; ", "20240315", "2024/03/15"},
        FormatCase{"9999/99/99;0;_", "202403", "2024/03/  "}, FormatCase{"!99/99;0;_", "315", " 3/15"},
        FormatCase{"99/99;0;_", "123456", "12/34"},
        // Case directives.
        FormatCase{">LLL;0;_", "abc", "ABC"}, FormatCase{"<LL>LL;0", "AbCd", "abCD"},
        FormatCase{">L<>L;0", "ab", "Ab"},
        // Escaped mask characters and the literal blank.
        FormatCase{"\\(999\\)000;1;_", "(12)345", "(12 )345"}, FormatCase{"\\L\\\\99;0", "12", "L\\12"},
        FormatCase{"99_99;0;*", "1234", "12 34"},
        // Double-byte literals and characters take one position each.
        FormatCase{"9999年99月;1; ", "2024年3月", "2024年3 月"}, FormatCase{"CC-CC;0", "中文ab", "中文-ab"},
        // No mask: the value as it is.
        FormatCase{"", "abc", "abc"}, FormatCase{";1;_", "abc", "abc"}));

TEST(MaskTest, IntlLiteralsFollowFormatSettings) {
  // The settings are global and later tests expect the usual separators. A failed EXPECT does not
  // leave the test, so it still reaches the line that restores this copy.
  const TFormatSettings saved = FormatSettings;
  FormatSettings.DateSeparator = '-';
  FormatSettings.TimeSeparator = '.';
  EXPECT_EQ(FormatMaskText("99/99;0", "1231"), "12-31");
  EXPECT_EQ(FormatMaskText("99:99;0", "1231"), "12.31");
  // The separator is a saved literal here, so the value must carry the one now in force: "12-31"
  // fits and "12/31" does not.
  EXPECT_TRUE(MaskValidateText("99/99;1;_", "12-31"));
  EXPECT_FALSE(MaskValidateText("99/99;1;_", "12/31"));
  // The same mask checked again after the separators changed reads them anew.
  FormatSettings.DateSeparator = '/';
  EXPECT_FALSE(MaskValidateText("99/99;1;_", "12-31"));
  EXPECT_TRUE(MaskValidateText("99/99;1;_", "12/31"));
  FormatSettings.TimeSeparator = ':';
  EXPECT_TRUE(MaskValidateText("99:99;1;_", "12:31"));
  // Only the time separator changes between the last check and the next, as only the date
  // separator did further up. Each must therefore be noticed by itself.
  FormatSettings.TimeSeparator = '.';
  EXPECT_FALSE(MaskValidateText("99:99;1;_", "12:31"));
  FormatSettings = saved;
}

TEST(MaskTest, EditTextUsesTheMaskBlankAndBack) {
  EXPECT_EQ(MaskEditTextOf("99/99;1;_", "1/2"), "1_/2_");
  EXPECT_EQ(MaskEditTextOf("99/99;0;*", "1"), "1*/**");
  // The blank comes from the argument here, so a mask without a third part can still show '#'.
  EXPECT_EQ(MaskDoFormatText("99/99;0", "1", '#'), "1#/##");
  // The stored text of an edit text drops literals only for ";0" masks.
  EXPECT_EQ(MaskTextOf("99/99;0;_", "12/3_"), "123 ");
  EXPECT_EQ(MaskTextOf("99/99;1;_", "12/3_"), "12/3 ");
  EXPECT_EQ(MaskTextOf("", "abc"), "abc");
  // Edit text and stored text round-trip for a saving mask.
  for (const char* value : {"2024/03/15", "2024/3 /5 ", "    /  /  "})
    EXPECT_EQ(MaskTextOf("9999/99/99;1;_", MaskEditTextOf("9999/99/99;1;_", value)), value) << value;
}

// ErrorOffset counts mask positions from zero. In "2024/0a/15" the letter stands at 6. A missing
// required character is reported where it should stand, so "AB1" under LL00 gives 3, and a surplus
// one is reported just past the end, so "2024/03/155" gives 10.
struct ValidateCase {
  const char* Mask;
  const char* Value;
  int ErrorOffset;  // -1: fits
};

class MaskValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(MaskValidateTest, ChecksValue) {
  const ValidateCase& c = GetParam();
  int offset = -1;
  const bool fits = MaskValidateText(c.Mask, c.Value, &offset);
  EXPECT_EQ(fits, c.ErrorOffset < 0) << "mask \"" << c.Mask << "\" value \"" << c.Value << "\"";
  // The offset has a meaning only after a failure, so it is left unchecked when the value fits.
  if (!fits) {
    EXPECT_EQ(offset, c.ErrorOffset) << "mask \"" << c.Mask << "\" value \"" << c.Value << "\"";
  }
  // ValidateWithMask must agree with MaskValidateText on each case: it raises exactly where the
  // other returns false.
  if (fits)
    EXPECT_NO_THROW(ValidateWithMask(c.Mask, c.Value));
  else
    EXPECT_THROW(ValidateWithMask(c.Mask, c.Value), EDBEditError);
}

// Upper-case letters and 0 mark required positions; lower-case letters, 9 and # mark optional
// ones. That is why an empty value fits 9999/99/99, and why two spaces fail CC at offset 0
// although C takes arbitrary characters: a space counts as unfilled.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskValidateTest,
    testing::Values(
        ValidateCase{"9999/99/99;1; ", "2024/03/15", -1}, ValidateCase{"9999/99/99;1; ", "", -1},
        ValidateCase{"9999/99/99;1; ", "    /  /  ", -1}, ValidateCase{"9999/99/99;1; ", "2024/3/5", -1},
        ValidateCase{"9999/99/99;1; ", "2024/0a/15", 6}, ValidateCase{"9999/99/99;1; ", "2024/03/155", 10},
        ValidateCase{"9999/99/99;1; ", "2024-03-15", 5},
        // Required positions must be filled; the blank counts as unfilled.
        ValidateCase{"0000/00/00;1;_", "2024/03/15", -1}, ValidateCase{"0000/00/00;1;_", "2024/03/1", 9},
        ValidateCase{"0000/00/00;1;_", "2024/03/1_", 9}, ValidateCase{"LL00;0;_", "AB12", -1},
        ValidateCase{"LL00;0;_", "A112", 1}, ValidateCase{"LL00;0;_", "AB1", 3},
        ValidateCase{"LL00;0;_", "AB123", 4},
        // Kinds of characters.
        ValidateCase{"###.##%;1; ", "12.50%", -1}, ValidateCase{"###.##%;1; ", "+1.5%", -1},
        ValidateCase{"###.##%;1; ", "1x.50%", 1}, ValidateCase{"AAaa;0", "a1", -1},
        ValidateCase{"AAaa;0", "a-", 1}, ValidateCase{"CCc;0;_", "中a", -1},
        ValidateCase{"LL;0;_", "中文", -1}, ValidateCase{"99;0", "中", 0}, ValidateCase{"ll;0", "a1", 1},
        ValidateCase{"CC;0", "  ", 0},
        // No mask: anything fits.
        ValidateCase{"", "anything", -1}));

TEST(MaskTest, ValidateRaisesThePlatformMessage) {
  // EXPECT_THROW would check the type but not the text, so the exception is caught by hand. The
  // two spaces inside the message are part of it.
  try {
    ValidateWithMask("00;0", "1");
    FAIL() << "no exception";
  } catch (const EDBEditError& e) {
    EXPECT_STREQ(e.what(), "Invalid input value.  Use escape key to abandon changes");
  }
}

TEST(MaskTest, FieldsOfTheMask) {
  struct Case {
    const char* Mask;
    // One-based position of the first semicolon that is not escaped, or -1. "99;0" gives 3, and
    // "9\;9;0;_" gives 5 because the backslash makes the earlier semicolon a literal.
    int Separator;
    bool Save;
    char Blank;
  };
  // Parts left out or empty take their defaults, literals saved and '_' as the blank. The third
  // part may itself be a semicolon, as in "99;1;;".
  for (const Case& c :
       {Case{"99;1; ", 3, true, ' '}, Case{"99", -1, true, '_'}, Case{"", -1, true, '_'},
        Case{"9\\;9;0;_", 5, false, '_'}, Case{"99;0", 3, false, '_'}, Case{"99;;*", 3, true, '*'},
        Case{"99;1;", 3, true, '_'}, Case{"99;1;;", 3, true, ';'}, Case{"99;01;x", 3, false, 'x'}}) {
    EXPECT_EQ(MaskGetFldSeparator(c.Mask), c.Separator) << c.Mask;
    EXPECT_EQ(MaskGetMaskSave(c.Mask), c.Save) << c.Mask;
    EXPECT_EQ(MaskGetMaskBlank(c.Mask), c.Blank) << c.Mask;
  }
}

TEST(MaskTest, CharTypesAndDirectives) {
  const char* mask = "!>L\\L9:;1;_";
  const TMaskCharType expected[] = {
      mcNone,        mcDirective,      mcDirective, mcMask,           mcDirective, mcLiteral, mcMaskOpt,
      mcIntlLiteral, mcFieldSeparator, mcField,     mcFieldSeparator, mcField,     mcNone};
  // Offsets into the mask text count from 1, so 0 and 12 lie just outside its eleven characters
  // and give mcNone.
  for (int offset = 0; offset <= 12; ++offset)
    EXPECT_EQ(MaskGetCharType(mask, offset), expected[offset]) << "offset " << offset;

  EXPECT_TRUE(MaskGetCurrentDirectives(mask, 3).Contains(mdReverseDir));
  EXPECT_TRUE(MaskGetCurrentDirectives(mask, 3).Contains(mdUpperCase));
  EXPECT_FALSE(MaskGetCurrentDirectives(mask, 3).Contains(mdLiteralChar));
  EXPECT_TRUE(MaskGetCurrentDirectives(mask, 5).Contains(mdLiteralChar));
  // A directive applies to the characters after it: at offset 1 the "!" itself is not yet under
  // mdReverseDir.
  EXPECT_FALSE(MaskGetCurrentDirectives(mask, 1).Contains(mdReverseDir));
  EXPECT_TRUE(MaskGetCurrentDirectives("<>L", 3).Empty());
  EXPECT_TRUE(MaskGetCurrentDirectives("<L", 2).Contains(mdLowerCase));

  // Edit text positions: L, the escaped L, 9, the time separator.
  const bool literal[] = {false, true, false, true, false};
  // These offsets count from 0 and run over the edit text, where directives and the backslash take
  // no place. Offset 4 is past the last position and gives false.
  for (int offset = 0; offset < 5; ++offset)
    EXPECT_EQ(IsLiteralChar(mask, offset), literal[offset]) << "offset " << offset;
  EXPECT_FALSE(IsLiteralChar(mask, -1));
}

TEST(MaskTest, ParsedMaskAcceptsByKind) {
  const ParsedMask mask(">Ll<Aa>Cc09#x;0;*");
  // Ten positions remain from the pattern because the three directives take none: L l A a C c 0 9
  // # x.
  ASSERT_EQ(mask.Positions().size(), 10u);
  EXPECT_FALSE(mask.SaveLiterals());
  EXPECT_EQ(mask.Blank(), '*');
  struct Case {
    int Offset;
    const char* Char;
    bool Accepted;
  };
  // A literal position accepts only its own character. An offset past the end and an empty
  // character are refused without an exception.
  for (const Case& c :
       {Case{0, "a", true}, Case{0, "1", false}, Case{0, "中", true}, Case{1, "Z", true}, Case{2, "7", true},
        Case{3, "-", false}, Case{4, "-", true}, Case{5, "中", true}, Case{6, "5", true}, Case{6, "x", false},
        Case{7, "中", false}, Case{8, "+", true}, Case{8, "-", true}, Case{8, ".", false}, Case{9, "x", true},
        Case{9, "y", false}, Case{10, "a", false}, Case{0, "", false}}) {
    EXPECT_EQ(mask.Accepts(c.Offset, c.Char), c.Accepted) << "offset " << c.Offset << " char " << c.Char;
  }
  // Position 0 follows ">", position 2 follows "<" and position 4 follows the second ">", so the
  // case changes from one to the next. A double-byte character comes back unchanged.
  EXPECT_EQ(mask.Convert(0, "a"), "A");
  EXPECT_EQ(mask.Convert(2, "B"), "b");
  EXPECT_EQ(mask.Convert(4, "c"), "C");
  EXPECT_EQ(mask.Convert(0, "中"), "中");
}

// Arbitrary masks and values: no crash, and the formatted text has exactly
// one character per position.
TEST(MaskTest, ArbitraryMasksAndValuesStayInBounds) {
  // The fixed seed gives the same masks and values on each run, so a failure can be repeated.
  std::mt19937 rng(12345);
  const std::string alphabet = "LlAaCc09#:/;\\!<>_x1 -";
  for (int round = 0; round < 3000; ++round) {
    std::string mask, value;
    const int maskLen = rng() % 14;
    for (int i = 0; i < maskLen; ++i) mask += alphabet[rng() % alphabet.size()];
    const int valueLen = rng() % 14;
    // This yields the codes 0x20 to 0x7E, the printable ASCII characters.
    for (int i = 0; i < valueLen; ++i) value += static_cast<char>(0x20 + rng() % 0x5f);
    const ParsedMask parsed(mask);
    const AnsiString text = FormatMaskText(mask, value);
    // An empty mask returns the value as it is, so its length says nothing about positions.
    if (!parsed.Empty()) {
      EXPECT_EQ(text.size(), parsed.Positions().size()) << mask << " | " << value;
    }
    int offset = -1;
    if (!MaskValidateText(mask, value, &offset)) {
      EXPECT_GE(offset, 0);
      // The upper bound is included because a surplus character is reported one past the last
      // position.
      EXPECT_LE(offset, static_cast<int>(parsed.Positions().size()));
    }
    (void)MaskTextOf(mask, text);
  }
}

}  // namespace
