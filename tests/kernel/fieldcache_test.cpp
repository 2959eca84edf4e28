#include "kernel/FieldCache.h"

#include <gtest/gtest.h>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A dataset's persistent fields: two texts, a number and a nested dataset
// (the cache needs no open dataset).
struct Rows {
  TComponent owner{nullptr};
  TClientDataSet* ds = new TClientDataSet(&owner);
  Rows() {
    Add<TStringField>("TC004");
    Add<TStringField>("TC005");
    Add<TFloatField>("TC008");
    Add<TDataSetField>("Lines");
  }
  template <class T>
  T* Add(const char* name, TFieldKind kind = fkData) {
    auto* f = new T(&owner);
    f->FieldName = name;
    f->FieldKind = kind;
    f->SetDataSet(ds);
    return f;
  }
};

// Every answer is the one FindField gives, also after the fields changed.
TEST(FieldCache, AnswersAsTheDataSetDoes) {
  Rows rows;
  TFieldCache cache(rows.ds);
  const char* names[] = {"TC004", "tc005", "TC008", "Lines", "TC099", ""};
  for (int round = 0; round < 2; ++round)
    for (const char* name : names) {
      EXPECT_EQ(cache.Find(name), rows.ds->FindField(name)) << name;
      if (rows.ds->FindField(name) != nullptr) {
        EXPECT_EQ(cache.ByName(name), rows.ds->FindField(name)) << name;
        EXPECT_EQ(cache.ByName(std::string_view(name)), rows.ds->FindField(name)) << name;
      }
    }
  EXPECT_THROW(cache.ByName("TC099"), EDatabaseError);
  EXPECT_THROW(cache.ByName(std::string_view("TC099")), EDatabaseError);

  // Renamed: the old name is gone, the new one is found.
  TField* sequence = rows.ds->FieldByName("TC004");
  sequence->FieldName = "TC104";
  EXPECT_EQ(cache.Find("TC004"), nullptr);
  EXPECT_THROW(cache.ByName("TC004"), EDatabaseError);
  EXPECT_EQ(cache.Find("TC104"), sequence);
  sequence->FieldName = "TC004";
  EXPECT_EQ(cache.ByName("TC004"), sequence);

  // A field added under a name that was missing.
  TField* added = rows.Add<TStringField>("TC099", fkCalculated);
  EXPECT_EQ(cache.Find("TC099"), added);

  // A field freed: the cache forgets it.
  TField* item = rows.ds->FieldByName("TC005");
  ASSERT_EQ(cache.ByName("TC005"), item);
  delete item;
  EXPECT_EQ(cache.Find("TC005"), rows.ds->FindField("TC005"));
  EXPECT_EQ(cache.Find("TC005"), nullptr);

  // One freed and one added, the count the same: nothing freed is given.
  const int count = rows.ds->Fields().Count();
  ASSERT_EQ(cache.ByName("TC008"), rows.ds->FieldByName("TC008"));
  delete rows.ds->FieldByName("TC008");
  TField* again = rows.Add<TFloatField>("TC108");
  ASSERT_EQ(rows.ds->Fields().Count(), count);
  EXPECT_EQ(cache.Find("TC008"), nullptr);
  EXPECT_EQ(cache.Find("TC108"), again);
}

TEST(FieldCache, RecordFieldsLeaveOutNestedAndCalculatedFields) {
  Rows rows;
  rows.Add<TFloatField>("TOTAL", fkCalculated);
  TFieldCache cache(rows.ds);
  std::vector<std::string> names;
  for (TField* f : cache.RecordFields()) names.push_back(f->FieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"TC004", "TC005", "TC008"}));
  delete rows.ds->FieldByName("TC008");
  names.clear();
  for (TField* f : cache.RecordFields()) names.push_back(f->FieldName);
  EXPECT_EQ(names, (std::vector<std::string>{"TC004", "TC005"}));
}

TEST(FieldCache, ADataSetFreedLeavesNoField) {
  auto rows = std::make_unique<Rows>();
  TFieldCache cache(rows->ds);
  ASSERT_NE(cache.Find("TC004"), nullptr);
  rows.reset();
  EXPECT_EQ(cache.DataSet(), nullptr);
  EXPECT_EQ(cache.Find("TC004"), nullptr);
  EXPECT_TRUE(cache.RecordFields().empty());
  EXPECT_THROW(cache.ByName("TC004"), EDatabaseError);
}

}  // namespace
}  // namespace dizo::test
