#include "kernel/FieldCache.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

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

// Names asked as texts are told apart by all their bytes: names alike in
// their first eight bytes, prefixes of one another, in another case, the
// empty name; each answer is FindField's, asked in either order and after
// long names were renamed.
TEST(FieldCache, NamesAskedAsTextsAreToldApartByAllTheirBytes) {
  Rows rows;
  for (const char* name : {"ABCDEFGH", "ABCDEFGH_ONE", "ABCDEFGH_TWO", "ABCDEFGHI", "TC0", "TC00", "TC0041"})
    rows.Add<TStringField>(name);
  const std::vector<std::string> asked = {"ABCDEFGH_TWO", "ABCDEFGH_ONE", "abcdefgh_one", "ABCDEFGH",
                                          "ABCDEFGHI",    "ABCDEFGH_TW",  "ABCDEFGH_TWOX", "TC0",
                                          "TC00",         "TC004",        "TC0041",        "tc0041",
                                          "TC00410",      "",             "ABCDEFG"};
  TFieldCache cache(rows.ds);
  auto check = [&](const char* step) {
    for (int round = 0; round < 2; ++round)
      for (std::size_t i = 0; i < asked.size(); ++i) {
        const std::string& name = asked[round == 0 ? i : asked.size() - 1 - i];
        EXPECT_EQ(cache.Find(name), rows.ds->FindField(name)) << step << " " << name;
      }
  };
  check("first");
  // (A name remembered as missing stays so until the field list changes.)
  TField* one = rows.ds->FieldByName("ABCDEFGH_ONE");
  rows.ds->FieldByName("ABCDEFGH_TWO")->FieldName = "ABCDEFGH_ONE";
  one->FieldName = "ABCDEFGH_THREE";
  EXPECT_EQ(cache.Find("ABCDEFGH_THREE"), one);
  check("renamed");
}

// Names asked by address: far more names than slots, so that several share
// one; every answer is FindField's, in any order, and a field renamed to a
// name of the same length or of another is told apart.
TEST(FieldCache, NamesByAddressAnswerAsTheDataSetDoes) {
  Rows rows;
  constexpr int kNames = 1200;
  static char names[kNames][8];
  std::vector<TField*> fields;
  for (int i = 0; i < kNames; ++i) {
    std::snprintf(names[i], sizeof names[i], "N%04d", i);
    if (i % 3 != 0) fields.push_back(rows.Add<TStringField>(names[i]));
  }
  TFieldCache cache(rows.ds);
  auto check = [&](const char* step) {
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < kNames; i += (round == 0 ? 1 : 7)) {
        TField* expected = rows.ds->FindField(names[i]);
        if (expected != nullptr) {
          ASSERT_EQ(cache.ByName(names[i]), expected) << step << " " << names[i];
        } else {
          EXPECT_THROW(cache.ByName(names[i]), EDatabaseError) << step << " " << names[i];
        }
      }
  };
  check("first");
  check("again");
  fields[10]->FieldName = "M0015";  // the same length
  fields[11]->FieldName = "N0016X";
  fields[12]->FieldName = "N0018";  // a name that had no field
  check("renamed");
  fields[12]->FieldName = "N001";
  check("renamed again");
}

// A name asked by address follows the field list: a field added under a
// name that was missing, a field moved to another dataset, and one freed
// and made again under the same name at the same count.
TEST(FieldCache, NamesByAddressFollowTheFieldList) {
  Rows rows, other;
  TFieldCache cache(rows.ds);
  static const char kAdded[] = "TC099";
  static const char kMoved[] = "TC005";
  EXPECT_THROW(cache.ByName(kAdded), EDatabaseError);
  TField* added = rows.Add<TStringField>(kAdded);
  EXPECT_EQ(cache.ByName(kAdded), added);
  EXPECT_EQ(cache.ByName(kAdded), added);

  TField* moved = rows.ds->FieldByName(kMoved);
  ASSERT_EQ(cache.ByName(kMoved), moved);
  moved->SetDataSet(other.ds);
  EXPECT_THROW(cache.ByName(kMoved), EDatabaseError);
  TField* back = rows.Add<TStringField>(kMoved);
  EXPECT_EQ(cache.ByName(kMoved), back);

  const int count = rows.ds->Fields().Count();
  delete added;
  TField* again = rows.Add<TFloatField>(kAdded);
  ASSERT_EQ(rows.ds->Fields().Count(), count);
  EXPECT_EQ(cache.ByName(kAdded), again);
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

// The cache watches no field: every change of the list is seen by its
// version. Fields freed and made again at the same count, moved to another
// place in the list, moved away and back: the record fields, the null-fill
// fields and the names asked by address and as texts follow, and a cache
// freed before its fields leaves them none the worse.
TEST(FieldCache, KeptListsFollowEveryChangeOfTheFieldList) {
  Rows rows;
  TFieldCache cache(rows.ds);
  static const char kItem[] = "TC005";
  auto names = [&](const std::vector<TField*>& fields) {
    std::vector<std::string> out;
    for (TField* f : fields) out.push_back(f->FieldName);
    return out;
  };
  auto listNames = [&]() {
    std::vector<std::string> out;
    for (TField* f : rows.ds->Fields())
      if (f->FieldKind == fkData && !Is<TDataSetField>(f)) out.push_back(f->FieldName);
    return out;
  };
  auto check = [&](const char* step) {
    EXPECT_EQ(names(cache.RecordFields()), listNames()) << step;
    EXPECT_EQ(cache.NullFillFields(), cache.RecordFields()) << step;  // texts and numbers only
    EXPECT_EQ(cache.NullFillTexts().size(), cache.NullFillFields().size()) << step;
    EXPECT_EQ(cache.Find("TC008"), rows.ds->FindField("TC008")) << step;
    if (TField* expected = rows.ds->FindField(kItem)) {
      EXPECT_EQ(cache.ByName(kItem), expected) << step;
    } else {
      EXPECT_THROW(cache.ByName(kItem), EDatabaseError) << step;
    }
  };
  check("first");
  const int count = rows.ds->Fields().Count();
  delete rows.ds->FieldByName(kItem);
  TField* again = rows.Add<TStringField>(kItem);
  ASSERT_EQ(rows.ds->Fields().Count(), count);
  check("freed and made again");
  EXPECT_EQ(cache.ByName(kItem), again);

  again->SetIndex(0);
  check("moved to the front");
  EXPECT_EQ(names(cache.RecordFields()).front(), kItem);

  Rows other;
  TField* number = rows.ds->FieldByName("TC008");
  number->SetDataSet(other.ds);
  check("moved away");
  number->SetDataSet(rows.ds);
  check("moved back");

  {
    TFieldCache brief(rows.ds);
    ASSERT_EQ(brief.ByName(kItem), again);
    ASSERT_FALSE(brief.RecordFields().empty());
  }
  check("another cache gone");
  EXPECT_EQ(again->FieldName, kItem);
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
