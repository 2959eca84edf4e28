// A clone cloned again from the same source against a clone made afresh at
// the same moment: the same rows in the same order, the same current row,
// the same ends, whatever the source did in between.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"

using namespace vcl;

namespace {

struct Lines {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);

  Lines() {
    TFieldDefs& h = head->FieldDefs();
    h.Add("DocNo", ftString, 10);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("LineNo", ftString, 4);
    b.Add("Qty", ftInteger);
    head->CreateDataSet();
    // Must follow CreateDataSet, since the default field Lines that body hangs on does not exist
    // before it.
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    for (const char* doc : {"H1", "H2"}) {
      head->Append();
      head->FieldByName("DocNo")->SetAsString(doc);
      head->Post();
      for (const char* no : {"0001", "0002", "0003"}) AddLine(no, 1);
    }
    // The loop leaves head on H2; going back makes body show the lines of H1.
    head->First();
  }
  // The line goes under whichever document head stands on, so position head first.
  void AddLine(const char* no, int qty) const {
    body->Append();
    body->FieldByName("LineNo")->SetAsString(no);
    body->FieldByName("Qty")->SetAsInteger(qty);
    body->Post();
  }
};

// What a cursor shows: its ends and current row first (a scan moves it),
// then every row.
std::string Shows(TClientDataSet& ds) {
  // Taken before the scan below moves the cursor. After a First on the untouched fixture the text
  // is "3 at 1 bof [0001] 0001=1 0002=1 0003=1". An empty cursor has no row to read, hence the
  // "-".
  std::string text = std::to_string(ds.RecordCount()) + " at " + std::to_string(ds.RecNo()) +
                     (ds.Bof() ? " bof" : "") + (ds.Eof() ? " eof" : "") + " [" +
                     (ds.IsEmpty() ? std::string("-") : ds.FieldByName("LineNo")->AsString()) + "]";
  // Leaves the cursor at its end, so a second call on the same dataset starts from there and not
  // from the row it had before.
  for (ds.First(); !ds.Eof(); ds.Next())
    text += " " + ds.FieldByName("LineNo")->AsString() + "=" + ds.FieldByName("Qty")->AsString();
  return text;
}

}  // namespace

TEST(ClientDataSetReclone, ShowsWhatAFreshCloneShows) {
  struct TCase {
    const char* change;
    std::function<void(Lines&)> apply;
  };
  const std::vector<TCase> cases = {
      {"nothing", [](Lines&) {}},
      {"line appended", [](Lines& l) { l.AddLine("0004", 4); }},
      {"line edited",
       [](Lines& l) {
         l.body->First();
         l.body->Edit();
         l.body->FieldByName("Qty")->SetAsInteger(9);
         l.body->Post();
       }},
      {"line deleted",
       [](Lines& l) {
         l.body->First();
         l.body->Delete();
       }},
      {"source moved", [](Lines& l) { l.body->Last(); }},
      {"master moved", [](Lines& l) { l.head->Last(); }},
      {"master moved back, middle line",
       [](Lines& l) {
         l.head->First();
         l.body->First();
         l.body->Next();
       }},
      {"all lines deleted",
       [](Lines& l) {
         while (!l.body->IsEmpty()) l.body->Delete();
       }},
      {"a line after emptying", [](Lines& l) { l.AddLine("0007", 7); }},
  };
  Lines l;
  TClientDataSet reused(nullptr);
  // Cloned once before the loop, so that even the first case clones onto a dataset that is a clone
  // already.
  reused.CloneCursor(l.body, false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.change);
    c.apply(l);
    for (bool reset : {false, true}) {
      reused.CloneCursor(l.body, reset);
      TClientDataSet fresh(nullptr);
      fresh.CloneCursor(l.body, reset);
      EXPECT_EQ(Shows(reused), Shows(fresh)) << (reset ? "reset" : "kept");
      // A clone follows the rows posted through its source afterwards.
      l.AddLine("0099", 99);
      EXPECT_EQ(Shows(reused), Shows(fresh)) << "after a post";
      // 0099 was appended last, so this takes out just that line, and the next round meets the
      // rows the case left. The source's position is not put back: the round with reset starts
      // from wherever the delete leaves the cursor.
      l.body->Last();
      l.body->Delete();
    }
  }
}

// The clone's own order and filter must not outlive a new clone, whether or not the source's
// settings are asked for.
TEST(ClientDataSetReclone, AnOrderOrFilterOfTheCloneIsDroppedAsAnOpenDropsIt) {
  Lines l;
  TClientDataSet reused(nullptr);
  reused.CloneCursor(l.body, false);
  reused.SetIndexFieldNames("Qty;LineNo");
  reused.SetFilter("Qty > 5");
  reused.SetFiltered(true);
  // The only line that passes "Qty > 5": a filter left on would show one row and not four. The Qty
  // order puts it last, where it was appended anyway, so a leftover order shows in IndexFieldNames
  // and not in the rows.
  l.AddLine("0000", 8);
  for (bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "source's settings" : "no settings");
    reused.CloneCursor(l.body, false, keep);
    TClientDataSet fresh(nullptr);
    fresh.CloneCursor(l.body, false, keep);
    EXPECT_EQ(reused.IndexFieldNames(), fresh.IndexFieldNames());
    EXPECT_EQ(reused.Filtered(), fresh.Filtered());
    EXPECT_EQ(Shows(reused), Shows(fresh));
  }
}

namespace {

// Makes the copy's columns again: the line number of the size given and a
// quantity column of the name and type given.
void Redefine(TClientDataSet& copy, int lineNoSize, const char* qtyName, TFieldType qtyType) {
  // Closed first, because the definitions are replaced and the default fields made anew by
  // CreateDataSet.
  copy.Close();
  copy.FieldDefs().Clear();
  copy.FieldDefs().Add("LineNo", ftString, lineNoSize);
  copy.FieldDefs().Add(qtyName, qtyType);
  copy.CreateDataSet();
}

// A dataset of default fields for some of the lines' columns, as an empty
// copy of them is made before they are cloned into it.
void MakeEmptyCopy(TClientDataSet& copy, bool allColumns = true) {
  // The same names, types and sizes as the fixture's lines, which lets the fields be kept. Without
  // allColumns the copy has one column too few for that.
  copy.FieldDefs().Add("LineNo", ftString, 4);
  if (allColumns) copy.FieldDefs().Add("Qty", ftInteger);
  copy.CreateDataSet();
}

// Every setting of a dataset's fields, for comparison with another's.
std::string FieldSettings(TDataSet& ds) {
  // Built as one text so that a failed comparison prints both sides. The OnGetText handler is
  // noted only as set or not set.
  std::string text;
  for (TField* f : ds.Fields()) {
    text +=
        f->FieldName + ":" + f->ClassName() + " type " + std::to_string(int(f->DataType())) + " size " +
        std::to_string(f->Size()) + " no " + std::to_string(f->FieldNo()) + " label " + f->DisplayLabel() +
        " width " + std::to_string(f->DisplayWidth()) + " align " + std::to_string(f->Alignment) +
        (f->Required ? " required" : "") + (f->ReadOnly ? " read-only" : "") + (f->Visible ? "" : " hidden") +
        (f->OnGetText ? " get-text" : "") + " mask " + f->EditMask + " tag " + std::to_string(f->Tag) + ";";
    // The two formats exist on numeric fields only; for other fields the cast gives null and they
    // are left out.
    if (auto* n = dynamic_cast<TNumericField*>(f))
      text += " format " + n->DisplayFormat + "/" + n->EditFormat;
  }
  return text;
}

struct TGetText {
  void Get(TField*, AnsiString& text, bool) { text = "x"; }
};

}  // namespace

TEST(ClientDataSetReclone, AnEmptyCopysUntouchedFieldsStayForTheCloneAsFreshOnes) {
  Lines l;
  TClientDataSet copy(nullptr);
  MakeEmptyCopy(copy);
  // The pointers themselves are kept, so the comparison below tells the same field objects from
  // equal new ones.
  const std::vector<TField*> before(copy.Fields().begin(), copy.Fields().end());
  const std::uint64_t version = copy.Fields().Version();
  copy.CloneCursor(l.body, false);
  TClientDataSet fresh(nullptr);
  fresh.CloneCursor(l.body, false);
  EXPECT_EQ(std::vector<TField*>(copy.Fields().begin(), copy.Fields().end()), before);
  EXPECT_NE(copy.Fields().Version(), version);  // caches over the list see it changed
  EXPECT_EQ(FieldSettings(copy), FieldSettings(fresh));
  EXPECT_EQ(Shows(copy), Shows(fresh));
  // Bound to the source's columns: they read and follow its rows.
  l.AddLine("0042", 42);
  EXPECT_EQ(Shows(copy), Shows(fresh));
  // Looks the row up through the kept fields by name, so both LineNo and Qty must read the
  // source's columns.
  EXPECT_EQ(copy.Lookup("LineNo", Variant("0042"), "Qty").AsInteger(), 42);
}

// Each case gives the empty copy one property that rules out keeping its fields: a changed
// setting, something else attached to the fields or the dataset, or columns that differ from the
// source's. The result must then equal a fresh clone.
TEST(ClientDataSetReclone, AnEmptyCopysFieldsAreMadeAgainWhenTouchedOrNotFitting) {
  struct TCase {
    const char* what;
    bool allColumns;
    std::function<void(TClientDataSet&, TComponent&)> touch;
  };
  // Outlives every copy in the loop, because the event set in one of the cases points to this
  // object.
  TGetText getText;
  const std::vector<TCase> cases = {
      {"a label", true,
       [](TClientDataSet& c, TComponent&) { c.FieldByName("LineNo")->SetDisplayLabel("No"); }},
      {"a width", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("Qty")->SetDisplayWidth(3); }},
      {"hidden", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("Qty")->Visible = false; }},
      {"read-only", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("LineNo")->ReadOnly = true; }},
      {"an alignment", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("Qty")->Alignment = 2; }},
      {"a mask", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("LineNo")->EditMask = "0000"; }},
      {"a tag", true, [](TClientDataSet& c, TComponent&) { c.FieldByName("Qty")->Tag = 7; }},
      {"a format", true,
       [](TClientDataSet& c, TComponent&) {
         static_cast<TNumericField*>(c.FieldByName("Qty"))->DisplayFormat = "#,##0";
       }},
      {"a text handler", true,
       [&getText](TClientDataSet& c, TComponent&) {
         c.FieldByName("LineNo")->OnGetText = TFieldGetTextEvent(&getText, &TGetText::Get);
       }},
      {"watched", true, [](TClientDataSet& c, TComponent& w) { w.FreeNotification(c.FieldByName("Qty")); }},
      {"another owned", true, [](TClientDataSet& c, TComponent&) { new TComponent(&c); }},
      {"a column fewer", false, [](TClientDataSet&, TComponent&) {}},
      {"another type", true, [](TClientDataSet& c, TComponent&) { Redefine(c, 4, "Qty", ftFloat); }},
      {"another name", true, [](TClientDataSet& c, TComponent&) { Redefine(c, 4, "Quantity", ftInteger); }},
      {"another size", true, [](TClientDataSet& c, TComponent&) { Redefine(c, 6, "Qty", ftInteger); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    Lines l;
    TComponent watcher(nullptr);
    // Declared after the source and the watcher, so it is destroyed before them.
    TClientDataSet copy(nullptr);
    MakeEmptyCopy(copy, c.allColumns);
    c.touch(copy, watcher);
    copy.CloneCursor(l.body, false);
    TClientDataSet fresh(nullptr);
    fresh.CloneCursor(l.body, false);
    // The fields a close and an open make: the touched settings are gone.
    EXPECT_EQ(FieldSettings(copy), FieldSettings(fresh));
    EXPECT_EQ(Shows(copy), Shows(fresh));
  }
}

TEST(ClientDataSetReclone, AnEmptyCopysFieldsTakeTheSourceColumnsSettings) {
  // A required column of the source: the kept field is required as a fresh one.
  TClientDataSet source(nullptr);
  source.FieldDefs().Add("LineNo", ftString, 4, true);
  source.FieldDefs().Add("Qty", ftInteger);
  source.CreateDataSet();
  source.Append();
  source.FieldByName("LineNo")->SetAsString("0001");
  source.Post();
  TClientDataSet copy(nullptr);
  MakeEmptyCopy(copy);
  TField* kept = copy.FieldByName("LineNo");
  // Not required so far, so the true seen after the clone can only come from the source's column.
  EXPECT_FALSE(kept->Required);
  copy.CloneCursor(&source, false);
  TClientDataSet fresh(nullptr);
  fresh.CloneCursor(&source, false);
  // The same object as before: the setting was changed on the kept field, not brought in by a new
  // one.
  EXPECT_EQ(copy.FieldByName("LineNo"), kept);
  EXPECT_TRUE(kept->Required);
  EXPECT_EQ(FieldSettings(copy), FieldSettings(fresh));
  EXPECT_EQ(Shows(copy), Shows(fresh));
}

TEST(ClientDataSetReclone, AnEmptyCopyWatchedByItsEventsIsClosedAndOpened) {
  // Its close and open are seen: it frees its fields and makes new ones.
  Lines l;
  TClientDataSet copy(nullptr);
  MakeEmptyCopy(copy);
  struct TSeen {
    // One entry for each close, holding the number of fields left at that time. The single 0
    // expected below means one close, with the fields already freed when AfterClose ran.
    std::vector<int> counts;
    void Closed(TDataSet* ds) { counts.push_back(ds->FieldCount()); }
  } seen;
  copy.AfterClose = TDataSetNotifyEvent(&seen, &TSeen::Closed);
  copy.CloneCursor(l.body, false);
  EXPECT_EQ(seen.counts, std::vector<int>{0});
  TClientDataSet fresh(nullptr);
  fresh.CloneCursor(l.body, false);
  EXPECT_EQ(FieldSettings(copy), FieldSettings(fresh));
  EXPECT_EQ(Shows(copy), Shows(fresh));
}
