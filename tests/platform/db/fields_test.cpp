// Finding a dataset's fields by name: case-insensitive, the first of a name,
// and right after the list or a field's name changed.
#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

TField* NewField(TComponent* owner, TDataSet* ds, const char* name) {
  auto* f = new TStringField(owner);
  f->FieldName = name;
  f->SetSize(10);
  f->SetDataSet(ds);
  return f;
}

struct Fields : ::testing::Test {
  TComponent owner{nullptr};
  TClientDataSet* ds = new TClientDataSet(&owner);
  TField* a = NewField(&owner, ds, "TC004");
  TField* b = NewField(&owner, ds, "TC005");
  TField* c = NewField(&owner, ds, "tc104");
};

TEST_F(Fields, FoundByNameInAnyCase) {
  const std::pair<const char*, TField*> cases[] = {
      {"TC004", a}, {"tc004", a}, {"Tc005", b}, {"TC104", c}, {"tc104", c}, {"TC10", nullptr}, {"", nullptr},
      {"TC0044", nullptr}};
  for (auto [name, field] : cases) EXPECT_EQ(ds->FindField(name), field) << name;
  EXPECT_THROW(ds->FieldByName("TC006"), EDatabaseError);
}

TEST_F(Fields, FollowsFieldsAddedAndRemoved) {
  EXPECT_EQ(ds->FindField("TC006"), nullptr);
  TField* d = NewField(&owner, ds, "TC006");
  EXPECT_EQ(ds->FindField("TC006"), d);
  b->SetDataSet(nullptr);
  EXPECT_EQ(ds->FindField("TC005"), nullptr);
  EXPECT_EQ(ds->FindField("TC006"), d);
  delete d;
  EXPECT_EQ(ds->FindField("tc006"), nullptr);
  EXPECT_EQ(ds->FindField("TC104"), c);
}

TEST_F(Fields, FollowsARenamedField) {
  EXPECT_EQ(ds->FindField("TC005"), b);
  b->FieldName = "TC007";
  EXPECT_EQ(ds->FindField("TC005"), nullptr);
  EXPECT_EQ(ds->FindField("TC007"), b);
  // Its old name given to another field.
  a->FieldName = "TC005";
  EXPECT_EQ(ds->FindField("TC005"), a);
  EXPECT_EQ(ds->FindField("TC004"), nullptr);
  EXPECT_EQ(ds->FindField("TC007"), b);
}

TEST_F(Fields, TheFirstOfANameInTheListsOrder) {
  TField* twin = NewField(&owner, ds, "TC005");
  EXPECT_EQ(ds->FindField("TC005"), b);
  twin->SetIndex(0);
  EXPECT_EQ(ds->FindField("TC005"), twin);
  EXPECT_EQ(ds->Fields().IndexOf(twin), 0);
  b->SetIndex(0);
  EXPECT_EQ(ds->FindField("tc005"), b);
}

TEST_F(Fields, FoundInAnOpenDatasetAndAfterItCloses) {
  ds->CreateDataSet();
  ds->Append();
  ds->FieldByName("tc004")->SetAsString("0010");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("TC004")->AsString(), "0010");
  EXPECT_EQ(ds->FindField("TC104"), c);
  ds->Close();
  EXPECT_EQ(ds->FindField("TC004"), a);
  EXPECT_EQ(ds->FindField("tc104"), c);
}

}  // namespace
