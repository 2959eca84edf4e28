// A record's journal against a copy of every value of the record taken when
// it began: after any writes, posts, cancels and re-edits, each field's kept
// value (or, when none is kept, its value now) is the value it had then.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/RecordJournal.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// Runs a journal over a small client dataset holding one stored line and checks that it can give
// back the record as it stood when the journal began. Each table case prepares the record, copies
// its values, starts the journal and then disturbs the record; the kept values, filled in with
// live ones, must equal the copy. The other tests look at single kept values, nested journals and
// a dataset freed first. Except in that last test, the journal is declared after the dataset's
// holder and so goes away before it.
struct Lines {
  TComponent owner{nullptr};
  // Owned by the component above, which frees it, so there is no delete here; the owner has to be
  // declared first to exist when this runs.
  TClientDataSet* ds = new TClientDataSet(&owner);

  Lines() {
    TFieldDefs& d = ds->FieldDefs();
    d.Add("Code", ftString, 6);
    d.Add("Name", ftString, 10);
    d.Add("Qty", ftInteger);
    d.Add("Price", ftFloat);
    d.Add("Note", ftMemo);
    ds->CreateDataSet();
    ds->Append();
    Set("Code", "A1");
    Set("Name", "first");
    Set("Qty", 3);
    // Price and Note are not set in this line, so they are null when a later test edits it.
    ds->Post();
  }
  TField* F(const char* name) const { return ds->FieldByName(name); }
  void Set(const char* name, const Variant& v) const { F(name)->SetValue(v); }
  // Each data field's value, in the field order.
  std::vector<Variant> Values() const {
    std::vector<Variant> values;
    for (TField* f : ds->Fields()) values.push_back(f->Value());
    return values;
  }
  // What a guard would put back: the kept value, else the value now.
  std::vector<Variant> Recovered(const TRecordJournal& journal) const {
    std::vector<Variant> values;
    for (TField* f : ds->Fields()) {
      // A null pointer means that nothing was kept; a kept null comes back as a pointer to a null
      // variant, so the two must not be mixed up.
      const Variant* saved = journal.Saved(f);
      values.push_back(saved != nullptr ? *saved : f->Value());
    }
    return values;
  }
};

void ExpectSame(const std::vector<Variant>& expected, const std::vector<Variant>& actual, const std::string& name) {
  ASSERT_EQ(expected.size(), actual.size()) << name;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(VarSameValue(expected[i], actual[i]))
        << name << ": field " << i << " expected " << VarToStr(expected[i]) << " got " << VarToStr(actual[i]);
    // Checked apart from the value, so a null taking the place of an empty text fails whatever
    // VarSameValue makes of the pair.
    EXPECT_EQ(expected[i].IsNull(), actual[i].IsNull()) << name << ": field " << i;
  }
}

struct Case {
  const char* name;
  std::function<void(Lines&)> before;  // puts the record where the journal begins
  std::function<void(Lines&)> during;  // what happens while it watches
  int keptAtLeast;                     // fields that must be kept (written ones)
};

}  // namespace

TEST(RecordJournal, RecoversTheRecordAsItWasWhenItBegan) {
  const std::vector<Case> cases = {
      {"writes while inserting, one field twice",
       [](Lines& l) {
         l.ds->Append();
         l.Set("Code", "B2");
       },
       [](Lines& l) {
         l.Set("Name", "x");
         // The second write must not replace what the first one kept: Name was null before "x",
         // and null is what has to come back.
         l.Set("Name", "y");
         l.Set("Qty", 7);
         l.F("Price")->Clear();
       },
       2},
      {"writes while editing a stored line",
       [](Lines& l) { l.ds->Edit(); },
       [](Lines& l) {
         l.Set("Code", "C3");
         l.Set("Note", "long note");
       },
       2},
      {"a null fill in one pass",
       [](Lines& l) { l.ds->Append(); },
       [](Lines& l) {
         const Variant empty = Variant(AnsiString()), zero = Variant(AnsiString("0"));
         TField* fields[] = {l.F("Code"), l.F("Qty"), l.F("Price")};
         const Variant* values[] = {&empty, &zero, &zero};
         l.ds->SetNullFieldValues(fields, values, 3);
       },
       3},
      {"a refused write leaves the value as it was",
       [](Lines& l) {
         l.ds->Edit();
         // Stays on the field for the rest of the case. 500 is above 100, so the write ends in the
         // exception and Qty still has to read 3; the bound of 1 counts Name alone.
         l.F("Qty")->OnValidate = TFieldNotifyEvent::Function([](TField* f) {
           if (f->AsInteger() > 100) throw EAbort("too many");
         });
       },
       [](Lines& l) {
         try {
           l.Set("Qty", 500);
         } catch (const EAbort&) {
         }
         l.Set("Name", "after");
       },
       1},
      {"posted and edited again",
       [](Lines& l) { l.ds->Edit(); },
       [](Lines& l) {
         l.Set("Name", "posted");
         l.ds->Post();
         // Editing again starts from the posted values, with Name now "posted"; the journal still
         // has to answer with "first", "A1" and 3.
         l.ds->Edit();
         l.Set("Code", "Z9");
         l.Set("Qty", 42);
       },
       2},
      {"cancelled and edited again",
       [](Lines& l) {
         l.ds->Edit();
         l.Set("Name", "pending");
       },
       [](Lines& l) {
         l.Set("Qty", 9);
         // Name held "pending" when the journal began and is not written while it watches, yet
         // Cancel puts it back to "first". Keeping just the written fields would lose it, so the
         // cancel itself has to make the journal keep it.
         l.ds->Cancel();
         l.ds->Edit();
         l.Set("Price", 2.5);
       },
       2},
      {"an insert cancelled, another line edited",
       [](Lines& l) {
         l.ds->Append();
         l.Set("Code", "N1");
       },
       [](Lines& l) {
         l.Set("Name", "new");
         l.ds->Cancel();
         l.ds->First();
         // The record now being edited is the stored line, not the cancelled one, so all five
         // fields have to come from the journal.
         l.ds->Edit();
       },
       5},
      {"begun in browse, then edited",
       [](Lines&) {},
       [](Lines& l) {
         // Only Name is written, but the bound of 5 asks that moving from browse into edit keep
         // the whole record.
         l.ds->Edit();
         l.Set("Name", "browse");
       },
       5},
  };
  for (const Case& c : cases) {
    Lines l;
    c.before(l);
    const std::vector<Variant> start = l.Values();
    TRecordJournal journal(l.ds);
    c.during(l);
    if (l.ds->State() == dsBrowse) l.ds->Edit();
    ExpectSame(start, l.Recovered(journal), c.name);
    int kept = 0;
    for (TField* f : l.ds->Fields()) kept += journal.Saved(f) != nullptr;
    EXPECT_GE(kept, c.keptAtLeast) << c.name;
    if (l.ds->State() != dsBrowse) l.ds->Cancel();
  }
}

TEST(RecordJournal, KeepsNothingForFieldsNotWritten) {
  Lines l;
  l.ds->Edit();
  TRecordJournal journal(l.ds);
  l.Set("Name", "changed");
  EXPECT_NE(journal.Saved(l.F("Name")), nullptr);
  EXPECT_EQ(journal.Saved(l.F("Code")), nullptr);
  EXPECT_EQ(journal.Saved(l.F("Qty")), nullptr);
  EXPECT_EQ(journal.Saved(nullptr), nullptr);
  EXPECT_EQ(journal.Saved(l.F("Name"))->AsString(), "first");
}

// A value the journal hands out stays where it is while more are kept.
TEST(RecordJournal, AKeptValueStaysInPlaceWhileOthersAreKept) {
  Lines l;
  l.ds->Edit();
  TRecordJournal journal(l.ds);
  l.Set("Qty", 9);
  const Variant* qty = journal.Saved(l.F("Qty"));
  ASSERT_NE(qty, nullptr);
  for (const char* name : {"Name", "Code", "Price", "Note"}) l.Set(name, Variant(AnsiString("7")));
  l.ds->Post();  // the rest of the buffer kept too
  EXPECT_EQ(journal.Saved(l.F("Qty")), qty);
  EXPECT_EQ(qty->AsInteger(), 3);
  EXPECT_EQ(journal.Saved(l.F("Name"))->AsString(), "first");
  EXPECT_TRUE(journal.Saved(l.F("Price"))->IsNull());
}

TEST(RecordJournal, NestedJournalsKeepTheValuesOfTheirOwnStart) {
  Lines l;
  l.ds->Edit();
  TRecordJournal outer(l.ds);
  l.Set("Name", "one");
  {
    // Both journals watch the same dataset, so the writes below reach each of them: for Name the
    // inner one keeps "one" while the outer one still holds "first".
    TRecordJournal inner(l.ds);
    l.Set("Name", "two");
    l.Set("Qty", 5);
    EXPECT_EQ(inner.Saved(l.F("Name"))->AsString(), "one");
    EXPECT_EQ(inner.Saved(l.F("Qty"))->AsInteger(), 3);
  }
  // The inner one gone, the outer one still watches.
  l.Set("Code", "Q");
  EXPECT_EQ(outer.Saved(l.F("Name"))->AsString(), "first");
  EXPECT_EQ(outer.Saved(l.F("Qty"))->AsInteger(), 3);
  EXPECT_EQ(outer.Saved(l.F("Code"))->AsString(), "A1");
  l.ds->Cancel();
}

TEST(RecordJournal, OutlivesItsDataset) {
  auto owner = std::make_unique<TComponent>(nullptr);
  auto* ds = new TClientDataSet(owner.get());
  ds->FieldDefs().Add("Code", ftString, 4);
  ds->CreateDataSet();
  ds->Append();
  auto journal = std::make_unique<TRecordJournal>(ds);
  ds->FieldByName("Code")->SetAsString("X");
  // The plain pointer dangles from here on, so destroying the journal must not reach into the
  // dataset.
  owner.reset();  // frees the dataset while the journal lives
  EXPECT_NO_THROW(journal.reset());
}
