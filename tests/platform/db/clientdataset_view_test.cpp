// The views of client datasets follow each change row by row: sorted,
// filtered and nested views, clones, bookmarks, deletes and undos must show
// what a view built afresh from the same rows shows, with the current row
// kept where it survives.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/db/ClientDataSet.h"
#include "platform/db/FilterExpr.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// The rows of a view in order, as "key:qty" texts, and the current row.
struct Snapshot {
  std::vector<std::string> rows;
  std::string current;
  bool operator==(const Snapshot&) const = default;
};

std::string RowText(TDataSet& ds) {
  return ds.FieldByName("Key")->AsString() + ":" + ds.FieldByName("Qty")->AsString();
}

Snapshot Take(TClientDataSet& ds) {
  Snapshot s;
  if (ds.IsEmpty()) return s;
  s.current = RowText(ds);
  TBookmark at = ds.GetBookmark();
  for (ds.First(); !ds.Eof(); ds.Next()) s.rows.push_back(RowText(ds));
  ds.GotoBookmark(at);
  return s;
}

// What a view with ds's order and filter shows when built afresh.
std::vector<std::string> Fresh(TClientDataSet& ds) {
  TClientDataSet fresh(nullptr);
  fresh.CloneCursor(&ds, false, true);
  return Take(fresh).rows;
}

void Add(TClientDataSet& ds, const std::string& key, int qty, bool append = true) {
  if (append)
    ds.Append();
  else
    ds.Insert();
  ds.FieldByName("Key")->SetAsString(key);
  ds.FieldByName("Qty")->SetAsInteger(qty);
  ds.Post();
}

struct Rows {
  TClientDataSet ds{nullptr};
  Rows() {
    ds.FieldDefs().Add("Key", ftString, 10);
    ds.FieldDefs().Add("Qty", ftInteger);
    ds.CreateDataSet();
  }
};

// Heads (DocNo) with their lines (Key, Qty) in a nested dataset.
struct TNestedDocument {
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TNestedDocument() {
    head->FieldDefs().Add("DocNo", ftString, 10);
    TFieldDefs& lines = head->FieldDefs().Add("Lines", ftDataSet)->ChildDefs();
    lines.Add("Key", ftString, 10);
    lines.Add("Qty", ftInteger);
    head->CreateDataSet();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
  }
};

// Random edits through one cursor while clones with orders and filters
// watch: after every step each clone shows what a fresh view shows, and
// keeps its current row unless that row left its view.
TEST(ClientDataSetView, ClonesFollowRandomChangesAsAFreshViewWould) {
  Rows r;
  struct Watcher {
    const char* index;
    const char* filter;
    TClientDataSet ds{nullptr};
  } watchers[] = {
      {"", ""}, {"Key", ""}, {"Qty;Key", ""}, {"", "Qty > 5"}, {"Key", "Qty <= 5 OR Key = 'k03'"}};
  for (int i = 0; i < 8; ++i) Add(r.ds, "k" + std::to_string(i % 5), i);
  for (Watcher& w : watchers) {
    w.ds.CloneCursor(&r.ds, true);
    w.ds.SetIndexFieldNames(w.index);
    w.ds.SetFilter(w.filter);
    w.ds.SetFiltered(*w.filter != 0);
  }
  r.ds.IndexDefs().Add("ByQtyDesc", "Qty", {ixDescending});
  std::mt19937 rng(20240315);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int step = 0; step < 400; ++step) {
    std::vector<Snapshot> before;
    for (Watcher& w : watchers) before.push_back(Take(w.ds));
    std::string key = "k" + std::to_string(pick(10));
    int op = pick(12);
    int count = r.ds.RecordCount();
    if (count > 0) r.ds.SetRecNo(1 + pick(count));
    std::string touched = count > 0 ? RowText(r.ds) : "";
    switch (op) {
      case 0:
      case 1:
      case 2:
        Add(r.ds, key, pick(10));
        break;
      case 3:
        Add(r.ds, key, pick(10), false);
        break;
      case 4:
      case 5:
        if (count == 0) break;
        r.ds.Edit();
        if (pick(2))
          r.ds.FieldByName("Key")->SetAsString(key);
        else
          r.ds.FieldByName("Qty")->SetAsInteger(pick(10));
        r.ds.Post();
        break;
      case 6:
      case 7:
        if (count > 0) r.ds.Delete();
        break;
      case 8:
        r.ds.Append();
        r.ds.FieldByName("Key")->SetAsString(key);
        r.ds.Cancel();
        break;
      case 9:
        r.ds.UndoLastChange(true);
        break;
      case 10:
        if (pick(4) == 0) r.ds.CancelUpdates();
        if (pick(4) == 0) r.ds.MergeChangeLog();
        break;
      case 11:
        r.ds.SetIndexName(r.ds.IndexName().empty() ? "ByQtyDesc" : "");
        break;
    }
    for (std::size_t i = 0; i < std::size(watchers); ++i) {
      Watcher& w = watchers[i];
      Snapshot now = Take(w.ds);
      ASSERT_EQ(now.rows, Fresh(w.ds)) << "step " << step << " op " << op << " view " << i;
      ASSERT_EQ(w.ds.RecordCount(), int(now.rows.size()));
      // An edit elsewhere keeps the watcher on its row while the row stays.
      bool stays = std::find(now.rows.begin(), now.rows.end(), before[i].current) != now.rows.end();
      if (op <= 3 && stays && before[i].current != touched) {
        ASSERT_EQ(now.current, before[i].current) << "step " << step << " op " << op << " view " << i;
      }
    }
  }
}

// The cursor that posts follows its row to its new place in a sorted view;
// a delete leaves it on the row that took the deleted row's place.
TEST(ClientDataSetView, SortedViewMovesTheEditedRowAndDeleteTakesTheNext) {
  Rows r;
  for (const char* k : {"d", "b", "a", "c"}) Add(r.ds, k, 1);
  r.ds.SetIndexFieldNames("Key");
  ASSERT_TRUE(r.ds.Locate("Key", Variant("b"), {}));
  r.ds.Edit();
  r.ds.FieldByName("Key")->SetAsString("e");
  r.ds.Post();
  EXPECT_EQ(r.ds.FieldByName("Key")->AsString(), "e");
  EXPECT_EQ(r.ds.RecNo(), 4);
  Add(r.ds, "bb", 2);  // appended, then placed by its key
  EXPECT_EQ(r.ds.RecNo(), 2);
  r.ds.Delete();
  EXPECT_EQ(r.ds.FieldByName("Key")->AsString(), "c");
  r.ds.Last();
  r.ds.Delete();
  EXPECT_EQ(r.ds.FieldByName("Key")->AsString(), "d");
  EXPECT_EQ(r.ds.RecNo(), 3);
  // Equal keys keep the order of the rows.
  Add(r.ds, "c", 3);
  Add(r.ds, "c", 4);
  std::vector<std::string> expected{"a:1", "c:1", "c:3", "c:4", "d:1"};
  EXPECT_EQ(Take(r.ds).rows, expected);
  r.ds.SetRecNo(1);
  Add(r.ds, "c", 5, false);  // inserted before "a" in the rows: first of the equal keys
  expected = {"a:1", "c:5", "c:1", "c:3", "c:4", "d:1"};
  EXPECT_EQ(Take(r.ds).rows, expected);
}

// Bookmarks find their row after rows were inserted before it, in the rows'
// order and in a sorted view, and fail once the row is gone.
TEST(ClientDataSetView, BookmarksSurviveInsertsAndFailAfterDelete) {
  for (const char* index : {"", "Qty"}) {
    Rows r;
    for (int i = 0; i < 5; ++i) Add(r.ds, "k" + std::to_string(i), 10 + i);
    r.ds.SetIndexFieldNames(index);
    ASSERT_TRUE(r.ds.Locate("Key", Variant("k3"), {}));
    TBookmark mark = r.ds.GetBookmark();
    // Many inserts at one place number the rows again.
    for (int i = 0; i < 80; ++i) {
      r.ds.First();
      Add(r.ds, "n" + std::to_string(i), i % 10, false);
    }
    r.ds.First();
    ASSERT_TRUE(r.ds.BookmarkValid(mark)) << index;
    r.ds.GotoBookmark(mark);
    EXPECT_EQ(r.ds.FieldByName("Key")->AsString(), "k3") << index;
    r.ds.First();
    TBookmark first = r.ds.GetBookmark();
    EXPECT_EQ(r.ds.CompareBookmarks(first, mark), -1) << index;
    r.ds.GotoBookmark(mark);
    r.ds.Delete();
    EXPECT_FALSE(r.ds.BookmarkValid(mark)) << index;
    EXPECT_THROW(r.ds.GotoBookmark(mark), EDatabaseError) << index;
  }
}

// Undoing changes brings rows back into sorted and filtered views, and the
// cursor stays on its row when that row survives the undo.
TEST(ClientDataSetView, UndoAndCancelUpdatesRestoreTheViews) {
  Rows r;
  for (int i = 0; i < 4; ++i) Add(r.ds, "k" + std::to_string(i), i);
  r.ds.MergeChangeLog();
  TClientDataSet sorted(nullptr), filtered(nullptr);
  sorted.CloneCursor(&r.ds, true);
  sorted.SetIndexFieldNames("Qty");
  filtered.CloneCursor(&r.ds, true);
  filtered.SetFilter("Qty >= 2");
  filtered.SetFiltered(true);
  ASSERT_TRUE(sorted.Locate("Key", Variant("k2"), {}));

  r.ds.First();
  r.ds.Edit();
  r.ds.FieldByName("Qty")->SetAsInteger(9);  // k0 moves to the end and into the filter
  r.ds.Post();
  r.ds.Last();
  r.ds.Delete();  // k3
  Add(r.ds, "k4", 1);
  EXPECT_EQ(Take(sorted).rows, (std::vector<std::string>{"k1:1", "k4:1", "k2:2", "k0:9"}));
  EXPECT_EQ(Take(filtered).rows, (std::vector<std::string>{"k0:9", "k2:2"}));
  EXPECT_EQ(sorted.FieldByName("Key")->AsString(), "k2");

  EXPECT_TRUE(r.ds.UndoLastChange(true));  // the insert of k4
  EXPECT_EQ(Take(sorted).rows, (std::vector<std::string>{"k1:1", "k2:2", "k0:9"}));
  r.ds.CancelUpdates();
  EXPECT_EQ(Take(sorted).rows, (std::vector<std::string>{"k0:0", "k1:1", "k2:2", "k3:3"}));
  EXPECT_EQ(Take(filtered).rows, (std::vector<std::string>{"k2:2", "k3:3"}));
  EXPECT_EQ(sorted.FieldByName("Key")->AsString(), "k2");
  EXPECT_EQ(r.ds.ChangeCount(), 0);
}

// A nested dataset and a clone of it show the lines of their master's row
// while lines are added under several masters, and a master that vanishes
// with its lines leaves the clone empty, not on freed rows.
TEST(ClientDataSetView, NestedViewsAndTheirClonesFollowTheMaster) {
  TNestedDocument doc;
  TClientDataSet* head = doc.head;
  TClientDataSet* body = doc.body;
  for (const char* doc : {"H1", "H2"}) {
    head->Append();
    head->FieldByName("DocNo")->SetAsString(doc);
    head->Post();
    for (int i = 0; i < 3; ++i) Add(*body, std::string(doc) + "-" + std::to_string(i), 3 - i);
  }
  TClientDataSet clone(nullptr);
  clone.CloneCursor(body, false, true);
  clone.SetIndexFieldNames("Qty");
  EXPECT_EQ(Take(clone).rows, (std::vector<std::string>{"H2-2:1", "H2-1:2", "H2-0:3"}));
  head->First();
  Add(*body, "H1-3", 0);
  EXPECT_EQ(Take(clone).rows, (std::vector<std::string>{"H1-3:0", "H1-2:1", "H1-1:2", "H1-0:3"}));
  EXPECT_EQ(body->RecNo(), 4);

  // A new head with lines, deleted before a save: its rows are freed.
  head->Append();
  head->FieldByName("DocNo")->SetAsString("H3");
  head->Post();
  Add(*body, "H3-0", 1);
  EXPECT_EQ(clone.RecordCount(), 1);
  head->Delete();
  EXPECT_EQ(head->FieldByName("DocNo")->AsString(), "H2");
  EXPECT_EQ(Take(clone).rows, (std::vector<std::string>{"H2-2:1", "H2-1:2", "H2-0:3"}));
  EXPECT_EQ(body->RecordCount(), 3);
}

// Random moves, inserts, cancels and deletes at both levels of a nested
// document: after each, the lines shown (by the nested dataset and by a
// clone of it) are those of the head row shown, as the steps made them.
TEST(ClientDataSetView, NestedRowsFollowEveryStepOfTheirMaster) {
  TNestedDocument doc;
  TClientDataSet* head = doc.head;
  TClientDataSet* body = doc.body;
  std::map<std::string, std::vector<std::string>> model;  // the lines of each head, in order
  for (const char* doc : {"H0", "H1", "H2", "H3"}) {
    head->Append();
    head->FieldByName("DocNo")->SetAsString(doc);
    head->Post();
    model[doc];
  }
  TClientDataSet clone(nullptr);
  clone.CloneCursor(body, false, true);
  std::mt19937 random(7);
  int next = 0;
  for (int step = 0; step < 400; ++step) {
    const std::string doc = head->FieldByName("DocNo")->AsString();
    switch (random() % 7) {
      case 0:
        head->Next();
        break;
      case 1:
        head->Prior();
        break;
      case 2:
        head->Locate("DocNo", Variant(AnsiString("H" + std::to_string(random() % 4))), {});
        break;
      case 3: {
        const std::string key = doc + "-" + std::to_string(next++);
        Add(*body, key, int(random() % 5));
        model[doc].push_back(key + ":" + body->FieldByName("Qty")->AsString());
        break;
      }
      case 4:
        body->Append();
        body->FieldByName("Key")->SetAsString("cancelled");
        body->Cancel();
        break;
      case 5:
        if (!body->IsEmpty()) {
          body->Last();
          body->Delete();
          model[doc].pop_back();
        }
        break;
      default:
        head->Edit();
        head->FieldByName("DocNo")->SetAsString(doc);
        head->Post();
        break;
    }
    const std::string shown = head->FieldByName("DocNo")->AsString();
    ASSERT_EQ(Take(*body).rows, model[shown]) << "step " << step << " on " << shown;
    ASSERT_EQ(Take(clone).rows, model[shown]) << "step " << step << " on " << shown;
  }
  // Closed, the head shows no lines through the clone.
  head->Close();
  EXPECT_EQ(clone.RecordCount(), 0);
  EXPECT_TRUE(clone.IsEmpty());
}

// While a dataset edits a record, its filter and Lookup read the other rows'
// stored values, not the record being edited.
TEST(ClientDataSetView, FilterAndLookupReadStoredRowsWhileEditing) {
  Rows r;
  for (int q : {2, 3}) Add(r.ds, "k" + std::to_string(q), q);
  r.ds.SetFilter("Qty >= 2");
  r.ds.SetFiltered(true);
  TClientDataSet clone(nullptr);
  clone.CloneCursor(&r.ds, true);
  r.ds.First();
  r.ds.Edit();
  r.ds.FieldByName("Qty")->SetAsInteger(1);
  EXPECT_EQ(r.ds.Lookup("Qty", Variant(3), "Key").AsString(), "k3");
  EXPECT_TRUE(r.ds.Lookup("Qty", Variant(1), "Key").IsNull());
  Add(clone, "k4", 4);  // posted by another cursor while this one edits
  EXPECT_EQ(r.ds.FieldByName("Qty")->AsInteger(), 1);
  r.ds.Cancel();
  EXPECT_EQ(Take(r.ds).rows, (std::vector<std::string>{"k2:2", "k3:3", "k4:4"}));
}

// A text filter shows the rows whose stored texts (null, empty, cased,
// patterns) match as the expression decides them read by name; a field
// renamed since the filter was set is read by its new name.
TEST(ClientDataSetView, TextFiltersShowTheRowsTheirExpressionAccepts) {
  Rows r;
  const char* keys[] = {"A1", "a1", "", nullptr, "B*", "A10", "b"};
  int qty = 0;
  for (const char* k : keys) {
    r.ds.Append();
    if (k != nullptr) r.ds.FieldByName("Key")->SetAsString(k);
    r.ds.FieldByName("Qty")->SetAsInteger(qty++);
    r.ds.Post();
  }
  const char* filters[] = {"Key = 'A1'",
                           "Key <> 'A1'",
                           "Key = 'A*'",
                           "Key = ''",
                           "Key > 'A1'",
                           "Key = 'B*' OR Qty = 3",
                           "Key = 'a1' AND Qty < 5",
                           "NOT Key = 'b'"};
  for (const char* filter : filters)
    for (TFilterOptions o :
         {TFilterOptions(), TFilterOptions{foCaseInsensitive}, TFilterOptions{foNoPartialCompare}}) {
      TFilterExpression e(filter);
      std::vector<std::string> expected;
      r.ds.SetFiltered(false);
      for (r.ds.First(); !r.ds.Eof(); r.ds.Next())
        if (e.Evaluate([&](const AnsiString& name) { return r.ds.FieldByName(name)->Value(); }, o))
          expected.push_back(RowText(r.ds));
      r.ds.SetFilter(filter);
      r.ds.SetFilterOptions(o);
      r.ds.SetFiltered(true);
      EXPECT_EQ(Take(r.ds).rows, expected) << filter;
      EXPECT_EQ(Fresh(r.ds), expected) << filter;
    }
  // Key and Qty swap names: the filter on "Qty" now reads the texts.
  r.ds.SetFilterOptions({});
  r.ds.SetFilter("Qty = 5");
  EXPECT_EQ(Take(r.ds).rows, (std::vector<std::string>{"A10:5"}));
  r.ds.FieldByName("Key")->FieldName = "Old";
  r.ds.FieldByName("Qty")->FieldName = "Key";
  r.ds.FieldByName("Old")->FieldName = "Qty";
  r.ds.First();
  r.ds.Edit();
  r.ds.FieldByName("Qty")->SetAsString("5");  // the text "5" is 5: the row stays
  r.ds.Post();
  EXPECT_EQ(r.ds.RecordCount(), 1);
  r.ds.Edit();
  r.ds.FieldByName("Qty")->SetAsString("6");  // its integer is still 5, its text no more
  r.ds.Post();
  EXPECT_TRUE(r.ds.IsEmpty());
}

// Emptying a large dataset rebuilds the views once: every row is gone from
// the dataset and its clone, and the deletes are in the change log.
TEST(ClientDataSetView, EmptyDataSetEmptiesEveryView) {
  Rows r;
  for (int i = 0; i < 2000; ++i) Add(r.ds, "k" + std::to_string(i), i % 10);
  r.ds.MergeChangeLog();
  TClientDataSet sorted(nullptr);
  sorted.CloneCursor(&r.ds, true);
  sorted.SetIndexFieldNames("Qty");
  r.ds.EmptyDataSet();
  EXPECT_EQ(r.ds.RecordCount(), 0);
  EXPECT_EQ(sorted.RecordCount(), 0);
  EXPECT_EQ(r.ds.ChangeCount(), 2000);
  r.ds.CancelUpdates();
  EXPECT_EQ(sorted.RecordCount(), 2000);
  sorted.First();
  EXPECT_EQ(sorted.FieldByName("Qty")->AsInteger(), 0);
}

// A filter that fails on a posted row raises from the post; every other
// view still hears of the row, and the failing view is right once its
// filter works again.
TEST(ClientDataSetView, AFailingFilterLeavesNoViewBehind) {
  Rows r;
  for (int q : {1, 2}) Add(r.ds, "k" + std::to_string(q), q);
  TClientDataSet failing(nullptr), sorted(nullptr);
  bool fail = false;
  failing.CloneCursor(&r.ds, true);
  failing.OnFilterRecord = TFilterRecordEvent::Function([&](TDataSet* d, bool& accept) {
    if (fail && d->FieldByName("Qty")->AsInteger() == 9) throw EDatabaseError("filter failed");
    accept = true;
  });
  failing.SetFiltered(true);
  sorted.CloneCursor(&r.ds, true);
  sorted.SetIndexFieldNames("Qty");
  fail = true;
  r.ds.Append();
  r.ds.FieldByName("Key")->SetAsString("k9");
  r.ds.FieldByName("Qty")->SetAsInteger(9);
  EXPECT_THROW(r.ds.Post(), EDatabaseError);
  r.ds.Cancel();
  EXPECT_EQ(Take(sorted).rows, (std::vector<std::string>{"k1:1", "k2:2", "k9:9"}));
  fail = false;
  EXPECT_EQ(Take(failing).rows, (std::vector<std::string>{"k1:1", "k2:2", "k9:9"}));
}

// Opening again on new rows (SetData) forgets the rows of the old ones.
TEST(ClientDataSetView, ReopeningOnNewRowsStartsAfresh) {
  Rows r;
  for (int q : {1, 2, 3}) Add(r.ds, "k" + std::to_string(q), q);
  r.ds.Last();
  r.ds.SetFilter("Qty > 1");
  r.ds.SetFiltered(true);
  r.ds.SetData(r.ds.Data());
  EXPECT_EQ(Take(r.ds).rows, (std::vector<std::string>{"k2:2", "k3:3"}));
  EXPECT_EQ(r.ds.RecNo(), 1);
}

// Views of thousands of rows (many blocks): rows moved far by an edit,
// inserted and deleted across blocks show where a fresh view shows them.
TEST(ClientDataSetView, LargeSortedViewsFollowEditsAcrossBlocks) {
  Rows r;
  for (int i = 0; i < 3000; ++i) Add(r.ds, "k" + std::to_string((i * 7919) % 3000), i % 50);
  TClientDataSet byKey(nullptr), byQty(nullptr);
  byKey.CloneCursor(&r.ds, true);
  byKey.SetIndexFieldNames("Key");
  byQty.CloneCursor(&r.ds, true);
  byQty.SetIndexFieldNames("Qty;Key");
  byQty.SetFilter("Qty <> 7");
  byQty.SetFiltered(true);
  std::mt19937 rng(11);
  for (int step = 0; step < 300; ++step) {
    r.ds.SetRecNo(1 + int(rng() % unsigned(r.ds.RecordCount())));
    switch (rng() % 3) {
      case 0:
        r.ds.Edit();
        r.ds.FieldByName("Qty")->SetAsInteger(int(rng() % 50));
        r.ds.Post();
        break;
      case 1:
        r.ds.Delete();
        break;
      default:
        Add(r.ds, "n" + std::to_string(rng() % 5000), int(rng() % 50), rng() % 2 == 0);
        break;
    }
    if (step % 60 == 0 || step == 299) {
      ASSERT_EQ(Take(byKey).rows, Fresh(byKey)) << "step " << step;
      ASSERT_EQ(Take(byQty).rows, Fresh(byQty)) << "step " << step;
    }
  }
}

// Unsaved rows deleted in numbers leave the change log (it is compacted on
// the way); the changes that stay count, undo and cancel as before.
TEST(ClientDataSetView, DeletedUnsavedRowsLeaveTheChangeLog) {
  Rows r;
  Add(r.ds, "saved", 0);
  r.ds.MergeChangeLog();
  for (int i = 0; i < 300; ++i) Add(r.ds, "k" + std::to_string(i), i);
  for (r.ds.First(); !r.ds.Eof(); r.ds.Next()) {
    r.ds.Edit();
    r.ds.FieldByName("Qty")->SetAsInteger(r.ds.FieldByName("Qty")->AsInteger() + 1000);
    r.ds.Post();
  }
  EXPECT_EQ(r.ds.ChangeCount(), 301);
  r.ds.SetRecNo(2);
  for (int i = 0; i < 250; ++i) r.ds.Delete();  // k0 .. k249, inserted and edited
  EXPECT_EQ(r.ds.ChangeCount(), 51);
  EXPECT_EQ(r.ds.FieldByName("Key")->AsString(), "k250");
  EXPECT_TRUE(r.ds.UndoLastChange(true));  // the edit of k299
  r.ds.Last();
  EXPECT_EQ(r.ds.FieldByName("Qty")->AsInteger(), 299);
  EXPECT_EQ(r.ds.ChangeCount(), 51);
  r.ds.First();
  EXPECT_EQ(r.ds.FieldByName("Qty")->AsInteger(), 1000);
  r.ds.CancelUpdates();
  EXPECT_EQ(Take(r.ds).rows, (std::vector<std::string>{"saved:0"}));
  EXPECT_EQ(r.ds.ChangeCount(), 0);
  EXPECT_FALSE(r.ds.UndoLastChange(true));
}

}  // namespace

// The lines a nested dataset and a clone of it show while their master
// inserts a row, posts or cancels it, moves and closes: at each step those of
// the master's row (none while it has no row).
TEST(ClientDataSetView, NestedRowsFollowTheMastersInsertsAndOpening) {
  TNestedDocument doc;
  TClientDataSet* head = doc.head;
  TClientDataSet* body = doc.body;
  for (const char* no : {"H1", "H2"}) {
    head->Append();
    head->FieldByName("DocNo")->SetAsString(no);
    head->Post();
    Add(*body, std::string(no) + "-a", 1);
    Add(*body, std::string(no) + "-b", 2);
  }
  TClientDataSet clone(nullptr);
  clone.CloneCursor(body, false, true);
  auto lines = [](TClientDataSet& ds) {
    std::string text = std::to_string(ds.RecordCount()) + ":";
    for (ds.First(); !ds.Eof(); ds.Next()) text += " " + ds.FieldByName("Key")->AsString();
    return text;
  };
  EXPECT_EQ(lines(*body), "2: H2-a H2-b");
  head->Append();
  EXPECT_EQ(lines(*body), "0:");
  EXPECT_EQ(body->RecordCount(), 0);
  head->Cancel();
  EXPECT_EQ(lines(*body), "2: H2-a H2-b");
  EXPECT_EQ(lines(clone), "2: H2-a H2-b");
  head->First();
  EXPECT_EQ(lines(*body), "2: H1-a H1-b");
  EXPECT_EQ(lines(clone), "2: H1-a H1-b");
  head->Insert();
  head->FieldByName("DocNo")->SetAsString("H0");
  EXPECT_EQ(body->RecordCount(), 0);
  Add(*body, "H0-a", 3);
  EXPECT_EQ(lines(*body), "1: H0-a");
  head->Post();
  EXPECT_EQ(lines(*body), "1: H0-a");
  EXPECT_EQ(lines(clone), "1: H0-a");
  head->Last();
  EXPECT_EQ(lines(*body), "2: H2-a H2-b");
  EXPECT_EQ(lines(clone), "2: H2-a H2-b");
  // A master closed: its lines' cursors close with it, the clone shows none.
  head->Close();
  EXPECT_FALSE(body->Active());
  EXPECT_EQ(clone.RecordCount(), 0);
}

// Three levels (heads, their lines, the lines' parts) and a clone of the
// parts, while each level moves, adds and deletes and clones of the upper
// levels move on their own: after every step the parts shown, by the nested
// dataset and by its clone, are those of the line shown under the head
// shown (a clone's moves give no one else other rows).
TEST(ClientDataSetView, ThreeLevelsFollowEveryMoveOfTheirMasters) {
  TComponent owner(nullptr);
  auto* head = new TClientDataSet(&owner);
  auto* lines = new TClientDataSet(&owner);
  auto* parts = new TClientDataSet(&owner);
  head->FieldDefs().Add("DocNo", ftString, 10);
  TFieldDefs& lineDefs = head->FieldDefs().Add("Lines", ftDataSet)->ChildDefs();
  lineDefs.Add("Key", ftString, 10);
  lineDefs.Add("Parts", ftDataSet)->ChildDefs().Add("Part", ftString, 10);
  head->CreateDataSet();
  lines->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
  parts->SetDataSetField(static_cast<TDataSetField*>(lines->FieldByName("Parts")));
  std::map<std::string, std::vector<std::string>> model;  // the parts of each line, in order
  for (const char* no : {"H0", "H1", "H2"}) {
    head->Append();
    head->FieldByName("DocNo")->SetAsString(no);
    head->Post();
    for (const char* l : {"a", "b"}) {
      lines->Append();
      lines->FieldByName("Key")->SetAsString(std::string(no) + l);
      lines->Post();
      model[std::string(no) + l];
    }
  }
  TClientDataSet partsClone(nullptr), linesClone(nullptr), headClone(nullptr);
  partsClone.CloneCursor(parts, false, true);
  linesClone.CloneCursor(lines, false, true);
  headClone.CloneCursor(head, false, true);
  auto shown = [](TClientDataSet& ds) {
    std::vector<std::string> out;
    for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("Part")->AsString());
    return out;
  };
  std::mt19937 random(11);
  int next = 0;
  for (int step = 0; step < 500; ++step) {
    const std::string line = lines->FieldByName("Key")->AsString();
    switch (random() % 8) {
      case 0:
        random() % 2 ? head->Next() : head->Prior();
        break;
      case 1:
        random() % 2 ? lines->Next() : lines->Prior();
        break;
      case 2:
      case 3: {
        const std::string part = line + "-" + std::to_string(next++);
        parts->Append();
        parts->FieldByName("Part")->SetAsString(part);
        parts->Post();
        model[line].push_back(part);
        break;
      }
      case 4:
        if (!parts->IsEmpty()) {
          parts->Last();
          parts->Delete();
          model[line].pop_back();
        }
        break;
      case 5:
        random() % 2 ? headClone.Next() : headClone.First();
        break;
      case 6:
        random() % 2 ? linesClone.Last() : linesClone.Prior();
        break;
      default:
        random() % 2 ? partsClone.First() : partsClone.Last();
        break;
    }
    const std::string now = lines->FieldByName("Key")->AsString();
    ASSERT_EQ(shown(*parts), model[now]) << "step " << step << " on " << now;
    ASSERT_EQ(parts->RecordCount(), int(model[now].size())) << "step " << step;
    ASSERT_EQ(shown(partsClone), model[now]) << "step " << step << " on " << now;
  }
}
