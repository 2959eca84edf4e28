/*
 * Checks a dynamically typed value from its callers' side: how it takes on a type, converts,
 * compares, calculates, and holds arrays, references to other variants and shared objects. Most
 * tests are tables, where a local row type pairs an input with its expected type, text or relation
 * and one loop runs the rows. Failures are checked either by message, through a helper that runs a
 * lambda and returns the text of the error raised, or by exception type alone. The tests are
 * independent of each other, apart from the ANSI code page setting, which a fixture saves and puts
 * back around its own test.
 */
#include "platform/rtl/Variant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <type_traits>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

// The message of the EVariantError that f raises ("" when it raises none).
template <class F>
std::string VariantErrorOf(F f) {
  // Only EVariantError is caught, so an exception of another type leaves the helper and fails the
  // calling test. Callers compare against a non-empty message, so a call that raises nothing fails
  // too, since "" does not match.
  try {
    f();
  } catch (const EVariantError& e) {
    return e.Message;
  }
  return "";
}

// Smallest object a Variant can hold through IDispatchPtr. The fixed Value lets a test cast the
// pointer it gets back and see that it still reaches a live TestObject.
class TestObject : public IDispatch {
 public:
  int Value = 7;
};

// Runs a test with ANSI code page 936 and restores the earlier one, so tests that run later see
// the setting they would have seen without it.
class CodePage936 : public testing::Test {
 protected:
  void SetUp() override {
    // Read before SetACP; the other way round, 936 itself would be saved and TearDown would
    // restore nothing.
    saved_ = GetACP();
    SetACP(936);
  }
  // GoogleTest calls this even when an ASSERT ends the test body early, so the code page is
  // restored on failure as well.
  void TearDown() override { SetACP(saved_); }
  UINT saved_ = 936;
};

TEST(Variant, EachConstructorKeepsItsType) {
  struct Case {
    Variant value;
    TVarType type;
    const char* text;
  };
  // The argument's C++ type alone picks the type code, which is why the casts matter: a bare 200
  // is an int and would give Integer, not Byte. 4000000000u does not fit an int but does fit an
  // unsigned int, hence LongWord. The last two rows show that an array's code is varArray combined
  // with the code of its elements.
  const Case cases[] = {
      {Variant(), varEmpty, "Empty"},
      {Null(), varNull, "Null"},
      {Variant(short(-3)), varSmallint, "Smallint"},
      {Variant(42), varInteger, "Integer"},
      {Variant(1.5f), varSingle, "Single"},
      {Variant(2.25), varDouble, "Double"},
      {Variant(Currency::FromScaled(12345)), varCurrency, "Currency"},
      {VarFromDateTime(45000.5), varDate, "Date"},
      {Variant(u"wide"), varOleStr, "OleStr"},
      {Variant(IDispatchPtr(std::make_shared<TestObject>())), varDispatch, "Dispatch"},
      {EmptyParam(), varError, "Error"},
      {Variant(true), varBoolean, "Boolean"},
      {Variant(static_cast<signed char>(-5)), varShortInt, "ShortInt"},
      {Variant(static_cast<unsigned char>(200)), varByte, "Byte"},
      {Variant(static_cast<unsigned short>(60000)), varWord, "Word"},
      {Variant(4000000000u), varLongWord, "LongWord"},
      {Variant(Int64(1) << 40), varInt64, "Int64"},
      {Variant("ansi"), varString, "String"},
      {Variant(AnsiString("ansi")), varString, "String"},
      {Variant(WideString(u"w")), varOleStr, "OleStr"},
      {VarArrayOf({1, 2}), varArray | varVariant, "Array of Variant"},
      {VarArrayCreate({0, 1}, varInteger), varArray | varInteger, "Array of Integer"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarType(c.value), c.type) << c.text;
    EXPECT_EQ(VarTypeAsText(VarType(c.value)), c.text);
  }
  EXPECT_EQ(VarTypeAsText(varByRef | varVariant), "ByRef Variant");
  // A null C string is accepted and becomes an empty text.
  EXPECT_EQ(Variant(static_cast<const char*>(nullptr)).AsString(), "");
  // A writable array decays to char*, not const char*; it must still reach the text constructor.
  char buffer[] = "mutable";
  EXPECT_EQ(VarType(Variant(buffer)), varString);
  // C++ converts any pointer to bool implicitly, so without a barrier in the class an int* would
  // compile and become True. The same goes for a raw object pointer on the next line, which
  // carries no ownership; objects go in through a shared_ptr.
  static_assert(!std::is_constructible_v<Variant, int*>, "a pointer must not become a Boolean");
  static_assert(!std::is_constructible_v<Variant, TestObject*>);
  // is_convertible tests implicit conversion. A char would otherwise promote to int without
  // notice, while a shared_ptr to a class derived from IDispatch has to convert with no cast.
  static_assert(!std::is_convertible_v<char, Variant>);
  static_assert(std::is_convertible_v<std::shared_ptr<TestObject>, Variant>);
  // 2^64 - 1 is above the largest Int64, so the constructor raises instead of wrapping round to a
  // negative number.
  EXPECT_THROW((void)Variant(std::numeric_limits<unsigned long long>::max()), EVariantError);
}

// The ANSI text of a value read in place: that of an ANSI text or of the
// ANSI text a reference refers to, none for any other value.
TEST(Variant, AnsiTextIsTheTextOfAnAnsiValueOnly) {
  Variant text = Variant(AnsiString("abc")), empty = Variant(AnsiString());
  // An ASSERT, because the next line dereferences the pointer.
  ASSERT_NE(text.AnsiText(), nullptr);
  EXPECT_EQ(*text.AnsiText(), "abc");
  // An empty ANSI text still yields a pointer. Null means "not an ANSI text", never "no
  // characters".
  EXPECT_EQ(*empty.AnsiText(), "");
  const Variant ref = Variant::ByRef(text);
  // Compares addresses, not contents: reading through a reference gives the target's own string,
  // with no copy made.
  EXPECT_EQ(ref.AnsiText(), text.AnsiText());
  for (const Variant& other : {Variant(WideString(u"abc")), Variant(1), Variant(1.5), Variant(), Null()})
    EXPECT_EQ(other.AnsiText(), nullptr) << other.Type();
}

TEST(Variant, EmptyAndNull) {
  Variant e, n = Null();
  EXPECT_TRUE(VarIsEmpty(e));
  EXPECT_FALSE(VarIsNull(e));
  EXPECT_TRUE(VarIsNull(n));
  EXPECT_FALSE(VarIsEmpty(n));
  EXPECT_EQ(VarToStr(e), "");
  EXPECT_EQ(VarToStr(n), "");
  // The default replaces Null, not a value that merely looks blank: the integer 0 still gives "0".
  EXPECT_EQ(VarToStrDef(n, "none"), "none");
  EXPECT_EQ(VarToStrDef(Variant(0), "none"), "0");
  EXPECT_TRUE(VarToWideStr(n).empty());
  // Empty converts to zero values; Null does not convert.
  EXPECT_EQ(e.AsInteger(), 0);
  EXPECT_EQ(e.AsDouble(), 0.0);
  EXPECT_FALSE(e.AsBoolean());
  EXPECT_EQ(e.AsString(), "");
  // Null has its own general message, unlike text that cannot be parsed, whose message names the
  // source and target types.
  EXPECT_EQ(VariantErrorOf([&] { (void)n.AsInteger(); }), "Invalid variant type conversion");
  EXPECT_EQ(VariantErrorOf([&] { (void)n.AsDouble(); }), "Invalid variant type conversion");
  EXPECT_EQ(VariantErrorOf([&] { (void)n.AsString(); }), "Invalid variant type conversion");
  EXPECT_EQ(VariantErrorOf([&] { (void)VarAsType(n, varOleStr); }), "Invalid variant type conversion");
  Variant v = 5;
  v.Clear();
  EXPECT_TRUE(v.IsEmpty());
}

TEST(Variant, TextToNumberFollowsThePlatform) {
  struct Case {
    const char* text;
    double number;
    Int64 integer;
  };
  // Blanks around the number are ignored. The integer column shows text going through the rounding
  // of halves to the even neighbour: "-3.5" gives -4 and "2.5" gives 2.
  const Case numbers[] = {
      {"12", 12, 12}, {" 7 ", 7, 7}, {"-3.5", -3.5, -4}, {"2.5", 2.5, 2}, {"1E3", 1000, 1000},
  };
  for (const Case& c : numbers) {
    Variant v = c.text;
    EXPECT_EQ(v.AsDouble(), c.number) << c.text;
    EXPECT_EQ(v.AsInt64(), c.integer) << c.text;
    // The wide form of the same text has to parse to the same number as the ANSI form.
    EXPECT_EQ(Variant(AnsiToWide(c.text)).AsDouble(), c.number) << c.text;
  }
  // The whole text must be a number: "12abc" is not cut to 12, and "1,5" fails because the comma
  // is not taken as a decimal point. Empty text fails as well, although an Empty variant converts
  // to 0.
  for (const char* bad : {"", "abc", "12abc", "1,5"}) {
    Variant v = bad;
    EXPECT_EQ(VariantErrorOf([&] { (void)v.AsDouble(); }),
              "Could not convert variant of type (String) into type (Double)")
        << bad;
    // The message names the type the caller asked for, so the same text reports Integer here and
    // Double above.
    EXPECT_EQ(VariantErrorOf([&] { (void)v.AsInteger(); }),
              "Could not convert variant of type (String) into type (Integer)")
        << bad;
  }
  EXPECT_EQ(VariantErrorOf([] { (void)Variant(u"x").AsDouble(); }),
            "Could not convert variant of type (OleStr) into type (Double)");
}

TEST(Variant, NumbersToText) {
  struct Case {
    Variant value;
    const char* text;
  };
  // The lowest Int64 is written as -9223372036854775807 - 1 because its positive counterpart does
  // not fit a signed 64-bit literal. Currency text comes from the scaled integer divided by 10000
  // with trailing zeros dropped: 123450 gives "12.345" and -70000 gives "-7". A large double uses
  // an exponent without a plus sign.
  const Case cases[] = {
      {Variant(-42), "-42"},
      {Variant(Int64(-9223372036854775807LL - 1)), "-9223372036854775808"},
      {Variant(4000000000u), "4000000000"},
      {Variant(0.1), "0.1"},
      {Variant(1.5e20), "1.5E20"},
      {Variant(1.1f), "1.1"},  // the digits of the single, not of its widening
      {Variant(Currency::FromScaled(123450)), "12.345"},
      {Variant(Currency::FromScaled(-70000)), "-7"},
      {Variant(true), "True"},
      {Variant(false), "False"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarToStr(c.value), c.text);
    EXPECT_EQ(VarToWideStr(c.value), AnsiToWide(c.text));
  }
}

TEST(Variant, BooleansAreMinusOne) {
  // True counts as -1 in numeric conversions, integer and floating alike. The same value shows up
  // in arithmetic, where True + 1 is 0.
  EXPECT_EQ(Variant(true).AsInteger(), -1);
  EXPECT_EQ(Variant(false).AsInteger(), 0);
  EXPECT_EQ(Variant(true).AsDouble(), -1.0);
  EXPECT_THROW(VarAsType(true, varByte), EVariantError);  // a byte cannot hold -1
  EXPECT_EQ(VarAsType(true, varSmallint).AsInteger(), -1);
}

TEST(Variant, BooleanConversions) {
  struct Case {
    Variant value;
    bool expected;
  };
  // Text is read either as True or False in any letter case, or as a number. Numbers are tested
  // against zero without rounding first: 0.25 is True although it would round to 0, and so is the
  // smallest currency amount, 0.0001.
  const Case cases[] = {
      {Variant("True"), true}, {Variant("false"), false}, {Variant(u"TRUE"), true},
      {Variant("0"), false},   {Variant("-1"), true},     {Variant(3), true},
      {Variant(0.0), false},   {Variant(0.25), true},     {Variant(Currency::FromScaled(1)), true},
      {Variant(), false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value.AsBoolean(), c.expected) << VarToStr(c.value);
  EXPECT_EQ(VariantErrorOf([] { (void)Variant("yes").AsBoolean(); }),
            "Could not convert variant of type (String) into type (Boolean)");
}

TEST(Variant, IntegerRangesAndRounding) {
  // Round half to even, as the platform rounds.
  struct Case {
    double value;
    Int64 rounded;
  };
  for (Case c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2}, Case{-0.5, 0}})
    EXPECT_EQ(Variant(c.value).AsInt64(), c.rounded) << c.value;
  // Currency rounds by the same rule from its scaled value: 25000 is 2.5 and goes to 2, 35000 is
  // 3.5 and goes to 4, while -15001 is -1.5001, nearer to -2 than to -1.
  EXPECT_EQ(Variant(Currency::FromScaled(25000)).AsInteger(), 2);
  EXPECT_EQ(Variant(Currency::FromScaled(35000)).AsInteger(), 4);
  EXPECT_EQ(Variant(Currency::FromScaled(-15001)).AsInteger(), -2);

  // Every out-of-range source gives the same message. 2^31 is one past the largest Integer, 1e19
  // is above the largest Int64 (about 9.22e18), and NaN lies in no range. The text "99999999999"
  // parses as a number, so it reports overflow and not a failed conversion.
  EXPECT_EQ(VariantErrorOf([] { (void)Variant(3e9).AsInteger(); }), "Variant overflow");
  EXPECT_EQ(VariantErrorOf([] { (void)Variant(Int64(1) << 31).AsInteger(); }), "Variant overflow");
  EXPECT_EQ(VariantErrorOf([] { (void)Variant(1e19).AsInt64(); }), "Variant overflow");
  EXPECT_EQ(VariantErrorOf([] { (void)Variant(std::nan("")).AsInt64(); }), "Variant overflow");
  EXPECT_EQ(VariantErrorOf([] { (void)Variant("99999999999").AsInteger(); }), "Variant overflow");

  // The bounds are Int64 so that lo - 1 and hi + 1 can be formed for each type in the table. Int64
  // itself could not be a row, since hi + 1 would overflow.
  struct Range {
    TVarType type;
    Int64 lo, hi;
  };
  const Range ranges[] = {{varShortInt, -128, 127},
                          {varByte, 0, 255},
                          {varSmallint, -32768, 32767},
                          {varWord, 0, 65535},
                          {varInteger, -2147483648LL, 2147483647LL},
                          {varLongWord, 0, 4294967295LL}};
  for (const Range& r : ranges) {
    // Both bounds must be accepted and the values one step outside refused. For Byte that means 0
    // and 255 pass while -1 and 256 raise.
    EXPECT_EQ(VarAsType(Variant(r.lo), r.type).AsInt64(), r.lo);
    EXPECT_EQ(VarType(VarAsType(Variant(r.hi), r.type)), r.type);
    EXPECT_THROW(VarAsType(Variant(r.lo - 1), r.type), EVariantError) << VarTypeAsText(r.type);
    EXPECT_THROW(VarAsType(Variant(r.hi + 1), r.type), EVariantError) << VarTypeAsText(r.type);
  }
  // 1e300 is finite as a double but far above the largest single (about 3.4e38); the conversion
  // raises instead of giving infinity.
  EXPECT_THROW(VarAsType(Variant(1e300), varSingle), EVariantError);
}

TEST(Variant, VarAsTypeBetweenKinds) {
  EXPECT_EQ(VarType(VarAsType("12", varInteger)), varInteger);
  EXPECT_EQ(VarAsType("12", varInteger).AsInteger(), 12);
  EXPECT_EQ(VarAsType(12, varOleStr).AsWideString(), u"12");
  EXPECT_EQ(VarAsType(u"3.25", varCurrency).AsCurrency(), Currency::FromScaled(32500));
  EXPECT_EQ(VarAsType(true, varString).AsString(), "True");
  EXPECT_EQ(VarAsType(-1, varBoolean).AsBoolean(), true);
  // varVariant as a target asks for no particular type, so the value keeps the one it has.
  EXPECT_EQ(VarType(VarAsType(7, varVariant)), varInteger);
  // Null may be "converted" to Null, although asking for text or a number from it raises.
  EXPECT_TRUE(VarIsNull(VarAsType(Null(), varNull)));
  // Error values, arrays and objects have no scalar form, and a scalar is not wrapped into an
  // array on request; each of these conversions raises.
  EXPECT_THROW(VarAsType(EmptyParam(), varInteger), EVariantError);
  EXPECT_THROW(VarAsType(VarArrayOf({1}), varInteger), EVariantError);
  EXPECT_THROW(VarAsType(1, varArray | varInteger), EVariantError);
  EXPECT_THROW(VarAsType(Variant(IDispatchPtr(std::make_shared<TestObject>())), varString), EVariantError);
}

TEST(Variant, TypePredicates) {
  struct Case {
    Variant value;
    bool str, ordinal, isFloat;
  };
  // Boolean counts as ordinal. Currency counts as a float even though it is held as a scaled
  // integer, and a date counts as neither, so VarIsNumeric is false for it although it converts to
  // a double.
  const Case cases[] = {
      {Variant("a"), true, false, false},        {Variant(u"a"), true, false, false},
      {Variant(1), false, true, false},          {Variant(true), false, true, false},
      {Variant(Int64(5)), false, true, false},   {Variant(1.0), false, false, true},
      {Variant(1.0f), false, false, true},       {Variant(Currency()), false, false, true},
      {VarFromDateTime(1), false, false, false}, {Null(), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VarIsStr(c.value), c.str) << VarTypeAsText(VarType(c.value));
    EXPECT_EQ(VarIsOrdinal(c.value), c.ordinal) << VarTypeAsText(VarType(c.value));
    EXPECT_EQ(VarIsFloat(c.value), c.isFloat) << VarTypeAsText(VarType(c.value));
    EXPECT_EQ(VarIsNumeric(c.value), c.ordinal || c.isFloat);
  }
  EXPECT_TRUE(VarIsType(Variant(1), {varSmallint, varInteger}));
  EXPECT_FALSE(VarIsType(Variant(1), {varSmallint, varDouble}));
  EXPECT_TRUE(VarIsError(EmptyParam()));
  // EmptyParam is an Error value holding the code that COM automation uses for an omitted optional
  // argument.
  EXPECT_EQ(EmptyParam().AsError(), DISP_E_PARAMNOTFOUND);
}

TEST(Variant, CurrencyIsExactFixedPoint) {
  // The amount is held as a count of ten-thousandths. 1.23456 becomes 12345.6, which rounds to
  // 12346.
  EXPECT_EQ(Currency::FromDouble(1.23456).Scaled(), 12346);
  EXPECT_EQ(Currency::FromDouble(-2.5).Scaled(), -25000);
  EXPECT_DOUBLE_EQ(Currency::FromScaled(-12345).ToDouble(), -1.2345);
  // The limit applies after scaling: 1e15 times 10000 is 1e19, above the Int64 maximum of about
  // 9.22e18. 2^60 fits an Int64 but not once it is scaled.
  EXPECT_THROW(Currency::FromDouble(1e15), EVariantError);
  EXPECT_THROW(Currency::FromDouble(std::nan("")), EVariantError);
  EXPECT_THROW(Currency::FromInt64(Int64(1) << 60), EVariantError);
  EXPECT_THROW(Currency::FromScaled(std::numeric_limits<Int64>::max()) + Currency::FromScaled(1),
               EVariantError);

  // 0.1 + 0.2 is exactly 0.3 in currency arithmetic.
  Variant sum = Variant(Currency::FromDouble(0.1)) + Variant(Currency::FromDouble(0.2));
  EXPECT_EQ(VarType(sum), varCurrency);
  EXPECT_EQ(sum.AsCurrency(), Currency::FromScaled(3000));
  // Multiplying two scaled values scales twice, so one factor of 10000 has to come out again:
  // 15000 * 22500 / 10000 = 33750, that is 3.375.
  Variant product = Variant(Currency::FromDouble(1.5)) * Variant(Currency::FromDouble(2.25));
  EXPECT_EQ(product.AsCurrency(), Currency::FromScaled(33750));
  // 10 / 3 keeps four decimals: 3.3333, held as 33333.
  EXPECT_EQ((Variant(Currency::FromDouble(10)) / 3).AsCurrency(), Currency::FromScaled(33333));
  EXPECT_EQ((Variant(Currency::FromDouble(1)) * 3).AsCurrency(), Currency::FromScaled(30000));
}

TEST(Variant, DatesThroughTheDateRoutines) {
  // The milliseconds are zero, so text that shows whole seconds can carry this moment without
  // loss.
  TDateTime when = EncodeDateTime(2024, 3, 5, 13, 4, 5, 0);
  Variant d = VarFromDateTime(when);
  EXPECT_EQ(VarType(d), varDate);
  EXPECT_EQ(VarToStr(d), DateTimeToStr(when));
  // The stored number is compared exactly here. The checks that go through text below allow a few
  // units in the last place, because parsing computes the fraction of the day anew.
  EXPECT_EQ(d.AsDouble(), when);
  Variant text = DateTimeToStr(when);
  EXPECT_DOUBLE_EQ(text.AsDateTime(), when);
  EXPECT_DOUBLE_EQ(VarToDateTime(text), when);
  EXPECT_EQ(VarType(VarAsType(text, varDate)), varDate);
  EXPECT_EQ(VariantErrorOf([] { (void)Variant("no date").AsDateTime(); }),
            "Could not convert variant of type (String) into type (Date)");
  // A plain number read as a date is taken as it stands, as a day count.
  EXPECT_DOUBLE_EQ(Variant(45000).AsDateTime(), 45000.0);
}

TEST_F(CodePage936, WideAndAnsiTextConvertThroughTheCodePage) {
  const AnsiString gb = "中文";  // GB bytes (the sources are compiled to code page 936)
  const WideString wide = u"中文";
  // Two characters at two bytes each. The test stops here if the literal was compiled to another
  // encoding, such as UTF-8 with its six bytes, since the comparisons below would then mean
  // nothing.
  ASSERT_EQ(gb.size(), 4u);
  EXPECT_EQ(Variant(wide).AsString(), gb);
  EXPECT_EQ(Variant(gb).AsWideString(), wide);
  EXPECT_EQ(VarToStr(Variant(wide)), gb);
  EXPECT_EQ(VarType(VarAsType(gb, varOleStr)), varOleStr);
  EXPECT_EQ(VarAsType(gb, varOleStr).AsWideString(), wide);
  // A wide text and its ANSI bytes compare equal.
  EXPECT_TRUE(Variant(wide) == Variant(gb));
}

// ---------------------------------------------------------------------------
// Arrays

TEST(VariantArray, BoundsOfEachDimension) {
  // Bounds come in low, high pairs, one per dimension: 1..3 and -2..2 make 3 * 5 = 15 elements.
  // Dimensions are numbered from 1, not from 0.
  Variant a = VarArrayCreate({1, 3, -2, 2}, varVariant);
  EXPECT_TRUE(VarIsArray(a));
  EXPECT_EQ(VarArrayDimCount(a), 2);
  EXPECT_EQ(VarArrayLowBound(a, 1), 1);
  EXPECT_EQ(VarArrayHighBound(a, 1), 3);
  EXPECT_EQ(VarArrayLowBound(a, 2), -2);
  EXPECT_EQ(VarArrayHighBound(a, 2), 2);
  EXPECT_EQ(a.ElementCount(), 15);
  // Elements of a varVariant array start out Empty.
  EXPECT_TRUE(VarIsEmpty(a.GetElement({2, 0})));
  // i * 10 + j differs for each pair (8 to 12, 18 to 22, 28 to 32), so an element stored at the
  // wrong place would show up in the second loop.
  for (int i = 1; i <= 3; ++i)
    for (int j = -2; j <= 2; ++j) a.PutElement({i, j}, i * 10 + j);
  for (int i = 1; i <= 3; ++i)
    for (int j = -2; j <= 2; ++j) EXPECT_EQ(VarArrayGet(a, {i, j}).AsInteger(), i * 10 + j);

  // A scalar reports zero dimensions without an error, but asking it for a bound raises.
  EXPECT_EQ(VarArrayDimCount(Variant(1)), 0);
  EXPECT_EQ(VariantErrorOf([] { (void)VarArrayLowBound(Variant(1), 1); }), "Variant is not an array");
  EXPECT_EQ(VariantErrorOf([&] { (void)VarArrayHighBound(a, 3); }),
            "Variant or safe array index out of bounds");
  EXPECT_THROW((void)VarArrayLowBound(a, 0), EVariantError);
}

TEST(VariantArray, IndicesOutsideTheBoundsRaise) {
  Variant a = VarArrayCreate({1, 3, -2, 2}, varInteger);
  // The rows are one step below and above the bounds of each dimension, then too few indices, too
  // many, and none. The count of indices must equal the number of dimensions.
  const std::vector<std::vector<int>> bad = {{0, 0}, {4, 0}, {1, -3}, {1, 3}, {1}, {1, 0, 0}, {}};
  for (const auto& index : bad) {
    EXPECT_EQ(VariantErrorOf([&] { (void)a.GetElement(index); }),
              "Variant or safe array index out of bounds");
    // Storing applies the same check as reading.
    EXPECT_THROW(a.PutElement(index, 1), EVariantError);
  }
  // VarArrayOf numbers its elements from 0, so 2 is one past the end.
  Variant one = VarArrayOf({1, 2});
  EXPECT_THROW((void)one[2], EVariantError);
  EXPECT_THROW((void)one[-1], EVariantError);
  EXPECT_THROW((void)Variant(5)[0], EVariantError);
}

TEST(VariantArray, CreationErrors) {
  // A high bound may be at most one below the low bound, which means an empty dimension; {0, -2}
  // goes one step further and is refused.
  EXPECT_EQ(VariantErrorOf([] {
              VarArrayCreate({0, -2}, varVariant);
            }),
            "Error creating variant or safe array");
  // An odd number of bounds leaves a low bound without its high bound, and an empty list describes
  // no dimension.
  EXPECT_THROW(VarArrayCreate({0}, varVariant), EVariantError);
  EXPECT_THROW(VarArrayCreate(std::vector<int>{}, varVariant), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varString), EVariantError);  // ANSI text is no array element
  EXPECT_THROW(VarArrayCreate({0, 1}, varEmpty), EVariantError);
  EXPECT_THROW(VarArrayCreate({0, 1}, varArray | varInteger), EVariantError);
  // More elements than an index can count, without allocating them.
  EXPECT_THROW(VarArrayCreate({0, 65535, 0, 65535}, varByte), EVariantError);
  // The lowest to the highest int spans 2^32 elements, more than an int can count even in a single
  // dimension.
  EXPECT_THROW(VarArrayCreate({std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}, varByte),
               EVariantError);
  // An empty dimension beside one wider than an index can count.
  EXPECT_THROW(
      VarArrayCreate({0, -1, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}, varByte),
      EVariantError);
  // 65 dimensions with bounds 0..0 hold a single element in total, so it is the number of
  // dimensions that is refused here, not the size.
  std::vector<int> many(2 * 65, 0);
  EXPECT_THROW(VarArrayCreate(many, varVariant), EVariantError);
  // An empty dimension is an array without elements.
  Variant none = VarArrayCreate({0, -1}, varVariant);
  EXPECT_EQ(VarArrayHighBound(none, 1), -1);
  EXPECT_EQ(none.ElementCount(), 0);
}

TEST(VariantArray, TypedElementsConvertOnStore) {
  // The connect parameters: Booleans stored into a wide-string array become text.
  Variant a = VarArrayCreate({0, 5}, varOleStr);
  // Elements of a typed array start as the zero value of their type, here an empty wide text and
  // further down the integer 0, not as Empty.
  EXPECT_EQ(VarType(a[0]), varOleStr);
  EXPECT_TRUE(a[0]->AsWideString().empty());
  a[0] = "PROG";
  a[4] = true;
  a[5] = false;
  a.PutElement({1}, 42);
  EXPECT_EQ(VarType(a[4]), varOleStr);
  EXPECT_EQ(a[4]->AsWideString(), u"True");
  EXPECT_EQ(a[5]->AsWideString(), u"False");
  EXPECT_EQ(a[1]->AsWideString(), u"42");
  EXPECT_EQ(VarToStr(a[0]), "PROG");

  // The conversion also runs from text to number: "17" is stored as the Integer 17. Text that is
  // no number, Null, and a value above the Integer range raise instead.
  Variant ints = VarArrayCreate({0, 1}, varInteger);
  EXPECT_EQ(ints[0]->AsInteger(), 0);
  ints[0] = "17";
  EXPECT_EQ(VarType(ints[0]), varInteger);
  EXPECT_EQ(ints[0]->AsInteger(), 17);
  EXPECT_THROW(ints[1] = "x", EVariantError);
  EXPECT_THROW(ints[1] = Null(), EVariantError);
  EXPECT_THROW(ints[1] = 1e10, EVariantError);
  EXPECT_EQ(ints[1]->AsInteger(), 0);  // a failed store changes nothing

  Variant bytes = VarArrayCreate({0, 0}, varByte);
  EXPECT_THROW(bytes[0] = 256, EVariantError);
}

TEST(VariantArray, VarArrayOfAndNestedArrays) {
  // The lookup answer: an array of row arrays.
  Variant rows =
      VarArrayOf({VarArrayOf({"A1", "Name", "English", 1}), VarArrayOf({"A2", "Other", "Eng2", 2})});
  EXPECT_EQ(VarArrayLowBound(rows, 1), 0);
  EXPECT_EQ(VarArrayHighBound(rows, 1), 1);
  EXPECT_TRUE(VarIsArray(rows[0]));
  EXPECT_EQ(VarToStr(rows[0][1]), "Name");
  // GetElement chained once per level reaches the same nested value as repeated indexing.
  EXPECT_EQ(VarToStr(rows.GetElement({1}).GetElement({2})), "Eng2");
  EXPECT_EQ(rows[1][3].AsInteger(), 2);

  // Storing an array in an element stores a copy; so does storing the array itself.
  Variant inner = VarArrayOf({1, 2});
  // The zeros are placeholders; elements of a VarArrayOf array take a value of any type, arrays
  // included.
  Variant outer = VarArrayOf({0, 0});
  outer[0] = inner;
  inner[0] = 99;
  EXPECT_EQ(outer[0][0].AsInteger(), 1);
  // The right side must be copied before element 1 is overwritten. outer is [[1, 2], 0] at this
  // point, so element 1 becomes that whole array and outer[1][1] is the old 0.
  outer[1] = outer;
  EXPECT_TRUE(VarIsArray(outer[1]));
  EXPECT_TRUE(VarIsArray(outer[1][0]));
  EXPECT_EQ(outer[1][1].AsInteger(), 0);

  // Element 1 of the parameters may itself be an array (the host's condition pair).
  Variant params = VarArrayOf({Variant(), VarArrayOf({"cond", 5})});
  EXPECT_TRUE(VarIsArray(params[1]) && !VarIsNull(params[1]));
  EXPECT_EQ(VarToStr(params[1][0]), "cond");
}

TEST(VariantArray, CopiesAreValues) {
  Variant a = VarArrayOf({1, "two", VarArrayOf({3})});
  Variant b = a;
  // Changes to one array, whether made in the copy or in the source, must not reach the other,
  // however the copy was made: by construction here, by assignment further down.
  b[0] = 100;
  b[2] = "replaced";
  EXPECT_EQ(a[0].AsInteger(), 1);
  EXPECT_TRUE(VarIsArray(a[2]));
  Variant c;
  c = a;
  a[1] = 0;
  EXPECT_EQ(VarToStr(c[1]), "two");
  // Assigning an element of an array to the array itself.
  a = a[2];
  // The array is now the former inner one, [3], with its single element at index 0.
  EXPECT_EQ(VarArrayHighBound(a, 1), 0);
  EXPECT_EQ(a[0].AsInteger(), 3);
  Variant moved = std::move(c);
  EXPECT_TRUE(VarIsEmpty(c));
  EXPECT_EQ(VarToStr(moved[1]), "two");
}

TEST(VariantArray, RedimChangesTheLastDimensionKeepingContent) {
  // The server list: row 0 host, row 1 port, one column per server.
  Variant servers = VarArrayCreate({0, 1, 0, 0}, varVariant);
  servers.PutElement({0, 0}, "alpha");
  servers.PutElement({1, 0}, 211);
  // The argument is the new high bound of the last dimension, not a size: columns 0..0 become
  // 0..2. The rows keep their bounds, and the added columns start Empty.
  VarArrayRedim(servers, 2);
  EXPECT_EQ(VarArrayHighBound(servers, 2), 2);
  EXPECT_EQ(VarArrayHighBound(servers, 1), 1);
  EXPECT_EQ(VarToStr(servers.GetElement({0, 0})), "alpha");
  EXPECT_EQ(servers.GetElement({1, 0}).AsInteger(), 211);
  EXPECT_TRUE(VarIsEmpty(servers.GetElement({1, 2})));
  servers.PutElement({0, 2}, "gamma");
  // Shrinking drops columns 1 and 2, "gamma" among them, and leaves two rows of one column.
  VarArrayRedim(servers, 0);
  EXPECT_EQ(servers.ElementCount(), 2);
  EXPECT_THROW(servers.GetElement({0, 1}), EVariantError);
  EXPECT_EQ(VarToStr(servers.GetElement({0, 0})), "alpha");

  // The low bound of 5 stays fixed while the high bound moves, and added elements take the array's
  // type. A high bound of 4 leaves the array empty; 3 is below the least allowed and raises.
  Variant typed = VarArrayCreate({5, 6}, varDouble);
  VarArrayRedim(typed, 8);
  EXPECT_EQ(VarType(typed[8]), varDouble);
  VarArrayRedim(typed, 4);  // empty: high = low - 1
  EXPECT_EQ(typed.ElementCount(), 0);
  EXPECT_THROW(VarArrayRedim(typed, 3), EVariantError);
  Variant scalar = 1;
  EXPECT_THROW(VarArrayRedim(scalar, 3), EVariantError);
}

// ---------------------------------------------------------------------------
// References

// A callee of an automation call: writes its results back through the
// argument list.
void CheckValue(std::vector<Variant>& args) {
  // Assigning to an element that is a reference writes to the caller's variable. The right side is
  // a finished string before the store, so reading and writing the same target is fine.
  args[0] = VarToStr(args[0]) + "!";
  args[1] = VarArrayOf({"row", 1});
  // Reads 21 from the caller's counter and stores 42 back into it.
  args[2] = args[2].AsInteger() * 2;
}

TEST(VariantRef, CalleeWritesBackThroughTheArgumentList) {
  // The three stand for an argument that is read and written, one that is only filled in, and a
  // counter. The list refers to these variables without owning them, so they must outlive it.
  Variant name = "ADMMB", result, counter = 21;
  std::vector<Variant> args;
  args.push_back(Variant::ByRef(name));
  args.push_back(Variant::ByRef(result));
  args.push_back(Variant::ByRef(counter));
  args.reserve(100);  // moving the list keeps the references
  EXPECT_TRUE(VarIsByRef(args[0]));
  EXPECT_EQ(VarType(args[0]), varString);  // queries read the target
  CheckValue(args);
  EXPECT_EQ(VarToStr(name), "ADMMB!");
  // The target was Empty before the call; a write through a reference may change the target's
  // type.
  EXPECT_TRUE(VarIsArray(result));
  EXPECT_EQ(VarToStr(result[0]), "row");
  EXPECT_EQ(counter.AsInteger(), 42);
}

TEST(VariantRef, ReadingAndCopyingReadTheTarget) {
  Variant target = VarArrayOf({1, 2, 3});
  Variant ref = Variant::ByRef(target);
  EXPECT_TRUE(VarIsArray(ref));
  EXPECT_EQ(VarArrayHighBound(ref, 1), 2);
  EXPECT_EQ(ref[1].AsInteger(), 2);
  ref[1] = 20;  // element stores reach the target's array
  EXPECT_EQ(target[1].AsInteger(), 20);
  Variant copy = ref;  // a copy is a value
  EXPECT_FALSE(VarIsByRef(copy));
  copy[0] = 0;
  EXPECT_EQ(target[0].AsInteger(), 1);
  // A reference to a reference refers to the final target.
  Variant ref2 = Variant::ByRef(ref);
  // The write replaces the whole array in target with a text, showing that ref2 reaches the target
  // and does not overwrite ref.
  ref2 = "text";
  EXPECT_EQ(VarToStr(target), "text");
  // Clear drops the reference and leaves the target alone.
  ref.Clear();
  EXPECT_FALSE(VarIsByRef(ref));
  EXPECT_EQ(VarToStr(target), "text");
  // An array stores values, not references.
  Variant arr = VarArrayOf({Variant::ByRef(target)});
  // Changed after the array was built: the array still holds "text", the target's value at that
  // moment.
  target = 5;
  EXPECT_EQ(VarToStr(arr[0]), "text");
}

TEST(VariantRef, SelfReferencesAreRefused) {
  // Two rules meet here. Assigning to a variant that is already a reference writes through to its
  // target, while moving a reference into a plain variant turns that variant into a reference.
  // When the target and the destination are the same variable, the second rule would make a loop,
  // so the value stays as it is.
  Variant v = 3;
  v = Variant::ByRef(v);  // would refer to itself: nothing changes
  EXPECT_FALSE(VarIsByRef(v));
  EXPECT_EQ(v.AsInteger(), 3);
  Variant r = Variant::ByRef(v);
  v = std::move(r);  // r refers to v
  EXPECT_FALSE(VarIsByRef(v));
  EXPECT_EQ(v.AsInteger(), 3);
  Variant r2 = Variant::ByRef(v);
  r2 = Variant::ByRef(v);  // storing the target's own value into it
  EXPECT_EQ(v.AsInteger(), 3);
  Variant plain;
  plain = Variant::ByRef(v);  // a plain Variant takes over a moved reference
  EXPECT_TRUE(VarIsByRef(plain));
  // Proves that plain is now a reference: the 8 arrives in v.
  plain = 8;
  EXPECT_EQ(v.AsInteger(), 8);
}

// ---------------------------------------------------------------------------
// Automation objects

TEST(VariantDispatch, CopiesShareTheObjectAndTheLastReleaseFreesIt) {
  auto object = std::make_shared<TestObject>();
  // A weak_ptr observes the object without keeping it alive, so expired() tells when the last
  // Variant has let go.
  std::weak_ptr<TestObject> watch = object;
  Variant a = IDispatchPtr(object);
  // From here on only the variants keep the object alive.
  object.reset();
  {
    // b and the element inside c each hold a share, so clearing a must not free the object. Both
    // go at the end of the block, and the object with them.
    Variant b = a;
    Variant c = VarArrayOf({a});
    a.Clear();
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ(static_cast<TestObject*>(b.AsDispatch().get())->Value, 7);
    EXPECT_TRUE(b == c[0]);
  }
  EXPECT_TRUE(watch.expired());
  // Empty reads as no object, while a value of another kind, such as an integer, raises.
  EXPECT_EQ(Variant().AsDispatch(), nullptr);
  EXPECT_THROW((void)Variant(1).AsDispatch(), EVariantError);
  EXPECT_THROW((void)Variant(IDispatchPtr(std::make_shared<TestObject>())).AsString(), EVariantError);
  // Objects compare by identity: these two have equal contents but are different instances.
  EXPECT_FALSE(Variant(IDispatchPtr(std::make_shared<TestObject>())) ==
               Variant(IDispatchPtr(std::make_shared<TestObject>())));
}

// ---------------------------------------------------------------------------
// Comparison and arithmetic

TEST(VariantCompare, PlatformRules) {
  struct Case {
    Variant a, b;
    TVariantRelationship rel;  // of the operators: Null orders below everything
  };
  // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the third row passes only if
  // integers are compared as integers. Empty acts as the other side's zero value: 0, "" or False.
  // True equals -1 against a number, yet two Booleans order False below True although 0 is above
  // -1.
  const Case cases[] = {
      {Variant(1), Variant(1.0), vrEqual},
      {Variant(short(2)), Variant(Int64(3)), vrLessThan},
      {Variant(Int64(9007199254740993LL)), Variant(Int64(9007199254740992LL)), vrGreaterThan},
      {Variant(Currency::FromScaled(15000)), Variant(1.5), vrEqual},
      {Variant(Currency::FromScaled(15000)), Variant(2), vrLessThan},
      {Variant("abc"), Variant("abd"), vrLessThan},
      {Variant("abc"), Variant("ABC"), vrGreaterThan},  // case matters
      {Variant(u"abc"), Variant("abc"), vrEqual},
      {Variant("10"), Variant(9), vrGreaterThan},  // text against a number compares numbers
      {Variant(9), Variant(" 10 "), vrLessThan},
      {Variant(true), Variant(-1), vrEqual},
      {Variant(false), Variant(true), vrLessThan},
      {Variant(true), Variant("True"), vrEqual},
      {Variant(), Variant(0), vrEqual},
      {Variant(), Variant(""), vrEqual},
      {Variant(), Variant("a"), vrLessThan},
      {Variant(), Variant(false), vrEqual},
      {Variant(), Variant(), vrEqual},
      {Null(), Null(), vrEqual},
      {Null(), Variant(0), vrLessThan},
      {Variant(""), Null(), vrGreaterThan},
      {Null(), Variant(), vrLessThan},
      {VarFromDateTime(45000), Variant(45000), vrEqual},
      {Variant(std::nan("")), Variant(1.0), vrNotEqual},
  };
  // The relation fixes all six operators. For the NaN row vrNotEqual means that != is true and the
  // other five are false.
  for (const Case& c : cases) {
    std::string what = VarTypeAsText(VarType(c.a)) + " vs " + VarTypeAsText(VarType(c.b));
    EXPECT_EQ(c.a == c.b, c.rel == vrEqual) << what;
    EXPECT_EQ(c.a != c.b, c.rel != vrEqual) << what;
    EXPECT_EQ(c.a < c.b, c.rel == vrLessThan) << what;
    EXPECT_EQ(c.a > c.b, c.rel == vrGreaterThan) << what;
    EXPECT_EQ(c.a <= c.b, c.rel == vrLessThan || c.rel == vrEqual) << what;
    EXPECT_EQ(c.a >= c.b, c.rel == vrGreaterThan || c.rel == vrEqual) << what;
  }
  // The plain value converts to a Variant on either side of the operator.
  EXPECT_TRUE(Variant(5) == 5);
  EXPECT_TRUE("x" == Variant("x"));
  Variant date = VarFromDateTime(EncodeDate(2024, 1, 2));
  // A date against text compares as dates: the text is parsed first.
  EXPECT_TRUE(date == Variant(DateTimeToStr(EncodeDate(2024, 1, 2))));

  // Text against a number must parse as a number; it is not treated as merely unequal.
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant("abc") == Variant(1)); }),
            "Could not convert variant of type (String) into type (Double)");
  // Arrays have no comparison, not even with an equal array, and neither have Error values.
  EXPECT_EQ(VariantErrorOf([] { (void)(VarArrayOf({1}) == VarArrayOf({1})); }), "Invalid variant operation");
  EXPECT_THROW((void)(EmptyParam() < Variant(1)), EVariantError);
}

TEST(VariantCompare, SameValueAndCompareValue) {
  struct Case {
    Variant a, b;
    TVariantRelationship rel;
  };
  // Stricter than the operators about Empty and Null: each equals only its own kind here, whereas
  // the == operator finds Empty equal to 0. Numbers of different types still compare by value, so
  // 2 equals 2.0.
  const Case cases[] = {
      {Variant(), Variant(), vrEqual},
      {Null(), Null(), vrEqual},
      {Variant(), Null(), vrNotEqual},
      {Variant(), Variant(0), vrNotEqual},
      {Null(), Variant(""), vrNotEqual},
      {Variant(2), Variant(2.0), vrEqual},
      {Variant("b"), Variant("a"), vrGreaterThan},
      {Variant(1), Variant(2), vrLessThan},
  };
  for (const Case& c : cases) {
    std::string what = VarTypeAsText(VarType(c.a)) + " vs " + VarTypeAsText(VarType(c.b));
    EXPECT_EQ(VarCompareValue(c.a, c.b), c.rel) << what;
    EXPECT_EQ(VarSameValue(c.a, c.b), c.rel == vrEqual) << what;
  }
  EXPECT_THROW(VarCompareValue(Variant(2), Variant("")), EVariantError);  // "" is not a number
}

TEST(VariantArith, PlatformRules) {
  struct Case {
    Variant result;
    TVarType type;
    Variant expected;
  };
  // Integer results widen instead of wrapping: 2147483647 + 1 becomes Int64, the largest Int64
  // plus 1 becomes a double, and so does the negated lowest Int64. Division gives a double even
  // for two integers. Two texts join, wide if either is wide, but text with a number is added as a
  // double. A date minus a date is a number of days, 100 - 90 = 10, while a date with a number
  // stays a date. Null on either side gives Null.
  const Case cases[] = {
      {Variant(2) + Variant(3), varInteger, Variant(5)},
      {Variant(2147483647) + Variant(1), varInt64, Variant(Int64(2147483648LL))},
      {Variant(Int64(1)) + Variant(1), varInt64, Variant(Int64(2))},
      {Variant(std::numeric_limits<Int64>::max()) + Variant(1), varDouble, Variant(9223372036854775808.0)},
      {Variant(7) / Variant(2), varDouble, Variant(3.5)},
      {Variant(7) - Variant(10), varInteger, Variant(-3)},
      {Variant(6) * Variant(7), varInteger, Variant(42)},
      {Variant(1.5) * Variant(2), varDouble, Variant(3.0)},
      {Variant("ab") + Variant("cd"), varString, Variant("abcd")},
      {Variant(u"ab") + Variant("cd"), varOleStr, Variant(u"abcd")},
      {Variant("ab") + Variant(), varString, Variant("ab")},
      {Variant(1) + Variant("2"), varDouble, Variant(3.0)},
      {Variant("2.5") * Variant("2"), varDouble, Variant(5.0)},
      {Variant(true) + Variant(1), varInteger, Variant(0)},
      {Variant() + Variant(4), varInteger, Variant(4)},
      {Variant() + Variant(), varInteger, Variant(0)},
      {Null() + Variant(1), varNull, Null()},
      {Variant("a") + Null(), varNull, Null()},
      {VarFromDateTime(100) + Variant(1.5), varDate, VarFromDateTime(101.5)},
      {VarFromDateTime(100) - Variant(1), varDate, VarFromDateTime(99)},
      {VarFromDateTime(100) - VarFromDateTime(90), varDouble, Variant(10.0)},
      {Variant(Currency::FromScaled(10000)) + Variant(2), varCurrency, Variant(Currency::FromScaled(30000))},
      {Variant(Currency::FromScaled(10000)) + Variant(0.5), varDouble, Variant(1.5)},
      {-Variant(5), varInteger, Variant(-5)},
      {-Variant(Int64(-9223372036854775807LL - 1)), varDouble, Variant(9223372036854775808.0)},
      {-Variant(Currency::FromScaled(5)), varCurrency, Variant(Currency::FromScaled(-5))},
      {-Variant("3"), varDouble, Variant(-3.0)},
      {-Null(), varNull, Null()},
  };
  int row = 0;
  for (const Case& c : cases) {
    // The type is checked on its own because VarSameValue takes 3 and 3.0 as equal and would not
    // notice an Integer where a Double belongs.
    EXPECT_EQ(VarType(c.result), c.type) << "row " << row;
    EXPECT_TRUE(VarSameValue(c.result, c.expected)) << "row " << row << ": " << VarToStr(c.result);
    ++row;
  }
  // 1 + 2 = 3, times 5 is 15, minus 1 is 14, and the division turns it into the double 7.0.
  Variant acc = 1;
  acc += 2;
  acc *= 5;
  acc -= 1;
  acc /= 2;
  EXPECT_EQ(acc.AsDouble(), 7.0);

  // An Empty divisor counts as zero, and a floating division raises too, where plain C++ doubles
  // would give infinity.
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant(1) / Variant(0)); }), "Division by zero");
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant(1.0) / Variant()); }), "Division by zero");
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant(Currency::FromScaled(1)) / Variant(0)); }),
            "Division by zero");
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant("a") + Variant(1)); }),
            "Could not convert variant of type (String) into type (Double)");
  // Only + joins texts; the other operators convert both sides to numbers.
  EXPECT_EQ(VariantErrorOf([] { (void)(Variant("a") - Variant("b")); }),
            "Could not convert variant of type (String) into type (Double)");
  EXPECT_EQ(VariantErrorOf([] { (void)(VarArrayOf({1}) + Variant(1)); }), "Invalid variant operation");
  EXPECT_THROW((void)(Variant(IDispatchPtr()) + Variant(1)), EVariantError);
  // The integer 1 adds 10000 to the scaled value. Currency raises on overflow, unlike Int64, which
  // moves on to a double.
  EXPECT_THROW((void)(Variant(Currency::FromScaled(std::numeric_limits<Int64>::max())) + Variant(1)),
               EVariantError);
}

TEST(VariantArith, ReferencesTakePartByValue) {
  Variant x = 4;
  std::vector<Variant> args;
  args.push_back(Variant::ByRef(x));
  args[0] += 1;  // reads and writes the target
  EXPECT_EQ(x.AsInteger(), 5);
  EXPECT_TRUE(args[0] == 5);
  // The result is a new value; x is read, not changed.
  EXPECT_EQ((args[0] * 2).AsInteger(), 10);
}

// Copying, moving, assigning and swapping keep every kind of value as it is:
// copies are equal and independent, a move leaves its source Empty, objects
// are shared and freed with their last holder.
TEST(VariantValueSemantics, EveryKindCopiesMovesAndSwapsAsAValue) {
  auto object = std::make_shared<TestObject>();
  // 100 characters are more than common string implementations keep inside the string object, so
  // the long texts own separate memory while the short ones may not.
  const std::string longText(100, 'x');
  const std::u16string longWide(100, u'y');
  struct Case {
    const char* what;
    Variant value;
  } cases[] = {
      {"empty", Variant()},
      {"null", Null()},
      {"integer", Variant(-5)},
      {"int64", Variant(static_cast<long long>(1) << 40)},
      {"boolean", Variant(true)},
      {"double", Variant(2.5)},
      {"single", Variant(1.5f)},
      {"currency", Variant(Currency::FromScaled(12345))},
      {"date", VarFromDateTime(45000.25)},
      {"error", EmptyParam()},
      {"short text", Variant("ab")},
      {"long text", Variant(longText)},
      {"short wide", Variant(u"cd")},
      {"long wide", Variant(longWide)},
      {"object", Variant(object)},
      {"no object", Variant(IDispatchPtr())},
      {"array", VarArrayOf({1, longText, VarArrayOf({u"z", 2.0})})},
      {"typed array", VarArrayCreate({1, 3}, varInteger)},
  };
  // The same kind and value (objects by identity, arrays element-wise).
  std::function<void(const Variant&, const Variant&, const char*)> same = [&](const Variant& a,
                                                                            const Variant& b, const char* what) {
    // An ASSERT ends only this call of the lambda, which is enough to keep the typed reads below
    // from running on a value of another kind.
    ASSERT_EQ(VarType(a), VarType(b)) << what;
    if (VarIsArray(a)) {
      ASSERT_EQ(a.ElementCount(), b.ElementCount()) << what;
      // Compares element by element, calling itself for nested arrays; a lambda can do that only
      // through a named std::function. The single index suits the arrays of this table, which have
      // one dimension.
      for (int i = a.LowBound(1); i <= a.HighBound(1); ++i) same(a.GetElement({i}), b.GetElement({i}), what);
    } else if (VarType(a) == varDispatch) {
      EXPECT_EQ(a.AsDispatch(), b.AsDispatch()) << what;
    } else if (VarType(a) == varError) {
      EXPECT_EQ(a.AsError(), b.AsError()) << what;
    } else {
      EXPECT_TRUE(VarSameValue(a, b)) << what;
    }
  };
  for (const Case& c : cases) {
    Variant copy(c.value);
    same(copy, c.value, c.what);
    Variant moved(std::move(copy));
    same(moved, c.value, c.what);
    EXPECT_TRUE(VarIsEmpty(copy)) << c.what;
    // The destination starts with a plain number here; the ones that follow start with an owned
    // text, a double, and a reference.
    Variant assigned = 7;
    assigned = moved;
    same(assigned, c.value, c.what);
    Variant owning = longText;  // a destination that owns a value, and one that owns none
    owning = c.value;
    same(owning, c.value, c.what);
    Variant plain = 3.5;
    plain = c.value;
    same(plain, c.value, c.what);
    // Self-assignment must not release the old value before copying it, since both are the same.
    plain = plain;
    same(plain, c.value, c.what);
    // Through a reference the value lands in the target.
    Variant refTarget = 1;
    Variant ref = Variant::ByRef(refTarget);
    ref = c.value;
    EXPECT_TRUE(ref.IsByRef()) << c.what;
    same(refTarget, c.value, c.what);
    Variant moveSource = c.value;
    Variant otherTarget = longText;
    Variant ref2 = Variant::ByRef(otherTarget);
    // Moving into a reference writes the value to the target; ref2 itself stays a reference.
    ref2 = std::move(moveSource);
    EXPECT_TRUE(ref2.IsByRef()) << c.what;
    same(otherTarget, c.value, c.what);
    Variant moveAssigned = "old";
    moveAssigned = std::move(assigned);
    same(moveAssigned, c.value, c.what);
    EXPECT_TRUE(VarIsEmpty(assigned)) << c.what;
    // The alias makes source and destination one variable. Other moves leave the source Empty, but
    // a move onto itself has to keep the value.
    Variant& alias = moveAssigned;
    moveAssigned = std::move(alias);
    same(moveAssigned, c.value, c.what);
    Variant other = longText;
    swap(other, moveAssigned);
    same(other, c.value, c.what);
    // The other half of the swap: the long text must have gone the opposite way.
    EXPECT_EQ(VarToStr(moveAssigned), longText) << c.what;
    // A copy of an array is its own: changing it leaves the original.
    if (VarIsArray(moved) && VarArrayDimCount(moved) == 1 && moved.ElementType() == varVariant) {
      // Index 0 is valid here because the one array with low bound 1 has Integer elements and is
      // skipped by the condition. The element was 1 before, and the original must still read 1.
      moved.PutElement({0}, 99);
      EXPECT_EQ(c.value.GetElement({0}).AsInteger(), 1) << c.what;
    }
    // Each kind converts after the round as before it.
    if (!VarIsArray(c.value) && !VarIsNull(c.value) && VarType(c.value) != varDispatch &&
        VarType(c.value) != varError) {
      EXPECT_EQ(VarToStr(other), VarToStr(c.value)) << c.what;
    }
  }
  // Every holder above shared the one object; only the test cases hold it now.
  EXPECT_EQ(object.use_count(), 2);
}

TEST(VariantValueSemantics, MovedReferencesStayReferencesAndCopiesTakeTheTarget) {
  Variant target = "before";
  Variant ref = Variant::ByRef(target);
  Variant moved(std::move(ref));
  EXPECT_TRUE(moved.IsByRef());
  // The moved-from variant is Empty and no longer a reference, so later use of it cannot reach
  // target.
  EXPECT_TRUE(VarIsEmpty(ref));
  EXPECT_FALSE(ref.IsByRef());
  std::vector<Variant> args;
  args.push_back(std::move(moved));
  args.reserve(64);  // the reference survives the vector's growth
  args[0] = "after";
  EXPECT_EQ(VarToStr(target), "after");
  // Copying reads through the reference, so copy has its own "after" and the change below does not
  // reach target.
  Variant copy(args[0]);
  EXPECT_FALSE(copy.IsByRef());
  EXPECT_EQ(VarToStr(copy), "after");
  copy = "changed";
  EXPECT_EQ(VarToStr(target), "after");
  Variant plain;
  // Swapping exchanges the variants themselves, unlike assignment, which would write the other
  // value into the target. plain takes the reference, and the list element becomes the Empty
  // variant.
  swap(plain, args[0]);
  EXPECT_TRUE(plain.IsByRef());
  EXPECT_FALSE(args[0].IsByRef());
  plain = 3;
  EXPECT_EQ(target.AsInteger(), 3);
  // Clear lets go of the reference without writing through it; target keeps its 3.
  plain.Clear();
  EXPECT_EQ(target.AsInteger(), 3);
  EXPECT_TRUE(VarIsEmpty(plain));
}

// A value moved or copied out of what the destination holds (its array, its
// object) arrives whole, though the destination's old value is freed by it.
TEST(VariantValueSemantics, AssigningFromInsideTheDestination) {
  const std::string longText(64, 't');
  class Holder : public IDispatch {
   public:
    Variant Member;
  };
  // Runs each case once as a copy and once as a move.
  for (bool move : {false, true}) {
    Variant a = VarArrayOf({Variant(longText), Variant(2)});
    // Indexing through a const view gives a reference to the stored element itself, so it lies
    // inside the array that the assignment is about to release. The const_cast is there for the
    // move, which needs a source it can change.
    Variant& element = const_cast<Variant&>(std::as_const(a)[0]);
    // The element must be taken out before the array is freed; in the other order it would be read
    // after its memory is gone.
    if (move)
      a = std::move(element);
    else
      a = element;
    EXPECT_EQ(VarToStr(a), longText) << move;

    auto holder = std::make_shared<Holder>();
    holder->Member = VarArrayOf({Variant(longText)});
    // Kept because holder is empty once it has been moved into owner, and Member must still be
    // reached.
    Holder* raw = holder.get();
    Variant owner = IDispatchPtr(std::move(holder));  // the only holder of the object
    // Assigning to owner drops the last hold on the object that contains the source, the same
    // danger as with the array but through an object's destructor.
    if (move)
      owner = std::move(raw->Member);
    else
      owner = raw->Member;
    ASSERT_TRUE(VarIsArray(owner)) << move;
    EXPECT_EQ(VarToStr(owner.GetElement({0})), longText) << move;
  }
}

// Arrays of one to five dimensions keep their bounds through copies, moves
// and VarArrayRedim, and address every element by its own indices.
TEST(VariantArray, BoundsOfEveryDimensionCountSurviveCopiesAndRedim) {
  // For three dimensions the bounds are -1..0, 0..1 and 1..2. Each dimension has a different low
  // bound, so mixing up two of them shows.
  for (int dims = 1; dims <= 5; ++dims) {
    std::vector<int> bounds;
    for (int d = 0; d < dims; ++d) {
      bounds.push_back(d - 1);  // low bounds -1, 0, 1, ...
      bounds.push_back(d);      // two elements per dimension
    }
    Variant a = VarArrayCreate(bounds, varVariant);
    ASSERT_EQ(VarArrayDimCount(a), dims);
    // Two elements in each dimension make 2 to the power of dims.
    ASSERT_EQ(a.ElementCount(), 1 << dims);
    // Each element holds the number its indices spell in binary.
    for (int n = 0; n < (1 << dims); ++n) {
      std::vector<int> index;
      // Bit d of n chooses the low or high index of dimension d. With three dimensions n = 5 has
      // bits 1, 0, 1 from the lowest, giving the index {0, 0, 2}.
      for (int d = 0; d < dims; ++d) index.push_back(d - 1 + ((n >> d) & 1));
      a.PutElement(index, n);
    }
    Variant copy = a;
    Variant moved = std::move(copy);
    // The last dimension runs from dims - 2 to dims - 1, so the new high bound dims adds one
    // element to it.
    VarArrayRedim(moved, dims);  // the last dimension grows to three elements
    for (Variant* v : {&a, &moved}) {
      for (int d = 1; d <= dims; ++d) {
        // Bound queries count dimensions from 1 and the building loop counted from 0, so the low
        // bound is d - 2 here. Only the last high bound of moved has changed; the original keeps
        // its own.
        EXPECT_EQ(v->LowBound(d), d - 2) << dims;
        EXPECT_EQ(v->HighBound(d), v == &moved && d == dims ? d : d - 1) << dims;
      }
      // After the redim each old element must still be found under its old indices, in both
      // arrays.
      for (int n = 0; n < (1 << dims); ++n) {
        std::vector<int> index;
        for (int d = 0; d < dims; ++d) index.push_back(d - 1 + ((n >> d) & 1));
        EXPECT_EQ(v->GetElement(index).AsInteger(), n) << dims << " " << n;
      }
    }
    // The low bound in each dimension except the last, where the index is the new high bound: {-1,
    // 0, 3} for three dimensions. That element exists, still Empty, in the enlarged array and is
    // out of range in the original.
    std::vector<int> added(static_cast<std::size_t>(dims), 0);
    for (int d = 0; d < dims; ++d) added[d] = d - 1;
    added.back() = dims;
    EXPECT_TRUE(VarIsEmpty(moved.GetElement(added)));
    EXPECT_THROW(a.GetElement(added), EVariantError);
    EXPECT_THROW(a.LowBound(dims + 1), EVariantError);
  }
}

}  // namespace
