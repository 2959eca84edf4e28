// The language library: loaded by absolute path from the client folder,
// else from the program's folder, its errors, and its conversions, which
// agree byte for byte with the code-table routines over the same table.
#include "localisation/TranslatorU.h"

#include <dlfcn.h>

#include <gtest/gtest.h>
#include <cmath>

#include "kernel/knlLog.h"
#include "localisation/Language_Convert.h"
#include "platform/rtl/FileUtils.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo {
namespace {

using namespace vcl;

const char* const ClientFolder = "C:\\Zarada\\Client\\";

class TranslatorTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    SetACP(936);
    WriteRegistry({{"ClientPath", ClientFolder}});
  }
  void InstallLibrary(const std::string& bytes) {
    WriteFile(std::string(ClientFolder) + TranslatorLibraryName, bytes);
  }
  void InstallLibrary() { InstallLibrary(ReadFileBytes(ZARADA_CLIENT_DIR "/Rizavadozo.dll")); }
};

TEST_F(TranslatorTest, LoadsFromTheClientFolderAndConvertsBothWays) {
  InstallLibrary();
  EXPECT_EQ(TranslatorLibraryFolder(), ClientFolder);
  TTranslator translator;
  EXPECT_EQ(translator.LibraryFileName(), std::string(ClientFolder) + "Rizavadozo.dll");
  struct Case {
    AnsiString gb, big5;
  };
  const Case both[] = {
      {"\xB9\xFA\xBA\xF3\xB7\xA2", "\xB0\xEA\xAB\xE1\xB5\x6F"},  // 国后发 / 國後發
      {"\x80", "\xA3\xE1"},
      {"plain", "plain"},
      {"", ""},
      {AnsiString("a\0b", 3), AnsiString("a\0b", 3)},  // NUL bytes are text too
  };
  for (const auto& c : both) {
    EXPECT_EQ(translator.GBToBIG5(c.gb), c.big5) << c.gb;
    EXPECT_EQ(translator.BIG5ToGB(c.big5), c.gb) << c.gb;
  }
  EXPECT_EQ(translator.GBToBIG5("\xAA\xA1"), "\xFA\x40");
  EXPECT_EQ(translator.GBToBIG5("\xA8\xA6"), "e");
  EXPECT_EQ(translator.GBToBIG5("\x81\x30\x41"), "?A");
  EXPECT_EQ(translator.GBToBIG5("\xB0\x7F"), "\xB0\x7F");
  EXPECT_EQ(translator.GBToBIG5("x\xB9"), "x\xB9");
}

TEST_F(TranslatorTest, AgreesWithTheCodeTableRoutinesOnEveryPair) {
  InstallLibrary();
  WriteFile(std::string(ClientFolder) + "Language", ReadFileBytes(LANGUAGE_TABLE_FILE));
  UnloadLanguageTable();
  TTranslator translator;
  // Every lead and trail byte pair, each followed by an ASCII byte.
  AnsiString all;
  for (int lead = 0x80; lead <= 0xFF; ++lead)
    for (int trail = 0x40; trail <= 0xFF; ++trail) {
      all += char(lead);
      all += char(trail);
      all += 'z';
    }
  EXPECT_EQ(translator.GBToBIG5(all), ConvertGBToBIG5(all));
  EXPECT_EQ(translator.BIG5ToGB(all), ConvertBIG5ToGB(all));
  UnloadLanguageTable();
}

TEST_F(TranslatorTest, LoadFailures) {
  // Nowhere: neither the client folder nor the test program's folder has it.
  ASSERT_FALSE(FileExists(IncludeTrailingBackslash(ProgramFolder()) + TranslatorLibraryName));
  EXPECT_EQ(TranslatorLibraryFolder(), IncludeTrailingBackslash(ProgramFolder()));
  auto message = [](auto&& make) -> AnsiString {
    try {
      make();
    } catch (const Exception& e) {
      return e.Message;
    }
    return "no exception";
  };
  EXPECT_EQ(message([] { TTranslator t; }), "Load Library Rizavadozo.dll Error!");
  // A file that is no library.
  InstallLibrary("not a library");
  EXPECT_EQ(message([] { TTranslator t; }), "Load Library Rizavadozo.dll Error!");
  // A library without the two exports: the C maths library.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(static_cast<double (*)(double)>(&::cos)), &info), 0);
  InstallLibrary(ReadFileBytes(info.dli_fname));
  EXPECT_EQ(message([] { TTranslator t; }), "Get Library Procedure Address Error!");
}

}  // namespace
}  // namespace dizo
