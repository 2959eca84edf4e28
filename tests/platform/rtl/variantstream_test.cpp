/*
 * Checks that the variant serializer and its reader agree with each other and with a fixed byte
 * format. Most success cases pass a value through RoundTrip and hand the result to
 * ExpectIdentical, which compares type, shape and content recursively. Failure cases feed
 * handmade, shortened or altered bytes to FaultOf and match the error text, often including the
 * byte offset. Sample supplies one mixed value that the truncation, corruption, limit and size
 * tests share, so a change to it shifts what they all cover. The rest drive VariantWriter and
 * VariantReader directly, where reads have to follow the order of the writes.
 */
#include "platform/rtl/VariantStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

// Two signature bytes and one version byte. Offsets in error messages count from the start of the
// stream, so the type tag of a value that follows this header is at byte 3.
const std::string kHeader = std::string("ZV") + char(VariantStreamVersion);

// The message of the EVariantError that parsing data raises ("" when none).
std::string FaultOf(std::string_view data, const VariantStreamLimits& limits = {}) {
  try {
    DeserializeVariant(data, limits);
  } catch (const EVariantError& e) {
    return e.Message;
  }
  return "";
}

// Deep equality that also tells types, array shapes and NaN bit patterns apart.
void ExpectIdentical(const Variant& a, const Variant& b, const std::string& where = "value") {
  // The ASSERT macros return from this call only. When a nested element fails, the caller goes on
  // with its next element, so one run can report several differences, each with its own path in
  // where.
  ASSERT_EQ(VarType(a), VarType(b)) << where;
  if (VarIsArray(a)) {
    ASSERT_EQ(VarArrayDimCount(a), VarArrayDimCount(b)) << where;
    for (int d = 1; d <= VarArrayDimCount(a); ++d) {
      ASSERT_EQ(VarArrayLowBound(a, d), VarArrayLowBound(b, d)) << where;
      ASSERT_EQ(VarArrayHighBound(a, d), VarArrayHighBound(b, d)) << where;
    }
    ASSERT_EQ(a.ElementCount(), b.ElementCount()) << where;
    // Walk every index, the first varying fastest.
    int dims = VarArrayDimCount(a);
    std::vector<int> index(dims);
    for (int d = 0; d < dims; ++d) index[d] = VarArrayLowBound(a, d + 1);
    // The index works like an odometer: raise the first dimension that has room, reset those
    // before it. With bounds -1..1 and 5..6 the order is (-1,5), (0,5), (1,5), (-1,6), so n = 3 in
    // a failure path means element (-1,6). An array without elements skips the loop, so its low
    // bounds are never used as an index.
    for (int n = 0; n < a.ElementCount(); ++n) {
      ExpectIdentical(a.GetElement(index), b.GetElement(index), where + "[" + std::to_string(n) + "]");
      for (int d = 0; d < dims; ++d) {
        if (index[d] < VarArrayHighBound(a, d + 1)) {
          ++index[d];
          break;
        }
        index[d] = VarArrayLowBound(a, d + 1);
      }
    }
    return;
  }
  switch (VarType(a)) {
    case varEmpty:
    case varNull:
      return;
    case varSingle:
    case varDouble:
    case varDate: {
      double x = a.AsDouble(), y = b.AsDouble();
      // Comparing bytes rather than using == matters twice: a NaN is unequal to itself, and -0.0
      // equals 0.0 although their sign bits differ.
      EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << where;
      return;
    }
    case varOleStr:
      EXPECT_EQ(a.AsWideString(), b.AsWideString()) << where;
      return;
    case varString:
      EXPECT_EQ(a.AsString(), b.AsString()) << where;
      return;
    case varError:
      EXPECT_EQ(a.AsError(), b.AsError()) << where;
      return;
    case varCurrency:
      EXPECT_EQ(a.AsCurrency(), b.AsCurrency()) << where;
      return;
    default:
      // Reached by the integer types and booleans. Their types already matched above, so equal
      // numbers here cannot hide a change of width or signedness.
      EXPECT_EQ(a.AsInt64(), b.AsInt64()) << where;
  }
}

Variant RoundTrip(const Variant& v) { return DeserializeVariant(SerializeVariant(v)); }

// A sample with every kind of value, nested and multi-dimensional arrays.
Variant Sample() {
  // Three by two elements, of which only two are set. The other four stay at their default, so the
  // sample also covers untouched elements and a negative low bound.
  Variant grid = VarArrayCreate({-1, 1, 5, 6}, varVariant);
  grid.PutElement({-1, 5}, "corner");
  grid.PutElement({1, 6}, VarArrayOf({1.5, Null(), u"深"}));
  Variant typed = VarArrayCreate({0, 2}, varOleStr);
  typed[0] = "a";
  typed[2] = true;
  return VarArrayOf({Variant(), Null(), 42, Variant(Int64(-1) << 40), "text", u"wide", true,
                     VarFromDateTime(45000.25), Variant(Currency::FromScaled(-123456)), Variant(2.5f), grid,
                     typed, EmptyParam()});
}

TEST(VariantStream, EveryScalarTypeRoundTrips) {
  // Mostly the extremes of each type, where a range check that is off by one would show. The
  // AnsiString with an embedded NUL passes its length, 11, explicitly, because a plain C string
  // would stop after "nul".
  const Variant values[] = {
      Variant(),
      Null(),
      Variant(short(-32768)),
      Variant(short(32767)),
      Variant(std::numeric_limits<Integer>::min()),
      Variant(std::numeric_limits<Integer>::max()),
      Variant(1.1f),
      Variant(-0.0),
      Variant(std::numeric_limits<double>::infinity()),
      Variant(std::nan("")),
      Variant(std::numeric_limits<double>::denorm_min()),
      Variant(Currency::FromScaled(std::numeric_limits<Int64>::min())),
      Variant(Currency::FromScaled(std::numeric_limits<Int64>::max())),
      VarFromDateTime(-1.25),
      Variant(u""),
      Variant(u"\xD83D\xDE00 surrogate pair and \x4E2D"),
      EmptyParam(),
      VarAsError(-1),
      Variant(true),
      Variant(false),
      Variant(static_cast<signed char>(-128)),
      Variant(static_cast<unsigned char>(255)),
      Variant(static_cast<unsigned short>(65535)),
      Variant(4294967295u),
      Variant(std::numeric_limits<Int64>::min()),
      Variant(std::numeric_limits<Int64>::max()),
      Variant(""),
      Variant(AnsiString("nul\0inside\xff", 11)),
      Variant(AnsiString(100000, 'x')),
  };
  for (const Variant& v : values) ExpectIdentical(RoundTrip(v), v, VarTypeAsText(VarType(v)));
}

TEST(VariantStream, ArraysKeepShapeBoundsAndElementTypes) {
  ExpectIdentical(RoundTrip(Sample()), Sample());
  for (TVarType t : {varSmallint, varInteger, varSingle, varDouble, varCurrency, varDate, varOleStr, varError,
                     varBoolean, varShortInt, varByte, varWord, varLongWord, varInt64}) {
    // The bounds give 3 by 2 elements, and setting a single one away from the corner would reveal
    // swapped dimensions or a shifted low bound.
    Variant a = VarArrayCreate({3, 5, -2, -1}, t);
    a.PutElement({4, -1}, t == varError ? VarAsError(5) : Variant(1));
    ExpectIdentical(RoundTrip(a), a, VarTypeAsText(VarType(a)));
  }
  // Empty dimensions, alone and beside a large one.
  ExpectIdentical(RoundTrip(VarArrayCreate({0, -1}, varVariant)), VarArrayCreate({0, -1}, varVariant));
  // The second dimension runs from 7 to 6 and is empty, so the element count is 1,000,001 * 0 = 0.
  // The bounds still have to survive, though no element follows them.
  Variant flat = VarArrayCreate({0, 1000000, 7, 6}, varInteger);
  ExpectIdentical(RoundTrip(flat), flat);
  // Extreme bounds.
  int lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  ExpectIdentical(RoundTrip(VarArrayCreate({lo, lo}, varByte)), VarArrayCreate({lo, lo}, varByte));
  ExpectIdentical(RoundTrip(VarArrayCreate({hi, hi}, varByte)), VarArrayCreate({hi, hi}, varByte));
}

TEST(VariantStream, ReferencesAreWrittenAsTheirTargets) {
  Variant target = VarArrayOf({1, "two"});
  Variant ref = Variant::ByRef(target);
  // Equal bytes mean the stream keeps no trace of the reference, which is why the value read back
  // is a plain array.
  EXPECT_EQ(SerializeVariant(ref), SerializeVariant(target));
  Variant back = RoundTrip(ref);
  EXPECT_FALSE(VarIsByRef(back));
  ExpectIdentical(back, target);
}

TEST(VariantStream, TheEncodingIsCompactAndFixed) {
  // The wire format is shared with the application server: pin it.
  struct Case {
    Variant value;
    std::string bytes;
  };
  // Signed numbers are zigzag coded, then split into groups of seven bits, lowest first, with the
  // top bit set on all but the last byte. So 300 becomes 600, written D8 04, and -1 becomes 1. An
  // array is 80, element type, dimension count, then low bound and length per dimension: {7} gives
  // 80 0C 01 00 01, then the tagged element 03 0E. Elements of a typed array, such as the two
  // varByte zeros, carry no tag of their own.
  const Case cases[] = {
      {Variant(), std::string("\x00", 1)},
      {Null(), "\x01"},
      {Variant(1), "\x03\x02"},
      {Variant(-1), "\x03\x01"},
      {Variant(300), "\x03\xD8\x04"},
      {Variant(true), std::string("\x0B\x01")},
      {Variant("ab"),
       "\x21\x02"
       "ab"},
      {Variant(u"A"), std::string("\x08\x01"
                                  "A\x00",
                                  4)},
      {Variant(Currency::FromScaled(10000)), "\x06\xA0\x9C\x01"},
      {VarArrayOf({7}), std::string("\x80\x0C\x01\x00\x01\x03\x0E", 7)},
      {VarArrayCreate({1, 2}, varByte), std::string("\x80\x11\x01\x02\x02\x00\x00", 7)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SerializeVariant(c.value), kHeader + c.bytes) << VarTypeAsText(VarType(c.value));
  // 10,000 small integers take one byte each.
  Variant ints = VarArrayCreate({0, 9999}, varInteger);
  // The values run from -30 to 29, which zigzag maps to at most 59, below the 128 where a second
  // byte starts. The 16 spare bytes in the check leave room for the header and the array's
  // description.
  for (int i = 0; i < 10000; ++i) ints[i] = i % 60 - 30;
  EXPECT_LT(SerializeVariant(ints).size(), 10000u + 16);
}

TEST(VariantStream, AutomationObjectsCannotBeWritten) {
  struct Obj : IDispatch {};
  Variant obj = IDispatchPtr(std::make_shared<Obj>());
  EXPECT_THROW(SerializeVariant(obj), EVariantError);
  // Nested deep in an array: nothing of the value is left in the buffer.
  std::string out = "prefix";
  // The 1 and the "x" come before the object in the array, so the writer has to cut its output
  // back to the length it found on entry, not merely stop.
  EXPECT_THROW(SerializeVariant(VarArrayOf({1, "x", VarArrayOf({obj})}), out), EVariantError);
  EXPECT_EQ(out, "prefix");
  // No element is set here, so it is the element type alone that has to cause the refusal.
  EXPECT_THROW(SerializeVariant(VarArrayCreate({0, 1}, varDispatch)), EVariantError);
}

TEST(VariantStream, EveryTruncationIsRefused) {
  const std::string full = SerializeVariant(Sample());
  // Starts with the empty prefix and stops one byte short of the whole. Array counts and text
  // lengths precede their contents, so a shortened stream always lacks something the reader still
  // expects.
  for (std::size_t n = 0; n < full.size(); ++n) {
    std::string message = FaultOf(std::string_view(full).substr(0, n));
    EXPECT_NE(message, "") << "prefix of " << n << " bytes parsed";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(message.rfind("Variant stream: ", 0), 0u) << message;
  }
  EXPECT_EQ(FaultOf(full), "");
}

TEST(VariantStream, RandomCorruptionNeverGoesUnnoticedOrOutOfBounds) {
  const std::string full = SerializeVariant(Sample());
  // The fixed seed makes each run produce the same edits, so a failing round can be reproduced.
  std::mt19937 rng(20240305);
  int parsed = 0, refused = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = full;
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      std::size_t at = rng() % bytes.size();
      switch (rng() % 3) {
        case 0:
          bytes[at] = static_cast<char>(rng());
          break;
        case 1:
          bytes[at] = static_cast<char>(bytes[at] ^ (1 << (rng() % 8)));
          break;
        default:
          bytes.erase(at, 1 + rng() % 3);
          // Keeps the string non-empty, because the next edit takes a random number modulo its
          // size.
          if (bytes.empty()) bytes = "Z";
      }
    }
    // Copied into a buffer of its exact size, so that any read past it is a
    // fault the sanitizers see.
    std::unique_ptr<char[]> exact(new char[bytes.size()]);
    std::memcpy(exact.get(), bytes.data(), bytes.size());
    try {
      // Parsing is a legitimate outcome, since a changed letter or digit may simply yield another
      // valid value. What must hold then is that this value survives a further round trip.
      Variant v = DeserializeVariant(std::string_view(exact.get(), bytes.size()));
      // Whatever parsed is a sound value that writes and reads back alike.
      ExpectIdentical(DeserializeVariant(SerializeVariant(v)), v);
      ++parsed;
    } catch (const EVariantError&) {
      ++refused;
    }
  }
  EXPECT_GT(refused, 1000);
  EXPECT_EQ(parsed + refused, 3000);
}

TEST(VariantStream, NestingDepthIsLimited) {
  // Wraps the number 1 in depth arrays of one element each, so nest(0) would be a plain integer
  // and nest(64) sits exactly on the default limit.
  auto nest = [](int depth) {
    Variant v = 1;
    for (int i = 0; i < depth; ++i) v = VarArrayOf({v});
    return v;
  };
  ExpectIdentical(RoundTrip(nest(64)), nest(64));
  EXPECT_THROW(SerializeVariant(nest(65)), EVariantError);

  VariantStreamLimits shallow;
  shallow.MaxDepth = 3;
  EXPECT_EQ(FaultOf(SerializeVariant(nest(3)), shallow), "");
  // Each enclosing array takes five bytes before its element, so the fourth array starts at 3 + 3
  // * 5 = 18, the offset reported.
  EXPECT_EQ(FaultOf(SerializeVariant(nest(4)), shallow),
            "Variant stream: arrays nested deeper than 3 at byte 18");

  // A hostile stream of a million nested arrays stops at the limit, not the stack.
  std::string deep = kHeader;
  for (int i = 0; i < 1000000; ++i) deep += std::string("\x80\x0C\x01\x00\x01", 5);
  deep += '\0';
  EXPECT_NE(FaultOf(deep).find("nested deeper than 64"), std::string::npos);
  VariantStreamLimits huge;
  // The caller's limit is not the last word: even with the largest possible setting the reader has
  // to stop at a depth of its own. The exact figure is left open in the check.
  huge.MaxDepth = std::numeric_limits<std::size_t>::max();
  EXPECT_NE(FaultOf(deep, huge).find("nested deeper than"), std::string::npos);
}

TEST(VariantStream, SizesAreCheckedAgainstLimitsAndInput) {
  const std::string full = SerializeVariant(Sample());
  VariantStreamLimits small;
  small.MaxInputSize = full.size() - 1;
  EXPECT_NE(FaultOf(full, small).find("exceeds the limit"), std::string::npos);
  VariantStreamLimits few;
  // The outermost array of the sample alone has 13 elements, so it exceeds this limit before any
  // nested array is counted.
  few.MaxElements = 10;
  EXPECT_NE(FaultOf(full, few).find("array elements"), std::string::npos);

  struct Case {
    std::string body;
    const char* fault;
  };
  // Many bodies lie just past a limit. The lengths 80 80 04 are 65536 each, and their product is
  // 2^32. The length 80 80 80 80 08 is 2^31, one more than an int holds. The low bound FC FF FF FF
  // 0F decodes to 2147483646, and with three elements the high bound would be 2147483648. Under
  // tag 02 the number decodes to 32768, one above a 16-bit maximum. In the ten-byte number, nine
  // bytes already supply 63 bits, so the last may add only one, yet 7F carries seven.
  const Case cases[] = {
      // A text claiming more bytes than follow.
      {"\x21\xFF\xFF\xFF\xFF\x0F"
       "abc",
       "text of 4294967295 bytes with 3 bytes left at byte 4"},
      {std::string("\x08\x03"
                   "a\0b\0",
                   6),
       "wide text of 3 characters with 4 bytes left at byte 4"},
      // An array of 2^31 - 1 bytes in a few bytes of input.
      {std::string("\x80\x11\x01\x00\xFE\xFF\xFF\xFF\x07\x00", 10),
       "array of 2147483646 elements with 1 bytes left"},
      // Dimensions whose product exceeds any index.
      {std::string("\x80\x11\x02\x00\x80\x80\x04\x00\x80\x80\x04", 11),
       "array of more than 2147483647 elements"},
      {std::string("\x80\x11\x01\x00\x80\x80\x80\x80\x08", 9), "number out of range"},
      // Bounds beyond int.
      {std::string("\x80\x11\x01\xFC\xFF\xFF\xFF\x0F\x03\x00\x00\x00", 12), "array bounds out of range"},
      {std::string("\x80\x11\x00", 3), "invalid dimension count 0"},
      {std::string("\x80\x11\x41", 3), "invalid dimension count 65"},
      {std::string("\x80\x09\x01\x00\x01\x00", 6), "invalid array element type 0x09"},
      {std::string("\x80\x21\x01\x00\x01\x00", 6), "invalid array element type 0x21"},
      {"\x55", "unknown type tag 0x55 at byte 3"},
      {"\x09", "unknown type tag 0x09"},
      {"\x0B\x02", "invalid boolean 2"},
      {"\x02\x80\x80\x04", "number out of range"},
      {"\x11\x80\x02", "number out of range"},
      {"\x03\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", "malformed number"},
      {"\x03\xFF\xFF", "truncated number"},
      {std::string("\x05\x00\x00", 3), "truncated input (8 bytes needed, 2 left)"},
      {std::string("\x03\x02\x00", 3), "1 bytes after the value"},
  };
  for (const Case& c : cases) {
    std::string message = FaultOf(kHeader + c.body);
    // Matches a fragment, so entries that leave out the offset do not depend on where the reader
    // notices the fault.
    EXPECT_NE(message.find(c.fault), std::string::npos) << "got: " << message;
  }
}

TEST(VariantStream, TheMemoryOfTheDecodedValueIsBounded) {
  // 1,000 empty elements take one byte each in the input and a Variant each
  // when decoded; a text takes its bytes.
  const std::string empties = std::string("\x80\x0C\x01\x00\xE8\x07", 6) + std::string(1000, '\0');
  const std::string text = "\x21\xE8\x07" + std::string(1000, 'x');
  struct Case {
    const std::string* body;
    std::size_t maxMemory;
    bool refused;
  } cases[] = {{&empties, 1000 * sizeof(Variant) + 1024, false},
               {&empties, 1000 * sizeof(Variant) - 1, true},
               {&text, 1000, false},
               {&text, 999, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.body->size()) + " bytes, " + std::to_string(c.maxMemory));
    VariantStreamLimits limits;
    limits.MaxMemory = c.maxMemory;
    const std::string fault = FaultOf(kHeader + *c.body, limits);
    if (c.refused)
      EXPECT_NE(fault.find("would take more than"), std::string::npos) << fault;
    else
      EXPECT_EQ(fault, "") << fault;
  }
}

TEST(VariantStream, HeaderIsChecked) {
  EXPECT_EQ(FaultOf(""), "Variant stream: not a variant stream at byte 0");
  EXPECT_EQ(FaultOf("XV\x01\x01"), "Variant stream: not a variant stream at byte 0");
  // The signature is complete here, so the fault moves on to the missing version byte at offset 2.
  // With the full header, the missing part is the value's tag at offset 3.
  EXPECT_EQ(FaultOf("ZV"), "Variant stream: truncated input (1 bytes needed, 0 left) at byte 2");
  EXPECT_EQ(FaultOf("ZV\x02\x01"), "Variant stream: unsupported version 2 (this reader knows 1) at byte 2");
  EXPECT_EQ(FaultOf(kHeader), "Variant stream: truncated input (1 bytes needed, 0 left) at byte 3");
}

TEST(VariantStream, WriterAndReaderCarrySeveralValuesAndPrimitives) {
  std::string buffer;
  VariantWriter w(buffer);
  w.WriteHeader();
  w.WriteUInt(std::numeric_limits<std::uint64_t>::max());
  w.WriteInt(std::numeric_limits<std::int64_t>::min());
  w.WriteString("name");
  w.WriteWideString(u"\x4E2D");
  w.WriteDouble(0.1);
  w.WriteSingle(0.5f);
  w.Write(Sample());
  w.Write("second");

  VariantReader r(buffer);
  r.ReadHeader();
  EXPECT_EQ(r.ReadUInt(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(r.ReadInt(), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(r.ReadString(), "name");
  EXPECT_EQ(r.ReadWideString(), u"\x4E2D");
  // Exact comparison is right even for 0.1, because the stream has to carry the bits unchanged
  // rather than a decimal form.
  EXPECT_EQ(r.ReadDouble(), 0.1);
  EXPECT_EQ(r.ReadSingle(), 0.5f);
  ExpectIdentical(r.Read(), Sample());
  // Reading one value must consume its own bytes and no more, or the second value would be lost.
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(VarToStr(r.Read()), "second");
  EXPECT_TRUE(r.AtEnd());
  EXPECT_NO_THROW(r.ExpectEnd());
  EXPECT_THROW(r.ReadByte(), EVariantError);
  // The failed read at the end must not move the position.
  EXPECT_EQ(r.Position(), buffer.size());
}

TEST(VariantStream, APacketOfTenThousandRows) {
  Variant rows = VarArrayCreate({0, 9999}, varVariant);
  for (int i = 0; i < 10000; ++i)
    rows[i] = VarArrayOf({i, "DOC" + std::to_string(i), i * 0.25, VarFromDateTime(45000 + i), i % 2 == 0,
                          Variant(Currency::FromScaled(i * 100)), i % 7 == 0 ? Null() : Variant(u"memo")});
  std::string bytes = SerializeVariant(rows);
  Variant back = DeserializeVariant(bytes);
  ASSERT_EQ(VarArrayHighBound(back, 1), 9999);
  // Only two rows are compared in depth: 9999 has a memo, while 7 is divisible by 7 and has Null
  // there. The other rows are covered by writing the decoded packet again and comparing all bytes.
  ExpectIdentical(back[9999], rows[9999]);
  ExpectIdentical(back[7], rows[7]);
  EXPECT_EQ(SerializeVariant(back), bytes);
}

}  // namespace

namespace {

// A buffer reserved with SizeBound takes the value without growing.
TEST(VariantStream, SizeBoundCoversEveryValue) {
  Variant byRefTarget = VarArrayOf({"x", 1});
  const Variant values[] = {Sample(),
                            Variant(std::numeric_limits<Int64>::min()),
                            Variant(std::string(100000, 'p')),
                            Variant(std::u16string(300, u'\u6df1')),
                            VarArrayCreate({0, 999}, varInteger),
                            VarArrayCreate({0, 99, 0, 9}, varVariant),
                            VarArrayOf({VarArrayOf({VarArrayOf({"deep"})})}),
                            Variant::ByRef(byRefTarget)};
  for (const Variant& v : values) {
    std::string out;
    VariantWriter w(out);
    w.Write(v);
    // The bound may be generous but never too small, since a buffer reserved from it would
    // otherwise have to grow during the write.
    EXPECT_LE(out.size(), VariantWriter::SizeBound(v));
  }
  // A packet's bytes are not reserved twice over.
  EXPECT_LE(VariantWriter::SizeBound(values[2]), 100000u + 16);
}

}  // namespace
