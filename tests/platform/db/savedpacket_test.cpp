// Saved dataset files: every field type back as it was, null apart from
// empty, skipped row states, damaged files refused with their name and the
// offset of the fault, filters set before loading.
#include "platform/db/SavedPacket.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "tests/TestFolder.h"

using namespace vcl;

namespace {

// Saves a dataset to a file, loads the file into a second dataset and compares the two, or alters
// the bytes in between and expects the load to refuse them. The fixture makes a folder before each
// test and removes it afterwards. TwoRows produces a small known file and HeaderSize finds where
// its rows start, which lets the damage tests hit a chosen byte. A refused load must leave the
// dataset closed, and the tests on cut and damaged files also check the message.
struct SavedFile : ::testing::Test {
  std::string folder = test::MakeTestFolder("savedpacket");
  AnsiString file = folder + "/data.cds";
  ~SavedFile() override { std::system(("rm -rf '" + folder + "'").c_str()); }

  // One column of every type the files store.
  static void AllTypes(TClientDataSet& ds) {
    TFieldDefs& d = ds.FieldDefs();
    d.Add("S", ftString, 20, true);
    d.Add("FC", ftFixedChar, 4);
    d.Add("W", ftWideString, 10);
    d.Add("SI", ftSmallint);
    d.Add("I", ftInteger);
    d.Add("L", ftLargeint);
    d.Add("WD", ftWord);
    d.Add("B", ftBoolean);
    d.Add("F", ftFloat);
    d.Add("C", ftCurrency);
    d.Add("BC", ftBCD);
    d.Add("D", ftDate);
    d.Add("T", ftTime);
    d.Add("DT", ftDateTime);
    d.Add("M", ftMemo);
    d.Add("BL", ftBlob);
    d.Add("VB", ftVarBytes, 8);
    ds.CreateDataSet();
  }
  // Fields beyond the given values are not set and stay null; in the table of all types the
  // required field comes first, so even the shortest row has to pass one value.
  static void Row(TClientDataSet& ds, const std::vector<Variant>& values) {
    ds.Append();
    for (std::size_t i = 0; i < values.size(); ++i) ds.Fields()[int(i)]->SetAsVariant(values[i]);
    ds.Post();
  }
  AnsiString SavedBytes() { return ReadFileBytes(file); }
  void Write(const AnsiString& bytes) { WriteFileAtomic(file, bytes); }
  // A file of two text rows ("a", null) and ("", 7).
  AnsiString TwoRows() {
    TClientDataSet ds(nullptr);
    ds.FieldDefs().Add("Name", ftString, 10);
    ds.FieldDefs().Add("Qty", ftInteger);
    ds.CreateDataSet();
    Row(ds, {Variant("a"), Null()});
    Row(ds, {Variant(""), Variant(7)});
    ds.SaveToFile(file);
    return SavedBytes();
  }
  // The header's size is the two bytes at offset 16, read in the host's byte order; copying them
  // avoids an unaligned read. The first row starts at the offset it gives.
  static std::uint16_t HeaderSize(const AnsiString& bytes) {
    std::uint16_t n;
    std::memcpy(&n, bytes.data() + 16, 2);
    return n;
  }
};

TEST_F(SavedFile, EveryFieldTypeReadsBackWithNullApartFromEmpty) {
  TClientDataSet ds(nullptr);
  AllTypes(ds);
  const WideString wide = u"\u4E2D\u6587";
  // The memo of 70000 is longer than 16 bits can count (65535), 65000 does not fit a signed short,
  // and the blob starts with a zero byte, hence its explicit length of 3.
  Row(ds,
      {Variant("\xD6\xD0\xCE\xC4 text"), Variant("AB"), Variant(wide), Variant(short(-12)), Variant(123456),
       Variant(static_cast<long long>(1) << 40), Variant(static_cast<unsigned short>(65000)), Variant(true),
       Variant(2.5), Variant(Currency::FromScaled(123456789)), Variant(Currency::FromScaled(-5)),
       Variant::FromDateTime(46000), Variant::FromDateTime(0.75), Variant::FromDateTime(46000.5),
       Variant(AnsiString(70000, 'm')), Variant(AnsiString("\x00\x01\xFF", 3)),
       Variant(AnsiString("\x7F", 1))});
  // Empty texts and bytes and zero numbers, then nulls (the first field is
  // required, so it carries a value).
  Row(ds, {Variant(""), Variant(""), Variant(WideString()), Variant(short(0)), Variant(0),
           Variant(static_cast<long long>(0)), Variant(static_cast<unsigned short>(0)), Variant(false),
           Variant(0.0), Variant(Currency::FromScaled(0)), Variant(Currency::FromScaled(0)),
           Variant::FromDateTime(0), Variant::FromDateTime(0), Variant::FromDateTime(0), Variant(""),
           Variant(""), Variant("")});
  Row(ds, {Variant("n")});
  ds.SaveToFile(file);

  // Given no field definitions, so names, types, sizes and the required flag have to come from the
  // file.
  TClientDataSet back(nullptr);
  back.LoadFromFile(file);
  ASSERT_EQ(back.RecordCount(), 3);
  ASSERT_EQ(back.FieldCount(), ds.FieldCount());
  for (int i = 0; i < ds.FieldCount(); ++i) {
    EXPECT_EQ(back.Fields()[i]->FieldName, ds.Fields()[i]->FieldName);
    EXPECT_EQ(back.Fields()[i]->DataType(), ds.Fields()[i]->DataType()) << ds.Fields()[i]->FieldName;
    EXPECT_EQ(back.Fields()[i]->Size(), ds.Fields()[i]->Size()) << ds.Fields()[i]->FieldName;
  }
  EXPECT_TRUE(back.FieldByName("S")->Required);
  for (int r = 0; r < 3; ++r) {
    ds.SetRecNo(r + 1);
    back.SetRecNo(r + 1);
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const TField* a = ds.Fields()[i];
      const TField* b = back.Fields()[i];
      ASSERT_EQ(b->IsNull(), a->IsNull()) << "row " << r << " field " << a->FieldName;
      if (!a->IsNull()) {
        EXPECT_TRUE(b->AsVariant() == a->AsVariant()) << "row " << r << " field " << a->FieldName;
      }
    }
  }
  back.SetRecNo(2);
  EXPECT_FALSE(back.FieldByName("FC")->IsNull());
  EXPECT_EQ(back.FieldByName("M")->AsString(), "");
  back.SetRecNo(3);
  EXPECT_TRUE(back.FieldByName("FC")->IsNull());
  EXPECT_TRUE(back.FieldByName("M")->IsNull());
}

TEST_F(SavedFile, FileStartsWithTheSignatureAndSavesTheCurrentValuesOnly) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Name", ftString, 10);
  ds.CreateDataSet();
  Row(ds, {Variant("kept")});
  Row(ds, {Variant("gone")});
  // Makes both rows the unchanged base, so the edit, the delete and the new row that follow are
  // logged changes when the file is saved.
  ds.MergeChangeLog();
  ds.First();
  ds.Edit();
  ds.FieldByName("Name")->SetAsString("edited");
  ds.Post();
  ds.Last();
  ds.Delete();
  Row(ds, {Variant("new")});
  ds.SaveToFile(file);
  const AnsiString bytes = SavedBytes();
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), AnsiString("\x96\x19\xE0\xBD"));

  TClientDataSet back(nullptr);
  back.LoadFromFile(file);
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.FieldByName("Name")->AsString(), "edited");
  back.Next();
  EXPECT_EQ(back.FieldByName("Name")->AsString(), "new");
  // The loaded rows count as the base again: none of the three changes made before saving comes
  // back as a change.
  EXPECT_EQ(back.ChangeCount(), 0);
}

TEST_F(SavedFile, OriginalDeletedAndUnusedRowsAreSkipped) {
  // The first row is dropped for bits 1, 2 and 32 and kept for 4 and 8; 8 | 1 = 9 shows that one
  // dropping bit is enough.
  struct Case {
    Byte status;
    int rows;
  } cases[] = {{0, 2}, {1, 1}, {2, 1}, {4, 2}, {8, 2}, {32, 1}, {8 | 1, 1}};
  for (const Case& c : cases) {
    AnsiString bytes = TwoRows();
    bytes[HeaderSize(bytes)] = char(c.status);  // the first row's status
    Write(bytes);
    TClientDataSet back(nullptr);
    back.LoadFromFile(file);
    EXPECT_EQ(back.RecordCount(), c.rows) << "status " << int(c.status);
    back.Last();
    // The second row's 7 shows that the reader steps over the whole of a skipped row and goes on
    // at the right byte.
    EXPECT_EQ(back.FieldByName("Qty")->AsInteger(), 7);
  }
}

TEST_F(SavedFile, EveryTruncationIsRefusedNamingFileAndOffset) {
  const AnsiString bytes = TwoRows();
  // Starts with the empty file and stops one byte short of the whole; ADD_FAILURE does not end the
  // loop, so each length that loads is listed.
  for (std::size_t n = 0; n < bytes.size(); ++n) {
    Write(bytes.substr(0, n));
    TClientDataSet back(nullptr);
    try {
      back.LoadFromFile(file);
      ADD_FAILURE() << "a file cut to " << n << " bytes loaded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.find(file), AnsiString::npos) << e.Message;
      EXPECT_NE(e.Message.find("at offset "), AnsiString::npos) << e.Message;
    }
    EXPECT_FALSE(back.Active());
  }
}

TEST_F(SavedFile, DamagedBytesAreRefusedAtTheirOffset) {
  const AnsiString good = TwoRows();
  const std::size_t header = HeaderSize(good);
  // The reported offset need not be the altered one. The type lies at 18 + 1 + 4 + 2 = 25, past
  // the four letters of "Name", but is reported at 18, where the field's entry starts; a bad text
  // length at header + 2 is reported four bytes on, at header + 6.
  struct Case {
    const char* what;
    std::size_t at;
    Byte value;
    std::size_t reported;
  } cases[] = {
      {"signature", 1, 0x18, 0},
      {"version", 4, 9, 4},
      {"row count", 10, 0x7F, 10},
      {"header size", 16, Byte(header + 1), 16},
      {"first field's type", 18 + 1 + 4 + 2, 0x3F, 18},
      {"first field's variant", 18 + 1 + 4 + 2 + 2 + 1, 0x07, 18},
      {"null bits 3", header + 1, 0x03, header + 2},
      {"text length", header + 2, 0xF0, header + 6},
  };
  for (const Case& c : cases) {
    AnsiString bytes = good;
    bytes[c.at] = char(c.value);
    Write(bytes);
    TClientDataSet back(nullptr);
    // Opened with another structure first, so the closed state checked below must come from the
    // failed load and not from a dataset that was closed all along.
    back.FieldDefs().Add("Other", ftInteger);
    back.CreateDataSet();
    try {
      back.LoadFromFile(file);
      ADD_FAILURE() << c.what << ": loaded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(e.Message.find(file), AnsiString::npos) << c.what << ": " << e.Message;
      // The colon ends the number, so an expected 4 cannot match a reported 40.
      EXPECT_NE(e.Message.find("at offset " + IntToStr(static_cast<long long>(c.reported)) + ":"),
                AnsiString::npos)
          << c.what << ": " << e.Message;
    }
    EXPECT_FALSE(back.Active()) << c.what;
  }
}

TEST_F(SavedFile, TrailingBytesAndAMissingFileAreRefused) {
  Write(TwoRows() + "x");
  TClientDataSet back(nullptr);
  EXPECT_THROW(back.LoadFromFile(file), EDatabaseError);
  EXPECT_FALSE(back.Active());
  EXPECT_THROW(back.LoadFromFile(folder + "/none.cds"), Exception);
  EXPECT_FALSE(back.Active());
}

TEST_F(SavedFile, DatasetFieldsAreNotSaved) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Key", ftString, 4);
  ds.FieldDefs().Add("Lines", ftDataSet)->ChildDefs().Add("No", ftInteger);
  ds.CreateDataSet();
  EXPECT_THROW(ds.SaveToFile(file), EDatabaseError);
  EXPECT_FALSE(FileExists(file));
}

TEST_F(SavedFile, AFilterSetBeforeLoadingApplies) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("MN002", ftString, 20);
  ds.CreateDataSet();
  for (const char* name : {"dizo27", "Other", "DIZO27", "Dizo27x"}) Row(ds, {Variant(name)});
  ds.SaveToFile(file);

  TClientDataSet back(nullptr);
  // Set while the dataset has no fields yet, so the name in it can be resolved only once the file
  // supplies them. UPPER lets two of the four spellings match; the one with a trailing x still
  // differs.
  back.SetFilter("UPPER(MN002) = 'DIZO27'");
  back.SetFiltered(true);
  back.LoadFromFile(file);
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.FieldByName("MN002")->AsString(), "dizo27");
  back.Next();
  EXPECT_EQ(back.FieldByName("MN002")->AsString(), "DIZO27");
}

}  // namespace
