// The edition 5.0 local data dictionary over dictionary files written by
// the demo dictionary writer: file names, the component dictionary by level
// and program (property kinds, refused rows), the field dictionary (labels,
// widths, hints, pick lists, positions, type words) and missing or broken
// files.
#include "edition5/DD.h"

#include <gtest/gtest.h>

#include "controls/FDbCheckBox.h"
#include "datamodules/dmRadical.h"
#include "platform/db/DataSource.h"
#include "platform/db/wwClientDataSet.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Buttons.h"
#include "platform/vcl/DBCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/wwDBComboBox.h"
#include "tests/kernel/ConfigFixture.h"
#include "tools/dictionary/DictionaryWriter.h"

namespace dizo {
namespace {

using namespace vcl;
using demodict::TDictionary;
using demodict::TRow;

// Checks how local dictionary files change a form and its dataset. The fixture sets the client
// path, then builds a form with bound controls and a data module with one dataset; names matter,
// because dictionary rows find their targets by them. A test fills a TDictionary, writes it to
// disk and calls ApplyDDObjects for component properties or CreateDDField for fields and pick
// lists. The results are read from the live controls and fields, including those that must stay
// unchanged.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

// Ends in a backslash, so folder and file names are appended directly.
const char* const kClient = "C:\\Zarada\\";
// Marks a column with no value, which is different from a text such as "0": a null width leaves
// the width alone, while "0" hides the field.
const std::nullopt_t null = std::nullopt;

// A data module of the root level that needs no server.
class TdmLocal : public TdmRadical {
  VCL_CLASS(TdmLocal, TdmRadical)
  using TdmRadical::TdmRadical;
  bool IsLocalServer() override { return true; }
};
VCL_IMPLEMENT_CLASS(TdmLocal)

class DDTest : public test::ConfigFixture {
 protected:
  void SetUp() override {
    ConfigFixture::SetUp();
    // The dictionary folder is derived from this registry value, so it has to be written before a
    // test calls the DD functions.
    WriteRegistry({{"ClientPath", kClient}});
    ForceDirectories(AnsiString(kClient) + "C_DATA\\");
    form = CreateForm<TForm>(nullptr);
    dm = CreateDataModule<TdmLocal>(nullptr);
    head = new TwwClientDataSet(dm);
    head->SetName("cdsMain");
    head->FieldDefs().Add("TA001", ftString, 4);
    head->FieldDefs().Add("TA005", ftString, 30);
    head->FieldDefs().Add("TA006", ftString, 30);
    head->FieldDefs().Add("TA012", ftString, 10);
    head->FieldDefs().Add("TA003", ftString, 8);
    head->FieldDefs().Add("TB004C3GXYZ", ftString, 1);  // twelve characters
    head->CreateDataSet();
    // Owned by the form although its dataset belongs to the data module; it links the two and must
    // exist before Bound is called.
    source = new TDataSource(form);
    source->SetName("dsMain");
    source->SetDataSet(head);
    edTA005 = Bound<TDBEdit>("edTA005", "TA005");
    combo = Bound<TwwDBComboBox>("cboTB004C3G", "TB004C3GXYZ");
    check = Bound<TDBCheckBox>("chkTA012", "TA012");
    radio = Bound<TDBRadioGroup>("rgTA006", "TA006");
    button = new TSpeedButton(form);
    button->SetName("btnQuery");
    button->SetParent(form);
    pgHead = new TPanel(form);
    pgHead->SetName("pgHead");
    pgHead->SetParent(form);
  }
  // The form goes first, so the controls and the data source let go of the dataset before the
  // module frees it. Both were created without an owner.
  void TearDown() override {
    form->Free();
    dm->Free();
    ConfigFixture::TearDown();
  }
  // Creates a control that the form both owns and shows, then ties it to a field. The name lets
  // dictionary rows and the control-type list find it.
  template <class T>
  T* Bound(const char* name, const char* field) {
    auto* c = new T(form);
    c->SetName(name);
    c->SetParent(form);
    c->SetDataSource(source);
    c->SetDataField(field);
    return c;
  }
  // Writes the dictionary files for one language key; calling it again restores files that a test
  // has removed or damaged.
  void Write(const TDictionary& d, const char* key = "ENG") {
    demodict::WriteDictionary(AnsiString(kClient) + "C_DATA\\", key, d);
  }
  // Builds a field row for program DIZO27. Label and width must be given, if only as null, while
  // position, hint and type word may be left out.
  static TRow Field(const char* dataset, const char* field, std::optional<AnsiString> label,
                    std::optional<AnsiString> width, std::optional<AnsiString> pos = null,
                    std::optional<AnsiString> hint = null, const char* type = "") {
    return {field, "DIZO27", dataset, field, type, label, width, pos, hint};
  }
  // The level is either a form level such as Radical or a program id; ApplyDDObjects picks rows by
  // it.
  static TRow Object(const char* level, const char* component, const char* path,
                     std::optional<AnsiString> value) {
    return {"1", level, component, "", path, value};
  }

  TForm* form = nullptr;
  TdmLocal* dm = nullptr;
  TwwClientDataSet* head = nullptr;
  TDataSource* source = nullptr;
  TDBEdit* edTA005 = nullptr;
  TwwDBComboBox* combo = nullptr;
  TDBCheckBox* check = nullptr;
  TDBRadioGroup* radio = nullptr;
  TSpeedButton* button = nullptr;
  TPanel* pgHead = nullptr;
};

TEST_F(DDTest, FolderAndFileNames) {
  EXPECT_EQ(DDDataDir(), "C:\\Zarada\\C_DATA\\");
  EXPECT_EQ(DDKey(), "ENG") << "no LangType: ENG";
  WriteFile(std::string(kClient) + "ZaradaC.ini", "[Client Components]\r\nLangType=CHT\r\n");
  // The key follows the ini file written since the first call, so a value remembered from that
  // call would fail here.
  EXPECT_EQ(DDKey(), "CHT");
  EXPECT_EQ(DDFieldFileName("CHT"), "C:\\Zarada\\C_DATA\\DDFDCHT.cds");
  EXPECT_EQ(DDPickListFileName("CHT"), "C:\\Zarada\\C_DATA\\DDFMCHT.cds");
  EXPECT_EQ(DDObjectFileName("CHT"), "C:\\Zarada\\C_DATA\\DDOBJCHT.cds");
}

TEST_F(DDTest, ComponentRowsByLevelAndProgram) {
  TDictionary d;
  d.Objects = {
      Object("radical", "btnQuery", "Hint", "level hint"),  // the level in another letter case
      Object("Radical", "btnQuery", "Caption", "level caption"),
      Object("DIZO27", "btnQuery", "Caption", "program caption"),  // the program row wins
      Object("DIZO27", "btnQuery", "Font.Color", "clRed"),
      Object("DIZO27", "btnQuery", "Font.Style", "[fsBold, fsItalic]"),
      Object("DIZO27", "pgHead", "Font.Charset", "GB2312_CHARSET"),
      Object("DIZO27", "pgHead", "NoSuch.Caption", "through a missing part"),
      Object("DIZO27", "pgHead", "Width", "321"),
      Object("DIZO27", "pgHead", "Hint", null),          // a null value is skipped
      Object("DIZO27", "btnQuery", "Tag", "12"),         // refused: not a text, font, colour or bound
      Object("DIZO27", "btnQuery", "Enabled", "False"),  // refused
      Object("DIZO27", "dsMain", "Tag", "3"),            // refused: not a control
      Object("DIZO27", "nothere", "Caption", "x"),
      Object("Double", "btnQuery", "Caption", "another level"),
  };
  Write(d);
  // Set explicitly so that the refused Enabled row would show up as a change to False.
  button->SetEnabled(true);
  // The level is applied before the program, and the later pass wins: the caption goes from "level
  // caption" to "program caption". The hint has no program row and keeps its level text.
  ApplyDDObjects("ENG", "Radical", form);
  EXPECT_EQ(button->Hint(), "level hint");
  EXPECT_EQ(button->Caption(), "level caption");
  ApplyDDObjects("ENG", "DIZO27", form);
  EXPECT_EQ(button->Caption(), "program caption");
  EXPECT_EQ(button->Font()->Color(), clRed);
  EXPECT_TRUE(button->Font()->Style().Contains(fsBold));
  EXPECT_TRUE(button->Font()->Style().Contains(fsItalic));
  // The constant's name in the row is turned into its number; GB2312_CHARSET is 134.
  EXPECT_EQ(pgHead->Font()->Charset(), 134);
  // The unknown part NoSuch is passed over, and the caption lands on the panel itself.
  EXPECT_EQ(pgHead->Caption(), "through a missing part");
  EXPECT_EQ(pgHead->Width(), 321);
  EXPECT_EQ(button->Tag, 0);
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(source->Tag, 0);
}

TEST_F(DDTest, FieldRowsLabelsWidthsHintsAndPickLists) {
  TDictionary d;
  d.Fields = {
      Field("cdsMain", "TA005", "Change Reason", "30", null, "Why"),
      Field("cdsMain", "TA012", null, "0"),  // width 0 hides
      Field("cdsMain", "TB004C3GXYZ", "Item Type", "12"),
      Field("cdsMain", "TA006", "Remark", null),
      Field("cdsMain", "NOFIELD", "x", "5"),
      Field("cdsOther", "TA005", "other dataset", "5"),
  };
  // Repeats the TA012 row with the same contents; the field must end up hidden just the same.
  d.Fields.push_back({"TA012", "DIZO27", "cdsMain", "TA012", "", null, "0", null, null});
  // The fifth and sixth columns are the stored value and the shown text. The blanks around A and
  // First test trimming.
  d.PickLists = {
      {"TB004C3GXYZ", "DIZO27", "TB004C3GXYZ", "1", "P", "Purchased"},
      {"TB004C3GXYZ", "DIZO27", "TB004C3GXYZ", "2", "M", "Manufactured"},
      {"TA012", "DIZO27", "TA012", "1", "Y", "Yes"},
      {"TA012", "DIZO27", "TA012", "2", "N", "No"},
      {"TA006", "DIZO27", "TA006", "1", " A ", " First "},
      {"TA006", "DIZO27", "TA006", "2", "B", "Second"},
  };
  Write(d);
  // The combo is named in the control-type list, so the field's control
  // search passes it over; the list still reaches it by name.
  head->ControlType()->Add("TB004C3GXYZ;CustomEdit;cboTB004C3G");
  // Reads the files and applies them in one call. The form owns the returned object, so the test
  // does not free it.
  TDDField* dd = CreateDDField("ENG", "DIZO27", form, dm);
  ASSERT_NE(dd, nullptr);
  EXPECT_EQ(dd->Owner(), form);
  EXPECT_EQ(head->FieldByName("TA005")->DisplayLabel(), "Change Reason");
  EXPECT_EQ(head->FieldByName("TA005")->DisplayWidth(), 30);
  EXPECT_EQ(edTA005->Hint(), "Why");
  EXPECT_FALSE(head->FieldByName("TA012")->Visible);
  // A width of 0 is the platform's "the field's own width".
  EXPECT_EQ(head->FieldByName("TA012")->DisplayWidth(), 10);
  EXPECT_TRUE(combo->MapList());
  ASSERT_EQ(combo->Items()->Count(), 2);
  // In a mapped list the tab separates the shown text from the stored value.
  EXPECT_EQ(combo->Items()->Strings(0), "Purchased\tP");
  // A check box has no list to fill, so the first pick row gives its checked value and the second
  // its unchecked one.
  EXPECT_EQ(check->ValueChecked, "Y");
  EXPECT_EQ(check->ValueUnchecked, "N");
  ASSERT_EQ(radio->Items()->Count(), 2);
  // A radio group keeps texts and values in two parallel lists; both arrive without the blanks
  // written in the row.
  EXPECT_EQ(radio->Items()->Strings(0), "First");
  EXPECT_EQ(radio->Values()->Strings(0), "A");
  // The twelve-character name keeps its whole name in its record.
  bool longName = false;
  // Compares the full name, so a record that cut it to TB004C3GXY would not match.
  for (const TDDFieldRec& r : dd->Records()) longName = longName || r.FieldName == "TB004C3GXYZ";
  EXPECT_TRUE(longName);
}

TEST_F(DDTest, PositionsInAscendingOrderAndTypeWords) {
  TDictionary d;
  d.Fields = {
      Field("cdsMain", "TA006", null, null, "0"),
      Field("cdsMain", "TA012", null, null, "1"),
      Field("cdsMain", "TA003", null, null, null, null, "DATE"),
      Field("cdsMain", "TA001", null, null, null, null, "PERCENT"),
  };
  Write(d);
  // Set before the dictionary is applied, to show that the type word PERCENT adds its display
  // handler but keeps this mask.
  head->FieldByName("TA001")->EditMask = "9.99";
  CreateDDField("ENG", "DIZO27", form, dm);
  // TA006 starts at index 2 and TA012 at 3. Moving a field shifts the others, so order counts:
  // placing TA012 at 1 first and then TA006 at 0 would push TA012 on to 2.
  EXPECT_EQ(head->FieldByName("TA006")->Index(), 0);
  EXPECT_EQ(head->FieldByName("TA012")->Index(), 1);
  TField* date = head->FieldByName("TA003");
  EXPECT_FALSE(date->EditMask.empty()) << "a date field without a mask gets the date mask";
  EXPECT_TRUE(bool(date->OnSetText));
  EXPECT_TRUE(bool(date->OnValidate));
  EXPECT_EQ(head->FieldByName("TA001")->EditMask, "9.99") << "an existing mask is never wiped";
  EXPECT_TRUE(bool(head->FieldByName("TA001")->OnGetText));
}

TEST_F(DDTest, MissingAndBrokenFilesChangeNothing) {
  TDictionary d;
  d.Fields = {Field("cdsMain", "TA005", "Change Reason", "30")};
  Write(d);
  // MapPath turns the Windows-style name into the real path that std::remove needs. Without the
  // pick lists even a readable field file is not applied, yet an object is still returned.
  std::remove(MapPath(DDPickListFileName("ENG")).c_str());
  TDDField* dd = CreateDDField("ENG", "DIZO27", form, dm);
  ASSERT_NE(dd, nullptr);
  EXPECT_NE(head->FieldByName("TA005")->DisplayLabel(), "Change Reason") << "no DDFM: nothing applied";
  // Brings the pick-list file back, so the damaged field file is the only thing wrong in the next
  // call.
  Write(d);
  WriteFile(DDFieldFileName("ENG"), "not a packet");
  CreateDDField("ENG", "DIZO27", form, dm);
  EXPECT_NE(head->FieldByName("TA005")->DisplayLabel(), "Change Reason");
  // Only four bytes, too few for a dictionary; applying it must pass without an exception.
  WriteFile(DDObjectFileName("ENG"), std::string("\x96\x19\xE0\xBD", 4));
  EXPECT_NO_THROW(ApplyDDObjects("ENG", "DIZO27", form));
}

}  // namespace
}  // namespace dizo
