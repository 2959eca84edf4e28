// Number text: FloatToStr, FloatToStrF, FormatFloat, StrToFloat, CurrToStr
// and Format.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace vcl {
namespace {

// NaN is unequal to itself, so the tests can compare only the text made from it.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Turns an expected exception into text, so that one comparison checks both that it was raised and
// what it says. If nothing is raised, the fallback text fails that comparison; exceptions of other
// types pass through and fail the test.
std::string ConvertErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const EConvertError& e) {
    return e.Message;
  }
  return "(no EConvertError)";
}

// Values are rounded to 15 significant digits and closing zeros are dropped, so 0.1 + 0.2, which
// is slightly above 0.3 in binary, prints as "0.3". The plain form ends where more than 15 digits
// would stand before the point: 999999999999999.9 rounds up to 1E15. Small numbers change over
// between 0.0001 and 0.00001. Negative zero prints without its sign.
TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
  struct Case {
    double value;
    const char* expected;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.3"},
      {2.675, "2.675"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {1e-12, "1E-12"},
      {1.5e20, "1.5E20"},
      {-2.5e-7, "-2.5E-7"},
      {1e15, "1E15"},
      {123456789012345.0, "123456789012345"},
      {1234567890123456.0, "1.23456789012346E15"},
      {999999999999999.9, "1E15"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {100, "100"},
      {1e100, "1E100"},
      {5e-324, "5E-324"},
      {std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {kNaN, "NAN"},
      {kInf, "INF"},
      {-kInf, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatToStr(c.value), c.expected) << c.value;
}

// The comparison is exact on purpose. A decimal of at most 15 significant digits survives the way
// into a double and back, so text and value must match without a tolerance.
TEST(FloatToStr, ReadsBackFifteenDigitValues) {
  for (double v : {0.1, 123.456, -98765.4321, 1e-12, 6.02214076e23, 3.14159265358979}) {
    EXPECT_EQ(StrToFloat(FloatToStr(v)), v) << FloatToStr(v);
  }
}

// The precision limits the significant digits and the digits set the decimals. With precision 3,
// 1.23456789 keeps 1.23 and is filled with zeros to "1.23000", while 123456 has more whole digits
// than that and falls back to the exponent form. In ffExponent the digits give the least width of
// the exponent: 2 gives "E+03" and 0 gives "E-4".
TEST(FloatToStrF, EachFormat) {
  struct Case {
    double value;
    TFloatFormat format;
    int precision, digits;
    const char* expected;
  } cases[] = {
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {1234.5678, ffNumber, 15, 2, "1,234.57"},
      {-1234567.891, ffNumber, 15, 0, "-1,234,568"},
      {999.5, ffNumber, 15, 0, "1,000"},
      {1.23456789, ffFixed, 3, 5, "1.23000"},
      {123456, ffFixed, 3, 2, "1.23E5"},
      {-0.004, ffFixed, 15, 2, "0.00"},
      {0.5, ffFixed, 15, 0, "1"},
      {1234.5, ffExponent, 4, 2, "1.235E+03"},
      {0, ffExponent, 3, 2, "0.00E+00"},
      {-0.000123, ffExponent, 2, 0, "-1.2E-4"},
      {1234.5, ffGeneral, 3, 0, "1.23E3"},
      {1234.5, ffGeneral, 4, 0, "1235"},
      {1234.5, ffCurrency, 15, 2, "$1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "-$1,234.50"},
      {kNaN, ffFixed, 15, 2, "NAN"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FloatToStrF(c.value, c.format, c.precision, c.digits), c.expected)
        << c.value << " format " << c.format;
}

// Rounding starts from the decimal text, not from the binary value. The double for 2.675 lies
// slightly below it, and rounding that directly would give 2.67; its 15-digit text is 2.675, which
// rounds to 2.68. Halves go away from zero, so 2.5 gives 3 and not the even 2. A result that
// rounds to zero carries no minus sign.
TEST(FormatFloat, RoundsTheDecimalTextHalfAwayFromZero) {
  struct Case {
    const char* mask;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00", 0.125, "0.13"},   {"0.00", -0.125, "-0.13"}, {"0.00", 2.675, "2.68"}, {"0.00", 1.005, "1.01"},
      {"0", 0.5, "1"},           {"0", -0.5, "-1"},         {"0", 1.5, "2"},         {"0", 2.5, "3"},
      {"0.000", 1e-10, "0.000"}, {"#,##0", 999.9, "1,000"}, {"0.0", 9.96, "10.0"},   {"0.00", 0.0, "0.00"},
      {"0.00", -0.0, "0.00"},    {"0.00", -0.001, "0.00"},  {"0", -0.4, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

// A "0" forces a digit and a "#" shows one only if it is there, so 0 under "#.##" gives empty
// text. Whole digits beyond the mask are still printed: 12345 under "0" stays complete. Literals
// keep their place among the digits, counted from the right: 5 under "00-00" gives "00-05". Quotes
// shield mask characters such as "#" and ";". NaN, infinities and very large values such as 1e25
// ignore the mask.
TEST(FormatFloat, DigitPlaceholdersSeparatorsAndLiterals) {
  struct Case {
    const char* mask;
    double value;
    const char* expected;
  } cases[] = {
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", 0, "0.00"},
      {"#,##0.00", -1234.5, "-1,234.50"},
      {"#,##0.#######", 1234.5, "1,234.5"},
      {"#,##0.#######", 1234, "1,234"},
      {"##0.#######", 3.14159, "3.14159"},
      {"#,##0.", 1234.5, "1,235"},
      {"#.##", 0, ""},
      {"#.##", 0.5, ".5"},
      {"0.##", 5, "5"},
      {"0.##", 5.1, "5.1"},
      {"0.0#", 5, "5.0"},
      {".00", 12.5, "12.50"},
      {"000", 5, "005"},
      {"000", -5, "-005"},
      {"0", 12345, "12345"},
      {"00-00", 1234, "12-34"},
      {"00-00", 5, "00-05"},
      {"#,##0", 1234567, "1,234,567"},
      {"0,000", 12, "0,012"},
      {"'#'0", 5, "#5"},
      {"\"x;y\"0", 5, "x;y5"},
      {"0 kg", 5, "5 kg"},
      {"#,##0.00_ ", 1234, "1,234.00_ "},
      {"'unterminated", 5, "unterminated"},
      {"", 1.5, "1.5"},
      {"0", 1e25, "1E25"},
      {"0.00", kNaN, "NAN"},
      {"0.00", -kInf, "-INF"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

// The number of whole-digit places sets the exponent: "00.0E+0" puts two digits before the point,
// so 12345 becomes 12.3E+3. "E+" writes a sign in either direction, "E-" only a minus. Rounding
// can add a digit: -9.999 becomes 10.00, which has to be shifted back to -1.00E+01.
TEST(FormatFloat, Scientific) {
  struct Case {
    const char* mask;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00E+00", 12345, "1.23E+04"}, {"0.00E+00", 0.000123, "1.23E-04"}, {"0.0E-0", 12345, "1.2E4"},
      {"0.0E-0", 0.0125, "1.3E-2"},    {"0.0e+000", 1, "1.0e+000"},        {"00.0E+0", 12345, "12.3E+3"},
      {"0.00E+00", 0, "0.00E+00"},     {"0.00E+00", -9.999, "-1.00E+01"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

// The section is chosen after rounding: -0.001 becomes 0.00 at two decimals and so takes the third
// section, not the negative one. The negative section gets the value without its sign, which is
// why the mask has to supply brackets or a minus itself. An empty section falls back to the first,
// but one holding a single blank counts as given and prints that blank.
TEST(FormatFloat, SectionsForNegativeAndZero) {
  struct Case {
    const char* mask;
    double value;
    const char* expected;
  } cases[] = {
      {"0.00;(0.00);zero", 5, "5.00"},
      {"0.00;(0.00);zero", -5, "(5.00)"},
      {"0.00;(0.00);zero", 0, "zero"},
      {"0.00;(0.00);zero", -0.001, "zero"},  // rounds to zero
      {"0.00;(0.00);zero", 0.004, "zero"},
      {"0.00;;Nil", -5, "-5.00"},  // empty negative section: the positive one with a sign
      {"0.00;(0.00)", 0, "0.00"},
      {"0.00;(0.00);", 0, "0.00"},
      {"###.##%;1; ", 12.5, "12.5%"},
      {"###.##%;1; ", -3, "1"},
      {"###.##%;1; ", 0, " "},
      {"0;-0;z;extra", 0, "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.mask, c.value), c.expected) << c.mask << " " << c.value;
}

TEST(FormatFloat, DoubleByteLiteralsAreNotMaskCharacters) {
  // The current code page is kept here and put back at the end, so that the tests that follow do
  // not run under 936.
  const UINT saved = GetACP();
  // In the first mask the character and the "+" stand as literals between two digit places, so 12
  // becomes 1, the character, "+" and 2.
  SetACP(936);
  // The trail byte of this character is 'E'; followed by '+' it would read
  // as an exponent if the mask were scanned byte by byte.
  EXPECT_EQ(FormatFloat("0\x81\x45+0", 12), "1\x81\x45+2");
  EXPECT_EQ(FormatFloat("0.00\xD4\xAA", 3), "3.00\xD4\xAA");
  SetACP(saved);
}

// Blanks around the number are accepted, blanks inside are not, and neither are thousands
// separators, hex, or the words "inf" and "nan" that strtod would take. The range is treated
// unevenly: 1e-400 is too small and reads as 0, while 1e400 is too large and is refused.
TEST(StrToFloat, AcceptsThePlatformSyntaxOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1.5", true, 1.5},  {" 1.5 ", true, 1.5}, {"-1.5e3", true, -1500}, {"+.5", true, 0.5},
      {"1.", true, 1},     {"1e+05", true, 1e5}, {"1E-2", true, 0.01},    {"0", true, 0},
      {"1e-400", true, 0}, {"00012", true, 12},  {"1e400", false, 0},     {"-1e400", false, 0},
      {"abc", false, 0},   {"", false, 0},       {"  ", false, 0},        {"1,5", false, 0},
      {"inf", false, 0},   {"nan", false, 0},    {"0x10", false, 0},      {"1e", false, 0},
      {".", false, 0},     {"e5", false, 0},     {"1.2.3", false, 0},     {"- 1", false, 0},
      {"1 000", false, 0}, {"$10", false, 0},
  };
  for (const Case& c : cases) {
    // -7 is none of the expected values, so a conversion that reports success without storing a
    // result is noticed.
    double v = -7;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok) << '"' << c.text << '"';
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    } else {
      EXPECT_EQ(StrToFloatDef(c.text, -7), -7) << c.text;
    }
  }
  EXPECT_EQ(ConvertErrorOf([] { StrToFloat("abc"); }), "'abc' is not a valid floating point value");
}

// Currency keeps four decimals in both directions: 1.23456 becomes 1.2346 whether it is printed or
// read. -0.00004 rounds to zero and loses its minus.
TEST(Currency, FourDecimalsAtMost) {
  EXPECT_EQ(CurrToStr(1.5), "1.5");
  EXPECT_EQ(CurrToStr(1.23456), "1.2346");
  EXPECT_EQ(CurrToStr(-0.00004), "0");
  EXPECT_EQ(CurrToStr(100), "100");
  EXPECT_EQ(StrToCurr("1.23456"), 1.2346);
  EXPECT_EQ(StrToCurrDef("x", 2.5), 2.5);
  EXPECT_THROW(StrToCurr("x"), EConvertError);
}

// The precision of an integer is a least number of digits that does not count the sign, so -7
// under "%.3d" gives "-007". Hex follows the size of the argument: -1 gives 8 digits as an int and
// 16 as an Int64. A "*" takes its number from the arguments before the value itself, and a
// negative width means left-aligned.
TEST(Format, IntegersWithWidthAndPrecision) {
  struct Case {
    const char* format;
    std::vector<TVarRec> args;
    const char* expected;
  };
  const Case cases[] = {
      {"%s=%d", {"a", 5}, "a=5"},
      {"%5d|%-5d|%.3d|%.3d", {42, 42, 7, -7}, "   42|42   |007|-007"},
      {"%x %X %.4x", {255, 255, 255}, "FF FF 00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%u", {-1}, "4294967295"},
      {"%d", {Int64(-9000000000)}, "-9000000000"},
      {"%x", {Int64(-1)}, "FFFFFFFFFFFFFFFF"},
      {"%d", {-2147483647 - 1}, "-2147483648"},
      {"%d", {3u}, "3"},
      {"%*d", {5, 42}, "   42"},
      {"%-*d|", {5, 42}, "42   |"},
      {"%*d|", {-4, 1}, "1   |"},
      {"%.*d", {4, 7}, "0007"},
      {"%2d", {12345}, "12345"},
      {"100%%", {}, "100%"},
      {"%%d", {}, "%d"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

// Floats default to two decimals under %f and to 15 significant digits under %e, where the
// precision counts all digits: "%.3e" gives 1.23E+003. For strings the precision is a maximum
// length and the width a minimum. The cast on the null char pointer makes it a string argument
// that prints as nothing; a bare nullptr is a pointer and prints as 16 zeros.
TEST(Format, NumbersStringsAndPointers) {
  struct Case {
    const char* format;
    std::vector<TVarRec> args;
    std::string expected;
  };
  const Case cases[] = {
      {"%f", {3.14159}, "3.14"},
      {"%.3f", {2.0005}, "2.001"},
      {"%.0f", {2.5}, "3"},
      {"%.0f", {-2.5}, "-3"},
      {"%3.2f%%", {0.5 * 100}, "50.00%"},
      {"%*.*f", {8, 2, 3.14159}, "    3.14"},
      {"%-8.1f|", {-1.25}, "-1.3    |"},
      {"%f", {1e30}, "1E30"},
      {"%f", {kNaN}, "NAN"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {1234.5}, "1.23E+003"},
      {"%.2e", {-0.00015}, "-1.5E-004"},
      {"%g", {0.5}, "0.5"},
      {"%g", {1e20}, "1E20"},
      {"%.3g", {1234.5}, "1.23E3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {1234.5}, "1,235"},
      {"%m", {1234.5}, "$1,234.50"},
      {"%m", {-1234.5}, "-$1,234.50"},
      {"%s", {'c'}, "c"},
      {"%.2s|%5s|%-5s|", {"abcdef", "ab", "ab"}, "ab|   ab|ab   |"},
      {"%s", {std::string("std")}, "std"},
      {"%s", {static_cast<const char*>(nullptr)}, ""},
      {"%p", {nullptr}, "0000000000000000"},
      {"%p", {reinterpret_cast<void*>(0xBEEF)}, "000000000000BEEF"},
      {"%s", {WideString(u"wide")}, "wide"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, IndexesMoveTheArgumentPosition) {
  // An index sets the position and the following specifier carries on from there: "%1:s" takes b,
  // "%0:s" goes back to a, and the plain "%s" then takes argument 1, b again.
  EXPECT_EQ(Format("%1:s %0:s %s", {"a", "b"}), "b a b");
  EXPECT_EQ(Format("%s %s %0:s", {"x", "y"}), "x y x");
  EXPECT_EQ(Format("%0:s-%0:5s-%0:-3s|", {"z"}), "z-    z-z  |");
  // The "*" reads argument 0, whose value 1 becomes the index, so the text comes from argument 1,
  // "p".
  EXPECT_EQ(Format("%*:s", {1, "p", "q"}), "p");  // "*" as the index takes an argument
}

TEST(Format, DoubleByteTextIsKeptWhole) {
  const UINT saved = GetACP();
  SetACP(936);
  const std::string zhong = "\xD6\xD0";
  EXPECT_EQ(Format(zhong + "[%s]" + zhong, {"x"}), zhong + "[x]" + zhong);
  // One byte is allowed but the character needs two, so nothing is printed. With three bytes
  // allowed, the first character fits and the lone byte left over goes unused.
  EXPECT_EQ(Format("%.1s|", {zhong}), "|");  // a precision never splits a character
  EXPECT_EQ(Format("%.3s|", {zhong + zhong}), zhong + "|");
  EXPECT_EQ(Format("%.2s|", {zhong + zhong}), zhong + "|");
  SetACP(saved);
}

// Arguments are not converted to suit the specifier: an integer under %f or a number under %s
// raises. Unknown letters, a specifier cut off at the end and excessive widths raise the same
// error, whether the width is in the text or comes through "*".
TEST(Format, MismatchesAndMalformedSpecifiersRaise) {
  struct Case {
    const char* format;
    std::vector<TVarRec> args;
  };
  const Case invalid[] = {
      {"%d", {"abc"}},
      {"%s", {5}},
      {"%f", {5}},
      {"%d", {1.5}},
      {"%p", {5}},
      {"%s", {true}},
      {"%x", {"a"}},
      {"%z", {1}},
      {"%", {}},
      {"%5", {1}},
      {"%*d", {"a", 1}},
      {"%.*f", {1.0, 2.0}},
      {"%99999999d", {1}},
      {"%*d", {100000000, 1}},
      {"%*d", {-100000000, 1}},
      {"%u", {2.0}},
      {"%e", {Int64(1)}},
  };
  for (const Case& c : invalid) {
    // The message quotes the whole format string, not just the specifier at fault, so the expected
    // text can be built from the table row.
    EXPECT_EQ(ConvertErrorOf([&] { Format(c.format, c.args); }),
              "Format '" + std::string(c.format) + "' invalid or incompatible with argument")
        << c.format;
  }
  // Running out of arguments has its own message. It applies as well when a "*" used up the last
  // argument, as in "%*d" with 5 alone, and when an index points past the end.
  const Case missing[] = {{"%s %s", {"a"}}, {"%d", {}}, {"%*d", {5}},
                          {"%2:s", {"a"}},  {"%n", {}}, {"%s%s%s%s%s%s%s%s", {}}};
  for (const Case& c : missing) {
    EXPECT_EQ(ConvertErrorOf([&] { Format(c.format, c.args); }),
              "No argument for format '" + std::string(c.format) + "'")
        << c.format;
  }
}

TEST(Format, ExtraArgumentsAreIgnored) {
  EXPECT_EQ(Format("%d", {1, 2, 3}), "1");
  EXPECT_EQ(Format("plain", {1}), "plain");
  EXPECT_EQ(Format("a%%", {}), "a%");
  const TVarRec args[] = {TVarRec(7), TVarRec("x")};
  // This overload takes a plain array, which does not know its length, so the count has to be
  // passed and must not exceed the elements present.
  EXPECT_EQ(Format("%d%s", args, 2), "7x");
}

}  // namespace
}  // namespace vcl
