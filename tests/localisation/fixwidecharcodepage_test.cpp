// The extension of code page 950: its pairs and characters through the
// platform's conversions (both directions, size queries, small buffers,
// other code pages untouched) and its installation by the ANSI code page
// and the registry option.
#include "localisation/FixWideCharCodepage.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "tests/TestFolder.h"

namespace dizo {
namespace {

using namespace vcl;

// The ANSI code page and the extension for one test; both restored after.
class Big5Extension : public ::testing::Test {
 protected:
  void SetUp() override {
    acp_ = GetACP();
    SetACP(950);
    folder_ = test::MakeTestFolder("dizo-big5");
    setenv("REGISTRY_FILE", (folder_ + "/registry.reg").c_str(), 1);
  }
  void TearDown() override {
    RemoveCodePageHooks();
    SetBig5Extension(nullptr);
    unsetenv("REGISTRY_FILE");
    SetACP(acp_);
    std::filesystem::remove_all(folder_);
  }
  // The registry with the option's data as the file writes it ("\"0\"",
  // "dword:00000000"); nullptr writes no value.
  void Option(const char* data) {
    AnsiString text = "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n";
    if (data != nullptr) text += AnsiString("\"UseKBIG5\"=") + data + "\r\n";
    WriteFileAtomic(folder_ + "/registry.reg", text);
  }
  static std::u16string ToWide(const std::string& bytes, UINT cp = 950) {
    const int n = MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string w(n, u'\0');
    EXPECT_EQ(MultiByteToWideChar(cp, 0, bytes.data(), int(bytes.size()), w.data(), n), n);
    return w;
  }
  static std::string ToBytes(const std::u16string& w, UINT cp = 950) {
    const int n = WideCharToMultiByte(cp, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string b(n, '\0');
    EXPECT_EQ(WideCharToMultiByte(cp, 0, w.data(), int(w.size()), b.data(), n, nullptr, nullptr), n);
    return b;
  }
  UINT acp_ = 936;
  std::string folder_;
};

TEST_F(Big5Extension, PairsAndCharactersBothWays) {
  const std::u16string plainA3E0 = ToWide("\xA3\xE0");
  ASSERT_TRUE(InstallCodePageHooks());
  struct Case {
    const char* bytes;
    std::u16string wide;
    bool back;  // the characters give the bytes again
  } cases[] = {
      {"\x81\x80", u"\uA001", true},
      {"\xFE\xA0", u"\uC07E", true},
      {"\xA3\xC0", u"\uC101", true},
      {"\xA3\xDF", u"\uC120", true},
      {"\xA3\xE1", u"\u20AC", true},  // the system's euro sign stays
      {"\xA3\xE2", u"\uC123", true},
      {"\xA3\xFE", u"\uC13F", true},
      {"\xFF\x80\x41", u"\uF8F8\u0080A", false},  // 0xFF is one byte
      {"A\x81\x80"
       "B",
       u"A\uA001B", true},
      {"\xA4\x40\x81\x80\xA4\x40", u"\u4E00\uA001\u4E00", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(ToWide(c.bytes), c.wide);
    EXPECT_EQ(ToWide(c.bytes, CP_ACP), c.wide) << "the ANSI code page is 950";
    if (c.back) {
      EXPECT_EQ(ToBytes(c.wide), c.bytes);
    }
  }
  EXPECT_EQ(ToWide("\xA3\xE0"), plainA3E0) << "A3 E0 is no extension pair";
  EXPECT_EQ(ToBytes(u"\uC121"), "?") << "nor is its place in the formula";
  EXPECT_EQ(ToBytes(u"\uA07F"), "?") << "low byte 7F has no pair";
  EXPECT_EQ(ToBytes(u"\uC122"), "?") << "the euro's place in the formula is not a pair";
}

TEST_F(Big5Extension, CountsBuffersAndTerminatedInput) {
  ASSERT_TRUE(InstallCodePageHooks());
  const std::u16string w = u"A\uA001B";
  EXPECT_EQ(WideCharToMultiByte(950, 0, w.data(), 3, nullptr, 0, nullptr, nullptr), 4)
      << "the size query counts both bytes";
  char buf[8] = "xxxxxxx";
  EXPECT_EQ(WideCharToMultiByte(950, 0, w.data(), 3, buf, 3, nullptr, nullptr), 0) << "too small fails";
  EXPECT_EQ(buf[3], 'x') << "nothing written past the buffer";
  EXPECT_EQ(WideCharToMultiByte(950, 0, w.data(), 3, buf, 4, nullptr, nullptr), 4);
  EXPECT_EQ(std::string(buf, 4),
            "A\x81\x80"
            "B");
  // A pair at the very end of a short buffer.
  char two[2];
  EXPECT_EQ(WideCharToMultiByte(950, 0, u"A\uA001", 2, two, 2, nullptr, nullptr), 0);
  char16_t wide[4] = {u'x', u'x', u'x', u'x'};
  EXPECT_EQ(MultiByteToWideChar(950, 0,
                                "\x81\x80"
                                "B",
                                3, wide, 1),
            0);
  EXPECT_EQ(wide[1], u'x');
  EXPECT_EQ(MultiByteToWideChar(950, 0,
                                "\x81\x80"
                                "B",
                                3, wide, 2),
            2);
  EXPECT_EQ(wide[0], u'\uA001');
  // Terminated input (-1) is corrected too, its NUL counted.
  EXPECT_EQ(MultiByteToWideChar(950, 0, "\x81\x80", -1, wide, 4), 2);
  EXPECT_EQ(wide[0], u'\uA001');
  EXPECT_EQ(wide[1], u'\0');
  char out[4];
  EXPECT_EQ(WideCharToMultiByte(950, 0, u"\uA001", -1, out, 4, nullptr, nullptr), 3);
  EXPECT_EQ(std::string(out, 3), std::string("\x81\x80\0", 3));
  // The default character is reported for the plain runs only.
  BOOL used = 1;
  EXPECT_EQ(WideCharToMultiByte(950, 0, u"\uA001", 1, out, 4, nullptr, &used), 2);
  EXPECT_FALSE(used);
  EXPECT_EQ(WideCharToMultiByte(950, 0, u"\uA001\u0E01", 2, out, 4, nullptr, &used), 3);
  EXPECT_TRUE(used);
}

TEST_F(Big5Extension, OtherCodePagesAndNoExtensionAreThePlainTables) {
  const std::u16string plain950 = ToWide("\x81\x80\xA3\xC0");
  const std::u16string plain936 = ToWide("\x81\x80", 936);
  ASSERT_TRUE(InstallCodePageHooks());
  EXPECT_NE(ToWide("\x81\x80\xA3\xC0"), plain950);
  EXPECT_EQ(ToWide("\x81\x80", 936), plain936) << "936 is untouched";
  EXPECT_EQ(ToBytes(u"\uA001", 936), ToBytes(u"\uA001", 936));
  RemoveCodePageHooks();
  EXPECT_EQ(GetBig5Extension(), nullptr);
  EXPECT_EQ(ToWide("\x81\x80\xA3\xC0"), plain950) << "removed: the plain table again";
}

TEST_F(Big5Extension, InstalledByTheAnsiCodePageAndTheOption) {
  struct Case {
    UINT acp;
    const char* option;  // nullptr: no value
    bool installed;
  } cases[] = {
      {950, "\"0\"", false}, {950, "\"1\"", true},           {950, "\"no\"", true},
      {950, nullptr, true},  {950, "dword:00000000", false}, {950, "dword:00000001", true},
      {950, "hex:30", true},  // binary data does not read "0"
      {936, "\"1\"", false}, {936, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.acp) + " " + (c.option ? c.option : "(none)"));
    SetACP(c.acp);
    Option(c.option);
    EXPECT_EQ(InstallCodePageHooks(), c.installed);
    EXPECT_EQ(GetBig5Extension() != nullptr, c.installed);
    RemoveCodePageHooks();
    EXPECT_EQ(GetBig5Extension(), nullptr);
  }
  // No registry key at all counts as wanted.
  SetACP(950);
  std::filesystem::remove(folder_ + "/registry.reg");
  EXPECT_TRUE(UseExtendedBIG5());
  // A registry file that cannot be read does not stop the library's load.
  WriteFileAtomic(folder_ + "/registry.reg", "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\r\n");
  EXPECT_NO_THROW(EXPECT_TRUE(InstallCodePageHooks()));
}

}  // namespace
}  // namespace dizo
