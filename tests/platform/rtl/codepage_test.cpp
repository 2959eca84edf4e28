// Code-page conversions against the tables Windows publishes (best-fit files
// for 936 and 950, the 437 table), and the edge cases of the Windows calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace {
using namespace vcl;

// One code page as Windows describes it: byte sequences (single byte, or
// lead << 8 | trail) to UTF-16, UTF-16 to bytes, and the lead-byte ranges.
struct WindowsTable {
  // A key above 0xFF is a pair, such as 0xD6D0 for 中 in 936; a key up to 0xFF is a single byte.
  std::map<int, char16_t> toWide;
  // Best-fit entries are here too, so the bytes of a unit may lead back through toWide to another
  // unit. The tests tell round trips from best fits by that.
  std::map<char16_t, int> fromWide;
  // Both ends of a range belong to it.
  std::vector<std::pair<int, int>> leadRanges;
};

std::string DataFile(const std::string& name) { return std::string(TEST_DATA_DIR) + "/codepages/" + name; }

// A field without 0x and at least one digit throws, so a missing second column, which arrives as
// an empty string, stops the reading instead of counting as 0.
int Hex(const std::string& field, const std::string& file) {
  if (field.size() < 3 || field.compare(0, 2, "0x") != 0)
    throw std::runtime_error(file + ": bad field " + field);
  return static_cast<int>(std::stoul(field, nullptr, 16));
}

// The best-fit format: MBTABLE, DBCSRANGE with a DBCSTABLE per lead byte,
// WCTABLE; ";" starts a comment.
WindowsTable ReadBestFit(const std::string& name) {
  const std::string file = DataFile(name);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file);
  WindowsTable table;
  // The section tells which map a record goes to. A DBCSTABLE does not change it: its records are
  // read while the section stays Ranges.
  enum { None, Mb, Ranges, Wc } section = None;
  // A range record sets this to one below its first lead byte, and each DBCSTABLE header adds one.
  // For a range 0x81 to 0xFE it becomes 0x80, and the first table after it is that of 0x81.
  int lead = -1;
  long remaining = 0;  // records left in the current MBTABLE, DBCSTABLE or WCTABLE
  std::string line;
  while (std::getline(in, line)) {
    // Without a semicolon find gives npos, and substr then keeps the whole line.
    line = line.substr(0, line.find(';'));
    std::istringstream fields(line);
    std::string a, b;
    if (!(fields >> a)) continue;
    // A line with one field leaves b empty. The file is opened as binary, and a carriage return at
    // the end of a line counts as white space here, so it never gets into a field.
    fields >> b;
    if (a == "CODEPAGE" || a == "CPINFO" || a == "DBCSRANGE") {
      if (a == "DBCSRANGE") section = Ranges;
      continue;
    }
    if (a == "ENDCODEPAGE") break;
    if (a == "MBTABLE" || a == "WCTABLE" || a == "DBCSTABLE") {
      // A new header while records are still owed means that the table before it was shorter than
      // its declared count.
      if (remaining != 0) throw std::runtime_error(file + ": short table before " + a);
      remaining = std::stol(b);
      if (a == "MBTABLE") section = Mb;
      if (a == "WCTABLE") section = Wc;
      if (a == "DBCSTABLE") ++lead;
      continue;
    }
    // Inside Ranges the count alone tells the two kinds of record apart: with records owed the
    // line belongs to the current DBCSTABLE, with none owed it opens the next range.
    if (section == Ranges && remaining == 0) {
      // A lead-byte range: its DBCSTABLEs follow, one per lead byte.
      table.leadRanges.emplace_back(Hex(a, file), Hex(b, file));
      lead = Hex(a, file) - 1;
      continue;
    }
    // The count goes down with every record, so one line more than declared throws, as does a
    // record before the first header.
    if (remaining-- <= 0) throw std::runtime_error(file + ": record outside a table: " + line);
    if (section == Mb) {
      table.toWide[Hex(a, file)] = static_cast<char16_t>(Hex(b, file));
    } else if (section == Ranges) {
      // The shift binds tighter than the or: lead 0x81 and trail 0x40 give the key 0x8140.
      table.toWide[lead << 8 | Hex(a, file)] = static_cast<char16_t>(Hex(b, file));
    } else {
      // In WCTABLE the columns are the other way round: the UTF-16 unit first, then its bytes.
      table.fromWide[static_cast<char16_t>(Hex(a, file))] = Hex(b, file);
    }
  }
  // This catches a file cut off inside a table or before its WCTABLE, which would otherwise pass
  // as a smaller code page.
  if (remaining != 0 || table.fromWide.empty()) throw std::runtime_error(file + ": incomplete");
  return table;
}

// The 437 table: "0xNN<TAB>0xUUUU<TAB>#name", both ways.
WindowsTable Read437() {
  const std::string file = DataFile("cp437.txt");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + file);
  WindowsTable table;
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 2, "0x") != 0) continue;
    std::istringstream fields(line);
    std::string a, b;
    fields >> a >> b;
    table.toWide[Hex(a, file)] = static_cast<char16_t>(Hex(b, file));
    // Both maps come from the same rows, so 437 has no best-fit entries, and its leadRanges stay
    // empty.
    table.fromWide[static_cast<char16_t>(Hex(b, file))] = Hex(a, file);
  }
  return table;
}

// The first call reads all three files, whichever page it asks for, and later calls reuse them.
// Any page other than 936 and 950 gets the 437 table.
const WindowsTable& TableFor(UINT cp) {
  static const WindowsTable t936 = ReadBestFit("bestfit936.txt");
  static const WindowsTable t950 = ReadBestFit("bestfit950.txt");
  static const WindowsTable t437 = Read437();
  return cp == 936 ? t936 : cp == 950 ? t950 : t437;
}

// The value 0 gives one NUL byte, not an empty string. 0xD6D0 gives the two bytes D6 D0, lead byte
// first.
std::string Bytes(int value) {
  if (value > 0xFF) return {static_cast<char>(value >> 8), static_cast<char>(value & 0xFF)};
  return std::string(1, static_cast<char>(value));
}

// One unit for each byte is enough: a single byte or a pair gives one unit, and four UTF-8 bytes
// give two. The length is passed explicitly, so NULs inside the text are converted and none is
// added. A failed call returns 0 and shows as an empty string.
std::u16string ToWide(UINT cp, const std::string& s, DWORD flags = 0) {
  std::u16string out(s.size() + 4, u'\0');
  int n = MultiByteToWideChar(cp, flags, s.data(), static_cast<int>(s.size()), out.data(),
                              static_cast<int>(out.size()));
  out.resize(n);
  return out;
}

// Three bytes for each unit cover the longest case, a UTF-8 character such as 中; a surrogate pair
// needs four for its two units. As in ToWide, a failure gives an empty string.
std::string FromWide(UINT cp, const std::u16string& s, DWORD flags = 0, const char* defaultChar = nullptr,
                     BOOL* used = nullptr) {
  std::string out(s.size() * 3 + 4, '\0');
  int n = WideCharToMultiByte(cp, flags, s.data(), static_cast<int>(s.size()), out.data(),
                              static_cast<int>(out.size()), defaultChar, used);
  out.resize(n);
  return out;
}

std::string Hexed(const std::string& s) {
  std::string out;
  char buf[4];
  // The loop variable is unsigned so that 0xD6 prints as D6; a negative char would be widened to
  // FFFFFFD6 and cut off by the small buffer.
  for (unsigned char c : s) {
    std::snprintf(buf, sizeof buf, "%02X", c);
    out += buf;
  }
  return out;
}

class CodePageTables : public testing::TestWithParam<UINT> {};

// Every byte sequence Windows maps converts to its character, one at a time
// and all in one text.
TEST_P(CodePageTables, EveryMultiByteEntryToWide) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  // A table read only in part would let the loop pass with little tested; the 437 table alone has
  // 256 entries.
  ASSERT_GT(table.toWide.size(), 250u);
  std::string all;
  std::u16string expected;
  for (const auto& [bytes, unit] : table.toWide) {
    const std::string s = Bytes(bytes);
    ASSERT_EQ(ToWide(cp, s), std::u16string(1, unit)) << cp << " bytes " << Hexed(s);
    all += s;
    expected += unit;
  }
  EXPECT_EQ(ToWide(cp, all), expected);
}

// Every Windows mapping from UTF-16 (round trip and best fit) gives its bytes
// without the default character; every other unit gives "?" with it.
TEST_P(CodePageTables, EveryWideCharToMultiByte) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  std::u16string all;
  std::string expected;
  int bestFit = 0;
  // The counter is an int because a char16_t would wrap from 0xFFFF to 0 and the loop would never
  // end. Surrogates are left out, as in the joined text a high and a low one could form a pair;
  // EdgeCases and DefaultCharacterAndBestFit have them.
  for (int u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    const std::u16string s(1, static_cast<char16_t>(u));
    auto it = table.fromWide.find(static_cast<char16_t>(u));
    const std::string want = it == table.fromWide.end() ? "?" : Bytes(it->second);
    // -1 is neither of the two results, so a flag that the call leaves unwritten fails the
    // comparison.
    BOOL used = -1;
    ASSERT_EQ(Hexed(FromWide(cp, s, 0, nullptr, &used)), Hexed(want)) << cp << " U+" << std::hex << u;
    EXPECT_EQ(used, it == table.fromWide.end() ? 1 : 0) << cp << " U+" << std::hex << u;
    if (it != table.fromWide.end()) {
      // A best fit is a unit whose bytes convert back to another unit or to none.
      auto back = table.toWide.find(it->second);
      if (back == table.toWide.end() || back->second != u) ++bestFit;
    }
    all += s;
    expected += want;
  }
  // The best-fit part of the table was exercised (437 has none).
  EXPECT_GT(bestFit, cp == 437 ? -1 : 50);
  // The same 63488 units in one call, so a fault where the converter splits a long text would show
  // too.
  EXPECT_EQ(FromWide(cp, all), expected);
}

// Without best fit only round-trip mappings remain; the rest is the default.
TEST_P(CodePageTables, NoBestFitKeepsOnlyRoundTrips) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  std::u16string all;
  std::string expected;
  for (int u = 0; u < 0x10000; ++u) {
    if (u >= 0xD800 && u <= 0xDFFF) continue;
    auto it = table.fromWide.find(static_cast<char16_t>(u));
    bool roundTrip = false;
    if (it != table.fromWide.end()) {
      auto back = table.toWide.find(it->second);
      roundTrip = back != table.toWide.end() && back->second == u;
    }
    all += static_cast<char16_t>(u);
    // The default is "*" here, which cannot be mistaken for the "?" that stands in when no default
    // is given.
    expected += roundTrip ? Bytes(it->second) : "*";
  }
  BOOL used = 0;
  EXPECT_EQ(FromWide(cp, all, WC_NO_BEST_FIT_CHARS, "*", &used), expected);
  EXPECT_EQ(used, 1);
}

// A lead byte and the byte after it are one character whatever that byte is,
// except NUL, which stays the terminator.
TEST_P(CodePageTables, LeadBytePairsAreOneUnit) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  for (int lead = 0; lead < 0x100; ++lead) {
    // In 437 no byte is a lead byte, so the inner loop never runs for it.
    if (!IsDBCSLeadByteEx(cp, static_cast<Byte>(lead))) continue;
    for (int trail = 0; trail < 0x100; ++trail) {
      // The letters on both sides show where the pair ends: B must survive even after a pair
      // without a mapping, which gives one "?" for its two bytes.
      const std::string s = {'A', static_cast<char>(lead), static_cast<char>(trail), 'B'};
      std::u16string want;
      // Before NUL the lead byte stands alone and becomes "?", and the NUL is a unit of its own,
      // so four units come out instead of three.
      if (trail == 0) {
        want = std::u16string(u"A?") + u'\0' + u"B";
      } else {
        auto it = table.toWide.find(lead << 8 | trail);
        want = std::u16string(u"A") + (it == table.toWide.end() ? u'?' : it->second) + u"B";
      }
      ASSERT_EQ(ToWide(cp, s), want) << cp << " bytes " << Hexed(s);
    }
  }
}

// The bytes below 0x80 are ASCII in every table and convert as themselves,
// alone and as runs between other characters.
TEST_P(CodePageTables, AsciiBytesMapStraight) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  std::string all;
  std::u16string expected;
  for (int b = 0; b < 0x80; ++b) {
    auto it = table.toWide.find(b);
    ASSERT_NE(it, table.toWide.end()) << cp << " byte " << b;
    EXPECT_EQ(it->second, char16_t(b)) << cp << " byte " << b;
    EXPECT_EQ(ToWide(cp, Bytes(b)), std::u16string(1, char16_t(b))) << cp << " byte " << b;
    all += Bytes(b);
    expected += char16_t(b);
  }
  EXPECT_EQ(ToWide(cp, all), expected);
  // One character outside ASCII for each page: 中 as a pair in 950 and 936, a single graphics byte
  // in 437.
  const std::string mixed = cp == 950 ? "\xA4\xA4" : cp == 936 ? "\xD6\xD0" : "\xB0";
  // The casts to Byte come before the shift, since a char such as 0xD6 may be negative and would
  // spoil the key.
  const std::u16string unit(1, table.toWide.at(cp == 437 ? 0xB0 : Byte(mixed[0]) << 8 | Byte(mixed[1])));
  EXPECT_EQ(ToWide(cp, "ECO-" + mixed + "12" + mixed + mixed + "x"),
            u"ECO-" + unit + u"12" + unit + unit + u"x");
}

// Texts of every kind of byte (ASCII runs, lead bytes before any byte, NUL,
// bytes that lead nothing) convert as Windows' table reads them byte by
// byte: the characters, the count of a length query, the failure with
// MB_ERR_INVALID_CHARS exactly when something had no mapping, and too small
// a buffer.
TEST_P(CodePageTables, MixedTextsConvertAsTheTableReadsThem) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  // What Windows' table gives, read one character at a time.
  auto reference = [&](const std::string& s, bool& invalid) {
    // This reference takes the lead bytes from IsDBCSLeadByteEx, which LeadBytesMatchTableRanges
    // checks against the table; the characters come from the table alone.
    std::u16string out;
    invalid = false;
    for (std::size_t i = 0; i < s.size();) {
      const Byte b = Byte(s[i]);
      int key = b;
      std::size_t length = 1;
      if (IsDBCSLeadByteEx(cp, b)) {
        // A lead byte at the end or before NUL gets the key -1, which no table has, and moves on
        // by one byte, so the NUL is read next. A pair without a mapping still moves on by two: B0
        // 30 78 in 936 gives "?" and "x".
        if (i + 1 < s.size() && s[i + 1] != '\0') {
          key = b << 8 | Byte(s[i + 1]);
          length = 2;
        } else {
          key = -1;  // a lead byte alone
        }
      }
      auto it = table.toWide.find(key);
      invalid = invalid || it == table.toWide.end();
      out += it == table.toWide.end() ? u'?' : it->second;
      i += length;
    }
    return out;
  };
  // The code page is the seed, so each page gets its own texts and a failure can be repeated.
  std::mt19937 random(cp);
  auto pick = [&] {
    // Of 20 parts 9 are printable ASCII, 1 is controls, 5 are bytes from 0x81 to 0xFE and 5 any
    // byte from 0x80 up, so runs of ASCII are often broken by pairs and by bytes without a
    // mapping.
    const unsigned kind = random() % 20;
    if (kind < 9) return char(0x20 + random() % 0x5F);   // printable ASCII
    if (kind < 10) return char(random() % 0x20);         // controls and NUL
    if (kind < 15) return char(0x81 + random() % 0x7E);  // lead bytes (in 936 and 950)
    return char(0x80 + random() % 0x80);                 // any high byte
  };
  std::string long_text;
  for (int t = 0; t < 3000; ++t) {
    std::string s(1 + random() % 40, '\0');
    for (char& c : s) c = pick();
    long_text += s;
    bool invalid = false;
    const std::u16string want = reference(s, invalid);
    ASSERT_EQ(ToWide(cp, s), want) << cp << " bytes " << Hexed(s);
    EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), int(s.size()), nullptr, 0), int(want.size()))
        << cp << " bytes " << Hexed(s);
    // Two units to spare, so a 0 from the strict call comes from the invalid bytes and not from a
    // lack of room.
    std::u16string out(want.size() + 2, u'\0');
    EXPECT_EQ(
        MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, s.data(), int(s.size()), out.data(), int(out.size())),
        invalid ? 0 : int(want.size()))
        << cp << " bytes " << Hexed(s);
    if (want.size() > 1) {  // (a length of 0 would ask for the length)
      EXPECT_EQ(MultiByteToWideChar(cp, 0, s.data(), int(s.size()), out.data(), int(want.size()) - 1), 0)
          << cp << " bytes " << Hexed(s);
    }
  }
  bool invalid = false;
  // The reference is worked out anew for the joined text instead of joining the single results: a
  // lead byte at the end of one piece pairs with the first byte of the next.
  EXPECT_EQ(ToWide(cp, long_text), reference(long_text, invalid));
}

// The lead bytes are the ranges the table declares (none for 437).
TEST_P(CodePageTables, LeadBytesMatchTableRanges) {
  const UINT cp = GetParam();
  const WindowsTable& table = TableFor(cp);
  for (int b = 0; b < 0x100; ++b) {
    bool inRange = false;
    for (auto [first, last] : table.leadRanges) inRange = inRange || (b >= first && b <= last);
    EXPECT_EQ(IsDBCSLeadByteEx(cp, static_cast<Byte>(b)), inRange) << cp << " byte " << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, CodePageTables, testing::Values(936u, 950u, 437u),
                         [](const testing::TestParamInfo<UINT>& info) {
                           return "cp" + std::to_string(info.param);
                         });

TEST(CodePageLeadBytes, PerCodePage) {
  // UTF-8 and the unsupported 1252 answer false for every byte tried here, even for 0xE4, which
  // begins a longer UTF-8 sequence.
  struct Case {
    UINT cp;
    Byte b;
    bool lead;
  } cases[] = {
      {936, 0x80, false}, {936, 0x81, true},  {936, 0xB0, true},  {936, 0xFE, true},      {936, 0xFF, false},
      {950, 0x80, false}, {950, 0x81, true},  {950, 0xA4, true},  {950, 0xFE, true},      {950, 0xFF, false},
      {437, 0x81, false}, {437, 0xB0, false}, {936, 0x7F, false}, {CP_UTF8, 0xE4, false}, {1252, 0x81, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << int(c.b);
  // IsDBCSLeadByte goes by the process-wide ANSI page, so the test puts 936 back at its end for
  // the tests that follow.
  SetACP(950);
  EXPECT_TRUE(IsDBCSLeadByte(0xA4));
  SetACP(437);
  EXPECT_FALSE(IsDBCSLeadByte(0xA4));
  SetACP(936);
}

// Texts in both directions, with the cases where Windows' behaviour is special.
TEST(CodePageConversion, EdgeCases) {
  // Each case is converted both ways, so only texts that round-trip exactly belong here; best fits
  // and substitutions have their own tests.
  struct Case {
    const char* name;
    UINT cp;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      // The sources are compiled to GB bytes: a plain literal is 936 text.
      {"gb text", 936, "中文测试 ABC 一二三", u"中文测试 ABC 一二三"},
      {"big5 text", 950, "\xA4\xA4\xA4\xE5 ok", u"中文 ok"},
      {"euro 936", 936, "\x80", u"\u20AC"},
      {"euro 950", 950, "\xA3\xE1", u"\u20AC"},
      {"0x80 in 950", 950, "a\x80z", u"a\u0080z"},
      {"0xFF in 950", 950, "\xFF", u"\uF8F8"},
      {"0xFF in 936", 936, "\xFF", u"\uF8F5"},
      {"437 graphics", 437, "\xB0\xC9\xE6\xFF", u"\u2591\u2554\u00B5\u00A0"},
      {"437 controls", 437, "\x1A\x1C\x7F", u"\x1A\x1C\x7F"},
      {"utf-8", CP_UTF8, "\xE4\xB8\xAD\xF0\x9F\x98\x80", u"中\U0001F600"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide) << c.name;
    EXPECT_EQ(Hexed(FromWide(c.cp, c.wide)), Hexed(c.bytes)) << c.name;
  }
}

TEST(CodePageConversion, InvalidBytesGiveOneQuestionMarkEach) {
  // A pair without a mapping gives one "?" for both bytes, and reading goes on after it: A4 90 A4
  // A4 in 950 is "?" and 中. UTF-8 gives U+FFFD instead, one for the cut-off E4 B8 but three for
  // the encoded surrogate ED A0 80.
  struct Case {
    const char* name;
    UINT cp;
    std::string bytes;
    std::u16string wide;
  } cases[] = {
      {"lone lead at end 936", 936, "ab\xB0", u"ab?"},
      {"lone lead at end 950", 950, "ab\xA4", u"ab?"},
      {"lead + ascii 936", 936, "\xB0\x30x", u"?x"},
      {"lead + 0x7F 936", 936, "\xB0\x7F", u"?"},
      {"lead + 0xFF 936", 936, "\xB0\xFFz", u"?z"},
      {"lead + 0x80 950", 950, "\xA4\x80z", u"?z"},
      {"lead + lead 950", 950, "\xA4\x90\xA4\xA4", u"?中"},
      {"unassigned pair 950", 950, "\xA3\xC0", u"?"},
      {"lead + NUL", 936, std::string("\xB0\0z", 3), std::u16string(u"?\0z", 3)},
      {"two lone leads", 936, "\xB0\x20\xB0", u"??"},
      {"utf-8 truncated", CP_UTF8, "a\xE4\xB8", u"a\uFFFD"},
      {"utf-8 bad byte", CP_UTF8,
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {"utf-8 surrogate", CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToWide(c.cp, c.bytes), c.wide) << c.name;
    // 16 units hold every case, so the 0 expected here comes from the invalid bytes.
    char16_t buf[16];
    EXPECT_EQ(MultiByteToWideChar(c.cp, MB_ERR_INVALID_CHARS, c.bytes.data(), int(c.bytes.size()), buf, 16),
              0)
        << c.name;
  }
  char16_t buf[16];
  // A valid pair passes the strict flag, also together with MB_PRECOMPOSED.
  EXPECT_EQ(MultiByteToWideChar(936, MB_ERR_INVALID_CHARS | MB_PRECOMPOSED, "\xD6\xD0", 2, buf, 16), 1);
}

TEST(CodePageConversion, DefaultCharacterAndBestFit) {
  // The flag goes up only for a substitution. In 950 U+00BF has the best fit "?", so it gives that
  // with used 0 although the default is "#"; without best fit it gives "#" with used 1. A default
  // that is a lone lead byte is replaced by "?".
  struct Case {
    const char* name;
    UINT cp;
    DWORD flags;
    std::u16string wide;
    const char* defaultChar;
    std::string bytes;
    BOOL used;
  } cases[] = {
      {"fullwidth arrows 936", 936, 0, u"\uFFE9\uFFEA\uFFEB\uFFEC\uFFEE", nullptr, "?????", 1},
      {"fullwidth arrows own default", 936, 0, u"a\uFFE9b", "#", "a#b", 1},
      {"best fit 936", 936, 0, u"\u00B7", nullptr, "\xA1\xA4", 0},
      {"inverted question mark 950", 950, 0, u"\u00BF", "#", "?", 0},
      {"inverted question mark exact", 950, WC_NO_BEST_FIT_CHARS, u"\u00BF", "#", "#", 1},
      {"double-byte default", 936, 0, u"x\uAC00", "\xA1\xF6", "x\xA1\xF6", 1},
      {"lone lead byte as default", 936, 0, u"x\uAC00y", "\xA1", "x?y", 1},
      {"supplementary is two units", 936, 0, u"\U00020000", nullptr, "??", 1},
      {"lone surrogates", 950, 0,
       u"\xD800"
       u"a\xDC00",
       nullptr, "?a?", 1},
      {"437 micro and mu", 437, 0, u"\u00B5\u03BC", nullptr, "\xE6?", 1},
      {"437 no symbols to controls", 437, 0, u"\u2190\u263A", nullptr, "??", 1},
      {"utf-8 lone surrogate", CP_UTF8, 0, u"a\xD800", nullptr, "a\xEF\xBF\xBD", 1},
      {"utf-8 clean", CP_UTF8, 0, u"a\u00E9", nullptr, "a\xC3\xA9", 0},
  };
  for (const auto& c : cases) {
    BOOL used = -1;
    EXPECT_EQ(Hexed(FromWide(c.cp, c.wide, c.flags, c.defaultChar, &used)), Hexed(c.bytes)) << c.name;
    EXPECT_EQ(used, c.used) << c.name;
  }
  char out[8];
  // With this flag the lone surrogate makes the whole call fail, where the same text above became
  // EF BF BD.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, u"a\xD800", 2, out, 8, nullptr, nullptr), 0);
}

// Lengths: -1 includes the NUL, 0 asks for the length, too small a buffer fails.
TEST(CodePageConversion, LengthsAndBuffers) {
  const char* gb = "中文A";  // 5 bytes, 3 characters
  char16_t wide[8] = {};
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, -1, nullptr, 0), 4);
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, -1, wide, 4), 4);
  EXPECT_EQ(std::u16string(wide, 4), std::u16string(u"中文A\0", 4));
  // Too small a buffer gives 0, not the number of units that would have fitted.
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, 5, wide, 2), 0);  // too small
  EXPECT_EQ(MultiByteToWideChar(936, 0, gb, 5, wide, 3), 3);  // exact fit

  const char16_t* text = u"中文A";
  char bytes[8] = {};
  EXPECT_EQ(WideCharToMultiByte(936, 0, text, -1, nullptr, 0, nullptr, nullptr), 6);
  EXPECT_EQ(WideCharToMultiByte(936, 0, text, -1, bytes, 6, nullptr, nullptr), 6);
  EXPECT_STREQ(bytes, gb);
  // Four bytes would hold 中文 but not the A after it.
  EXPECT_EQ(WideCharToMultiByte(936, 0, text, 3, bytes, 4, nullptr, nullptr), 0);  // one character short
  EXPECT_EQ(WideCharToMultiByte(936, 0, text, 3, bytes, 5, nullptr, nullptr), 5);
  // Substitutions count in the length query too.
  EXPECT_EQ(MultiByteToWideChar(950, 0, "\xA4\x80\xA4", 3, nullptr, 0), 2);
  // U+20000 is two units, each replaced by "?", and with x that makes 3. In the next call the
  // default itself has two bytes, so one substitution and x make 3 as well.
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"\U00020000x", 3, nullptr, 0, nullptr, nullptr), 3);
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"\uFFE9x", 2, nullptr, 0, "\xA1\xF6", nullptr), 3);

  // A length query over more than the internal chunk agrees with the conversion.
  std::string big;
  // Every seventh item is a lone lead byte that takes the first byte of the next 中 as its trail,
  // which shifts the pairing of the bytes after it. Pairs thus fall on odd and even positions
  // throughout the text.
  for (int i = 0; i < 3000; ++i) big += i % 7 ? "中" : "\xB0";
  const int needed = MultiByteToWideChar(936, 0, big.data(), int(big.size()), nullptr, 0);
  std::u16string converted = ToWide(936, big);
  EXPECT_EQ(needed, int(converted.size()));
  EXPECT_EQ(WideCharToMultiByte(936, 0, converted.data(), needed, nullptr, 0, nullptr, nullptr),
            int(FromWide(936, converted).size()));
}

TEST(CodePageConversion, BadArgumentsFail) {
  // Four units and four bytes are enough for "abc", so each 0 below comes from the argument under
  // test and not from the room.
  char16_t wide[4];
  char bytes[4];
  const char* src = "abc";
  EXPECT_EQ(MultiByteToWideChar(936, 0, src, 0, wide, 4), 0);
  // Only -1 stands for a text that ends in NUL; another negative length is an error.
  EXPECT_EQ(MultiByteToWideChar(936, 0, src, -2, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(936, 0, nullptr, 3, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(936, 0, src, 3, nullptr, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(936, 0, src, 3, wide, -1), 0);
  EXPECT_EQ(MultiByteToWideChar(1252, 0, src, 3, wide, 4), 0);
  EXPECT_EQ(MultiByteToWideChar(936, 0x10, src, 3, wide, 4), 0);  // unknown flag
  EXPECT_EQ(WideCharToMultiByte(936, 0x40, u"abc", 3, bytes, 4, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(20127, 0, u"abc", 3, bytes, 4, nullptr, nullptr), 0);
  EXPECT_EQ(WideCharToMultiByte(936, 0, u"abc", 0, bytes, 4, nullptr, nullptr), 0);
  // Source and destination overlap.
  alignas(char16_t) char shared[16] = "abcdef";
  // The source is bytes 0 to 5 and the destination starts at byte 2. The refusal has to come
  // before anything is written, which the unchanged text below shows.
  EXPECT_EQ(MultiByteToWideChar(936, 0, shared, 6, reinterpret_cast<char16_t*>(shared + 2), 6), 0);
  EXPECT_STREQ(shared, "abcdef");
}

TEST(CodePageConversion, StringHelpers) {
  // The helpers use the ANSI page when none is named, so it is set first; further down the same
  // calls run again under 950.
  SetACP(936);
  EXPECT_EQ(AnsiToWide("中文"), u"中文");
  EXPECT_EQ(WideToAnsi(u"中文"), "中文");
  EXPECT_EQ(AnsiToWide("\xA4\xA4", 950), u"中");
  EXPECT_EQ(WideToAnsi(u"中\u00E9\uAC00", 950),
            "\xA4\xA4"
            "e?");  // best fit, then no mapping
  EXPECT_EQ(AnsiToUtf8("中"), std::string(reinterpret_cast<const char*>(u8"中")));
  EXPECT_EQ(Utf8ToAnsi(reinterpret_cast<const char*>(u8"文"), 950), "\xA4\xE5");
  EXPECT_EQ(WideToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80"), u"\U0001F600");
  EXPECT_EQ(AnsiToWide(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
  // The calls underneath return 0 for a length of 0, as they do for a failure, so the helpers must
  // keep an empty text apart from an error.
  EXPECT_EQ(AnsiToWide(""), u"");
  EXPECT_EQ(WideToAnsi(u""), "");
  SetACP(950);
  EXPECT_EQ(AnsiToWide("\xA4\xA4"), u"中");
  EXPECT_EQ(WideToAnsi(u"中"), "\xA4\xA4");
  SetACP(936);
  // Where the calls return 0 for an unknown page, the helpers throw.
  EXPECT_THROW(AnsiToWide("abc", 1252), EConvertError);
  EXPECT_THROW(WideToAnsi(u"abc", 1252), EConvertError);
  EXPECT_THROW(SetACP(1252), EConvertError);
  EXPECT_THROW(SetACP(CP_UTF8), EConvertError);
  // The refused pages have not replaced 936. UTF-8 is refused as the ANSI page only; conversions
  // still accept it.
  EXPECT_EQ(GetACP(), 936u);
  EXPECT_TRUE(IsValidCodePage(CP_ACP) && IsValidCodePage(936) && IsValidCodePage(950) &&
              IsValidCodePage(437) && IsValidCodePage(CP_UTF8));
  EXPECT_FALSE(IsValidCodePage(1252));
}

// The environment decides the ANSI code page of a fresh process.
TEST(CodePageAcp, FromEnvironment) {
  // In this style the child starts the test program afresh, so GetACP meets the environment
  // without a page that an earlier test set in this process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An empty value counts as unset. "95O" ends in a letter, and 4294968232 is 2 to the 32nd plus
  // 936, which would pass for 936 if it were cut to 32 bits.
  struct Case {
    const char* value;  // nullptr: unset
    int exitCode;       // 1: 936, 2: 950, 3: 437, 9: EConvertError
  } cases[] = {{nullptr, 1}, {"", 1},    {"936", 1},  {"950", 2},       {"437", 3},
               {"1252", 9},  {"95O", 9}, {" 950", 9}, {"4294968232", 9}};
  for (const auto& c : cases) {
    if (c.value)
      setenv("ANSI_CODEPAGE", c.value, 1);
    else
      unsetenv("ANSI_CODEPAGE");
    EXPECT_EXIT(
        {
          int code = 0;
          try {
            // The page or the error reaches the parent only as the exit code. 4 would be an
            // unexpected page and 5 an error whose message does not name the variable, so neither
            // matches a case.
            UINT acp = GetACP();
            code = acp == 936 ? 1 : acp == 950 ? 2 : acp == 437 ? 3 : 4;
          } catch (const EConvertError& e) {
            code = std::string(e.what()).find("ANSI_CODEPAGE") != std::string::npos ? 9 : 5;
          }
          std::_Exit(code);
        },
        testing::ExitedWithCode(c.exitCode), "")
        << (c.value ? c.value : "(unset)");
  }
  unsetenv("ANSI_CODEPAGE");
}

// Each thread has its own converters; results do not mix.
TEST(CodePageConversion, ThreadsConvertIndependently) {
  const std::string gb = "中文测试 mixed 文本";
  const std::string big5 = "\xA4\xA4\xA4\xE5 mixed";
  const std::u16string gbWide = u"中文测试 mixed 文本";
  const std::u16string big5Wide = u"中文 mixed";
  // Each thread writes only its own element, so no lock is needed; the test's assertions stay on
  // the main thread.
  std::vector<int> failures(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // The number t is captured by value, because the loop goes on changing it while the threads
    // run.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // Each thread changes page on every round, and neighbouring threads are on different pages
        // in the same round, so a converter shared by mistake would meet both.
        const bool useGb = (t + i) % 2 == 0;
        const UINT cp = useGb ? 936 : 950;
        const std::u16string w = AnsiToWide(useGb ? gb : big5, cp);
        if (w != (useGb ? gbWide : big5Wide) || WideToAnsi(w, cp) != (useGb ? gb : big5)) ++failures[t];
      }
    });
  }
  // All threads are joined before the counts are read; until then they may still be written.
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
