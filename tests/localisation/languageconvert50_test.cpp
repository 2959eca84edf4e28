// The code-table conversions by edition 5.0's rules: the plain GB index,
// the narrower pair tests, the last byte paired with 0, no system fallback,
// the entry 0000 and the file only in the client folder.
#include <gtest/gtest.h>

#include "localisation/Language_Convert.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Dialogs.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

const char* const ClientFolder = "C:\\Zarada\\Client\\";

// A table whose GB entry k holds the code 0x5000 + k (entry 3 is 0000) and
// whose Big5 entry k holds 0xB101 + k.
std::string NumberedTable(int gbEntries, int big5Entries) {
  std::string text = "[BIG5]\r\n";
  char line[32];
  for (int k = 0; k < big5Entries; ++k) {
    std::snprintf(line, sizeof line, "BIG5%04X=$%04X\r\n", k, 0xB101 + k);
    text += line;
  }
  text += "[GB]\r\n";
  for (int k = 0; k < gbEntries; ++k) {
    std::snprintf(line, sizeof line, "GB%04X=$%04X\r\n", k, k == 3 ? 0 : 0x5000 + k);
    text += line;
  }
  return text;
}

class LanguageConvert50Test : public test::ConfigFixture {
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
  TScriptedModalDriver driver;
};

TEST_F(LanguageConvert50Test, GBStepsByTheirRules) {
  WriteFile(std::string(ClientFolder) + "Language", NumberedTable(1500, 10));
  struct Case {
    const char* in;
    std::string out;
  } cases[] = {
      {"\xB0\xA1", "\x55\x82"},                  // (B0 - A1) x 94 = entry 1410 = 0x5582
      {"\xA1\xA2", std::string("\x50\x01", 2)},  // entry 1
      {"\xA1\xA4", "\xA1\xA4"},                  // entry 3 is 0000: the pair stays
      {"\xB0\x41", "\xB0\x41"},                  // B0 41 is no pair: B0 copied, 41 next
      {"A\xB0", "A\xB0"},                        // a lead at the end is paired with 0: copied
      {"\xF8\xA1", "\xF8\xA1"},                  // lead F8 is no GB pair in 5.0
      {"\xF7\xFE", "\xF7\xFE"},                  // a pair beyond the table: bytes copied one by one
      {"\x80", "\xA3\xE1"},                      // the euro rule
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertGBToBIG5ByEdition(c.in, 50), c.out) << c.in;
  EXPECT_EQ(GBTableIndex("\xB0\xA1", 50), 1410);
  EXPECT_EQ(GBTableIndex("\xAA\xA1", 50), 846) << "no areas: the plain index";
  EXPECT_EQ(GBTableIndex("\xAA\xA1"), -1) << "edition 9.0 leaves that row out";
  EXPECT_FALSE(IsGBDoubleByte("\x81\x40", 50));
  EXPECT_TRUE(IsGBDoubleByte("\x81\x40"));
}

TEST_F(LanguageConvert50Test, Big5StepsByTheirRules) {
  WriteFile(std::string(ClientFolder) + "Language", NumberedTable(10, 200));
  EXPECT_EQ(ConvertBIG5ToGBByEdition("\xA1\x40", 50), "\xB1\x01");
  EXPECT_EQ(ConvertBIG5ToGBByEdition("\xA1\x41"
                                     "B",
                                     50),
            "\xB1\x02"
            "B");
  EXPECT_EQ(ConvertBIG5ToGBByEdition("\xA0\x40", 50), "\xA0\x40") << "lead A0 is no Big5 pair in 5.0";
  EXPECT_TRUE(IsBIG5DoubleByte("\xA0\x40"));
  EXPECT_FALSE(IsBIG5DoubleByte("\xA0\x40", 50));
  EXPECT_EQ(ConvertBIG5ToGBByEdition("\xA3\xE1", 50), "\x80") << "the euro rule";
  EXPECT_EQ(ConvertBIG5ToGBByEdition("\xA3\x40", 50), "\xA3\x40") << "beyond the table: no system fallback";
  EXPECT_NE(ConvertBIG5ToGB("\xA3\x40"), "\xA3\x40") << "edition 9.0 asks the system";
}

TEST_F(LanguageConvert50Test, TheFileOnlyInTheClientFolder) {
  // Edition 9.0 would also look beside the program; 5.0 only in the client folder.
  EXPECT_EQ(ConvertGBToBIG5ByEdition("\xB0\xA1", 50), "\xB0\xA1");
  ASSERT_EQ(driver.Records.size(), 1u);
  EXPECT_EQ(driver.Records[0].Text, "找不到 Language 档 !!");
  EXPECT_FALSE(LanguageTableLoaded());
}

}  // namespace
}  // namespace dizo
