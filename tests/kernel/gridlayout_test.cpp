// Grid layout files: writing and reading a dataset's section, the per-user
// file and the common one, bad entries, and folder names that are refused.
#include "kernel/GridLayout.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Strings.h"
#include "tests/kernel/ConfigFixture.h"

namespace dizo::test {
namespace {

using namespace vcl;

// Each test starts from a registry that names C:\Erp as the client path and an open dataset
// cdsMain with two text fields and a number. Their order and display widths, 4, 11 and 10, are
// what the layouts are compared with, and the dataset's name becomes the section in the layout
// file.
class GridLayoutTest : public ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    WriteRegistry({{"ClientPath", "C:\\Erp"}});
    ds_ = std::make_unique<TClientDataSet>(nullptr);
    ds_->SetName("cdsMain");
    ds_->FieldDefs().Add("TA001", ftString, 4);
    ds_->FieldDefs().Add("TA002", ftString, 11);
    ds_->FieldDefs().Add("TA010", ftFloat, 0);
    ds_->CreateDataSet();
  }
  void TearDown() override {
    ds_.reset();
    ConfigFixture::TearDown();
  }
  TField* F(const char* name) { return ds_->FieldByName(name); }
  TFloatField* Amount() { return static_cast<TFloatField*>(F("TA010")); }
  std::vector<AnsiString> Order() {
    std::vector<AnsiString> names;
    for (TField* f : ds_->Fields()) names.push_back(f->FieldName);
    return names;
  }
  std::unique_ptr<TClientDataSet> ds_;
};

TEST_F(GridLayoutTest, GridViewFolderFromTheClientIniOrBelowTheClientPath) {
  EXPECT_EQ(GridViewFolder(), "C:\\Erp\\c_Data\\");
  WriteFile("C:\\Erp\\ZaradaC.ini", "[Client Components]\r\nGridViewDataPath=D:\\Views\\\r\n");
  EXPECT_EQ(GridViewFolder(), "D:\\Views\\");
  // Without the client path the ini is not found either, so the folder is empty though ZaradaC.ini
  // still exists.
  WriteEmptyRegistry();
  EXPECT_EQ(GridViewFolder(), "");
}

TEST_F(GridLayoutTest, FolderAndSection) {
  EXPECT_EQ(GridLayoutFolder("C:\\Erp\\c_Data", ""), "C:\\Erp\\c_Data\\");
  EXPECT_EQ(GridLayoutFolder("C:\\Erp\\c_Data\\", "DS"), "C:\\Erp\\c_Data\\DS\\");
  TClientDataSet body(nullptr);
  body.SetName("cdsBody1");
  // An index of -1 adds no number to the section; cdsMain takes none even when one is given.
  EXPECT_EQ(GridLayoutSection(&body, -1), "cdsBody1");
  EXPECT_EQ(GridLayoutSection(&body, 2), "cdsBody1_2");
  EXPECT_EQ(GridLayoutSection(ds_.get(), 2), "cdsMain");
}

TEST_F(GridLayoutTest, UserIdsThatCouldLeaveTheFolderAreRefused) {
  for (const char* id : {"..", ".", "a\\b", "../x", "a/b", "C:", "x\ty"}) {
    SCOPED_TRACE(id);
    // The id becomes a folder name, so separators, a drive colon, a control character and dot
    // names are refused. Loading refuses them as well, although it passes over a missing file
    // without an exception.
    EXPECT_THROW(GridLayoutFolder("C:\\Erp\\c_Data\\", id), EInOutError);
    EXPECT_THROW(SaveGridLayout(id, "DIZO27C", ds_.get(), -1), EInOutError);
    EXPECT_THROW(LoadGridLayout(id, "DIZO27C", ds_.get(), -1), EInOutError);
  }
  EXPECT_FALSE(DirectoryExists("C:\\x"));
}

TEST_F(GridLayoutTest, WrittenAndReadBack) {
  F("TA002")->SetDisplayWidth(30);
  Amount()->DisplayFormat = "#,##0.00";
  // Moving TA010 to the front pushes TA001 to position 1 and TA002 to 2, as the saved entries
  // show.
  F("TA010")->SetIndex(0);
  SaveGridLayout("DS", "DIZO27C", ds_.get(), -1);

  AnsiString file = "C:\\Erp\\c_Data\\DS\\DIZO27C.ugs";
  ASSERT_TRUE(FileExists(file));
  TMemIniFile ini(file);
  // An entry is position;width;format. The format part is written for the number field, while the
  // text fields have two parts.
  EXPECT_EQ(ini.ReadString("cdsMain", "TA010", ""), "0;10;#,##0.00");
  EXPECT_EQ(ini.ReadString("cdsMain", "TA001", ""), "1;4");
  EXPECT_EQ(ini.ReadString("cdsMain", "TA002", ""), "2;30");

  // A second dataset of the same name with the fields in their first order and widths, so that
  // what is checked after loading can only come from the file.
  TClientDataSet other(nullptr);
  other.SetName("cdsMain");
  other.FieldDefs().Add("TA001", ftString, 4);
  other.FieldDefs().Add("TA002", ftString, 11);
  other.FieldDefs().Add("TA010", ftFloat, 0);
  other.CreateDataSet();
  LoadGridLayout("DS", "DIZO27C", &other, -1);
  EXPECT_EQ(other.Fields()[0]->FieldName, "TA010");
  EXPECT_EQ(other.FieldByName("TA002")->DisplayWidth(), 30);
  EXPECT_EQ(static_cast<TFloatField*>(other.FieldByName("TA010"))->DisplayFormat, "#,##0.00");
}

TEST_F(GridLayoutTest, SavingTwiceReplacesTheSectionAndOtherSectionsStay) {
  // GONE is no field of the dataset and has to vanish, so updating the known keys alone would not
  // do; cdsBody1 in the same file stays.
  WriteFile("C:\\Erp\\c_Data\\DS\\DIZO27C.ugs", "[cdsBody1]\r\nTB003=0;8\r\n[cdsMain]\r\nGONE=5;5\r\n");
  SaveGridLayout("DS", "DIZO27C", ds_.get(), -1);
  SaveGridLayout("DS", "DIZO27C", ds_.get(), -1);
  TMemIniFile ini("C:\\Erp\\c_Data\\DS\\DIZO27C.ugs");
  EXPECT_FALSE(ini.ValueExists("cdsMain", "GONE"));
  EXPECT_EQ(ini.ReadString("cdsBody1", "TB003", ""), "0;8");
  TStringList keys;
  ini.ReadSection("cdsMain", &keys);
  EXPECT_EQ(keys.Count(), 3);
}

TEST_F(GridLayoutTest, EmptyFormatIsWrittenWithTrailingSeparatorAndKeepsTheFieldsFormat) {
  SaveGridLayout("", "DIZO27C", ds_.get(), -1);
  TMemIniFile ini("C:\\Erp\\c_Data\\DIZO27C.ugs");
  EXPECT_EQ(ini.ReadString("cdsMain", "TA010", ""), "2;10;");
  // Changed after the save: the empty third part in the file must not clear it on loading.
  Amount()->DisplayFormat = "0.000";
  LoadGridLayout("", "DIZO27C", ds_.get(), -1);
  EXPECT_EQ(Amount()->DisplayFormat, "0.000");
}

TEST_F(GridLayoutTest, UserFileFirstThenCommonThenNothing) {
  WriteFile("C:\\Erp\\c_Data\\DIZO27C.ugs", "[cdsMain]\r\nTA001=0;7\r\n");
  // DS has no file of its own yet, so the common one gives 7. Once the user's file exists it wins
  // with 9, and with neither file the width stays as it was set.
  LoadGridLayout("DS", "DIZO27C", ds_.get(), -1);
  EXPECT_EQ(F("TA001")->DisplayWidth(), 7);

  WriteFile("C:\\Erp\\c_Data\\DS\\DIZO27C.ugs", "[cdsMain]\r\nTA001=0;9\r\n");
  LoadGridLayout("DS", "DIZO27C", ds_.get(), -1);
  EXPECT_EQ(F("TA001")->DisplayWidth(), 9);

  F("TA001")->SetDisplayWidth(3);
  LoadGridLayout("XX", "OTHER", ds_.get(), -1);
  EXPECT_EQ(F("TA001")->DisplayWidth(), 3);
}

TEST_F(GridLayoutTest, FolderNamesAreFoundWithoutRegardToCase) {
  // The folders exist in lower case while c_Data and DS are asked for; a second folder beside them
  // would split the layouts.
  WriteFile("C:\\Erp\\c_data\\ds\\DIZO27C.ugs", "[cdsMain]\r\nTA001=0;6\r\n");
  LoadGridLayout("DS", "DIZO27C", ds_.get(), -1);
  EXPECT_EQ(F("TA001")->DisplayWidth(), 6);
  SaveGridLayout("DS", "DIZO27C", ds_.get(), -1);
  // One folder: the save went into the existing one.
  EXPECT_EQ(TMemIniFile("C:\\Erp\\c_data\\ds\\DIZO27C.ugs").ReadString("cdsMain", "TA002", ""), "1;11");
}

TEST_F(GridLayoutTest, BadEntriesSkipOnlyTheirField) {
  struct Case {
    const char* value;
    int width;  // expected TA002 width afterwards (default 11)
  };
  // Position and width must both be numbers and the width not negative. A third part does no harm
  // to a text field, so 1;30;junk still gives 30.
  const Case cases[] = {{"x;30", 11}, {"1;wide", 11}, {"1;-4", 11}, {"", 11}, {"1", 11}, {"1;30;junk", 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Width 0 brings back the field's own width, 11, so a result of 11 shows that the entry was
    // skipped.
    F("TA002")->SetDisplayWidth(0);
    WriteFile("C:\\Erp\\c_Data\\DIZO27C.ugs",
              std::string("[cdsMain]\r\nTA002=") + c.value + "\r\nTA001=0;5\r\nNOSUCH=1;1\r\n");
    LoadGridLayout("", "DIZO27C", ds_.get(), -1);
    EXPECT_EQ(F("TA002")->DisplayWidth(), c.width);
    // TA001 stands between the bad entry and the unknown NOSUCH; neither may stop it from being
    // read.
    EXPECT_EQ(F("TA001")->DisplayWidth(), 5);
    F("TA001")->SetDisplayWidth(0);
  }
  // A position past the end puts the field last.
  WriteFile("C:\\Erp\\c_Data\\DIZO27C.ugs", "[cdsMain]\r\nTA001=99;4\r\n");
  LoadGridLayout("", "DIZO27C", ds_.get(), -1);
  EXPECT_EQ(Order(), (std::vector<AnsiString>{"TA002", "TA010", "TA001"}));
}

TEST_F(GridLayoutTest, AnUnnamedDatasetIsSkipped) {
  TClientDataSet unnamed(nullptr);
  unnamed.FieldDefs().Add("A", ftString, 2);
  unnamed.CreateDataSet();
  // The name would be the section, so without one nothing is written and no file is made.
  SaveGridLayout("", "DIZO27C", &unnamed, -1);
  EXPECT_FALSE(FileExists("C:\\Erp\\c_Data\\DIZO27C.ugs"));
}

TEST_F(GridLayoutTest, Edition50UsesTheCommonFileWithoutFormats) {
  // Edition 50 makes no folders, so this one has to exist before saving.
  ASSERT_TRUE(ForceDirectories("C:\\Erp\\c_Data"));
  Amount()->DisplayFormat = "#,##0.00";
  SaveGridLayoutIn("C:\\Erp\\c_Data\\", "DS", "DIZO27C", ds_.get(), -1, 50);
  EXPECT_FALSE(FileExists("C:\\Erp\\c_Data\\DS\\DIZO27C.ugs"));
  TMemIniFile ini("C:\\Erp\\c_Data\\DIZO27C.ugs");
  // TA010 has a format, yet only position and width are written. On reading, the 0.0 in the file
  // is ignored too, while its width 12 is used.
  EXPECT_EQ(ini.ReadString("cdsMain", "TA010", ""), "2;10");
  WriteFile("C:\\Erp\\c_Data\\DIZO27C.ugs", "[cdsMain]\r\nTA010=2;12;0.0\r\n");
  LoadGridLayoutFrom("C:\\Erp\\c_Data\\", "DS", "DIZO27C", ds_.get(), -1, 50);
  EXPECT_EQ(Amount()->DisplayWidth(), 12);
  EXPECT_EQ(Amount()->DisplayFormat, "#,##0.00");
}

// Edition 5.0 takes the configured folder as it is: the file name follows
// it directly, and no folder is made for it.
TEST_F(GridLayoutTest, Edition50PutsTheFileNameRightAfterTheFolderAndMakesNoFolder) {
  ASSERT_TRUE(ForceDirectories("C:\\Erp"));
  SaveGridLayoutIn("C:\\Erp\\Grid", "DS", "DIZO27C", ds_.get(), -1, 50);
  EXPECT_EQ(TMemIniFile("C:\\Erp\\GridDIZO27C.ugs").ReadString("cdsMain", "TA002", ""), "1;11");
  EXPECT_FALSE(DirectoryExists("C:\\Erp\\Grid"));

  F("TA002")->SetDisplayWidth(3);
  LoadGridLayoutFrom("C:\\Erp\\Grid", "DS", "DIZO27C", ds_.get(), -1, 50);
  EXPECT_EQ(F("TA002")->DisplayWidth(), 11) << "read back from the same file";

  EXPECT_THROW(SaveGridLayoutIn("C:\\Erp\\NoSuch\\", "", "DIZO27C", ds_.get(), -1, 50), Exception);
  EXPECT_FALSE(DirectoryExists("C:\\Erp\\NoSuch"));
  // Edition 9.0 adds the backslash and makes the folders.
  SaveGridLayoutIn("C:\\Erp\\Grid", "DS", "DIZO27C", ds_.get(), -1, 90);
  EXPECT_TRUE(FileExists("C:\\Erp\\Grid\\DS\\DIZO27C.ugs"));
}

TEST_F(GridLayoutTest, SavingWithoutAGridFolderFails) {
  WriteEmptyRegistry();
  // Without registry values the folder is empty. Saving then has nowhere to write and throws,
  // while loading takes it as having no layout and just returns.
  EXPECT_THROW(SaveGridLayout("", "DIZO27C", ds_.get(), -1), EInOutError);
  EXPECT_NO_THROW(LoadGridLayout("", "DIZO27C", ds_.get(), -1));
}

}  // namespace
}  // namespace dizo::test
