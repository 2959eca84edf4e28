/*
 * Checks the store of voucher formats kept in UserDef.ini, looked up by program and name. The
 * constructor reads the file from a given client folder, or from the configured one, and lookups
 * are answered from the loaded formats. Changes are written to the file and are visible at once in
 * the same object, which the tests confirm by also reading the text and opening a second object.
 */
#include "kernel/UserDefIni.h"

#include <gtest/gtest.h>

#include "platform/rtl/Exceptions.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo::test {
namespace {

class UserDefIniTest : public ConfigFixture {};

TEST_F(UserDefIniTest, KeysAndLookups) {
  // An equals sign would end the key in an INI line, so each one in the name is replaced; two in a
  // row give two replacements.
  EXPECT_EQ(TUserDefIni::FormatKey("DIZO27", "a=b"), "DIZO27_a$EQUAL$b");
  EXPECT_EQ(TUserDefIni::FormatKey("P", "x==y"), "P_x$EQUAL$$EQUAL$y");
  WriteFile("C:\\Erp\\UserDef.ini",
            "[Other]\r\nDIZO27_V1=wrong\r\n[VoucherFormatDef]\r\nDIZO27_a$EQUAL$b=F1\r\nDIZO27_Plain=F2\r\n"
            "DIZO27_Empty=\r\n");
  TUserDefIni ini("C:\\Erp");
  EXPECT_EQ(ini.FileName, "C:\\Erp\\UserDef.ini");
  // Program and name match without regard to case, and only the one section counts. A key with an
  // empty value returns the empty text, while an absent key returns "<New>".
  struct Case {
    const char *program, *name, *format;
  } cases[] = {
      {"DIZO27", "a=b", "F1"},   {"dizo27", "PLAIN", "F2"},    {"DIZO27", "Empty", ""},
      {"DIZO27", "V1", "<New>"}, {"DIZO28", "Plain", "<New>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini.GetFormat(c.program, c.name), c.format) << c.name;
}

TEST_F(UserDefIniTest, MissingFileGivesNewFormats) {
  TUserDefIni ini("C:\\Erp\\");
  EXPECT_EQ(ini.Formats->Count(), 0);
  EXPECT_EQ(ini.GetFormat("DIZO27", "V"), "<New>");
}

TEST_F(UserDefIniTest, SetAndDeleteWriteTheFileAndReload) {
  WriteFile("C:\\Erp\\UserDef.ini", "; formats\r\n[VoucherFormatDef]\r\nP_Keep=K\r\n");
  TUserDefIni ini("C:\\Erp\\");
  ini.SetFormat("P", "a=b", "Fmt 1");
  EXPECT_EQ(ini.GetFormat("P", "a=b"), "Fmt 1");
  EXPECT_NE(ReadFile("C:\\Erp\\UserDef.ini").find("P_a$EQUAL$b=Fmt 1"), std::string::npos);
  EXPECT_EQ(TUserDefIni("C:\\Erp\\").GetFormat("P", "a=b"), "Fmt 1");

  // The marker is recognised in any letter case and removes the entry instead of storing it as a
  // format.
  ini.SetFormat("P", "a=b", "<new>");  // forgets the key
  EXPECT_EQ(ini.GetFormat("P", "a=b"), "<New>");
  EXPECT_EQ(ReadFile("C:\\Erp\\UserDef.ini").find("a$EQUAL$b"), std::string::npos);

  ini.DeleteFormat("P", "Keep");
  EXPECT_EQ(ini.GetFormat("P", "Keep"), "<New>");
  EXPECT_EQ(TUserDefIni("C:\\Erp\\").GetFormat("P", "Keep"), "<New>");
  // Rewriting the file must keep lines that are not formats, such as this comment.
  EXPECT_NE(ReadFile("C:\\Erp\\UserDef.ini").find("; formats"), std::string::npos);

  // A line break in the name would split the entry over two lines of the file, so it is refused.
  EXPECT_THROW(ini.SetFormat("P", "line\r\nbreak", "x"), vcl::EIniFileException);
}

TEST_F(UserDefIniTest, ClientFolderFromTheConfiguration) {
  WriteRegistry({{"ClientPath", "C:\\Erp"}});
  WriteFile("C:\\Erp\\UserDef.ini", "[VoucherFormatDef]\r\nP_V=F\r\n");
  TUserDefIni ini;
  EXPECT_EQ(ini.GetFormat("P", "V"), "F");

  // No client folder: nothing is read, and nothing is written to the current folder.
  WriteEmptyRegistry();
  TUserDefIni none;
  EXPECT_EQ(none.FileName, "");
  EXPECT_EQ(none.GetFormat("P", "V"), "<New>");
  EXPECT_THROW(none.SetFormat("P", "V", "F"), vcl::EInOutError);
}

}  // namespace
}  // namespace dizo::test
