/*
 * Checks the one-based string, number, quoting, delimiter, beep and tick-count routines against
 * small tables of inputs and expected results. Some routines see only bytes, while the Ansi ones
 * and the delimiter tests also follow double-byte characters, so their results depend on the
 * process-wide code page set with SetACP. Tests that rely on a code page set it and put the old
 * one back, either through the AnsiCodePage fixture or by hand. The beep hook and the tick source
 * are process-wide too, and their tests end by passing nullptr so that no lambda outlives its
 * captured locals.
 */
#include "platform/rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace vcl {
namespace {

// Byte strings written with escapes: GB and Big5 text in tests must not
// depend on the compiler's execution character set.
const std::string kGbA = "\xB0\x61";           // lead byte + trail 'a'
// Both bytes are above 127, so unlike the other two samples neither half can be taken for a letter
// or a backslash.
const std::string kGbZhong = "\xD6\xD0";       // 中 in GBK
const std::string kGbSlashTrail = "\x81\x5C";  // a GBK character whose trail byte is '\'

// Pins the ANSI code page to 936 for each test and restores the former one afterwards, because
// SetACP changes state shared by the whole process. Tests using plain TEST get no such guarantee.
class AnsiCodePage : public testing::Test {
 protected:
  void SetUp() override {
    saved_ = GetACP();
    SetACP(936);
  }
  void TearDown() override { SetACP(saved_); }
  UINT saved_ = 936;
};

// A match is counted from the start of the string, not from the offset: "a" in "aba" searched from
// 2 gives 3. An offset of 0 finds nothing instead of being raised to 1.
TEST(SysUtilsPos, FindsOneBasedAndTreatsEmptyAsAbsent) {
  struct Case {
    std::string sub, s;
    int offset, expected;
  } cases[] = {
      {"", "abc", 1, 0},     {"a", "", 1, 0},    {"a", "abc", 1, 1}, {"c", "abc", 1, 3}, {"bc", "abc", 1, 2},
      {"abcd", "abc", 1, 0}, {"a", "aba", 2, 3}, {"a", "aba", 4, 0}, {"a", "aba", 0, 0}, {"x", "abc", 1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Pos(c.sub, c.s, c.offset), c.expected) << c.sub << " in " << c.s;
}

// An index below 1 is raised to 1 without shortening the count, so index -5 with count 1 still
// gives "a". A count past the end is cut, and a count of zero or less, or an index past the end,
// gives an empty string.
TEST(SysUtilsCopy, ClampsIndexAndCount) {
  struct Case {
    int index, count;
    std::string expected;
  } cases[] = {
      {1, 3, "abc"}, {2, 2, "bc"}, {0, 2, "ab"},    {-5, 1, "a"}, {3, 1, "c"}, {5, 1, "e"},
      {6, 1, ""},    {7, 5, ""},   {3, 100, "cde"}, {2, 0, ""},   {2, -1, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Copy("abcde", c.index, c.count), c.expected) << c.index << "," << c.count;
}

// Each step edits the string left by the one before, so the order of the calls matters.
TEST(SysUtilsEdit, DeleteAndInsertAreOneBasedAndSafeOutside) {
  std::string s = "abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  // Index 0 deletes nothing; unlike Copy, Delete does not move it up to 1.
  Delete(s, 0, 3);
  EXPECT_EQ(s, "adef");
  Delete(s, 5, 1);
  EXPECT_EQ(s, "adef");
  // The count is cut at the end of the text: from position 3 of "adef" only "ef" goes.
  Delete(s, 3, 100);
  EXPECT_EQ(s, "ad");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYd");
  // Insert clamps where Delete gives up: a position before the text means the front, one past it
  // means the end.
  Insert("<", s, -3);
  EXPECT_EQ(s, "<aXYd");
  Insert(">", s, 99);
  EXPECT_EQ(s, "<aXYd>");
  EXPECT_EQ(StringOfChar('*', 3), "***");
  EXPECT_EQ(StringOfChar('*', 0), "");
  EXPECT_EQ(StringOfChar('*', -2), "");
}

TEST(SysUtilsTrim, RemovesControlCharactersAndBlanksOnly) {
  // The closing NUL is appended separately because it must be part of the string, where it counts
  // as a blank for Trim and TrimRight.
  const std::string s = std::string("\t \x01 a b\r\n", 9) + std::string(1, '\0');
  EXPECT_EQ(Trim(s), "a b");
  EXPECT_EQ(TrimLeft(s), std::string("a b\r\n") + std::string(1, '\0'));
  EXPECT_EQ(TrimRight(s), "\t \x01 a b");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim(""), "");
  // Bytes above 127 are not blanks.
  EXPECT_EQ(Trim("\xA1\xA1"), "\xA1\xA1");
}

TEST(SysUtilsCase, PlainRoutinesMapAsciiOnly) {
  EXPECT_EQ(UpperCase("abz AZ 09 \xE4"), "ABZ AZ 09 \xE4");
  EXPECT_EQ(LowerCase("ABZ az \xC4"), "abz az \xC4");
  struct Case {
    std::string a, b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0}, {"abc", "abd", -1}, {"b", "A", 1}, {"ab", "abc", -1}, {"", "", 0}, {"a_", "A@", 1},
  };
  for (const Case& c : cases) {
    const int r = CompareText(c.a, c.b);
    // Only the sign of CompareText is part of the contract, so any result is reduced to -1, 0 or 1
    // before comparing.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
    EXPECT_EQ(SameText(c.a, c.b), c.sign == 0);
  }
  EXPECT_LT(CompareStr("ABC", "abc"), 0);
  EXPECT_GT(CompareStr("abc", "ab"), 0);
  EXPECT_GT(CompareStr("\x80", "a"), 0);  // unsigned bytes
  EXPECT_EQ(CompareStr("x", "x"), 0);
  EXPECT_TRUE(SameStr("x", "x"));
  EXPECT_FALSE(SameStr("x", "X"));
}

// Quoting doubles each inner quote. Dequoting stops at the closing quote and drops what follows,
// so 'ab'cd gives ab; text with no opening quote or no closing one comes back unchanged.
TEST(SysUtilsQuote, QuotesAndDequotes) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr("'it''s'", '\''), "it's");
  EXPECT_EQ(AnsiDequotedStr("'ab'cd", '\''), "ab");
  EXPECT_EQ(AnsiDequotedStr("plain", '\''), "plain");
  EXPECT_EQ(AnsiDequotedStr("'open", '\''), "'open");
}

TEST(SysUtilsLineBreaks, AdjustsEveryBreakStyle) {
  // Only CR followed by LF counts as one break. The "\n\r" before "e" is therefore two breaks and
  // becomes two CR LF pairs.
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
  EXPECT_EQ(AdjustLineBreaks("a\r\nb\rc\n", tlbsLF), "a\nb\nc\n");
  EXPECT_EQ(AdjustLineBreaks(""), "");
}

TEST(SysUtilsInt, ConvertsIntegersOfEveryWidth) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(IntToStr(Int64(-9223372036854775807LL - 1)), "-9223372036854775808");
  EXPECT_EQ(IntToStr(4294967295u), "4294967295");
  // The digit count is a minimum: 255 with 4 is padded to 00FF, while 0xABCDEF with 2 keeps its
  // six digits. Negative numbers show the bit pattern of the argument's type, hence 8 digits for
  // an Integer and 16 for an Int64.
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(255, 0), "FF");
  EXPECT_EQ(IntToHex(-1, 1), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64(-1), 1), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(IntToHex(0xABCDEF, 2), "ABCDEF");
}

// Decimal text must fit the signed range, but hex text may fill all 32 bits, so $FFFFFFFF reads as
// -1 while 2147483648 is refused. Blanks are accepted around the number and not inside it.
TEST(SysUtilsInt, ReadsDecimalAndHexWithTheRangeOfTheType) {
  struct Case {
    std::string text;
    bool ok;
    Integer value;
  } cases[] = {
      {"0", true, 0},
      {"123", true, 123},
      {" -42 ", true, -42},
      {"+7", true, 7},
      {"$FF", true, 255},
      {"0x1f", true, 31},
      {"0XFF", true, 255},
      {"-$10", true, -16},
      {"$FFFFFFFF", true, -1},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"$100000000", false, 0},
      {"", false, 0},
      {"   ", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"12a", false, 0},
      {"1 2", false, 0},
      {"1.0", false, 0},
      {"--1", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 12345, so a call that reports success without storing a result fails below.
    Integer v = 12345;
    EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_EQ(StrToInt(c.text), c.value);
    } else {
      EXPECT_EQ(StrToIntDef(c.text, -99), -99) << c.text;
    }
  }
}

TEST(SysUtilsInt, InvalidIntegerRaisesWithTheText) {
  try {
    StrToInt("x");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'x' is not a valid integer value");
  }
  // One above the largest Int64 raises, whereas sixteen hex digits are taken as a bit pattern and
  // give -1.
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
  EXPECT_EQ(StrToInt64("-9223372036854775808"), -9223372036854775807LL - 1);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_EQ(StrToInt64(" 4294967296"), 4294967296LL);
  EXPECT_EQ(StrToInt64Def("junk", 5), 5);
}

// Numeric text is true when it is not zero, so "2.5" is accepted as true. Words other than true
// and false are refused, and StrToBoolDef then returns its default.
TEST(SysUtilsBool, ConvertsBothWays) {
  EXPECT_EQ(BoolToStr(true), "-1");
  EXPECT_EQ(BoolToStr(false), "0");
  EXPECT_EQ(BoolToStr(true, true), "True");
  EXPECT_EQ(BoolToStr(false, true), "False");
  struct Case {
    std::string text;
    bool ok, value;
  } cases[] = {{"true", true, true}, {"FALSE", true, false}, {"-1", true, true}, {"0", true, false},
               {"2.5", true, true},  {"yes", false, false},  {"", false, false}};
  for (const Case& c : cases) {
    bool v = false;
    EXPECT_EQ(TryStrToBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  EXPECT_THROW(StrToBool("yes"), EConvertError);
  EXPECT_TRUE(StrToBoolDef("yes", true));
}

TEST(SysUtilsDelimiters, FindLastAndTestOne) {
  // The dot is the twelfth character, after the backslashes at 3 and 7; the rightmost of the
  // listed characters wins, whatever their order in the list.
  EXPECT_EQ(LastDelimiter("\\.:", "C:\\dir\\file.txt"), 12);
  EXPECT_EQ(LastDelimiter("/", "abc"), 0);
  EXPECT_EQ(LastDelimiter("", "abc"), 0);
  EXPECT_TRUE(IsDelimiter(",;", "a,b", 2));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 1));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 0));
  EXPECT_FALSE(IsDelimiter(",;", "a,b", 4));
}

TEST_F(AnsiCodePage, DelimitersSkipTrailBytes) {
  // Bytes 1 to 3 are "dir", 4 is a real backslash, 5 the lead byte and 6 the trail byte that looks
  // like a backslash.
  const std::string s = "dir\\" + kGbSlashTrail;  // the last '\' is a trail byte
  EXPECT_EQ(LastDelimiter("\\", s), 4);
  EXPECT_FALSE(IsDelimiter("\\", s, 6));
  EXPECT_TRUE(IsDelimiter("\\", s, 4));
  EXPECT_EQ(ByteType(s, 5), mbLeadByte);
  EXPECT_EQ(ByteType(s, 6), mbTrailByte);
  EXPECT_EQ(ByteType(s, 1), mbSingleByte);
  // A lead byte at the end has no trail: it is a single byte.
  EXPECT_EQ(ByteType("a\xB0", 2), mbSingleByte);
}

TEST_F(AnsiCodePage, AnsiCaseMappingLeavesTrailBytes) {
  EXPECT_EQ(AnsiUpperCase(kGbA + "a"), kGbA + "A");
  // The literals are split because a hex escape takes in every hex digit after it: written
  // together, "\x41B" would be a single escape.
  EXPECT_EQ(AnsiLowerCase("\xB0\x41"
                          "B"),
            "\xB0\x41"
            "b");
  EXPECT_EQ(AnsiUpperCase(kGbZhong + "abc"), kGbZhong + "ABC");
  EXPECT_TRUE(AnsiSameText(kGbA + "x", kGbA + "X"));
  EXPECT_FALSE(AnsiSameText("\xB0\x61", "\xB0\x41"));  // trail bytes differ
  EXPECT_EQ(AnsiCompareText("abc", "ABD") < 0, true);
  EXPECT_EQ(AnsiCompareStr(kGbZhong, kGbZhong), 0);
}

// AnsiSameText compares in place; it must agree with comparing the
// upper-cased texts, in every code page it is used under.
TEST(SysUtilsAnsiCase, SameTextAgreesWithTheUpperCasedTexts) {
  // This test changes the code page several times without the fixture, so it saves and restores it
  // by hand. The EXPECT macros carry on after a failure and the restore is still reached.
  const UINT saved = GetACP();
  const std::string gbA = "\xB0\xA1", gbZhong = "\xD6\xD0";
  struct Case {
    std::string a, b;
  } cases[] = {
      {"TA001", "ta001"}, {"TA001", "TA002"}, {"", ""}, {"a", ""}, {"abc", "ab"},
      {gbA + "x", gbA + "X"}, {"\xB0\x61", "\xB0\x41"}, {gbZhong, gbA},
      {"\xB0", "\xB0"},          // a lone lead byte at the end
      {"\xB0" "a", "a" "\xB0"},  // characters fall apart
      {"\x84x", "\x8EX"},        // umlauts: one letter in 437, two characters' halves in 936
      {"x" + gbZhong + "y", "X" + gbZhong + "Y"},
  };
  // 936 comes round again after the others, so anything left over from another code page would
  // show up.
  for (UINT cp : {936u, 950u, 437u, 936u}) {
    SetACP(cp);
    for (const Case& c : cases) {
      EXPECT_EQ(AnsiSameText(c.a, c.b), AnsiCompareText(c.a, c.b) == 0) << cp << " " << c.a << " " << c.b;
      EXPECT_EQ(AnsiSameText(c.b, c.a), AnsiSameText(c.a, c.b)) << cp << " " << c.a;
    }
  }
  // The loop proves only that two routines agree with each other; these lines fix the answer
  // itself.
  SetACP(437);
  EXPECT_TRUE(AnsiSameText("\x84x", "\x8EX"));
  SetACP(936);
  EXPECT_FALSE(AnsiSameText("\x84x", "\x8EX"));
  SetACP(saved);
}

TEST(SysUtilsAnsiCase, MapsSingleByteLettersOfTheCodePage) {
  const UINT saved = GetACP();
  SetACP(437);
  EXPECT_EQ(AnsiUpperCase("\x84x"), "\x8EX");  // a-umlaut to A-umlaut in 437
  EXPECT_EQ(AnsiLowerCase("\x8E"), "\x84");
  EXPECT_EQ(UpperCase("\x84"), "\x84");
  SetACP(saved);
}

TEST_F(AnsiCodePage, AnsiPosMatchesOnCharacterBoundaries) {
  // "a" occurs only as the trail byte of the first character.
  EXPECT_EQ(Pos("a", kGbA), 2);
  // Pos compares bytes and finds the trail byte at 2, while AnsiPos steps over whole characters.
  // Its results still count bytes, which is why the next match is at 3.
  EXPECT_EQ(AnsiPos("a", kGbA), 0);
  EXPECT_EQ(AnsiPos("a", kGbA + "a"), 3);
  EXPECT_EQ(AnsiPos(kGbZhong, "x" + kGbZhong), 2);
  EXPECT_EQ(AnsiPos("", "abc"), 0);
  // A lone lead byte does not match the first half of a character.
  EXPECT_EQ(AnsiPos("x\xD6", "x" + kGbZhong), 0);
  EXPECT_EQ(AnsiPos("x\xD6", "x\xD6"), 1);
  const std::string s = kGbA + "a";
  EXPECT_EQ(AnsiStrPos(s.c_str(), "a"), s.c_str() + 2);
  EXPECT_EQ(AnsiStrPos(s.c_str(), "z"), nullptr);
  EXPECT_EQ(AnsiStrPos(nullptr, "z"), nullptr);
}

TEST_F(AnsiCodePage, StringReplaceHonoursFlags) {
  struct Case {
    std::string s, oldP, newP;
    // An empty set replaces the first match only and respects case.
    TReplaceFlags flags;
    std::string expected;
  } cases[] = {
      {"aXbXc", "X", "--", {}, "a--bXc"},
      {"aXbXc", "X", "--", {rfReplaceAll}, "a--b--c"},
      {"axbXc", "X", "", {rfReplaceAll, rfIgnoreCase}, "abc"},
      {"axbXc", "X", "_", {rfIgnoreCase}, "a_bXc"},
      {"aaa", "a", "aa", {rfReplaceAll}, "aaaaaa"},  // replacement text is not searched again
      {"abc", "", "x", {rfReplaceAll}, "abc"},
      {kGbA + "a", "a", "b", {rfReplaceAll}, kGbA + "b"},  // not the trail byte
      {kGbA + "A", "a", "b", {rfReplaceAll, rfIgnoreCase}, kGbA + "b"},
      {"abc", "abcd", "x", {}, "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(StringReplace(c.s, c.oldP, c.newP, c.flags), c.expected) << c.s << " " << c.oldP;
}

TEST(SysUtilsBeep, GoesToTheHook) {
  std::vector<UINT> beeps;
  // The lambda holds a reference to a local vector, so the hook has to be removed before the test
  // returns.
  SetBeepHook([&](UINT type) { beeps.push_back(type); });
  Beep();
  EXPECT_EQ(MessageBeep(0x30), 1);
  SetBeepHook(nullptr);
  Beep();  // no hook: a bell only on a terminal; nothing recorded
  // Beep passes type 0 to the hook, and the call made after the hook was removed adds nothing.
  EXPECT_EQ(beeps, (std::vector<UINT>{0, 0x30}));
}

TEST(SysUtilsTicks, SourceIsInjectableAndTheClockMonotonic) {
  DWORD fake = 1000;
  // The source reads fake by reference, so assigning to it moves the clock; 4294967295 checks that
  // the full DWORD range comes through.
  SetTickCountSource([&] { return fake; });
  EXPECT_EQ(GetTickCount(), 1000u);
  fake = 4294967295u;
  EXPECT_EQ(GetTickCount(), 4294967295u);
  SetTickCountSource(nullptr);
  const DWORD a = GetTickCount();
  const DWORD b = GetTickCount();
  EXPECT_LE(a, b);
  EXPECT_LT(b, 24u * 3600u * 1000u);  // milliseconds since the start, not since the epoch
}

}  // namespace
}  // namespace vcl
