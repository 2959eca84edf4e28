// GB/Big5 conversion through the code tables: the generated file "Language"
// (its size and known pairs), the system fallback for pairs outside the
// tables, the euro rule, the positional reading of the file and its faults,
// the index areas and the missing file.
#include "localisation/Language_Convert.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

#include "kernel/knlLog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Dialogs.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

const char* const ClientFolder = "C:\\Zarada\\Client\\";

class LanguageConvertTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    SetACP(936);
    WriteRegistry({{"ClientPath", ClientFolder}});
    UnloadLanguageTable();
  }
  void TearDown() override {
    UnloadLanguageTable();
    ConfigFixture::TearDown();
  }
  void InstallGeneratedTable() {
    WriteFile(std::string(ClientFolder) + "Language", ReadFileBytes(LANGUAGE_TABLE_FILE));
  }
  void InstallTable(const std::string& contents) {
    WriteFile(std::string(ClientFolder) + "Language", contents);
  }
  // The system conversion of one pair.
  static AnsiString System(UINT from, UINT to, const AnsiString& pair) {
    return WideCharToCodePage(to, CodePageToWideChar(from, pair));
  }

  TScriptedModalDriver driver;
};

TEST_F(LanguageConvertTest, GeneratedFileHasEverySlot) {
  // "[BIG5]", 94 leads of 157 Big5 slots, "[GB]", 22729 GB slots, CR LF lines.
  EXPECT_EQ(ReadFileBytes(LANGUAGE_TABLE_FILE).size(), 8u + 14758u * 16u + 6u + 22729u * 14u);
  InstallGeneratedTable();
  LoadLanguageTable();
  ASSERT_TRUE(LanguageTableLoaded());
  EXPECT_EQ(BIG5TableCount(), 14758);
  EXPECT_EQ(GBTableCount(), 22729);
  EXPECT_EQ(LanguageTableFolder(), ClientFolder);
  EXPECT_TRUE(driver.Records.empty());
}

TEST_F(LanguageConvertTest, KnownPairsOfTheGeneratedTable) {
  InstallGeneratedTable();
  struct Case {
    const char* gb;
    const char* big5;
  };
  // Simplified and traditional forms that convert both ways.
  const Case pairs[] = {
      {"\xB9\xFA", "\xB0\xEA"},                  // 国 / 國
      {"\xBA\xF3", "\xAB\xE1"},                  // 后 / 後
      {"\xB7\xA2", "\xB5\x6F"},                  // 发 / 發
      {"\xD6\xD0\xCE\xC4", "\xA4\xA4\xA4\xE5"},  // 中文
      {"\xA1\xA1", "\xA1\x40"},                  // ideographic space
      {"\x80", "\xA3\xE1"},                      // the euro sign
      {"abc 12\r\n", "abc 12\r\n"},              // ASCII passes
      {"", ""},
  };
  for (const auto& c : pairs) {
    EXPECT_EQ(ConvertGBToBIG5(c.gb), c.big5) << c.gb;
    EXPECT_EQ(ConvertBIG5ToGB(c.big5), c.gb) << c.gb;
  }
  // One way: pairs outside the tables, bytes that are no pair, the end.
  const Case gbToBig5[] = {
      {"\xAA\xA1", "\xFA\x40"},  // row AA has no index: user area through the system
      {"\xA8\xA6", "e"},         // e acute has no Big5 form: best fit
      {"\x81\x30\x41", "?A"},    // 81 30 is a pair for the test, not for code page 936
      {"\xB0\x7F", "\xB0\x7F"},  // 7F never trails: both bytes copied
      {"A\xB9", "A\xB9"},        // a lead byte at the end stays
      {"\xB9\xFA\xB9", "\xB0\xEA\xB9"},
  };
  for (const auto& c : gbToBig5) EXPECT_EQ(ConvertGBToBIG5(c.gb), c.big5) << c.gb;
  const Case big5ToGB[] = {
      {"\xB0\xEA\x80", "\xB9\xFA\x80"},  // 0x80 alone is copied on this side
      {"\xA1\x30", "\xA1\x30"},          // 0x30 never trails in Big5
      {"\xA4", "\xA4"},
  };
  for (const auto& c : big5ToGB) EXPECT_EQ(ConvertBIG5ToGB(c.gb), c.big5) << c.gb;
  EXPECT_TRUE(driver.Records.empty());
}

TEST_F(LanguageConvertTest, CharactersWhoseFirstTraditionalFormIsNotBig5) {
  InstallGeneratedTable();
  struct Case {
    const char* gb;
    const char* big5;
  };
  const Case cases[] = {
      {"\xC6\xF4", "\xB1\xD2"},  // 启: 啟, not 啓
      {"\xB9\xB3", "\xB9\x5F"},  // 钩: 鉤, not 鈎
      {"\xB2\xA7", "\xB2\xDA"},  // 钵: 缽
      {"\xCA\xFA", "\xBD\xDD"},  // 竖: 豎
      {"\xD4\xCD", "\xC1\xDF"},  // 酝: 醞
      {"\xC8\xFE", "\xB0\xD1"},  // 叁: 參, a variant of our own
      {"\xA1\xDC", "\xA1\xD8"},  // ≤: ≦, the Big5 form of the sign
      {"\xC3\xB8", "?"},         // 酶 has no Big5 form
  };
  for (const auto& c : cases) EXPECT_EQ(ConvertGBToBIG5(c.gb), c.big5) << c.gb;
}

TEST_F(LanguageConvertTest, GB2312RoundTripThroughBig5KeepsEveryCharacterBig5Holds) {
  InstallGeneratedTable();
  // Every character of the GB2312 symbol and character rows that the table
  // gives a Big5 form comes back, unless another GB character shares that
  // form (后 and 後 are both 後 in Big5; the simplified one comes back), or
  // it is a rarer variant whose Big5 form has its own simplified form.
  // The generated lines name their GB code: "GBB0A1=$B0DA".
  const std::map<AnsiString, AnsiString> variantsBack = {
      {"\xE2\xC5", "\xD3\xE0"},  // 馀: 餘, back as 余
      {"\xE4\xC9", "\xC9\xF2"},  // 渖: 瀋, back as 沈
      {"\xEF\xF1", "\xD6\xD3"},  // 锺: 鍾, back as 钟
  };
  std::set<AnsiString> tableless;
  std::istringstream file(ReadFileBytes(LANGUAGE_TABLE_FILE));
  for (std::string line; std::getline(file, line);)
    if (line.size() == 13 && line.compare(0, 2, "GB") == 0 && line.compare(6, 6, "=$0000") == 0)
      tableless.insert(line.substr(2, 4));
  ASSERT_GT(tableless.size(), 500u);
  int held = 0, shared = 0;
  for (unsigned lead = 0xA1; lead <= 0xF7; ++lead) {
    if (lead >= 0xAA && lead <= 0xAF) continue;
    for (unsigned trail = 0xA1; trail <= 0xFE; ++trail) {
      if (tableless.count(IntToHex(int(lead << 8 | trail), 4))) continue;
      const AnsiString gb{char(lead), char(trail)};
      const AnsiString big5 = ConvertGBToBIG5(gb);
      ++held;
      const AnsiString back = ConvertBIG5ToGB(big5);
      if (back == gb) continue;
      if (auto it = variantsBack.find(gb); it != variantsBack.end()) {
        EXPECT_EQ(back, it->second);
        continue;
      }
      ++shared;
      EXPECT_EQ(ConvertGBToBIG5(back), big5) << "GB " << std::hex << (lead << 8 | trail) << " lost";
    }
  }
  EXPECT_GT(held, 6900);
  EXPECT_LT(shared, held / 50);
  EXPECT_TRUE(driver.Records.empty());
}

TEST_F(LanguageConvertTest, LongTextsConvertAsTheirStepsDo) {
  InstallGeneratedTable();
  // Long texts take the wide path; each step (a byte, a pair) converted
  // alone gives the same bytes. The text mixes ASCII, runs of GB2312 and
  // Big5 pairs, symbol rows, GBK areas, low Big5 trails, the euro sign, a
  // lead before 0x7F or 0xFF, bytes 0x80-0xA0 and the GB user rows.
  std::mt19937 random(950);
  auto byte = [&random](int low, int high) {
    return char(std::uniform_int_distribution<int>(low, high)(random));
  };
  AnsiString text;
  while (text.size() < 200000) {
    const int kind = std::uniform_int_distribution<int>(0, 9)(random);
    const int count = std::uniform_int_distribution<int>(1, kind < 5 ? 20 : 3)(random);
    for (int k = 0; k < count; ++k) {
      if (kind < 3)
        text += {byte(0xB0, 0xF7), byte(0xA1, 0xFE)};
      else if (kind == 3)
        text += {byte(0xA1, 0xA9), byte(0xA1, 0xFF)};
      else if (kind == 4)
        text += byte(0x20, 0x7E);
      else if (kind == 5)
        text += {byte(0x81, 0xFE), byte(0x40, 0x7E)};
      else if (kind == 6)
        text += "\x80";
      else if (kind == 7)
        text += {byte(0x81, 0xFE), '\x7F'};
      else if (kind == 8)
        text += {byte(0xA1, 0xFE), byte(0x80, 0xA0)};
      else
        text += {byte(0xF8, 0xFE), byte(0xA1, 0xFE)};
    }
  }
  text += "\xB0";  // a lead at the very end
  for (const bool fromGB : {true, false}) {
    const auto convert = fromGB ? ConvertGBToBIG5 : ConvertBIG5ToGB;
    AnsiString expected;
    for (size_t i = 0; i < text.size();) {
      const AnsiString rest = text.substr(i, 2);
      const bool pair =
          !(fromGB && rest[0] == '\x80') && (fromGB ? IsGBDoubleByte(rest) : IsBIG5DoubleByte(rest));
      expected += convert(text.substr(i, pair ? 2 : 1));
      i += pair ? 2 : 1;
    }
    const AnsiString result = convert(text);
    ASSERT_EQ(result.size(), expected.size()) << fromGB;
    EXPECT_TRUE(result == expected) << fromGB;
  }
  // Euro signs make the GB to Big5 result longer than its input.
  const AnsiString euros = AnsiString(5000, '\x80') + "\xB9\xFA" + AnsiString(100, 'a');
  const AnsiString big5 = ConvertGBToBIG5(euros);
  ASSERT_EQ(big5.size(), 10000u + 2 + 100);
  EXPECT_EQ(big5.substr(9998, 4), "\xA3\xE1\xB0\xEA");
  EXPECT_EQ(ConvertBIG5ToGB(big5), euros);
}

TEST_F(LanguageConvertTest, EntriesArePlacedByTheirPositionAmongTakenLines) {
  // A Big5 table of two slots and a GB table of three; a stray line among the
  // GB entries takes the place of the entry after it, and the last GB line
  // falls outside the table.
  InstallTable(
      "[BIG5]\r\n"
      "BIG5A140=$B0A1\r\n"
      "\r\n"
      "   \t\r\n"
      "BIG5 anything=XB0A2=ignored\r\n"
      "[GB]\n"
      "GBA1A1=$A440\n"
      "Note=$A441\n"
      "GBA1A2=$A442\r"
      "GBA1A3=$A443\n");
  LoadLanguageTable();
  EXPECT_EQ(BIG5TableCount(), 2);
  EXPECT_EQ(GBTableCount(), 3);
  EXPECT_EQ(ConvertBIG5ToGB("\xA1\x40\xA1\x41"), "\xB0\xA1\xB0\xA2");
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA1"), "\xA4\x40");
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA2"), "\xA4\x41");  // the stray line's value
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA3"), "\xA4\x42");  // shifted by one
  // Beyond the tables: the system conversion.
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA4"), System(936, 950, "\xA1\xA4"));
  EXPECT_EQ(ConvertBIG5ToGB("\xA1\x42"), System(950, 936, "\xA1\x42"));
  // A3 E1 lies beyond the two Big5 slots: the system gives the euro sign too.
  EXPECT_EQ(ConvertBIG5ToGB("\xA3\xE1"), "\x80");
}

TEST_F(LanguageConvertTest, AnEmptyEntryTakesTheSystemConversion) {
  InstallTable("GBA1A1=$0000\nGBA1A2=$0041\nGBA1A3=$2020\n");
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA1"), System(936, 950, "\xA1\xA1"));
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA2"), AnsiString("\x00\x41", 2));  // one byte above 0x20 is a code
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA3"), System(936, 950, "\xA1\xA3"));
}

TEST_F(LanguageConvertTest, ABadEntryNamesTheFileAndLineAndKeepsWhatWasRead) {
  InstallTable("[GB]\nGBA1A1=$A440\nGBA1A2=$a441\nGBA1A3=$A442\n");
  try {
    ConvertGBToBIG5("\xA1\xA1");
    FAIL() << "no exception";
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message.find("Language"), AnsiString::npos) << e.Message;
    EXPECT_NE(e.Message.find("line 3"), AnsiString::npos) << e.Message;
  }
  // No second load: the first entry stays, the others take the system.
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA1"), "\xA4\x40");
  EXPECT_EQ(ConvertGBToBIG5("\xA1\xA3"), System(936, 950, "\xA1\xA3"));
  EXPECT_EQ(GBTableCount(), 3);
}

TEST_F(LanguageConvertTest, AFileFarLargerThanATableIsRefused) {
  InstallTable(std::string(17u << 20, '\n'));
  try {
    LoadLanguageTable();
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_NE(e.Message.find("too large"), AnsiString::npos) << e.Message;
  }
  EXPECT_FALSE(LanguageTableLoaded());
}

TEST_F(LanguageConvertTest, MissingFileShowsTheMessageAtEveryConversion) {
  // The client folder has no file, nor has the test program's folder.
  ASSERT_FALSE(FileExists(IncludeTrailingBackslash(ProgramFolder()) + "Language"));
  const AnsiString pair = "\xB0\xA1";
  EXPECT_EQ(ConvertGBToBIG5(pair), System(936, 950, pair));
  EXPECT_EQ(ConvertBIG5ToGB("\xB0\xEA"), System(950, 936, "\xB0\xEA"));
  ASSERT_EQ(driver.Records.size(), 2u);
  for (const auto& r : driver.Records) EXPECT_EQ(r.Text, "Can't find file Language !!");
  EXPECT_FALSE(LanguageTableLoaded());
}

TEST(LanguageIndex, Areas) {
  struct Case {
    const char* bytes;
    int gb;
    int big5;
  };
  const Case cases[] = {
      {"\xA1\xA1", 0, 63},
      {"\xA9\xFE", 845, 8 * 157 + 156},
      {"\xAA\xA1", -1, 9 * 157 + 63},  // rows AA-AF: no GB index
      {"\xB0\xA1", 1410, 15 * 157 + 63},
      {"\xF7\xFE", 8177, 86 * 157 + 156},
      {"\x81\x40", 8178, -32 * 157},
      {"\xA0\xFE", 14289, -1 * 157 + 156},
      {"\xAA\x40", 14290, 9 * 157},
      {"\xFE\xA0", 22534, -1},
      {"\xA8\x40", 22535, 7 * 157},
      {"\xA9\xA0", 22728, -1},
      {"\xA1\x40", -1, 0},
      {"\xA1\x7E", -1, 62},
      {"\xA3\xE1", 2 * 94 + 64, 441},
      {"\xFE\xFE", -1, 14757},
      {"\xF8\xA1", -1, 87 * 157 + 63},
      {"\xA1\x80", -1, -1},
      {"A", -1, -1},
      {"", -1, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GBTableIndex(c.bytes), c.gb) << c.bytes;
    EXPECT_EQ(BIG5TableIndex(c.bytes), c.big5) << c.bytes;
  }
}

TEST(LanguageIndex, DoubleByteTests) {
  struct Case {
    AnsiString bytes;
    bool gb, big5;
  };
  const Case cases[] = {
      {"\x81\x40", true, true},
      {"\x80\x40", false, true},
      {"\xB0\x7F", false, false},
      {"\xB0\x30", true, false},
      {"\xA1\xA1", true, true},
      {"\xA1\xFF", true, false},
      {AnsiString("\xA1\x00", 2), true, false},
      {"\xB0", false, false},
      {"AB", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsGBDoubleByte(c.bytes), c.gb) << c.bytes;
    EXPECT_EQ(IsBIG5DoubleByte(c.bytes), c.big5) << c.bytes;
  }
}

TEST(LanguageIndex, HexCodes) {
  EXPECT_EQ(HexCodeToInt("$B9FA"), 0xB9FA);
  EXPECT_EQ(HexCodeToInt("?0041=x"), 0x0041);  // the first character is not read
  EXPECT_EQ(HexCodeToInt("$123456"), 0x1234);
  for (const char* bad : {"$b9fa", "$B9F", "", "$B9 A", "$G000"})
    EXPECT_THROW(HexCodeToInt(bad), EConvertError) << bad;
  EXPECT_EQ(CodeToDoubleByte(0xB9FA), "\xB9\xFA");
  EXPECT_EQ(CodeToDoubleByte(0x0041), AnsiString("\x00\x41", 2));
  EXPECT_EQ(CodePageToWideChar(936, "\xB9\xFA"), u'\u56FD');
  EXPECT_EQ(CodePageToWideChar(950, "\xB0\xEA"), u'\u570B');
  EXPECT_EQ(CodePageToWideChar(936, ""), 0);
  EXPECT_EQ(WideCharToCodePage(950, u'\u570B'), "\xB0\xEA");
  EXPECT_EQ(WideCharToCodePage(936, u'\u20AC'), "\x80");
  EXPECT_EQ(WideCharToCodePage(950, u'A'), "A");
}

}  // namespace
}  // namespace dizo
