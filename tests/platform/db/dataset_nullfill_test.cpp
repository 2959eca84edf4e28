// Filling the null fields of the record being edited in one pass
// (TDataSet::SetNullFieldValues) against the same writes made field by field
// through SetValue with the handlers detached and the read-only flag lifted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// A dataset of every kind of field the fill meets, a data source that notes
// what the controls are told, and handlers that note when they run.
struct Record {
  TComponent owner{nullptr};
  TClientDataSet* ds = new TClientDataSet(&owner);
  TDataSource* source = new TDataSource(&owner);
  std::vector<std::string> seen;  // what the data source heard, with the field's state then
  int handlerCalls = 0;

  Record() {
    TFieldDefs& d = ds->FieldDefs();
    d.Add("Code", ftString, 4);
    d.Add("Name", ftString, 10);
    d.Add("Wide", ftWideString, 6);
    d.Add("Qty", ftInteger);
    d.Add("Small", ftSmallint);
    d.Add("Price", ftFloat);
    d.Add("When", ftDate);
    d.Add("Flag", ftBoolean);
    d.Add("Note", ftMemo);
    ds->CreateDataSet();
    source->SetDataSet(ds);
    source->OnDataChange = TDataChangeEvent::Function([this](TObject*, TField* f) {
      if (f == nullptr) {
        seen.push_back("record");
        return;
      }
      seen.push_back(f->FieldName + "=" + f->AsString() + (f->ReadOnly ? " ro" : "") +
                     (f->OnValidate || f->OnChange ? " handlers" : ""));
    });
    auto count = TFieldNotifyEvent::Function([this](TField*) { ++handlerCalls; });
    ds->FieldByName("Qty")->OnValidate = count;
    ds->FieldByName("Name")->OnChange = count;
    ds->FieldByName("Price")->ReadOnly = true;
    ds->FieldByName("Code")->ReadOnly = true;
  }
  // The record to fill: Name typed, the rest null.
  void Begin() {
    ds->Append();
    ds->FieldByName("Name")->SetAsString("typed");
    seen.clear();
    handlerCalls = 0;
  }
  std::vector<std::string> Values() const {
    std::vector<std::string> out;
    for (TField* f : ds->Fields())
      out.push_back(f->FieldName + (f->IsNull() ? " null" : "=" + f->AsString()));
    return out;
  }
};

const Variant kEmpty = Variant(AnsiString()), kZero = Variant(AnsiString("0"));

// The fields and the texts they take (nullptr: left alone).
struct Fill {
  std::vector<TField*> fields;
  std::vector<const Variant*> values;
  explicit Fill(TDataSet* ds) {
    for (TField* f : ds->Fields()) {
      const TFieldType t = f->DataType();
      fields.push_back(f);
      values.push_back(Is<TStringField>(f)                                 ? &kEmpty
                       : t == ftInteger || t == ftSmallint || t == ftFloat ? &kZero
                                                                           : nullptr);
    }
  }
};

// The same writes, one SetValue per null field.
void FillOneByOne(TDataSet* ds) {
  Fill fill(ds);
  for (std::size_t i = 0; i < fill.fields.size(); ++i) {
    TField* f = fill.fields[i];
    if (fill.values[i] == nullptr || !f->IsNull()) continue;
    const bool readOnly = f->ReadOnly;
    TFieldNotifyEvent validate = f->OnValidate, change = f->OnChange;
    f->ReadOnly = false;
    f->OnValidate = nullptr;
    f->OnChange = nullptr;
    f->SetValue(*fill.values[i]);
    f->ReadOnly = readOnly;
    f->OnValidate = validate;
    f->OnChange = change;
  }
}

void FillInOnePass(TDataSet* ds) {
  Fill fill(ds);
  ds->SetNullFieldValues(fill.fields.data(), fill.values.data(), fill.fields.size());
}

TEST(DataSetNullFill, WritesAndTellsAsOneWritePerFieldDoes) {
  for (bool disabled : {false, true}) {
    Record one, pass;
    for (Record* r : {&one, &pass}) {
      r->Begin();
      if (disabled) r->ds->DisableControls();
      (r == &one ? FillOneByOne : FillInOnePass)(r->ds);
      if (disabled) r->ds->EnableControls();
    }
    EXPECT_EQ(pass.seen, one.seen) << "disabled " << disabled;
    EXPECT_EQ(pass.Values(), one.Values()) << "disabled " << disabled;
    EXPECT_EQ(pass.handlerCalls, 0);
    EXPECT_EQ(pass.ds->Modified(), one.ds->Modified());
    // The read-only flags and handlers are back.
    EXPECT_TRUE(pass.ds->FieldByName("Price")->ReadOnly);
    EXPECT_TRUE(pass.ds->FieldByName("Qty")->OnValidate.Assigned());
    EXPECT_TRUE(pass.ds->FieldByName("Name")->OnChange.Assigned());
    // Posted, the rows hold the same.
    one.ds->Post();
    pass.ds->Post();
    EXPECT_EQ(pass.Values(), one.Values());
  }
  Record r;
  r.Begin();
  FillInOnePass(r.ds);
  // Seen while told: writable, without handlers; the values are the neutral ones.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"Code=", "Wide=", "Qty=0", "Small=0", "Price=0"}));
  EXPECT_EQ(r.Values(), (std::vector<std::string>{"Code=", "Name=typed", "Wide=", "Qty=0", "Small=0",
                                                  "Price=0", "When null", "Flag null", "Note null"}));
}

TEST(DataSetNullFill, OutsideEditingOnlyANullFieldToWriteRaises) {
  Record r;
  r.ds->Append();
  FillInOnePass(r.ds);
  r.ds->Post();
  // Nothing null is to be written: nothing happens.
  EXPECT_NO_THROW(FillInOnePass(r.ds));
  r.ds->Edit();
  r.ds->FieldByName("Small")->Clear();
  r.ds->Post();
  EXPECT_THROW(FillInOnePass(r.ds), EDatabaseError);
  EXPECT_TRUE(r.ds->FieldByName("Small")->IsNull());
  // A closed dataset raises as SetFieldValue does.
  r.ds->Close();
  EXPECT_THROW(FillInOnePass(r.ds), EDatabaseError);
}

// One text written into text fields of several sizes, shorter, as long as
// and longer than it (cut, not inside a double-byte character), in orders
// where a size that holds it comes first and last: each field holds what a
// write of its own gives it.
TEST(DataSetNullFill, ATextTakesEachSizeAsItsOwnWriteDoes) {
  const std::vector<std::vector<int>> orders = {{10, 2, 3, 4, 1, 6}, {1, 2, 3, 4, 6, 10}, {4, 3, 10, 2}};
  const Variant texts[] = {Variant(AnsiString("abc")), Variant(AnsiString("\xD6\xD0\xCE\xC4x")),
                           Variant(AnsiString()), Variant(AnsiString("abcdef"))};
  for (const std::vector<int>& sizes : orders)
    for (const Variant& text : texts) {
      std::vector<std::string> results[2];
      for (int way = 0; way < 2; ++way) {
        TClientDataSet ds(nullptr);
        for (std::size_t i = 0; i < sizes.size(); ++i)
          ds.FieldDefs().Add(AnsiString("F") + std::to_string(i), ftString, sizes[i]);
        ds.CreateDataSet();
        ds.Append();
        std::vector<TField*> fields;
        std::vector<const Variant*> values;
        for (TField* f : ds.Fields()) {
          fields.push_back(f);
          values.push_back(&text);
        }
        if (way == 0)
          for (TField* f : fields) f->SetValue(text);
        else
          ds.SetNullFieldValues(fields.data(), values.data(), fields.size());
        for (TField* f : fields) results[way].push_back(f->IsNull() ? "null" : "'" + f->AsString() + "'");
      }
      EXPECT_EQ(results[1], results[0]) << text.AsString() << " in " << sizes.size() << " sizes";
    }
}

}  // namespace
