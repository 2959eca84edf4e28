// Local client datasets: fields, the edit cycle, nesting in one change log,
// filters, orders, clones, bookmarks and controls.
#include "platform/db/ClientDataSet.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DataPacket.h"
#include "platform/db/DataSource.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace vcl;

namespace {

// A document of four levels: head, body lines, components, sub-items.
struct Document {
  // Built before the datasets below, which are passed to it and freed by it.
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TClientDataSet* comp = new TClientDataSet(&owner);
  TClientDataSet* sub = new TClientDataSet(&owner);

  Document() {
    // The whole tree is defined on head alone, each level inside the ChildDefs of the one above,
    // so one CreateDataSet makes all four levels.
    TFieldDefs& h = head->FieldDefs();
    h.Add("DocNo", ftString, 10, true);
    h.Add("Amount", ftFloat);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("LineNo", ftString, 4);
    b.Add("Qty", ftInteger);
    TFieldDefs& c = b.Add("Comps", ftDataSet)->ChildDefs();
    c.Add("CompNo", ftString, 4);
    TFieldDefs& s = c.Add("Subs", ftDataSet)->ChildDefs();
    s.Add("SubNo", ftString, 4);
    head->CreateDataSet();
    // From the top down: each binding needs a field of the level above, and that level has its
    // fields only once it is bound itself.
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    comp->SetDataSetField(static_cast<TDataSetField*>(body->FieldByName("Comps")));
    sub->SetDataSetField(static_cast<TDataSetField*>(comp->FieldByName("Subs")));
  }
  // Leaves head on the new document, whose details are still empty. DocNo is required, so it has
  // to be set before Post.
  void AddHead(const char* no) {
    head->Append();
    head->FieldByName("DocNo")->SetAsString(no);
    head->Post();
  }
  // Adds under the current row of the level above ds. After AddHead("H2"), for example, a line
  // added to body belongs to H2.
  void AddLine(TClientDataSet* ds, const char* field, const char* value) {
    ds->Append();
    ds->FieldByName(field)->SetAsString(value);
    ds->Post();
  }
};

TEST(ClientDataSet, CreateDataSetWithDefaultFieldsAndTypedValues) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Name", ftString, 6);
  ds.FieldDefs().Add("Count", ftSmallint);
  ds.FieldDefs().Add("When", ftDate);
  ds.FieldDefs().Add("Flag", ftBoolean);
  ds.CreateDataSet();
  ASSERT_EQ(ds.FieldCount(), 4);
  EXPECT_TRUE(Is<TStringField>(ds.FieldByName("Name")));
  EXPECT_TRUE(Is<TSmallintField>(ds.FieldByName("Count")));
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Bof() && ds.Eof());

  ds.Append();
  // Cut at 6 bytes without splitting the double-byte character at bytes 6-7.
  ds.FieldByName("Name")->SetAsString("abcde\xD6\xD0x");
  ds.FieldByName("Count")->SetAsString("42");
  ds.FieldByName("Flag")->SetAsBoolean(true);
  // Two different refusals: text that is no number fails in the conversion, while 40000 is a
  // number but above 32767, the highest a smallint holds. Neither disturbs the 42 set before.
  EXPECT_THROW(ds.FieldByName("Count")->SetAsString("x1"), EConvertError);
  EXPECT_THROW(ds.FieldByName("Count")->SetAsInteger(40000), EDatabaseError);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("Name")->AsString(), "abcde");
  EXPECT_EQ(ds.FieldByName("Count")->AsInteger(), 42);
  EXPECT_EQ(ds.FieldByName("Flag")->AsString(), "True");
  // Never assigned, so it is null, and a null reads as empty text.
  EXPECT_TRUE(ds.FieldByName("When")->IsNull());
  EXPECT_EQ(ds.FieldByName("When")->AsString(), "");
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_THROW(ds.FieldByName("Name")->SetAsString("x"), EDatabaseError);  // not editing
  EXPECT_THROW(ds.FieldByName("Missing"), EDatabaseError);
}

// A field made by hand and attached before the data comes is looked up by its name on opening. The
// packet has only column A, so field B cannot be bound and the open must fail as a whole.
TEST(ClientDataSet, PersistentFieldMissingInDataRaisesFieldNotFound) {
  TComponent owner(nullptr);
  TClientDataSet* src = new TClientDataSet(&owner);
  src->FieldDefs().Add("A", ftInteger);
  src->CreateDataSet();
  Variant data = src->Data();

  TClientDataSet* ds = new TClientDataSet(&owner);
  TField* f = new TIntegerField(&owner);
  f->FieldName = "B";
  f->SetDataSet(ds);
  // Caught by hand because the message is checked too, not only the type of the exception.
  try {
    ds->SetData(data);
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_NE(AnsiString(e.Message).find("Field 'B' not found"), AnsiString::npos);
  }
  EXPECT_FALSE(ds->Active());
}

// Walks one dataset through insert, edit, refused values, refused posts and cancelled inserts.
// Each part starts from the row and state the one before it left, so the parts cannot be reordered
// freely.
TEST(ClientDataSet, EditCycleEventsAndValidation) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftInteger);
  ds.CreateDataSet();
  std::vector<std::string> log;
  // The handler keeps a copy of the pointer, because the parameter is gone by the time an event
  // fires; the log is shared by reference.
  auto note = [&](const char* what) {
    return TDataSetNotifyEvent::Function([&log, what](TDataSet*) { log.push_back(what); });
  };
  ds.BeforeInsert = note("BeforeInsert");
  ds.OnNewRecord = note("OnNewRecord");
  ds.AfterInsert = note("AfterInsert");
  ds.BeforePost = note("BeforePost");
  ds.AfterPost = note("AfterPost");
  ds.BeforeEdit = note("BeforeEdit");
  ds.AfterEdit = note("AfterEdit");
  ds.Append();
  ds.FieldByName("A")->SetAsInteger(1);
  ds.Post();
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert", "OnNewRecord", "AfterInsert", "BeforePost",
                                           "AfterPost"}));

  // Makes the row with A = 1 the original. That is what OldValue gives back further down, after 7
  // has been posted.
  ds.MergeChangeLog();
  log.clear();
  ds.Edit();
  ds.Edit();  // no-op while editing
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeEdit", "AfterEdit"}));

  // OnValidate sees the proposed value; raising keeps the old one.
  TField* a = ds.FieldByName("A");
  int seen = 0;
  // While the event runs the field reads as the proposed -5; the exception then brings back 1.
  a->OnValidate = TFieldNotifyEvent::Function([&](TField* f) {
    seen = f->AsInteger();
    if (seen < 0) throw EDatabaseError("negative");
  });
  EXPECT_THROW(a->SetAsInteger(-5), EDatabaseError);
  EXPECT_EQ(seen, -5);
  EXPECT_EQ(a->AsInteger(), 1);

  // An exception in BeforePost keeps the state and the values.
  a->OnValidate = nullptr;
  a->SetAsInteger(7);
  ds.BeforePost = TDataSetNotifyEvent::Function([](TDataSet*) { throw EDatabaseError("no"); });
  EXPECT_THROW(ds.Post(), EDatabaseError);
  // The failed Post leaves the row in edit with its 7, so once the handler is taken off the same
  // Post can simply be repeated.
  EXPECT_EQ(ds.State(), dsEdit);
  EXPECT_EQ(a->AsInteger(), 7);
  ds.BeforePost = nullptr;
  ds.Post();
  EXPECT_EQ(a->OldValue().AsInteger(), 1);
  EXPECT_EQ(a->AsInteger(), 7);

  // Cancel inside OnNewRecord: no record, no AfterInsert.
  log.clear();
  ds.OnNewRecord = TDataSetNotifyEvent::Function([](TDataSet* d) { d->Cancel(); });
  ds.Append();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 1);
  // Only one entry: the handler that replaced OnNewRecord writes nothing to the log, and
  // AfterInsert does not run because the record was cancelled before it.
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeInsert"}));

  // Moving while editing posts first.
  ds.OnNewRecord = nullptr;
  ds.Append();
  a->SetAsInteger(9);
  ds.First();
  EXPECT_EQ(ds.State(), dsBrowse);
  EXPECT_EQ(ds.RecordCount(), 2);
}

TEST(ClientDataSet, RequiredFieldAndTextEvents) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftString, 10, true);
  ds.CreateDataSet();
  ds.Append();
  // The empty required field stops the post, and the record stays in insert, where it can still be
  // completed.
  EXPECT_THROW(ds.Post(), EDatabaseError);
  EXPECT_EQ(ds.State(), dsInsert);
  TField* a = ds.FieldByName("A");
  // The handler stores with SetAsString, which does not come back to OnSetText: "x" ends up as
  // "<x>" with a single pair of brackets.
  a->OnSetText =
      TFieldSetTextEvent::Function([](TField* f, const AnsiString& t) { f->SetAsString("<" + t + ">"); });
  // AsString passes this event by, so the handler can call it. DisplayText asks with display true
  // and Text with false, which gives "D:<x>" and "E:<x>" for the same value.
  a->OnGetText = TFieldGetTextEvent::Function(
      [](TField* f, AnsiString& t, bool display) { t = (display ? "D:" : "E:") + f->AsString(); });
  a->SetText("x");
  EXPECT_EQ(a->AsString(), "<x>");
  EXPECT_EQ(a->DisplayText(), "D:<x>");
  EXPECT_EQ(a->Text(), "E:<x>");
  ds.Post();
}

// Bof and Eof mark a move that ran into an end and not just standing on the first or last row; a
// bookmark stands for a record and not for a position.
TEST(ClientDataSet, NavigationBofEofRecNoAndBookmarks) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftInteger);
  ds.CreateDataSet();
  for (int i = 1; i <= 3; ++i) {
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(i);
    ds.Post();
  }
  ds.First();
  EXPECT_TRUE(ds.Bof());
  EXPECT_FALSE(ds.Eof());
  ds.Next();
  EXPECT_FALSE(ds.Bof());
  EXPECT_EQ(ds.RecNo(), 2);
  TBookmark mark = ds.GetBookmark();
  ds.Next();
  EXPECT_FALSE(ds.Eof());  // on the last row, not past it
  ds.Next();
  EXPECT_TRUE(ds.Eof());  // a failed move
  EXPECT_EQ(ds.FieldByName("A")->AsInteger(), 3);
  // From row 3 only two steps back are possible. The result is the distance really moved, -2, and
  // falling short sets Bof.
  EXPECT_EQ(ds.MoveBy(-5), -2);
  EXPECT_TRUE(ds.Bof());
  ds.SetRecNo(3);
  EXPECT_EQ(ds.FieldByName("A")->AsInteger(), 3);
  ds.GotoBookmark(mark);
  EXPECT_EQ(ds.FieldByName("A")->AsInteger(), 2);
  EXPECT_TRUE(ds.BookmarkValid(mark));
  EXPECT_EQ(ds.CompareBookmarks(mark, ds.GetBookmark()), 0);
  // Removes row 2, the one the bookmark stands for. The mark does not pass on to the row that
  // takes its place; it becomes invalid and going to it raises.
  ds.Delete();
  EXPECT_FALSE(ds.BookmarkValid(mark));
  EXPECT_THROW(ds.GotoBookmark(mark), EDatabaseError);
  // Freeing works for a mark whose record is gone as well, and empties the variable.
  ds.FreeBookmark(mark);
  EXPECT_TRUE(mark.empty());
}

// Records added to a dataset opened empty: the cursor can move back from
// the appended ones and on from the inserted ones, at the top level and in
// a nested dataset, without a First or Last in between.
TEST(ClientDataSet, RecordsAddedToAnEmptyDataSetCanBeMovedThrough) {
  struct TCase {
    bool nested, append;
    int move, recNo;  // the move after three records, the RecNo it reaches
  };
  // Three appends leave the cursor on row 3, so -1 reaches 2 and -2 reaches 1. Three inserts each
  // go in before the current row, giving C, B, A with the cursor on row 1, so 1 reaches 2 and 2
  // reaches 3.
  for (const TCase& c : {TCase{false, true, -1, 2}, TCase{false, true, -2, 1}, TCase{true, true, -1, 2},
                         TCase{false, false, 1, 2}, TCase{true, false, 2, 3}}) {
    SCOPED_TRACE(std::string(c.nested ? "nested " : "") + (c.append ? "append " : "insert ") +
                 std::to_string(c.move));
    Document d;
    TClientDataSet* ds = d.head;
    const char* field = "DocNo";
    if (c.nested) {
      d.AddHead("D1");
      ds = d.body;
      field = "LineNo";
    }
    ASSERT_TRUE(ds->Bof() && ds->Eof());
    for (const char* value : {"A", "B", "C"}) {
      if (c.append)
        ds->Append();
      else
        ds->Insert();
      ds->FieldByName(field)->SetAsString(value);
      ds->Post();
    }
    // The full distance must come back; a smaller one would mean the cursor took itself to be at
    // an end.
    EXPECT_EQ(ds->MoveBy(c.move), c.move);
    EXPECT_EQ(ds->RecNo(), c.recNo);
  }
}

// Uses the same four rows throughout, at positions beta 1, Alpha 2, gamma 3 and alpine 4. Searches
// come first, then orders, then filters.
TEST(ClientDataSet, LocateLookupOrdersAndFilters) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Code", ftString, 10);
  ds.FieldDefs().Add("N", ftInteger);
  ds.CreateDataSet();
  const char* codes[] = {"beta", "Alpha", "gamma", "alpine"};
  int ns[] = {2, 1, 3, 1};
  for (int i = 0; i < 4; ++i) {
    ds.Append();
    ds.FieldByName("Code")->SetAsString(codes[i]);
    ds.FieldByName("N")->SetAsInteger(ns[i]);
    ds.Post();
  }
  // Alpha and alpine both begin with the key when case is ignored; the first in row order is
  // taken. Without loCaseInsensitive, in the next search, nothing begins with "ALP".
  EXPECT_TRUE(ds.Locate("Code", Variant("ALP"), {loCaseInsensitive, loPartialKey}));
  EXPECT_EQ(ds.FieldByName("Code")->AsString(), "Alpha");
  EXPECT_FALSE(ds.Locate("Code", Variant("ALP"), {loPartialKey}));
  // The values of the array go with the field names in order. N = 1 alone would match row 2 as
  // well, and Code narrows it to row 4.
  EXPECT_TRUE(ds.Locate("N;Code", VarArrayOf({1, "alpine"}), {}));
  EXPECT_EQ(ds.RecNo(), 4);
  EXPECT_EQ(ds.Lookup("Code", Variant("gamma"), "N").AsInteger(), 3);
  EXPECT_TRUE(ds.Lookup("Code", Variant("none"), "N").IsNull());
  EXPECT_EQ(ds.RecNo(), 4);  // Lookup does not move

  // An order keeps the current row.
  ds.SetIndexFieldNames("N;Code");
  EXPECT_EQ(ds.FieldByName("Code")->AsString(), "alpine");
  ds.First();
  EXPECT_EQ(ds.FieldByName("Code")->AsString(), "Alpha");
  ds.IndexDefs().Add("ByCodeDesc", "Code", {ixDescending, ixCaseInsensitive});
  ds.SetIndexName("ByCodeDesc");
  ds.First();
  EXPECT_EQ(ds.FieldByName("Code")->AsString(), "gamma");
  EXPECT_THROW(ds.SetIndexFieldNames("Nope"), EDatabaseError);

  // A trailing star in a compared text matches any ending, so 'al*' finds alpine, and Alpha too
  // when case is ignored. With foNoPartialCompare the star is an ordinary character and nothing
  // matches. LIKE '%a' finds beta, Alpha and gamma.
  struct Case {
    const char* filter;
    TFilterOptions options;
    int count;
  } cases[] = {
      {"N = 1", {}, 2},
      {"Code = 'al*'", {}, 1},
      {"Code = 'al*'", {foCaseInsensitive}, 2},
      {"Code = 'al*'", {foNoPartialCompare}, 0},
      {"N > 1 AND NOT (Code = 'beta')", {}, 1},
      {"N = 3 OR Code = 'beta'", {}, 2},
      {"Code IS NULL", {}, 0},
      {"Code IS NOT NULL", {}, 4},
      {"Code LIKE '%a'", {}, 3},
  };
  // Drops the descending order, so the filters are tried on the rows without an index.
  ds.SetIndexName("");
  for (const Case& c : cases) {
    ds.SetFilter(c.filter);
    ds.SetFilterOptions(c.options);
    ds.SetFiltered(true);
    EXPECT_EQ(ds.RecordCount(), c.count) << c.filter;
    ds.SetFiltered(false);
  }
  // With filtering on, a filter that cannot be parsed or names an unknown field is refused by
  // SetFilter itself.
  ds.SetFiltered(true);
  EXPECT_THROW(ds.SetFilter("N = "), EDatabaseError);
  EXPECT_THROW(ds.SetFilter("Nope = 1"), EDatabaseError);
  ds.SetFilter("");
  ds.OnFilterRecord = TFilterRecordEvent::Function(
      [](TDataSet* d, bool& accept) { accept = d->FieldByName("N")->AsInteger() == 2; });
  // Switched off and on again after the handler is assigned, so that the count is taken with the
  // handler applied to the rows. Only beta has N = 2.
  ds.SetFiltered(false);
  ds.SetFiltered(true);
  EXPECT_EQ(ds.RecordCount(), 1);
  EXPECT_EQ(ds.FieldByName("Code")->AsString(), "beta");
}

// Follows changes made at four levels through one log: how they are counted, how they nest in the
// delta, and how undo and cancel on the top dataset take back changes made far below it.
TEST(ClientDataSet, NestedLevelsShareOneChangeLogAndOneDelta) {
  Document doc;
  doc.AddHead("H1");
  doc.AddLine(doc.body, "LineNo", "0001");
  doc.AddLine(doc.comp, "CompNo", "C1");
  doc.AddLine(doc.sub, "SubNo", "S1");
  doc.AddLine(doc.body, "LineNo", "0002");
  doc.AddHead("H2");
  EXPECT_EQ(doc.body->RecordCount(), 0);
  // One move of head repositions every level: body shows the two lines of H1 and stands on 0001,
  // comp shows that line's C1, and sub shows C1's S1.
  doc.head->First();
  EXPECT_EQ(doc.body->RecordCount(), 2);
  EXPECT_EQ(doc.body->FieldByName("LineNo")->AsString(), "0001");
  EXPECT_EQ(doc.comp->RecordCount(), 1);
  EXPECT_EQ(doc.sub->FieldByName("SubNo")->AsString(), "S1");
  // One change for each inserted record, whatever its level: H1, 0001, C1, S1, 0002 and H2.
  EXPECT_EQ(doc.head->ChangeCount(), 6);

  // A detail insert leaves the master browsing.
  doc.body->Append();
  EXPECT_EQ(doc.head->State(), dsBrowse);
  doc.body->Cancel();

  // Turns the six inserts into original rows. The edits that follow then count as modifies and
  // deletes of existing records instead of folding into the inserts.
  doc.head->MergeChangeLog();
  EXPECT_EQ(doc.head->ChangeCount(), 0);

  // Edit at every level, then look at the delta.
  doc.head->Edit();
  doc.head->FieldByName("Amount")->SetAsFloat(5);
  doc.head->Post();
  doc.body->Edit();
  doc.body->FieldByName("Qty")->SetAsInteger(1);
  doc.body->Post();
  doc.body->Edit();
  doc.body->FieldByName("Qty")->SetAsInteger(2);  // a second edit: still one modify
  doc.body->Post();
  doc.sub->Delete();
  doc.sub->Append();
  doc.sub->FieldByName("SubNo")->SetAsString("gone");
  doc.sub->Post();
  doc.sub->Delete();  // insert then delete: nothing
  doc.comp->Append();
  doc.comp->FieldByName("CompNo")->SetAsString("C2");
  doc.comp->Post();
  doc.comp->Edit();
  doc.comp->FieldByName("CompNo")->SetAsString("C3");  // insert then edit: one insert
  doc.comp->Post();
  // The modified head, the line edited twice, the deleted S1 and the component inserted as C2 and
  // renamed C3. The sub-item "gone" was inserted and deleted, and leaves nothing behind.
  EXPECT_EQ(doc.head->ChangeCount(), 4);

  TDelta delta = DecodeDelta(doc.head->Delta());
  // Only H1 is there; H2 has no change in itself or below it.
  ASSERT_EQ(delta.Rows.size(), 1u);
  const TDeltaRow& h = delta.Rows[0];
  EXPECT_EQ(h.Kind, ukModify);
  const TRecordLayout& hl = *delta.Layout;
  EXPECT_TRUE(h.Changed[std::size_t(hl.IndexOf("Amount"))]);
  EXPECT_FALSE(h.Changed[std::size_t(hl.IndexOf("DocNo"))]);
  const auto& lines = h.Details[0];
  ASSERT_EQ(lines.size(), 1u);
  const TRecordLayout& bl = *hl.Columns[std::size_t(hl.IndexOf("Lines"))].Nested;
  EXPECT_EQ(lines[0].Kind, ukModify);
  // Values holds the row as it was before the first edit and Changes the latest values, so the 1
  // posted in between appears in neither.
  EXPECT_TRUE(lines[0].Values.Get(bl, bl.IndexOf("Qty")).IsNull());  // original before the first edit
  EXPECT_EQ(lines[0].Changes.Get(bl, bl.IndexOf("Qty")).AsInteger(), 2);
  const auto& comps = lines[0].Details[0];
  ASSERT_EQ(comps.size(), 2u);  // C1 unchanged parent of the delete, C3 inserted
  const TRecordLayout& cl = *bl.Columns[std::size_t(bl.IndexOf("Comps"))].Nested;
  // C1 itself has not changed and is carried only to hold the deleted S1 under it. A reader of a
  // delta must go into such rows and not skip them.
  EXPECT_EQ(comps[0].Kind, dkUnchanged);
  ASSERT_EQ(comps[0].Details[0].size(), 1u);
  EXPECT_EQ(comps[0].Details[0][0].Kind, ukDelete);
  EXPECT_EQ(comps[1].Kind, ukInsert);
  EXPECT_EQ(comps[1].Values.Get(cl, cl.IndexOf("CompNo")).AsString(), "C3");

  // Undo and cancel across levels.
  EXPECT_TRUE(doc.head->UndoLastChange(true));  // the edit of the new component
  // The count stays at 4 because the component is an insert with or without its later edit. Only
  // the second undo takes the insert away.
  EXPECT_EQ(doc.head->ChangeCount(), 4);
  EXPECT_TRUE(doc.head->UndoLastChange(true));  // its insert
  EXPECT_EQ(doc.head->ChangeCount(), 3);
  doc.head->CancelUpdates();
  EXPECT_EQ(doc.head->ChangeCount(), 0);
  doc.head->First();
  // Qty was never set before the merge, so cancelling brings back a null, read as empty text. On
  // the component level just C1 is left again.
  EXPECT_EQ(doc.body->FieldByName("Qty")->AsString(), "");
  EXPECT_EQ(doc.comp->RecordCount(), 1);
}

// Deleting a master must take along the details its filter hides, or their rows would be left
// without a parent.
TEST(ClientDataSet, DeletingAMasterDeletesItsFilteredDetails) {
  Document doc;
  doc.AddHead("H1");
  doc.AddLine(doc.body, "LineNo", "0001");
  doc.AddLine(doc.body, "LineNo", "0002");
  // Without the merge the rows would still be inserts, and deleting an insert leaves nothing in
  // the delta to look at.
  doc.head->MergeChangeLog();
  doc.body->SetFilter("LineNo = '0001'");
  doc.body->SetFiltered(true);
  EXPECT_EQ(doc.body->RecordCount(), 1);
  doc.head->Delete();
  TDelta delta = DecodeDelta(doc.head->Delta());
  ASSERT_EQ(delta.Rows.size(), 1u);
  EXPECT_EQ(delta.Rows[0].Kind, ukDelete);
  // Both lines, though the filter let only 0001 be seen.
  EXPECT_EQ(delta.Rows[0].Details[0].size(), 2u);
  EXPECT_TRUE(doc.head->IsEmpty());
}

TEST(ClientDataSet, MasterScrollSwitchesDetailAndNotifies) {
  Document doc;
  doc.AddHead("H1");
  doc.AddLine(doc.body, "LineNo", "0001");
  doc.AddLine(doc.body, "LineNo", "0002");
  doc.AddHead("H2");
  doc.AddLine(doc.body, "LineNo", "0009");
  doc.head->First();
  // Puts body on 0002, so that finding 0001 after the trip to H2 and back shows a detail starting
  // again at its first row and not at the one it left.
  doc.body->Last();
  int scrolls = 0, changes = 0;
  doc.body->AfterScroll = TDataSetNotifyEvent::Function([&](TDataSet*) { ++scrolls; });
  TDataSource src(nullptr);
  src.SetDataSet(doc.body);
  // Assigned after SetDataSet, so attaching the source is not counted.
  src.OnDataChange = TDataChangeEvent::Function([&](TObject*, TField*) { ++changes; });
  doc.head->Next();
  EXPECT_EQ(doc.body->FieldByName("LineNo")->AsString(), "0009");
  EXPECT_EQ(scrolls, 1);
  // Just a lower bound, unlike the scroll, which must come exactly once: how many data changes one
  // switch causes is left open.
  EXPECT_GE(changes, 1);
  doc.head->First();
  EXPECT_EQ(doc.body->FieldByName("LineNo")->AsString(), "0001");  // the first row again
}

// The two cursors share the rows and the log, but each has its own edit buffer. Whatever is typed
// in one stays hidden from the other until Post, in both directions.
TEST(ClientDataSet, CloneSeesPostedChangesButNotUnpostedEdits) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftInteger);
  ds.CreateDataSet();
  ds.Append();
  ds.FieldByName("A")->SetAsInteger(1);
  ds.Post();
  TClientDataSet clone(nullptr);
  clone.CloneCursor(&ds, false);
  EXPECT_EQ(clone.FieldByName("A")->AsInteger(), 1);
  ds.Edit();
  ds.FieldByName("A")->SetAsInteger(2);
  EXPECT_EQ(clone.FieldByName("A")->AsInteger(), 1);  // unposted
  ds.Post();
  EXPECT_EQ(clone.FieldByName("A")->AsInteger(), 2);
  clone.Append();
  clone.FieldByName("A")->SetAsInteger(3);
  EXPECT_EQ(ds.RecordCount(), 1);  // the clone's insert is not posted yet
  clone.Post();
  EXPECT_EQ(ds.RecordCount(), 2);
  // The insert of 1 with its edit to 2 counts as one change, and the record posted through the
  // clone is the second.
  EXPECT_EQ(ds.ChangeCount(), 2);  // one log
}

// The clone is never bound to a master itself; moving head switches it because it follows the
// nested rows body shows.
TEST(ClientDataSet, CloneOfNestedDatasetFollowsTheMasterRow) {
  Document doc;
  doc.AddHead("H1");
  doc.AddLine(doc.body, "LineNo", "0001");
  doc.AddHead("H2");
  doc.AddLine(doc.body, "LineNo", "0002");
  TClientDataSet clone(nullptr);
  clone.CloneCursor(doc.body, true);
  EXPECT_EQ(clone.FieldByName("LineNo")->AsString(), "0002");
  doc.head->First();
  EXPECT_EQ(clone.FieldByName("LineNo")->AsString(), "0001");
}

// A clone cloned again from the same source, as a close and an open: it
// shows the source's rows as they are now, at the source's record (or the
// first one after a reset), with its filter given up; its own open and
// close events run, and a clone of another source takes that one's fields.
TEST(ClientDataSet, ACloneClonedAgainShowsTheSourceAsItIsNow) {
  Document doc;
  doc.AddHead("H1");
  for (const char* line : {"0001", "0002"}) doc.AddLine(doc.body, "LineNo", line);
  doc.AddHead("H2");
  doc.AddLine(doc.body, "LineNo", "0009");
  doc.head->First();
  TClientDataSet clone(nullptr);
  clone.CloneCursor(doc.body, true);
  ASSERT_EQ(clone.RecordCount(), 2);
  // Lets a single row through, so the three rows expected in the first case already show that the
  // filter was given up.
  clone.SetFilter("LineNo = '0001'");
  clone.SetFiltered(true);
  int opens = 0, closes = 0;
  struct TCase {
    const char* change;
    bool reset;
    int count;
    const char* at;
  };
  // The rows and positions carry over from case to case. Adding 0003 leaves body on it, and the
  // clone opens there. For "reset" the source is put on 0003 again but the clone starts at 0001.
  // After the master's move H2 has only 0009.
  for (const TCase& c : {TCase{"line added", false, 3, "0003"}, TCase{"source moved", false, 3, "0001"},
                         TCase{"reset", true, 3, "0001"}, TCase{"master moved", false, 1, "0009"},
                         TCase{"events", false, 1, "0009"}}) {
    SCOPED_TRACE(c.change);
    // Made a string so that == compares the text and not the addresses of the literals.
    const std::string change = c.change;
    if (change == "line added") doc.AddLine(doc.body, "LineNo", "0003");
    if (change == "source moved") doc.body->First();
    if (change == "reset") doc.body->Last();
    if (change == "master moved") doc.head->Last();
    // The handlers are attached for the last case only, so one open and one close are expected
    // after the loop.
    if (change == "events") {
      clone.AfterOpen = TDataSetNotifyEvent::Function([&](TDataSet*) { ++opens; });
      clone.AfterClose = TDataSetNotifyEvent::Function([&](TDataSet*) { ++closes; });
    }
    clone.CloneCursor(doc.body, c.reset);
    EXPECT_FALSE(clone.Filtered());
    EXPECT_EQ(clone.RecordCount(), c.count);
    EXPECT_EQ(clone.FieldByName("LineNo")->AsString(), c.at);
    // Both true at once would mean an empty cursor.
    EXPECT_FALSE(clone.Bof() && clone.Eof());
  }
  EXPECT_EQ(opens, 1);
  EXPECT_EQ(closes, 1);
  // Another source: its fields.
  clone.CloneCursor(doc.head, true);
  // head stands on H2 here, but the reset starts the clone at the first record.
  EXPECT_EQ(clone.FieldByName("DocNo")->AsString(), "H1");
  EXPECT_EQ(clone.FindField("LineNo"), nullptr);
}

TEST(ClientDataSet, DisableControlsNotifiesOnceOnTheLastEnable) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftInteger);
  ds.CreateDataSet();
  TDataSource src(nullptr);
  src.SetDataSet(&ds);
  int changes = 0;
  src.OnDataChange = TDataChangeEvent::Function([&](TObject*, TField*) { ++changes; });
  // The calls nest: two disables need two enables. The first enable must stay silent, and the
  // second gives a single notification for all three appended rows.
  ds.DisableControls();
  ds.DisableControls();
  for (int i = 0; i < 3; ++i) {
    ds.Append();
    ds.FieldByName("A")->SetAsInteger(i);
    ds.Post();
  }
  EXPECT_TRUE(ds.ControlsDisabled());
  ds.EnableControls();
  EXPECT_EQ(changes, 0);
  ds.EnableControls();
  EXPECT_FALSE(ds.ControlsDisabled());
  EXPECT_EQ(changes, 1);
}

// A value OnValidate refuses leaves the one before, of whatever kind either
// is (null, text, number), and one it accepts is there for OnChange.
TEST(ClientDataSet, ARefusedValueLeavesTheOneBefore) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("S", ftString, 20);
  ds.FieldDefs().Add("F", ftFloat);
  ds.CreateDataSet();
  // The record stays in insert for the whole test, so the fields can be set again and again; the
  // Cancel at the end throws it away.
  ds.Append();
  bool refuse = false;
  std::string changed;
  for (const char* name : {"S", "F"}) {
    TField* f = ds.FieldByName(name);
    // Both handlers share the flags by reference, so the loop can turn refusing on and off without
    // setting the events again.
    f->OnValidate = TFieldNotifyEvent::Function([&](TField*) {
      if (refuse) throw EDatabaseError("refused");
    });
    f->OnChange = TFieldNotifyEvent::Function([&](TField* g) { changed = g->AsString(); });
  }
  struct Case {
    const char* field;
    Variant before, proposed;
  } cases[] = {
      {"S", Null(), Variant("a long text that is not short")}, {"S", Variant("kept"), Variant("other")},
      {"S", Variant("a long text kept as it was"), Null()},    {"F", Null(), Variant(2.5)},
      {"F", Variant(1.5), Variant(AnsiString("3"))},           {"F", Variant(1.5), Null()},
  };
  for (const Case& c : cases) {
    TField* f = ds.FieldByName(c.field);
    refuse = false;
    f->SetValue(c.before);
    // The default text tells a null from an empty string, which would otherwise look the same.
    const std::string before = VarToStrDef(f->Value(), "<null>");
    refuse = true;
    // A mark no accepted value produces, so it still being there after the refusal shows that
    // OnChange did not run. An accepted null replaces it with empty text.
    changed = "-";
    EXPECT_THROW(f->SetValue(c.proposed), EDatabaseError) << c.field << " " << before;
    EXPECT_EQ(VarToStrDef(f->Value(), "<null>"), before) << c.field;
    EXPECT_EQ(changed, "-");
    refuse = false;
    f->SetValue(c.proposed);
    EXPECT_EQ(changed, VarToStr(f->Value())) << c.field;
    EXPECT_EQ(f->IsNull(), c.proposed.IsNull()) << c.field;
  }
  ds.Cancel();
}

// Many sources and links, some let go while the controls are being told:
// each still attached is told once per change, one let go is not told
// again, and sources and links added meanwhile wait for the next change.
TEST(ClientDataSet, ControlsToldOnceEachWhileLinksComeAndGo) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("A", ftInteger);
  ds.CreateDataSet();
  // Counts its calls and can run a callback from inside one, which is how the links and sources
  // are changed in the middle of a notification.
  struct TCountingLink : TDataLink {
    int told = 0;
    std::function<void()> onChange;
    void RecordChanged(TField*) override {
      ++told;
      if (onChange) onChange();
    }
  };
  for (int sources : {2, 12}) {  // on the stack and past it
    std::vector<std::unique_ptr<TDataSource>> src;
    std::vector<std::unique_ptr<TCountingLink>> links;
    for (int i = 0; i < sources; ++i) {
      src.push_back(std::make_unique<TDataSource>(nullptr));
      src.back()->SetDataSet(&ds);
      // Ten links to a source, so link i belongs to source i / 10. That makes 20 links in the
      // first round and 120 in the second.
      for (int k = 0; k < 10; ++k) {
        links.push_back(std::make_unique<TCountingLink>());
        links.back()->SetDataSource(src.back().get());
      }
    }
    TCountingLink late;
    TDataSource lateSource(nullptr);
    ds.Append();
    // Append has told the links already; the counting starts from the change made below.
    for (auto& l : links) l->told = 0;
    // The first link lets the fifth link and the last source go and adds others.
    links[0]->onChange = [&] {
      links[4]->SetDataSource(nullptr);
      src.back()->SetDataSet(nullptr);
      late.SetDataSource(src[0].get());
      lateSource.SetDataSet(&ds);
      links[0]->onChange = nullptr;
    };
    ds.FieldByName("A")->SetAsInteger(1);
    for (std::size_t i = 0; i < links.size(); ++i) {
      // The fifth link and all links of the last source. With 2 sources these are 4 and 10 to 19,
      // let go by link 0 before their turn comes.
      const bool gone = i == 4 || i / 10 == std::size_t(sources - 1);
      EXPECT_EQ(links[i]->told, gone ? 0 : 1) << sources << " sources, link " << i;
    }
    EXPECT_EQ(late.told, 0);
    // The second change reaches late for the first time and link 1 for the second time; link 4
    // stays at 0.
    ds.FieldByName("A")->SetAsInteger(2);
    EXPECT_EQ(late.told, 1);
    EXPECT_EQ(links[4]->told, 0);
    EXPECT_EQ(links[1]->told, 2);
    // Drops the record, so the next round begins with an empty dataset again. The links and
    // sources of this round are let go after it, as ds lives on.
    ds.Cancel();
    late.SetDataSource(nullptr);
    for (auto& l : links) l->SetDataSource(nullptr);
    lateSource.SetDataSet(nullptr);
  }
}

// A dataset of an integer A and the calculated field Twice (A * 2), owned
// by owner.
struct TDoubling {
  // Plain pointers for use in a structured binding; the objects belong to the owner passed to
  // DoublingDataSet.
  TClientDataSet* ds;
  TIntegerField* a;
  TIntegerField* twice;
};
TDoubling DoublingDataSet(TComponent& owner) {
  // No field definitions are added: the dataset is created from the fields attached here, so they
  // and their kinds must be set up before CreateDataSet. The handler finds its fields by name
  // through the dataset it is given and captures nothing.
  auto* ds = new TClientDataSet(&owner);
  auto* a = new TIntegerField(&owner);
  a->FieldName = "A";
  a->SetDataSet(ds);
  auto* twice = new TIntegerField(&owner);
  twice->FieldName = "Twice";
  twice->FieldKind = fkCalculated;
  twice->SetDataSet(ds);
  ds->OnCalcFields = TDataSetNotifyEvent::Function(
      [](TDataSet* d) { d->FieldByName("Twice")->SetAsInteger(d->FieldByName("A")->AsInteger() * 2); });
  ds->CreateDataSet();
  return {ds, a, twice};
}

TEST(ClientDataSet, CalculatedFieldsAreComputedAndNeverInTheDelta) {
  TComponent owner(nullptr);
  auto [ds, a, twice] = DoublingDataSet(owner);
  ds->Append();
  a->SetAsInteger(21);
  // Already computed while the record is being inserted, from the unposted 21.
  EXPECT_EQ(twice->AsInteger(), 42);
  // Only OnCalcFields may write a calculated field; an assignment from outside is refused.
  EXPECT_THROW(twice->SetAsInteger(1), EDatabaseError);
  ds->Post();
  EXPECT_EQ(twice->AsInteger(), 42);
  TDelta delta = DecodeDelta(ds->Delta());
  // A is the one column; Twice has no place in the delta's layout.
  EXPECT_EQ(delta.Layout->Columns.size(), 1u);
}

// Feeds one dataset every kind of damaged packet in turn. Each must end in EDatabaseError with the
// dataset closed, and none may spoil it for the good packet loaded at the end.
TEST(ClientDataSet, BadPacketLeavesTheDatasetClosed) {
  TClientDataSet src(nullptr);
  src.FieldDefs().Add("A", ftString, 8);
  // A nested column gives the packet a second layout to be read.
  src.FieldDefs().Add("Rows", ftDataSet)->ChildDefs().Add("B", ftInteger);
  src.CreateDataSet();
  src.Append();
  src.FieldByName("A")->SetAsString("abc");
  src.Post();
  std::string bytes = PacketBytes(src.Data());
  TClientDataSet ds(nullptr);
  // Every cut short of the full length, beginning with no bytes at all.
  for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_THROW(ds.SetData(Variant(bytes.substr(0, cut))), EDatabaseError) << cut;
    EXPECT_FALSE(ds.Active());
  }
  std::string corrupt = bytes;
  corrupt[4] = 9;  // version
  EXPECT_THROW(ds.SetData(Variant(corrupt)), EDatabaseError);
  // A packet must end where its contents end, so one byte too many is refused like one too few.
  EXPECT_THROW(ds.SetData(Variant(bytes + "x")), EDatabaseError);
  EXPECT_THROW(ds.SetData(Variant(3)), EDatabaseError);
  // Flipping bytes never crashes: each result is a clean open or an error.
  for (std::size_t i = 6; i < bytes.size(); ++i) {
    std::string b = bytes;
    // XOR with a value other than zero changes the byte for certain. Whether the result still
    // opens depends on the byte hit, so either outcome passes, but any exception other than
    // EDatabaseError fails the test.
    b[i] = char(b[i] ^ 0x5A);
    try {
      ds.SetData(Variant(b));
      ds.Close();
    } catch (const EDatabaseError&) {
      EXPECT_FALSE(ds.Active());
    }
  }
  ds.SetData(Variant(bytes));
  EXPECT_EQ(ds.FieldByName("A")->AsString(), "abc");
}

}  // namespace

namespace {

// Every field's value one by one, as GetFieldValue gives each.
std::vector<Variant> OneByOne(TDataSet& ds, const std::vector<TField*>& fields) {
  // The reference for the bulk read: it asks for the fields one at a time and keeps their order
  // and repeats.
  std::vector<Variant> out;
  for (TField* f : fields) out.push_back(ds.GetFieldValue(f));
  return out;
}

}  // namespace

TEST(ClientDataSet, FieldValuesAtOnceAreTheValuesOneByOne) {
  // Stored, empty, null, texts of both kinds, in any order and repeated;
  // browsing, editing, inserting and with a calculated field.
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  ds->FieldDefs().Add("S", ftString, 10);
  ds->FieldDefs().Add("N", ftInteger);
  ds->FieldDefs().Add("W", ftWideString, 10);
  ds->FieldDefs().Add("F", ftFloat);
  ds->FieldDefs().Add("T", ftString, 10);
  ds->FieldDefs().Add("B", ftBoolean);
  ds->CreateDataSet();
  // HasN false leaves N null, while F is set in every row: 7 / 4.0 gives 1.75, and the row without
  // N gets 0. Null and zero are thus both present.
  const struct {
    const char* S;
    bool HasN;
    int N;
    const char* T;
  } rows[] = {{"变更单", true, 7, ""}, {"", false, 0, "x"}, {"ECO-1", true, -3, "最后"}};
  for (const auto& r : rows) {
    ds->Append();
    ds->FieldByName("S")->SetAsString(r.S);
    if (r.HasN) ds->FieldByName("N")->SetAsInteger(r.N);
    ds->FieldByName("W")->SetAsString(r.S);
    ds->FieldByName("F")->SetAsFloat(r.N / 4.0);
    ds->FieldByName("T")->SetAsString(r.T);
    ds->Post();
  }
  TFields& f = ds->Fields();
  // All fields in order, some out of order with one asked for twice, a single one, and none. For
  // the empty list the result must be emptied as well, which the leftover 99 would show.
  const std::vector<std::vector<TField*>> orders = {
      {f[0], f[1], f[2], f[3], f[4], f[5]}, {f[4], f[1], f[4], f[0]}, {f[5]}, {}};
  auto expectSame = [&](const char* where) {
    for (const auto& fields : orders) {
      std::vector<Variant> values{Variant(99)};  // what was there goes
      ds->GetFieldValues(fields, values);
      const std::vector<Variant> expected = OneByOne(*ds, fields);
      ASSERT_EQ(values.size(), expected.size()) << where;
      for (std::size_t i = 0; i < values.size(); ++i) {
        // The types are compared besides the values, since values of different types could still
        // count as the same.
        EXPECT_EQ(values[i].Type(), expected[i].Type()) << where << ", field " << fields[i]->FieldName;
        EXPECT_TRUE(VarSameValue(values[i], expected[i])) << where << ", field " << fields[i]->FieldName;
      }
    }
  };
  for (ds->First(); !ds->Eof(); ds->Next()) expectSame("browsing");
  ds->First();
  ds->Edit();
  ds->FieldByName("N")->SetAsInteger(100);
  ds->FieldByName("T")->Clear();
  // T was cleared and N set to 100 without a post, so the values must come from the edit buffer
  // and not from the stored row.
  expectSame("editing");
  ds->Cancel();
  ds->Append();
  ds->FieldByName("S")->SetAsString("新");
  expectSame("inserting");
  ds->Cancel();
  expectSame("after cancelling");
}

// A cell read without a Variant is the value GetFieldValue gives, where it
// is not Other; only a stored record's integers, floats and ANSI texts are
// read so.
TEST(ClientDataSet, FieldCellsAreTheStoredValues) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  ds->FieldDefs().Add("S", ftString, 10);
  ds->FieldDefs().Add("N", ftInteger);
  ds->FieldDefs().Add("M", ftSmallint);
  ds->FieldDefs().Add("F", ftFloat);
  ds->FieldDefs().Add("W", ftWideString, 10);
  ds->FieldDefs().Add("B", ftBoolean);
  ds->FieldDefs().Add("C", ftCurrency);
  ds->FieldDefs().Add("U", ftWord);
  ds->CreateDataSet();
  const struct {
    const char* S;
    bool Set;
    int N;
  } rows[] = {{"变更单", true, 7}, {"", false, 0}, {"ECO-1", true, -3}};
  for (const auto& r : rows) {
    ds->Append();
    // The second row gets no values at all, so each of its columns is null.
    if (*r.S) ds->FieldByName("S")->SetAsString(r.S);
    if (r.Set) {
      // 700000 and -300000, too large for a smallint, while the same N goes unscaled into the
      // smallint column M.
      ds->FieldByName("N")->SetAsInteger(r.N * 100000);
      ds->FieldByName("M")->SetAsInteger(r.N);
      ds->FieldByName("F")->SetAsFloat(r.N / 3.0);
      ds->FieldByName("W")->SetAsString(r.S);
      ds->FieldByName("B")->SetAsBoolean(true);
      ds->FieldByName("C")->SetAsFloat(1.5);
      ds->FieldByName("U")->SetAsInteger(65535);
    }
    ds->Post();
  }
  TFields& f = ds->Fields();
  // The cells come in this order, not the dataset's: 0 is F, 1 is S, 2 is N, 3 is M, 4 is W, 5 is
  // B, 6 is C, 7 is U, and 8 is S a second time. The indexes in the checks below rely on it.
  const std::vector<TField*> fields = {f[3], f[0], f[1], f[2], f[4], f[5], f[6], f[7], f[0]};
  // Starts with the wrong size on purpose; GetFieldCells has to bring it to nine.
  std::vector<TCellValue> cells(1);
  for (ds->First(); !ds->Eof(); ds->Next()) {
    ds->GetFieldCells(fields, cells);
    ASSERT_EQ(cells.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const Variant v = ds->GetFieldValue(fields[i]);
      const TCellValue& c = cells[i];
      const AnsiString where = fields[i]->FieldName + " in record " + IntToStr(ds->RecNo());
      // A cell of any kind but ckOther must agree with the Variant path. ckOther is accepted just
      // for wide text, boolean and currency fields, so a number or ANSI text falling back to it
      // fails.
      switch (c.Kind) {
        case TCellValue::ckNull:
          EXPECT_TRUE(v.IsNull()) << where;
          break;
        case TCellValue::ckInteger:
          EXPECT_EQ(c.Integer, v.AsInt64()) << where;
          break;
        case TCellValue::ckFloat:
          EXPECT_EQ(c.Float, v.AsDouble()) << where;
          break;
        case TCellValue::ckText:
          EXPECT_EQ(AnsiString(c.Text), v.AsString()) << where;
          EXPECT_EQ(v.Type(), varString) << where;
          break;
        case TCellValue::ckOther:
          // Only the types read through the field.
          EXPECT_TRUE(fields[i]->DataType() == ftWideString || fields[i]->DataType() == ftBoolean ||
                      fields[i]->DataType() == ftCurrency)
              << where;
          break;
      }
    }
    const bool set = ds->RecNo() != 2;
    // The loop above would accept a wrong ckNull only if the Variant were null too; these lines
    // fix the kind expected for each row directly.
    EXPECT_EQ(cells[0].Kind, set ? TCellValue::ckFloat : TCellValue::ckNull);
    EXPECT_EQ(cells[1].Kind, ds->RecNo() == 2 ? TCellValue::ckNull : TCellValue::ckText);
    EXPECT_EQ(cells[2].Kind, set ? TCellValue::ckInteger : TCellValue::ckNull);
    EXPECT_EQ(cells[7].Kind, set ? TCellValue::ckInteger : TCellValue::ckNull);
    if (set) {
      EXPECT_EQ(cells[7].Integer, 65535);  // a word is unsigned
      EXPECT_EQ(cells[3].Integer, ds->RecNo() == 1 ? 7 : -3);
    }
  }
  // The cells still hold the last record, and the second request for S has its text like the
  // first.
  EXPECT_EQ(cells[8].Text, "ECO-1");
  // Edited, inserted, or with a field that is no data field: all Other.
  ds->First();
  ds->Edit();
  ds->FieldByName("N")->SetAsInteger(1);
  ds->GetFieldCells(fields, cells);
  // Only N was edited, yet the untouched fields are Other as well: the whole record is read from
  // its buffer.
  for (const TCellValue& c : cells) EXPECT_EQ(c.Kind, TCellValue::ckOther);
  ds->Cancel();
  ds->Append();
  ds->GetFieldCells(fields, cells);
  for (const TCellValue& c : cells) EXPECT_EQ(c.Kind, TCellValue::ckOther);
  ds->Cancel();
  auto [calc, a, twice] = DoublingDataSet(owner);
  calc->Append();
  a->SetAsInteger(21);
  calc->Post();
  // One calculated field in the list makes every cell Other, A included. Asked for alone, A is
  // read directly again as 21.
  calc->GetFieldCells({a, twice}, cells);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(cells[0].Kind, TCellValue::ckOther);
  EXPECT_EQ(cells[1].Kind, TCellValue::ckOther);
  calc->GetFieldCells({a}, cells);
  EXPECT_EQ(cells[0].Kind, TCellValue::ckInteger);
  EXPECT_EQ(cells[0].Integer, 21);
}

TEST(ClientDataSet, FieldValuesAtOnceIncludeCalculatedFields) {
  TComponent owner(nullptr);
  auto [ds, a, twice] = DoublingDataSet(owner);
  ds->Append();
  a->SetAsInteger(21);
  ds->Post();
  std::vector<Variant> values;
  // Asked for in the reverse of the fields' order, so the values must follow the request: 42 and
  // then 21.
  ds->GetFieldValues({twice, a}, values);
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0].AsInteger(), 42);
  EXPECT_EQ(values[1].AsInteger(), 21);
}

// TextOf spares a caller that has a value already from reading it again. It must give what
// DisplayText and Text give, with and without an OnGetText handler and for nulls.
TEST(ClientDataSet, TextOfAValueReadAlreadyIsTheFieldsText) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  ds->FieldDefs().Add("S", ftString, 10);
  ds->FieldDefs().Add("F", ftFloat);
  ds->FieldDefs().Add("E", ftString, 10);  // with its own texts
  ds->CreateDataSet();
  TField* e = ds->FieldByName("E");
  // The opening bracket tells which of the two texts was asked for: "<" when shown, "[" when
  // edited.
  e->OnGetText = TFieldGetTextEvent::Function(
      [](TField* f, AnsiString& text, bool display) { text = (display ? "<" : "[") + f->AsString() + ">"; });
  for (const char* s : {"变更单", ""}) {
    ds->Append();
    // Left unset in the second row, so S and F are null there while E gets an empty text.
    if (*s) ds->FieldByName("S")->SetAsString(s);
    if (*s) ds->FieldByName("F")->SetAsFloat(12.5);
    e->SetAsString(s);
    ds->Post();
  }
  for (ds->First(); !ds->Eof(); ds->Next())
    for (TField* f : ds->Fields())
      for (bool display : {true, false}) {
        SCOPED_TRACE(f->FieldName + (display ? " shown" : " edited"));
        EXPECT_EQ(f->TextOf(f->Value(), display), display ? f->DisplayText() : f->Text());
      }
  ds->First();
  EXPECT_EQ(ds->FieldByName("S")->TextOf(Null(), true), "");
  EXPECT_EQ(e->TextOf(Null(), true), "<变更单>");  // the event reads the field itself
}

// A field's text read again and again from one row (the cells found once
// for the row) follows every change of the rows, made through this cursor,
// a clone or the change log, and every move.
TEST(ClientDataSet, FieldTextsReadAgainFollowEveryChangeOfTheRows) {
  TComponent owner(nullptr);
  auto* ds = new TClientDataSet(&owner);
  // Columns 1, 4, 7 and so on are integers, the others texts of up to 12 bytes.
  for (int i = 0; i < 20; ++i) ds->FieldDefs().Add("F" + IntToStr(i), i % 3 == 1 ? ftInteger : ftString, 12);
  ds->CreateDataSet();
  // Writes seed * 100 + i and leaves every fourth column null. The seed shifts which ones, so that
  // rows differ in their nulls as well as in their values. Row 1 has "118" in F18, and row 9 has
  // "917" in F17.
  auto append = [&](int seed) {
    ds->Append();
    for (int i = 0; i < 20; ++i)
      if ((i + seed) % 4 != 0) ds->Fields()[i]->SetAsString(IntToStr(seed * 100 + i));
    ds->Post();
  };
  for (int seed = 1; seed <= 3; ++seed) append(seed);
  // Makes the three rows the originals that CancelUpdates returns to later.
  ds->MergeChangeLog();
  ds->First();
  auto* clone = new TClientDataSet(&owner);
  clone->CloneCursor(ds, false);
  // Every field's text, read from the last column to the first and back,
  // against its value read on its own path.
  auto same = [&](const char* what) {
    SCOPED_TRACE(what);
    // Twice over the same row, so that texts are read from cells found earlier too and not just on
    // the first access.
    for (int pass = 0; pass < 2; ++pass)
      for (int k = 0; k < 20; ++k) {
        TField* f = ds->Fields()[pass == 0 ? 19 - k : k];
        EXPECT_EQ(f->AsString(), f->IsNull() ? AnsiString() : VarToStr(f->Value())) << f->FieldName;
      }
  };
  auto edit = [&](TClientDataSet* through, const char* field, const char* text) {
    through->Edit();
    through->FieldByName(field)->SetAsString(text);
    through->Post();
  };
  same("first row");
  edit(ds, "F18", "edited");
  same("edited here");
  clone->First();
  edit(clone, "F17", "by clone");
  edit(clone, "F0", "");
  same("edited through the clone");
  EXPECT_EQ(ds->FieldByName("F17")->AsString(), "by clone");
  // Takes back only the last edit, the emptied F0, though it was posted through the clone. F0 is
  // "100" again, while F17 and F18 keep their edits until CancelUpdates.
  ds->UndoLastChange(false);
  same("last change undone");
  EXPECT_EQ(ds->FieldByName("F0")->AsString(), "100");
  ds->CancelUpdates();
  same("changes cancelled");
  EXPECT_EQ(ds->FieldByName("F18")->AsString(), "118");
  // The cursor now stands on another row without a move being asked for, and the texts must
  // follow.
  ds->Delete();
  same("first row deleted");
  append(7);
  ds->First();
  same("a row appended, back at the first");
  ds->Last();
  same("at the appended row");
  ds->MergeChangeLog();
  ds->First();
  ds->Delete();
  ds->MergeChangeLog();  // the deleted row freed
  // The new row may be given the storage of the freed one, so cells remembered by the row's
  // address alone would show the old row's texts here.
  append(9);
  same("a row appended after one was freed");
  ds->Last();
  EXPECT_EQ(ds->FieldByName("F17")->AsString(), "917");
}

// The rows found by their fields' texts in place are the ones a walk comparing
// AsString finds: nulls, empty and long texts, wide texts, numbers.
TEST(ClientDataSet, RowsFoundByTextsAreTheOnesAsStringFinds) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Code", ftString, 40);
  ds.FieldDefs().Add("Wide", ftWideString, 10);
  ds.FieldDefs().Add("Qty", ftInteger);
  ds.FieldDefs().Add("Rate", ftFloat);
  ds.CreateDataSet();
  const std::string longText(30, 'x');
  struct TRow {
    const char* code;  // nullptr: null
    const char* wide;
    int qty;
    double rate;
  };
  // Rows 0 and 4 are the same, so skipping row 0 must turn up row 4. Row 1 has a null code and row
  // 2 an empty one: both read as empty text, so a search for "" finds row 1 first.
  const TRow rows[] = {{"A", "w", 1, 0.5},  {nullptr, "w", 2, 1.5},
                       {"", nullptr, 3, 2}, {longText.c_str(), "v", 1, 0.5},
                       {"A", "w", 1, 0.5},  {"a", "W", 10, 0.25}};
  for (const TRow& r : rows) {
    ds.Append();
    if (r.code != nullptr) ds.FieldByName("Code")->SetAsString(r.code);
    if (r.wide != nullptr) ds.FieldByName("Wide")->SetAsString(r.wide);
    ds.FieldByName("Qty")->SetAsInteger(r.qty);
    ds.FieldByName("Rate")->SetAsFloat(r.rate);
    ds.Post();
  }
  // The walk's answer: the first row other than skip whose fields read so.
  auto walk = [&ds](const std::vector<TField*>& fields, const std::vector<AnsiString>& texts, int skip) {
    // RecNo counts from 1 while skip and the result count from 0. The walk moves the cursor as it
    // goes.
    for (int i = 1; i <= ds.RecordCount(); ++i) {
      ds.SetRecNo(i);
      if (i - 1 == skip) continue;
      std::size_t k = 0;
      while (k < fields.size() && fields[k]->AsString() == texts[k]) ++k;
      if (k == fields.size()) return i - 1;
    }
    return -1;
  };
  const std::vector<std::vector<const char*>> names = {
      {"Code"}, {"Wide"}, {"Qty"}, {"Rate"}, {"Code", "Qty"}, {"Qty", "Code", "Wide"}, {"Code", "Rate"}};
  const std::vector<AnsiString> values = {"A", "", "a", longText, "w", "W", "1", "10", "0.5", "2", "x"};
  for (const auto& list : names) {
    std::vector<TField*> fields;
    for (const char* n : list) fields.push_back(ds.FieldByName(n));
    for (int skipAt : {-1, 0, 4}) {
      // The row to skip is passed as a node, and the node can only be taken from the current row,
      // so the cursor goes there first. With no row to skip it is put on the second.
      ds.SetRecNo(skipAt >= 0 ? skipAt + 1 : 2);
      const TRowNode* skip = skipAt >= 0 ? ds.CurrentRow() : nullptr;
      // Every combination of the values for the fields.
      std::vector<std::size_t> pick(fields.size(), 0);
      // Counts through the combinations like an odometer: the first place goes up by one, and when
      // it runs over it returns to 0 and the next one moves. With eleven values, {10, 0} is
      // followed by {0, 1}. Once every place has run over, more stays false and the loop ends.
      for (bool more = true; more;) {
        std::vector<AnsiString> texts;
        std::string trace;
        for (std::size_t p : pick) {
          texts.push_back(values[p]);
          trace += "[" + values[p] + "]";
        }
        SCOPED_TRACE(std::string(list[0]) + " " + trace + " skip " + std::to_string(skipAt));
        // Called on its own before the walk, which moves the cursor.
        const int found = ds.FindRowTexts(fields, texts, skip);
        EXPECT_EQ(found, walk(fields, texts, skipAt));
        more = false;
        for (std::size_t k = 0; k < pick.size() && !more; ++k) {
          more = ++pick[k] < values.size();
          if (!more) pick[k] = 0;
        }
      }
    }
  }
}

// A link that leaves its source while the source tells its links of a change
// is not told any more; one that joins meanwhile is told from the next change.
TEST(ClientDataSet, LinksLeavingOrJoiningWhileTheSourceTellsThem) {
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("Code", ftString, 4);
  ds.CreateDataSet();
  TDataSource source(nullptr);
  source.SetDataSet(&ds);
  // Adds its name to a shared text, so one string shows both who was told and in what order.
  struct TLink : TDataLink {
    std::string name;
    std::string* heard;
    std::function<void()> onChange;
    TLink(std::string n, std::string* h) : name(std::move(n)), heard(h) {}
    void RecordChanged(TField* field) override {
      if (field == nullptr) return;  // the change of the field only
      *heard += name;
      // The callback is taken out before it runs, so it runs for one change only, even if it
      // causes another one itself.
      if (onChange) std::exchange(onChange, nullptr)();
    }
  };
  std::string heard;
  TLink a("a", &heard), b("b", &heard), c("c", &heard), d("d", &heard);
  for (TLink* l : {&a, &b, &c}) l->SetDataSource(&source);
  ds.Append();
  TField* code = ds.FieldByName("Code");
  code->SetAsString("1");
  EXPECT_EQ(heard, "abc");
  heard.clear();
  a.onChange = [&] {
    b.SetDataSource(nullptr);
    d.SetDataSource(&source);
  };
  code->SetAsString("2");
  // b left before its turn and d joined too late for this change; from the next one on d is told
  // after c.
  EXPECT_EQ(heard, "ac");
  heard.clear();
  code->SetAsString("3");
  EXPECT_EQ(heard, "acd");
  heard.clear();
  // A link that leaves and joins again meanwhile is still one.
  a.onChange = [&] {
    c.SetDataSource(nullptr);
    c.SetDataSource(&source);
  };
  code->SetAsString("4");
  // c is told once and still before d, in the place it had when the telling began, although it
  // joined again after d.
  EXPECT_EQ(heard, "acd");
  ds.Cancel();
}
