/*
 * Checks the reversible text form of a password: two hex digits per byte, each byte rotated by its
 * 1-based position. Fixed samples pin the format, and a round trip over many lengths shows that
 * the two directions undo each other. A fixture with a client folder then checks what malformed
 * text returns and what the exception dump for it may contain.
 */
#include "kernel/PasswordScramble.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

TEST(PasswordScramble, KnownFormsAndRotations) {
  // The byte at position n is rotated right by n bits: 0x61 by 1 gives b0, 0x62 by 2 gives 98,
  // 0x63 by 3 gives 6c.
  EXPECT_EQ(ScramblePassword("abc"), "b0986c");
  EXPECT_EQ(UnscramblePassword("b0986c"), "abc");
  EXPECT_EQ(UnscramblePassword("B0986C"), "abc");
  // Positions 8 and 16 are not rotated: their digits are the byte itself.
  std::string s = ScramblePassword("1234567A89abcdeB");
  EXPECT_EQ(s.substr(14, 2), "41");
  EXPECT_EQ(s.substr(30, 2), "42");
  // Counts wrap at 8, so 12 acts as 4 and swaps the two halves of 0x5a to 0xa5 in either
  // direction.
  struct Case {
    int value, count, left, right;
  } cases[] = {{0x61, 1, 0xc2, 0xb0},
               {0x80, 1, 0x01, 0x40},
               {0x5a, 8, 0x5a, 0x5a},
               {0x5a, 12, 0xa5, 0xa5},
               {0x01, 7, 0x80, 0x02}};
  for (const Case& c : cases) {
    EXPECT_EQ(RotateLeft8(vcl::Byte(c.value), c.count), c.left) << c.value << " " << c.count;
    EXPECT_EQ(RotateRight8(vcl::Byte(c.value), c.count), c.right) << c.value << " " << c.count;
  }
}

TEST(PasswordScramble, RoundTrips) {
  for (int n = 1; n <= 40; ++n) {
    std::string text;
    // The bytes cover more than printable text: for n = 23 the byte at i = 7 is (259 + 253) % 256
    // = 0, so a zero byte must not end the text.
    for (int i = 0; i < n; ++i) text += char((i * 37 + n * 11) % 256);
    EXPECT_EQ(UnscramblePassword(ScramblePassword(text)), text) << n;
  }
  EXPECT_EQ(ScramblePassword(""), ScramblePassword(EmptyPasswordMarker));
  EXPECT_EQ(UnscramblePassword(ScramblePassword("")), "");
}

class PasswordLogTest : public test::ConfigFixture {
 protected:
  // The text of every exception dump under the drives root.
  std::string Dumps() {
    std::string all;
    std::error_code ec;
    // With the error code, a drives folder that can't be opened gives an empty walk and so an
    // empty result instead of an exception.
    for (auto& e : std::filesystem::recursive_directory_iterator(root_ / "drives", ec))
      if (e.is_regular_file() && e.path().filename().string().find("VTERPGenerator") != std::string::npos)
        all += vcl::ReadFileBytes(e.path().string());
    return all;
  }
};

TEST_F(PasswordLogTest, MalformedStoredTexts) {
  WriteRegistry({{"ClientPath", "C:\\Erp\\"}});
  EXPECT_EQ(UnscramblePassword("b0986c7"), "abc");  // an odd last digit is ignored
  EXPECT_EQ(UnscramblePassword(""), "");
  EXPECT_EQ(Dumps(), "");
  EXPECT_EQ(UnscramblePassword("b0zz6c"), PasswordErrorMarker);
  std::string dump = Dumps();
  // The dump must hold the scrambled form of this name, and never the malformed input.
  EXPECT_NE(dump.find(ScramblePassword("DecodeSQLSa")), std::string::npos) << dump;
  EXPECT_EQ(dump.find("b0zz6c"), std::string::npos) << dump;
  EXPECT_EQ(UnscramblePassword("b0 86c"), PasswordErrorMarker);
}

}  // namespace
}  // namespace dizo
