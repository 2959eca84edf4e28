// The local data dictionary writer: its files read back as client datasets,
// with the demo rows in each language's code page.
#include "tools/dictionary/DictionaryWriter.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestFolder.h"

using namespace vcl;

namespace {

// Each test gets its own folder, removed with its contents when the fixture is destroyed.
struct DictionaryWriter : ::testing::Test {
  std::string folder = test::MakeTestFolder("dictionary");
  ~DictionaryWriter() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  AnsiString File(const char* name) { return folder + "/" + name; }
};

// The values of one column over the rows that pass filter.
std::vector<AnsiString> Column(const AnsiString& file, const char* column, const AnsiString& filter = "") {
  // Loads the file into a new dataset on each call, so one call's filter cannot affect the next.
  // Nulls are returned as the text <null> to keep them apart from empty strings.
  TClientDataSet ds(nullptr);
  ds.SetFilter(filter);
  ds.SetFiltered(!filter.empty());
  ds.LoadFromFile(file);
  std::vector<AnsiString> values;
  for (ds.First(); !ds.Eof(); ds.Next())
    values.push_back(ds.FieldByName(column)->IsNull() ? "<null>" : ds.FieldByName(column)->AsString());
  return values;
}

TEST_F(DictionaryWriter, RowsReadBackWithNullsApartFromEmptyTexts) {
  // The second row has one value for three columns: the missing ones, B and C, must read back as
  // null, while the empty text in the first row stays empty.
  demodict::WriteDictionaryFile(File("t.cds"), {"A", "B", "C"},
                                {{"1", std::nullopt, ""}, {"2"}, {"3", "x", "y"}});
  EXPECT_EQ(Column(File("t.cds"), "B"), (std::vector<AnsiString>{"<null>", "<null>", "x"}));
  EXPECT_EQ(Column(File("t.cds"), "C"), (std::vector<AnsiString>{"", "<null>", "y"}));
  // A row may be shorter than the column list but not longer.
  EXPECT_THROW(demodict::WriteDictionaryFile(File("u.cds"), {"A"}, {{"1", "2"}}), Exception);
}

TEST_F(DictionaryWriter, DemoDictionariesOfTheThreeLanguageTypes) {
  demodict::WriteDemoDictionaries(folder);
  for (const char* lang : {"CHS", "CHT", "ENG"})
    for (const char* kind : {"DDFD", "DDFM", "DDOBJ"})
      EXPECT_TRUE(FileExists(File("") + kind + lang + ".cds")) << kind << lang;

  const AnsiString program = "UPPER(MN002) = 'DIZO27'";
  // The order counts here, since the next checks pick rows by index: 1 is TA012 and 2 is TA006.
  EXPECT_EQ(Column(File("DDFDCHS.cds"), "MN004", program),
            (std::vector<AnsiString>{"TA005", "TA012", "TA006", "TB004C3"}));
  EXPECT_EQ(Column(File("DDFDCHS.cds"), "MN007", program)[1], "0");
  EXPECT_EQ(Column(File("DDFDCHS.cds"), "MN008", program)[2], "4");
  // From C++20 on, u8 literals consist of char8_t, hence the cast to const char*.
  EXPECT_EQ(Column(File("DDFDCHS.cds"), "MN006")[0],
            Utf8ToAnsi(reinterpret_cast<const char*>(u8"变更理由"), 936));
  EXPECT_EQ(Column(File("DDFDCHT.cds"), "MN006")[0],
            Utf8ToAnsi(reinterpret_cast<const char*>(u8"變更理由"), 950));
  // Repeats the check above with literal bytes, so that an error in Utf8ToAnsi, which made the
  // expected value there, cannot hide.
  EXPECT_EQ(Column(File("DDFDCHT.cds"), "MN006")[0], "\xC5\xDC\xA7\xF3\xB2\x7A\xA5\xD1");  // Big5 bytes
  EXPECT_EQ(Column(File("DDFDENG.cds"), "MN006")[0], "Change Reason");
  EXPECT_EQ(Column(File("DDFDENG.cds"), "MN009")[0], "Why the bill of materials changes");

  EXPECT_EQ(Column(File("DDFMCHS.cds"), "MP005", "MP003 = 'TB004C3'"),
            (std::vector<AnsiString>{"P", "M", "S", "Y", "F", "O"}));
  // No filter is given, so index 3 counts from the start of the whole file, and rows added ahead
  // of it would shift it.
  EXPECT_EQ(Column(File("DDFMENG.cds"), "MP006")[3], "Phantom");

  // The level is put in upper case to match UPPER(MO002); each of the three must have at least one
  // row.
  for (const char* level : {"Radical", "Double", "DIZO27"})
    EXPECT_FALSE(Column(File("DDOBJENG.cds"), "MO003", "UPPER(MO002) = '" + UpperCase(level) + "'").empty())
        << level;
  // The comparison with a list of one also fails if btnQuenda appears in a second row.
  EXPECT_EQ(Column(File("DDOBJENG.cds"), "MO006", "MO003 = 'btnQuenda'"),
            (std::vector<AnsiString>{"Sign-off"}));
}

}  // namespace
