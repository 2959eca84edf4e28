// Finding a dataset's fields by name: case-insensitive, the first of a name,
// and right after the list or a field's name changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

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
  const std::pair<const char*, TField*> cases[] = {{"TC004", a},  {"tc004", a},       {"Tc005", b},
                                                   {"TC104", c},  {"tc104", c},       {"TC10", nullptr},
                                                   {"", nullptr}, {"TC0044", nullptr}};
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

// Hundreds of names, some twice and some differing only in letter case:
// each is found (the first of a name), and names close to them are not.
TEST_F(Fields, ManyNamesEachFoundAndTheirNeighboursNot) {
  std::vector<TField*> made;
  for (int i = 0; i < 300; ++i) made.push_back(NewField(&owner, ds, ("F" + std::to_string(i)).c_str()));
  TField* second = NewField(&owner, ds, "f17");
  for (int i = 0; i < 300; ++i) {
    const std::string name = "F" + std::to_string(i);
    EXPECT_EQ(ds->FindField(name), made[std::size_t(i)]) << name;
    EXPECT_EQ(ds->FindField("f" + std::to_string(i)), made[std::size_t(i)]) << name;
    EXPECT_EQ(ds->FindField(name + "_"), nullptr) << name;
    EXPECT_EQ(ds->FindField("G" + std::to_string(i)), nullptr) << name;
  }
  EXPECT_EQ(ds->FindField("TC005"), b);
  made[17]->FieldName = "X17";
  EXPECT_EQ(ds->FindField("F17"), second);
  EXPECT_EQ(ds->FindField("x17"), made[17]);
}

// A text field's AsString is the text of its value in every state of the
// record it reads: stored, edited, inserted, null or empty, while a filter
// reads another row, and for a text field over a wide column.
TEST(FieldText, AsStringIsTheTextOfTheValue) {
  TComponent owner{nullptr};
  TClientDataSet ds(&owner);
  ds.FieldDefs().Add("Code", ftString, 10);
  ds.FieldDefs().Add("Wide", ftWideString, 10);
  ds.FieldDefs().Add("Qty", ftInteger);
  ds.CreateDataSet();
  auto* code = static_cast<TStringField*>(ds.FieldByName("Code"));
  auto* wide = static_cast<TStringField*>(ds.FieldByName("Wide"));
  std::vector<std::string> seen;
  auto expectSame = [&](const char* when) {
    for (TStringField* f : {code, wide}) {
      EXPECT_EQ(f->AsString(), VarToStr(f->Value())) << when << " " << f->FieldName;
      seen.push_back(f->AsString());
    }
  };
  const char* texts[] = {"A1", "", nullptr, "\xD6\xD0\xCE\xC4", "a long text"};
  int qty = 0;
  for (const char* t : texts) {
    ds.Append();
    expectSame("inserted, nothing set");
    if (t != nullptr) {
      code->SetAsString(t);
      wide->SetAsString(t);
    }
    ds.FieldByName("Qty")->SetAsInteger(qty++);
    expectSame("inserted");
    ds.Post();
    expectSame("stored");
    ds.Edit();
    code->SetAsString(std::string(t != nullptr ? t : "") + "x");
    expectSame("edited");
    ds.Cancel();
    expectSame("cancelled");
  }
  // A filter reads the stored rows while the current one is being edited:
  // another cursor's posts are filtered here.
  std::vector<std::string> filtered;
  ds.OnFilterRecord = TFilterRecordEvent::Function([&](TDataSet*, bool& accept) {
    EXPECT_EQ(code->AsString(), VarToStr(code->Value()));
    filtered.push_back(code->AsString());
    accept = true;
  });
  ds.SetFiltered(true);
  filtered.clear();
  ds.First();
  ds.Edit();
  code->SetAsString("edited");
  TClientDataSet other(&owner);
  other.CloneCursor(&ds, true);
  for (other.First(); !other.Eof(); other.Next()) {
    other.Edit();
    other.FieldByName("Qty")->SetAsInteger(other.FieldByName("Qty")->AsInteger() + 10);
    other.Post();
  }
  EXPECT_EQ(filtered, (std::vector<std::string>{"A1", "", "", "\xD6\xD0\xCE\xC4", "a long tex"}));
  EXPECT_EQ(code->AsString(), "edited");
  ds.Cancel();
  EXPECT_EQ(seen.size(), 50u);
  TStringField lone(nullptr);  // without a dataset
  EXPECT_THROW(lone.AsString(), EDatabaseError);
}

}  // namespace

namespace {

// IsNull agrees with the value the field shows, in every state a field is
// read in: stored rows (null, empty text, zero), the record being edited or
// inserted, a calculated field, a nested one, and a filter reading other rows.
TEST(FieldIsNull, AgreesWithTheValueShown) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  TFieldDefs& defs = ds->FieldDefs();
  defs.Add("S", ftString, 8);
  defs.Add("I", ftInteger);
  defs.Add("F", ftFloat);
  defs.Add("D", ftDateTime);
  defs.Add("B", ftBoolean);
  defs.Add("W", ftWideString, 8);
  defs.Add("Lines", ftDataSet)->ChildDefs().Add("X", ftInteger);
  ds->CreateDataSet();
  auto check = [&](const char* when) {
    for (TField* f : ds->Fields()) {
      const Variant v = f->Value();
      EXPECT_EQ(f->IsNull(), v.IsNull() || v.IsEmpty()) << when << " " << f->FieldName;
    }
  };
  ds->Append();
  check("inserted, blank");
  ds->FieldByName("S")->SetAsString("");
  ds->FieldByName("I")->SetAsInteger(0);
  check("inserted, empty text and zero");
  ds->Post();
  check("stored, empty text and zero");
  EXPECT_FALSE(ds->FieldByName("S")->IsNull());
  EXPECT_TRUE(ds->FieldByName("F")->IsNull());
  EXPECT_TRUE(ds->FieldByName("Lines")->IsNull());
  ds->Append();
  for (const char* name : {"S", "W"}) ds->FieldByName(name)->SetAsString("abc");
  ds->FieldByName("F")->SetAsFloat(1.5);
  ds->FieldByName("D")->SetAsDateTime(45000);
  ds->FieldByName("B")->SetAsBoolean(false);
  ds->Post();
  check("stored, values");
  ds->Edit();
  ds->FieldByName("F")->Clear();
  check("edited, a value cleared");
  EXPECT_TRUE(ds->FieldByName("F")->IsNull());
  ds->Cancel();
  EXPECT_FALSE(ds->FieldByName("F")->IsNull());
  // A filter reads each row's own values, not the current record's.
  std::vector<std::pair<bool, bool>> seen;
  ds->OnFilterRecord = TFilterRecordEvent::Function([&](TDataSet* d, bool& accept) {
    seen.push_back({d->FieldByName("F")->IsNull(), d->FieldByName("F")->Value().IsNull()});
    accept = true;
  });
  ds->SetFiltered(true);
  ASSERT_EQ(seen.size(), 2u);
  for (auto [isNull, valueNull] : seen) EXPECT_EQ(isNull, valueNull);
  EXPECT_NE(seen[0].first, seen[1].first);
}

TEST(FieldIsNull, OfACalculatedField) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  auto* a = new TIntegerField(&owner);
  a->FieldName = "A";
  a->SetDataSet(ds);
  auto* half = new TIntegerField(&owner);
  half->FieldName = "Half";
  half->FieldKind = fkCalculated;
  half->SetDataSet(ds);
  // Half is left null for odd values.
  ds->OnCalcFields = TDataSetNotifyEvent::Function([](TDataSet* d) {
    const int v = d->FieldByName("A")->AsInteger();
    if (v % 2 == 0) d->FieldByName("Half")->SetAsInteger(v / 2);
  });
  ds->CreateDataSet();
  for (int v : {4, 3}) {
    ds->Append();
    a->SetAsInteger(v);
    EXPECT_EQ(half->IsNull(), v % 2 != 0) << v;
    ds->Post();
    EXPECT_EQ(half->IsNull(), v % 2 != 0) << v;
    EXPECT_EQ(half->IsNull(), half->Value().IsNull()) << v;
  }
}
}  // namespace

namespace {

// What a write stores, whatever the kind of value written: a text field
// keeps an ANSI text that fits as it is and cuts a longer one (never inside
// a double-byte character), and takes the text of any other value; number
// fields read a text (ANSI or wide, through a reference too) without its
// outer blanks.
TEST(FieldWrite, StoresTheConvertedValueOfAnyKindOfValue) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  ds->FieldDefs().Add("S", ftString, 4);
  ds->FieldDefs().Add("I", ftInteger);
  ds->FieldDefs().Add("F", ftFloat);
  ds->CreateDataSet();
  ds->Append();
  Variant target = "xy";
  Variant spaced = " 7 ";
  const struct {
    const char* field;
    Variant written;
    Variant stored;
  } cases[] = {
      {"S", "abcd", "abcd"},                // exactly the size
      {"S", "abcde", "abcd"},               // one byte over
      {"S", "abc\xD6\xD0", "abc"},          // a double-byte character across the size
      {"S", "", ""},                        // empty is not null
      {"S", Variant(u"wide"), "wide"},      // a wide text
      {"S", Variant(u"wider"), "wide"},     // a wide text, cut
      {"S", 12, "12"},                      // a number
      {"S", Variant::ByRef(target), "xy"},  // through a reference
      {"S", Null(), Null()},
      {"I", " 42 ", 42},
      {"I", Variant(u" 5"), 5},
      {"I", Variant::ByRef(spaced), 7},
      {"I", "  ", Null()},  // only blanks
      {"F", " 1.5", 1.5},
      {"F", Variant(u"2.25 "), 2.25},
  };
  for (const auto& c : cases) {
    TField* f = ds->FieldByName(c.field);
    f->SetValue(c.written);
    const Variant v = f->Value();
    EXPECT_EQ(v.Type(), c.stored.Type()) << c.field << " " << VarToStr(c.written);
    EXPECT_FALSE(v.IsByRef());
    if (!c.stored.IsNull()) {
      EXPECT_EQ(v, c.stored) << c.field << " " << VarToStr(c.written);
    }
  }
  // The value referred to is read, not taken over or changed.
  EXPECT_EQ(target, "xy");
  ds->Cancel();
}

}  // namespace
