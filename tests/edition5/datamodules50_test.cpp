// Edition 5.0's data-module base and kernel routines: the module file's
// program id and library test, the system columns' labels by language type,
// the number display format, year-month validation and deletions with
// their events.
#include <gtest/gtest.h>

#include "datamodules/FieldHandlers.h"
#include "datamodules/dmRadical.h"
#include "kernel/ModuleName.h"
#include "kernel/knlDataSets.h"
#include "platform/db/ClientDataSet.h"

namespace dizo {
namespace {

using namespace vcl;

// Checks the base routines of data modules: reading a program id from a file name, labelling and
// formatting system columns, validating year-months and deleting records. Apart from the file-name
// test, they share a fixture with a local data module and an in-memory dataset of system columns.
// SetupSystemFields or a hand-attached handler connects the behaviour to the fields, and storing
// or displaying values then triggers it.
static_assert(EDITION == 50, "these tests run against the edition 5.0 build");

class TdmLocal : public TdmRadical {
  VCL_CLASS(TdmLocal, TdmRadical)
  using TdmRadical::TdmRadical;
  // Reports the server as local, so the base class can be exercised without one.
  bool IsLocalServer() override { return true; }
};
VCL_IMPLEMENT_CLASS(TdmLocal)

TEST(ModuleName50, ProgramIDAndLibrary) {
  // Folders are dropped for both slash styles and letter case is evened out: dizo27c.DLL gives
  // DIZO27, without the final C. A name without a library extension gives an empty id.
  struct Case {
    const char* file;
    const char* id;
    bool library;
  } cases[] = {
      {"C:\\P\\DIZO27C.dll", "DIZO27", true},
      {"dizo27c.DLL", "DIZO27", true},
      {"/opt/DIZO27C.so", "DIZO27", true},
      {"X.exe", "", false},
      {"A1.B2C.dll", "A1", true},
      {"DIZO27C", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramIDFromFileName(c.file), c.id) << c.file;
    EXPECT_EQ(IsDllModule(c.file), c.library) << c.file;
  }
  EXPECT_FALSE(IsDllModule()) << "a test program is no library";
}

struct LocalModule : ::testing::Test {
  // Declared before the dataset because the dataset takes it as owner; freeing the module in the
  // destructor therefore frees both.
  TdmLocal* dm = CreateDataModule<TdmLocal>(nullptr);
  TClientDataSet* ds = new TClientDataSet(dm);
  LocalModule() {
    for (const char* f : {"COMPANY", "CREATOR", "USR_GROUP", "MODIFIER", "FLAG", "YM"})
      ds->FieldDefs().Add(f, ftString, 10);
    // Seventeen characters hold a date, a blank and a time, such as 20241219 10:11:12.
    ds->FieldDefs().Add("CREATE_DATE", ftString, 17);
    ds->FieldDefs().Add("MODI_DATE", ftString, 8);
    ds->CreateDataSet();
    ds->FieldByName("CREATOR")->SetDisplayLabel("Creator");
    dm->DateType = 1;
    dm->DateSeparator = "/";
  }
  ~LocalModule() override { dm->Free(); }
};

TEST_F(LocalModule, SystemLabelsOnlyForTraditionalChinese) {
  // ENG has to run first, since the CHT call overwrites the label it is meant to keep.
  dm->SetupSystemFields(ds, "ENG");
  EXPECT_EQ(ds->FieldByName("CREATOR")->DisplayLabel(), "Creator") << "ENG keeps the form's labels";
  EXPECT_FALSE(bool(ds->FieldByName("CREATE_DATE")->OnGetText));
  dm->SetupSystemFields(ds, "CHT");
  EXPECT_EQ(ds->FieldByName("CREATOR")->DisplayLabel(), "录入者");
  EXPECT_EQ(ds->FieldByName("FLAG")->DisplayLabel(), "标识");
  ds->Append();
  ds->FieldByName("CREATE_DATE")->SetAsString("20241219 10:11:12");
  ds->FieldByName("MODI_DATE")->SetAsString("20241220");
  EXPECT_EQ(ds->FieldByName("CREATE_DATE")->DisplayText(), "2024/12/19") << "the date of a longer value";
  EXPECT_EQ(ds->FieldByName("MODI_DATE")->DisplayText(), "2024/12/20");
}

TEST_F(LocalModule, YearMonthValidationAndNumberFormat) {
  TField* ym = ds->FieldByName("YM");
  // Attached by hand, as SetupSystemFields is not called here. The cast names the base class that
  // declares the handler.
  ym->OnValidate = TFieldNotifyEvent(static_cast<TdmRadical*>(dm), &TdmRadical::YMFieldValidate);
  ds->Append();
  // 202313 fails on month 13 and 20231 on its length of five. The handler refuses with EAbort, the
  // silent exception.
  for (const char* bad : {"202313", "20231"}) EXPECT_THROW(ym->SetAsString(bad), EAbort) << bad;
  EXPECT_NO_THROW(ym->SetAsString("175205")) << "no year range in edition 5.0";
  AnsiString format;
  NumberFieldDisplayFormat(format);
  // Thousands are grouped and up to seven decimals shown without padding: 1234.5 appears as
  // 1,234.5.
  EXPECT_EQ(format, "#,##0.#######");
}

TEST_F(LocalModule, DeletionsRunTheEvents) {
  // The cursor ends on C, the last record posted, so that is the document the deletion removes.
  for (const char* c : {"A", "B", "C"}) {
    ds->Append();
    ds->FieldByName("COMPANY")->SetAsString(c);
    ds->Post();
  }
  int deletes = 0;
  ds->BeforeDelete = TDataSetNotifyEvent::Function([&](TDataSet*) { ++deletes; });
  // A top-level dataset deletes its current document.
  DeleteAllRecords(ds, true);
  EXPECT_EQ(ds->RecordCount(), 2);
  EXPECT_EQ(deletes, 1) << "the handlers run for the deleted record";
}

}  // namespace
}  // namespace dizo
