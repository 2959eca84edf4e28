/*
 * Tests the dataset helpers in two settings. The first half builds a nested document in memory,
 * calls one helper on it and checks the rows, the field texts and which event handlers are still
 * attached. The later half opens a client dataset through an in-process provider on an SQLite
 * database, so that packets, reopen conditions, errors and log files can be observed. The shell
 * test swaps in a hook that records calls. Code page, environment variables, screen cursor and
 * shell hook are shared by the whole process, so the tests that change them put them back or unset
 * them.
 */
#include "kernel/knlDataSets.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "kernel/FieldCache.h"
#include "kernel/knlLog.h"
#include "kernel/knlProps.h"
#include "platform/rtl/SysUtils.h"
#include "platform/db/DataSource.h"
#include "platform/db/RemoteServer.h"
#include "platform/db/provider/ProviderHost.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/ShellAPI.h"

namespace dizo::test {
namespace {

using namespace vcl;

// A document of three levels in one local change log: head, body lines, components.
struct Document {
  // Declared first because the initializers below pass its address. It owns the three datasets, so
  // nothing here deletes them by hand.
  TComponent owner{nullptr};
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TClientDataSet* comp = new TClientDataSet(&owner);
  // One "dataset:key" entry for each deletion, in the order the BeforeDelete handlers ran. Track
  // has to be called first, otherwise it stays empty.
  std::vector<std::string> deleted;

  // The order of the steps matters. The nested definitions must be complete before CreateDataSet
  // builds the fields, "Lines" can be looked up only after that, and body has its "Comps" field
  // only once it is linked to head.
  Document() {
    head->SetName("cdsMain");
    body->SetName("cdsBody1");
    comp->SetName("cdsFoot");
    TFieldDefs& h = head->FieldDefs();
    h.Add("TA001", ftString, 4);
    h.Add("TA002", ftString, 11);
    h.Add("TA003", ftString, 8);
    h.Add("TA010", ftFloat);
    h.Add("TA011", ftInteger);
    h.Add("TA012", ftSmallint);
    h.Add("TA013", ftBoolean);
    h.Add("TA014", ftDate);
    h.Add("TA015", ftMemo);
    TFieldDefs& b = h.Add("Lines", ftDataSet)->ChildDefs();
    b.Add("TB003", ftString, 4);
    TFieldDefs& c = b.Add("Comps", ftDataSet)->ChildDefs();
    c.Add("TC004", ftString, 4);
    head->CreateDataSet();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    comp->SetDataSetField(static_cast<TDataSetField*>(body->FieldByName("Comps")));
  }
  // Fills a single field and leaves the rest of the row null. A row added to body or comp goes
  // under the current record of its parent, so the order of the Add calls decides which document
  // it belongs to.
  void Add(TClientDataSet* ds, const char* field, const std::string& value) {
    ds->Append();
    ds->FieldByName(field)->SetAsString(value);
    ds->Post();
  }
  // The key is the dataset's first field. A head row added through TA002 has no TA001, so it is
  // recorded as "cdsMain:" with nothing after the colon.
  void Record(TDataSet* ds) {
    TField* key = ds->Fields()[0];
    deleted.push_back(ds->Name() + ":" + key->AsString());
  }
  // The hook is BeforeDelete because the row is still current then and its key can still be read.
  void Track() {
    for (TClientDataSet* ds : {head, body, comp})
      ds->BeforeDelete = TDataSetNotifyEvent(this, &Document::Record);
  }
};

// Null strings become empty texts and null numbers become 0, while boolean, date and memo fields
// stay null. The fill has to happen without the field's own handlers running, and those handlers
// must be attached again afterwards.
TEST(KnlDataSets, FillNullFieldsGivesNeutralValues) {
  Document doc;
  int changes = 0;
  TField* amount = doc.head->FieldByName("TA010");
  amount->OnChange = TFieldNotifyEvent::Function([&changes](TField*) { ++changes; });
  // This handler throws on each validation, so a fill that went through OnValidate would break off
  // here instead of passing unnoticed.
  amount->OnValidate = TFieldNotifyEvent::Function([](TField*) { throw EAbort(""); });
  // Read-only fields are filled too and stay read-only.
  doc.head->FieldByName("TA011")->ReadOnly = true;
  doc.head->FieldByName("TA001")->ReadOnly = true;
  doc.head->Append();
  // A field that already has a value, to show that the fill leaves it alone.
  doc.head->FieldByName("TA002")->SetAsString("X");
  FillNullFields(doc.head);
  EXPECT_TRUE(doc.head->FieldByName("TA011")->ReadOnly);
  EXPECT_TRUE(doc.head->FieldByName("TA001")->ReadOnly);
  struct Case {
    const char* field;
    bool null;
    const char* text;
  } cases[] = {{"TA001", false, ""},  {"TA002", false, "X"}, {"TA010", false, "0"}, {"TA011", false, "0"},
               {"TA012", false, "0"}, {"TA013", true, ""},   {"TA014", true, ""},   {"TA015", true, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(doc.head->FieldByName(c.field)->IsNull(), c.null) << c.field;
    EXPECT_EQ(doc.head->FieldByName(c.field)->AsString(), c.text) << c.field;
  }
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(amount->OnValidate.Assigned());  // handlers are back
  EXPECT_TRUE(amount->OnChange.Assigned());
}

// What a fill leaves: each field's null flag and text, and what the data
// source was told.
std::string FillOutcome(Document& doc, bool cached, TFieldCache* cache) {
  // Declared before the source, whose handler holds a reference to it, so it outlives that source.
  std::string seen;
  TDataSource source(nullptr);
  source.SetDataSet(doc.head);
  source.OnDataChange = TDataChangeEvent::Function([&seen](TObject*, TField* f) {
    seen += f != nullptr ? f->FieldName + ";" : std::string("record;");
  });
  doc.head->Append();
  doc.head->FieldByName("TA002")->SetAsString("X");
  // Drops what Append and the write to TA002 reported, so that only the notifications of the fill
  // itself are compared.
  seen.clear();
  // The cache is dereferenced only when cached is true, so callers may pass a null cache with
  // false.
  if (cached)
    FillNullFields(doc.head, *cache);
  else
    FillNullFields(doc.head);
  // The notifications come before the bar and the field texts after it, for example "TA001=
  // TA002=X TA010=0". The nested dataset field is left out of the texts.
  std::string text = seen + "|";
  for (TField* f : doc.head->Fields())
    if (!Is<TDataSetField>(f)) text += f->FieldName + (f->IsNull() ? "=null " : "=" + f->AsString() + " ");
  // Discards the new row, so the function can be called again on the same document and start from
  // the same state.
  doc.head->Cancel();
  source.SetDataSet(nullptr);
  return text;
}

TEST(KnlDataSets, FillNullFieldsWithACacheFillsWhatTheDatasetsFieldsSay) {
  Document plain, cached;
  TFieldCache cache(cached.head);
  // The uncached fill serves as the reference, on a separate document, so the cached runs are
  // compared with a result the cache had no part in.
  const std::string expected = FillOutcome(plain, false, nullptr);
  // Guards against a comparison of two fills that both did nothing.
  EXPECT_NE(expected.find("TA010=0"), std::string::npos) << expected;
  // Twice: the second fill from the kept list.
  EXPECT_EQ(FillOutcome(cached, true, &cache), expected);
  EXPECT_EQ(FillOutcome(cached, true, &cache), expected);
  // The cache of another dataset is not used for this one.
  TFieldCache other(plain.body);
  EXPECT_EQ(FillOutcome(cached, true, &other), FillOutcome(plain, false, nullptr));
}

TEST(KnlDataSets, FillNullFieldsWithACacheFollowsAChangedFieldList) {
  TClientDataSet ds(nullptr);
  // The cache is made while the dataset has no fields at all, so it has to pick up the list at the
  // first fill.
  TFieldCache cache(&ds);
  // Append and Cancel enclose the fill, so each call sees a fresh row of nulls and leaves no
  // record behind.
  auto fill = [&](bool cached) {
    ds.Append();
    if (cached)
      FillNullFields(&ds, cache);
    else
      FillNullFields(&ds);
    std::string text;
    for (TField* f : ds.Fields()) text += f->FieldName + (f->IsNull() ? "=null " : "=" + f->AsString() + " ");
    ds.Cancel();
    return text;
  };
  ds.FieldDefs().Add("Code", ftString, 4);
  ds.FieldDefs().Add("Flag", ftBoolean);
  ds.CreateDataSet();
  EXPECT_EQ(fill(true), fill(false));
  // The comparison above would also hold if both forms were wrong in the same way, so the text
  // itself is fixed here: the string becomes empty and the boolean stays null.
  EXPECT_EQ(fill(true), "Code= Flag=null ");
  // Opened again with other fields: the fields the cache knew are gone.
  ds.Close();
  // Two fields are replaced by three of other names and types. A list kept from the first opening
  // would point at fields that no longer exist.
  ds.FieldDefs().Clear();
  ds.FieldDefs().Add("Qty", ftInteger);
  ds.FieldDefs().Add("When", ftDate);
  ds.FieldDefs().Add("Name", ftString, 6);
  ds.CreateDataSet();
  EXPECT_EQ(fill(true), fill(false));
  EXPECT_EQ(fill(true), "Qty=0 When=null Name= ");
}

TEST(KnlDataSets, DeleteAllRecordsInnermostFirst) {
  Document doc;
  // H1 gets three lines with two components each, H2 gets a single line. The component keys, such
  // as "B1C1", just fill the four characters of TC004.
  doc.Add(doc.head, "TA002", "H1");
  for (const char* line : {"B1", "B2", "B3"}) {
    doc.Add(doc.body, "TB003", line);
    for (int i = 1; i <= 2; ++i) doc.Add(doc.comp, "TC004", std::string(line) + "C" + std::to_string(i));
  }
  doc.Add(doc.head, "TA002", "H2");
  doc.Add(doc.body, "TB003", "K1");
  // The deletion works on the current head record. Without this step that would be H2, the last
  // one added.
  doc.head->First();
  doc.Track();

  // Despite the name, one head record goes, together with everything below it: 6 components, 3
  // lines and 1 head make 10 entries. Each level is emptied from its last row, and the components
  // of a line go before the line itself.
  EXPECT_TRUE(DeleteAllRecords(doc.head, true, false));
  EXPECT_EQ(doc.deleted, (std::vector<std::string>{
                             "cdsFoot:B3C2", "cdsFoot:B3C1", "cdsBody1:B3", "cdsFoot:B2C2", "cdsFoot:B2C1",
                             "cdsBody1:B2", "cdsFoot:B1C2", "cdsFoot:B1C1", "cdsBody1:B1", "cdsMain:"}));
  ASSERT_EQ(doc.head->RecordCount(), 1);
  EXPECT_EQ(doc.head->FieldByName("TA002")->AsString(), "H2");
  EXPECT_EQ(doc.body->RecordCount(), 1);  // the other document keeps its lines

  // With the events suspended nothing is told, and the handlers come back.
  doc.deleted.clear();
  // H2 is now the current and only head record, so this call empties the dataset. The third
  // argument is what suspends the events.
  EXPECT_TRUE(DeleteAllRecords(doc.head, true, true));
  EXPECT_TRUE(doc.deleted.empty());
  EXPECT_TRUE(doc.head->IsEmpty());
  EXPECT_TRUE(doc.head->BeforeDelete.Assigned());
  EXPECT_TRUE(doc.body->BeforeDelete.Assigned());
  // An empty head deletes nothing.
  EXPECT_TRUE(DeleteAllRecords(doc.head, true, true));
}

TEST(KnlDataSets, DeleteAllRecordsRestoresHandlersAfterAFailure) {
  Document doc;
  doc.Add(doc.head, "TA002", "H1");
  doc.Add(doc.body, "TB003", "B1");
  // The line's handler throws in the middle of the deletion, after the helper has begun its work
  // and before the head record is reached.
  doc.body->BeforeDelete = TDataSetNotifyEvent::Function([](TDataSet*) { throw EDatabaseError("locked"); });
  // Kept in a variable so that the check below can ask for this very handler, not just for any
  // handler.
  TDataSetNotifyEvent scroll = TDataSetNotifyEvent::Function([](TDataSet*) {});
  doc.head->AfterScroll = scroll;
  // The error must reach the caller, and on its way out the scroll handler and the body's controls
  // have to be restored. Otherwise a refused deletion would leave the datasets muted.
  EXPECT_THROW(DeleteAllRecords(doc.head, true, false), EDatabaseError);
  EXPECT_TRUE(doc.head->AfterScroll == scroll);
  EXPECT_FALSE(doc.body->ControlsDisabled());
}

TEST(KnlDataSets, NextSerialAndRequiredFields) {
  Document doc;
  // Starts with a text so that a call which left its output untouched would show.
  AnsiString text = "old";
  // The result is the highest number found plus one, padded with zeros to the field's width of 4.
  // "X9" is no number and does not count, so 3 leads to "0004". With " 12" and "-5" the highest is
  // 12, although it is not the last, giving "0013". "9999" grows to five digits and is not cut.
  struct Case {
    std::vector<std::string> values;
    const char* serial;
  } cases[] = {{{"0001", "0003", "X9"}, "0004"}, {{}, "0001"}, {{"9999"}, "10000"}, {{" 12", "-5"}, "0013"}};
  for (const Case& c : cases) {
    doc.head->EmptyDataSet();
    for (const std::string& v : c.values) doc.Add(doc.head, "TA001", v);
    NextSerial(doc.head, "TA001", text);
    EXPECT_EQ(text, c.serial);
    // The scan runs to the end and stays there, so a caller that needs its old row has to restore
    // it.
    EXPECT_TRUE(doc.head->Eof());
  }
  // The rows left from the last case have no TA011, so the number is 1, padded to three digits.
  NextSerial(doc.head, "TA011", text);  // integer: data size 4 minus 1
  EXPECT_EQ(text, "001");
  // An unknown field clears the text, so the previous serial cannot be taken for a new one.
  NextSerial(doc.head, "NoSuchField", text);
  EXPECT_EQ(text, "");

  doc.head->EmptyDataSet();
  // The one row holds TA001 and nothing else. TA003 is made read-only and TA010 hidden, so both
  // are empty but must be passed over.
  doc.Add(doc.head, "TA001", "A");
  doc.head->FieldByName("TA003")->ReadOnly = true;
  doc.head->FieldByName("TA010")->Visible = false;
  TField* found = nullptr;
  // A list has sections separated by semicolons, each a dataset name, a colon and field names
  // separated by commas. The name is matched without regard to case. In the first entry the
  // cdsBody1 section is passed over, TA001 holds "A", and so TA002 is the first empty field.
  struct Req {
    const char* list;
    const char* field;  // nullptr: none
  } reqs[] = {
      {"cdsBody1:TB003;cdsMain:TA001,TA002", "TA002"},
      {"CDSMAIN: TA003 , TA010 , TA011", "TA011"},  // read-only and hidden fields are skipped
      {"cdsMain:TA001,Missing", nullptr},
      {"cdsBody1:TB003", nullptr},
      {"", nullptr},
      // Empty pieces, blanks and tabs around names, and the first section
      // naming the dataset deciding.
      {"cdsMain:TA001,,TA002", "TA002"},
      {";;cdsMain:TA002;", "TA002"},
      {"cdsMainX:TA002;cdsMain:TA002,", "TA002"},
      {" \tcdsMain\t: TA001 ;cdsMain:TA002", nullptr},
      {"cdsMain:;cdsMain:TA002", nullptr},
      {"cdsMain", nullptr},
      {" \t ", nullptr},
      {"cdsMain: ,\tTA002\t", "TA002"},
  };
  // The variable found keeps its value from one entry to the next, so the entries without a result
  // also prove that a false answer resets it to null.
  for (const Req& r : reqs) {
    bool result = FindEmptyRequiredField(doc.head, r.list, found);
    EXPECT_EQ(result, r.field != nullptr) << r.list;
    EXPECT_EQ(found == nullptr ? "" : found->FieldName, r.field == nullptr ? "" : r.field) << r.list;
  }
  EXPECT_FALSE(FindEmptyRequiredField(nullptr, "cdsMain:TA001", found));
  // The field's text decides, not its value.
  TField* shown = doc.head->FieldByName("TA001");
  ASSERT_EQ(shown->AsString(), "A");
  // The stored value stays "A" while the displayed text is two blanks, which count as empty.
  shown->OnGetText = TFieldGetTextEvent::Function([](TField*, AnsiString& Text, bool) { Text = "  "; });
  EXPECT_TRUE(FindEmptyRequiredField(doc.head, "cdsMain:TA001", found));
  EXPECT_EQ(found, shown);
}

TEST(KnlDataSets, DuplicateKeysByRowIdentity) {
  Document doc;
  doc.Add(doc.head, "TA001", "A");
  doc.head->Edit();
  doc.head->FieldByName("TA002")->SetAsString("1");
  doc.head->Post();
  // Together with the row above this gives two rows sharing "A" in TA001 and three sharing "1" in
  // TA002, but no pair twice.
  for (auto [a, b] : {std::pair{"B", "1"}, {"A", "2"}, {"C", "1"}}) {
    doc.head->Append();
    doc.head->FieldByName("TA001")->SetAsString(a);
    doc.head->FieldByName("TA002")->SetAsString(b);
    doc.head->Post();
  }
  TClientDataSet clone(nullptr);
  ASSERT_TRUE(CloneCursorSafe(doc.head, &clone));
  clone.SetIndexFieldNames("TA002;TA001");  // another order: record numbers differ from the source's
  TField* a = doc.head->FieldByName("TA001");
  // Rows (A,1), (B,1), (A,2), (C,1).
  doc.head->First();                                       // A,1
  // With an empty field list the key is the passed field alone.
  EXPECT_TRUE(IsDuplicateKey(&clone, a, ""));              // A,2
  EXPECT_FALSE(IsDuplicateKey(&clone, a, "TA001+TA002"));  // the row itself does not count
  // The clone is not refreshed after this change. It has to see "D" through the data it shares
  // with the source, which leaves a single "A" and a single "D".
  doc.head->Edit();
  a->SetAsString("D");
  doc.head->Post();
  EXPECT_FALSE(IsDuplicateKey(&clone, a, ""));
  EXPECT_TRUE(IsDuplicateKey(&clone, doc.head->FieldByName("TA002"), ""));  // B,1 and C,1
  doc.head->Append();
  // The row is not posted yet, so its values exist only in the source's edit buffer and are
  // compared with the posted rows, here with (C,1).
  a->SetAsString("C");
  EXPECT_TRUE(IsDuplicateKey(&clone, a, ""));  // the new row against stored ones
  // (C,2) matches the row (A,2) in one field and (C,1) in the other, but no row in both.
  doc.head->FieldByName("TA002")->SetAsString("2");
  EXPECT_FALSE(IsDuplicateKey(&clone, a, "TA001+TA002"));
  doc.head->Cancel();

  TClientDataSet closed(nullptr);
  TClientDataSet target(nullptr);
  EXPECT_FALSE(CloneCursorSafe(&closed, &target));
  // Without a clone there is nothing to search, and the answer is no duplicate.
  EXPECT_FALSE(IsDuplicateKey(nullptr, a, ""));
}

// A clone nothing follows is searched in place; one with a scroll handler is
// walked row by row. Both give the same answer and end on the same row.
TEST(KnlDataSets, DuplicateKeysReadInPlaceEndWhereTheWalkEnds) {
  Document doc;
  for (auto [a, b] : {std::pair{"A", "1"}, {"B", "1"}, {"A", "2"}, {"C", "3"}, {"B", "4"}}) {
    doc.head->Append();
    doc.head->FieldByName("TA001")->SetAsString(a);
    doc.head->FieldByName("TA002")->SetAsString(b);
    doc.head->Post();
  }
  // Two clones of the same data: quiet has no handlers, walked gets one below, and that alone
  // makes the helper take the other path.
  TClientDataSet quiet(nullptr), walked(nullptr);
  ASSERT_TRUE(CloneCursorSafe(doc.head, &quiet));
  ASSERT_TRUE(CloneCursorSafe(doc.head, &walked));
  int scrolls = 0;
  walked.AfterScroll = TDataSetNotifyEvent::Function([&scrolls](TDataSet*) { ++scrolls; });
  // The rows are (A,1), (B,1), (A,2), (C,3), (B,4).
  struct TCase {
    int row;  // the source's current row (1-based)
    const char* fields;
    bool expected;
  };
  // Row 1 shares "A" with row 3, but the pair (A,1) occurs once, in either field order. TA003 is
  // null in all rows, so row 5 finds an equal one there.
  const TCase cases[] = {{1, "", true},           {1, "TA001+TA002", false}, {2, "", true},  {4, "", false},
                         {5, "TA001", true},      {4, "TA002", false},       {3, "TA002", false},
                         {2, "TA002", true},      {5, "TA003", true},        {1, "TA002+TA001", false},
                         // Blanks around the names and empty pieces.
                         {1, " TA001 + TA002 ", false}, {2, "TA002++", true},     {5, "+ \t+TA001", true},
                         {1, "TA001+\tTA002+", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.row) + " " + c.fields);
    doc.head->SetRecNo(c.row);
    const std::string names = c.fields;
    const std::string first = names.substr(0, names.find('+'));
    // The key field is the first name of the list, trimmed, or TA001 if that piece is blank. So "
    // TA001 + TA002 " gives TA001, and "+ \t+TA001" has an empty first piece and falls back on
    // TA001.
    TField* key = doc.head->FieldByName(vcl::Trim(first).empty() ? "TA001" : vcl::Trim(first));
    const int before = scrolls;
    EXPECT_EQ(IsDuplicateKey(&quiet, key, c.fields), c.expected);
    EXPECT_EQ(IsDuplicateKey(&walked, key, c.fields), c.expected);
    EXPECT_GT(scrolls, before);  // the walk did run on the watched clone
    // The record number alone would not tell a clone resting on its last row from one that has
    // moved past it, so Bof and Eof are compared as well.
    EXPECT_EQ(quiet.RecNo(), walked.RecNo());
    EXPECT_EQ(quiet.Bof(), walked.Bof());
    EXPECT_EQ(quiet.Eof(), walked.Eof());
  }
  // An empty clone, and a new row of the source against the stored ones.
  doc.head->Append();
  // "C" is already stored in row 4, so the unposted row is a duplicate.
  doc.head->FieldByName("TA001")->SetAsString("C");
  EXPECT_TRUE(IsDuplicateKey(&quiet, doc.head->FieldByName("TA001"), ""));
  EXPECT_TRUE(IsDuplicateKey(&walked, doc.head->FieldByName("TA001"), ""));
  EXPECT_EQ(quiet.RecNo(), walked.RecNo());
  doc.head->Cancel();
  // No row has "Z", so both clones become empty while the source keeps its rows. Bof and Eof are
  // then true together.
  quiet.SetFilter("TA001 = 'Z'");
  quiet.SetFiltered(true);
  walked.SetFilter("TA001 = 'Z'");
  walked.SetFiltered(true);
  EXPECT_FALSE(IsDuplicateKey(&quiet, doc.head->FieldByName("TA001"), ""));
  EXPECT_FALSE(IsDuplicateKey(&walked, doc.head->FieldByName("TA001"), ""));
  EXPECT_TRUE(quiet.Bof() && quiet.Eof());
  EXPECT_EQ(quiet.Bof(), walked.Bof());
  EXPECT_EQ(quiet.Eof(), walked.Eof());
}

// A key of two fields against rows that match in one, both or neither; texts
// holding a tab compare as the joined key does.
TEST(KnlDataSets, DuplicateKeysOfSeveralFields) {
  Document doc;
  // The last row has a tab inside its first field, the same character that joins the fields of a
  // key.
  for (auto [a, b] : {std::pair{"A", "1"}, {"A", "2"}, {"B", "1"}, {"x\ty", "z"}}) {
    doc.head->Append();
    doc.head->FieldByName("TA001")->SetAsString(a);
    doc.head->FieldByName("TA002")->SetAsString(b);
    doc.head->Post();
  }
  TClientDataSet clone(nullptr);
  ASSERT_TRUE(CloneCursorSafe(doc.head, &clone));
  TField* a = doc.head->FieldByName("TA001");
  // The fields are joined with a tab before they are compared. "x" with "y\tz" gives "x\ty\tz",
  // and so does the stored pair "x\ty" with "z", so they count as duplicates although the fields
  // differ.
  struct Case {
    const char *first, *second;
    bool duplicate;
  } cases[] = {{"A", "1", true},  {"A", "3", false}, {"C", "1", false}, {"B", "1", true},
               {"C", "3", false}, {"x", "y\tz", true}, {"x\ty", "z", true}, {"x\ty", "", false}};
  for (const Case& c : cases) {
    doc.head->Append();
    a->SetAsString(c.first);
    doc.head->FieldByName("TA002")->SetAsString(c.second);
    EXPECT_EQ(IsDuplicateKey(&clone, a, "TA001+TA002"), c.duplicate) << c.first << "," << c.second;
    // In the reverse order the pair "x" and "y\tz" joins to "y\tz\tx", while the stored row gives
    // "z\tx\ty". That case is no duplicate any more, and the others keep their answer. The
    // conversion to std::string makes this compare characters and not pointers.
    EXPECT_EQ(IsDuplicateKey(&clone, a, "TA002+TA001"), c.duplicate && std::string(c.first) != "x")
        << c.first << "," << c.second;
    doc.head->Cancel();
  }
}

// Keys of every kind of field compare by their texts: a null text equals an
// empty one, numbers and memos by the text AsString gives, a text as it is
// stored (case counts).
TEST(KnlDataSets, DuplicateKeysCompareTheFieldsTexts) {
  Document doc;
  doc.head->Append();  // a row whose fields are all null
  doc.head->Post();
  doc.head->Append();
  doc.head->FieldByName("TA001")->SetAsString("Ab");
  doc.head->FieldByName("TA010")->SetAsFloat(1.5);
  doc.head->FieldByName("TA011")->SetAsInteger(7);
  doc.head->FieldByName("TA012")->SetAsInteger(3);
  doc.head->FieldByName("TA015")->SetAsString("a long remark");
  doc.head->Post();
  TClientDataSet clone(nullptr);
  ASSERT_TRUE(CloneCursorSafe(doc.head, &clone));
  // "1.50" is stored as the number 1.5 and read back as the same text as the stored row, so it is
  // a duplicate. The null entries match the first row, in which all fields are null.
  struct Case {
    const char* field;
    const char* text;  // nullptr: the field stays null
    bool duplicate;
  } cases[] = {
      {"TA001", nullptr, true},
      {"TA001", "", true},
      {"TA001", "Ab", true},
      {"TA001", "ab", false},
      {"TA001", "Ab c", false},
      {"TA010", "1.5", true},
      {"TA010", "1.50", true},
      {"TA010", "2", false},
      {"TA010", nullptr, true},
      {"TA011", "7", true},
      {"TA011", "8", false},
      {"TA012", "3", true},
      {"TA012", "4", false},
      {"TA015", "a long remark", true},
      {"TA015", "a long remark.", false},
  };
  for (const Case& c : cases) {
    doc.head->Append();
    TField* key = doc.head->FieldByName(c.field);
    // A null text skips the write, which is different from writing an empty one. The first two
    // cases expect the same answer for both.
    if (c.text != nullptr) key->SetAsString(c.text);
    EXPECT_EQ(IsDuplicateKey(&clone, key, ""), c.duplicate) << c.field << " " << (c.text ? c.text : "null");
    // The same key as the last of two fields after one that every row has
    // empty or null.
    EXPECT_EQ(IsDuplicateKey(&clone, key, std::string("TA003+") + c.field), c.duplicate)
        << c.field << " " << (c.text ? c.text : "null");
    doc.head->Cancel();
  }
}

TEST(KnlDataSets, EmptyCopyOfTheDataFields) {
  Document doc;
  doc.Add(doc.head, "TA002", "H1");
  // Stands in for the form that is to own the copy.
  TComponent form(nullptr);
  TClientDataSet* copy = nullptr;
  // The pointer is null, so the helper has to create the dataset itself and give it the owner
  // passed here.
  ASSERT_TRUE(CreateEmptyCopy(doc.head, copy, &form));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Owner(), &form);
  EXPECT_TRUE(copy->Active());
  EXPECT_TRUE(copy->IsEmpty());
  EXPECT_EQ(copy->FieldCount(), 9);  // every field but the nested lines
  EXPECT_EQ(copy->FindField("Lines"), nullptr);
  EXPECT_EQ(copy->FieldByName("TA002")->Size(), 11);
  EXPECT_EQ(copy->FieldByName("TA011")->DataType(), ftInteger);
  // An existing target is rebuilt.
  TClientDataSet* again = copy;
  // The body has TB003 and the nested "Comps". The nested field is left out again, so one field
  // remains, in the same object as before.
  ASSERT_TRUE(CreateEmptyCopy(doc.body, again, &form));
  EXPECT_EQ(again, copy);
  EXPECT_EQ(copy->FieldCount(), 1);
  EXPECT_FALSE(CreateEmptyCopy(nullptr, copy, &form));
}

// Names as they are looked up in the class registry. The list must match what RegisterFieldClasses
// registers, and the test below also fixes its length.
const char* const kStreamedFieldClasses[] = {
    "TADTField",       "TAggregateField", "TArrayField",    "TAutoIncField", "TBCDField",
    "TBinaryField",    "TBlobField",      "TBooleanField",  "TBytesField",   "TCurrencyField",
    "TDateField",      "TDataSetField",   "TDateTimeField", "TFloatField",   "TGraphicField",
    "TIntegerField",   "TLargeintField",  "TMemoField",     "TNumericField", "TObjectField",
    "TReferenceField", "TSmallintField",  "TStringField",   "TTimeField",    "TVarBytesField",
    "TWordField"};

TEST(KnlDataSets, AllTwentySixFieldClassesAreRegisteredAndUnregistered) {
  ASSERT_EQ(std::size(kStreamedFieldClasses), 26u);
  RegisterFieldClasses();
  for (const char* name : kStreamedFieldClasses) {
    TClass found = GetClass(name);
    ASSERT_NE(found, nullptr) << name;
    // Checks that each name leads to its own class and not merely to some registered one.
    EXPECT_EQ(found->ClassName(), name);
  }
  UnregisterFieldClasses();
  // After unregistering, a lookup gives null for every name in the list.
  for (const char* name : kStreamedFieldClasses) EXPECT_EQ(GetClass(name), nullptr) << name;
}

TEST(KnlDataSets, TheAddedFieldClassesKeepThePlatformsHierarchy) {
  TComponent owner(nullptr);
  // The fields are created without being kept, because the owner deletes them at the end of the
  // test.
  EXPECT_TRUE(Is<TBinaryField>(new TVarBytesField(&owner)));
  EXPECT_TRUE(Is<TBytesField>(new TVarBytesField(&owner)));
  EXPECT_EQ((new TVarBytesField(&owner))->DataType(), ftVarBytes);
  EXPECT_TRUE(Is<TBlobField>(new TGraphicField(&owner)));
  EXPECT_TRUE((new TGraphicField(&owner))->IsBlob());
  EXPECT_TRUE(Is<TObjectField>(new TDataSetField(&owner)));
  EXPECT_TRUE(Is<TDataSetField>(new TReferenceField(&owner)));
  EXPECT_EQ((new TReferenceField(&owner))->DataType(), ftReference);
  EXPECT_EQ((new TADTField(&owner))->DataType(), ftADT);
  EXPECT_EQ((new TArrayField(&owner))->DataType(), ftArray);
  EXPECT_EQ((new TAggregateField(&owner))->FieldKind, fkAggregate);
  EXPECT_EQ(DefaultFieldClass(ftVarBytes), TVarBytesField::StaticClass());
  EXPECT_EQ(DefaultFieldClass(ftGraphic), TGraphicField::StaticClass());
}

// Field texts and events on a real dataset.
TEST(KnlDataSets, SetFieldTextPastReadOnlyAndCutAtCharacters) {
  UINT saved = GetACP();
  // In code page 936 a character can take two bytes, which the cuts below depend on. The old page
  // is put back at the end because the setting is shared by the whole process.
  SetACP(936);
  Document doc;
  TField* no = doc.head->FieldByName("TA002");  // 11 bytes
  TField* memo = doc.head->FieldByName("TA015");
  TField* qty = doc.head->FieldByName("TA011");
  no->ReadOnly = true;
  doc.head->Append();
  // Nine digits and the first two-byte character fill exactly 11 bytes. The second character no
  // longer fits and is dropped whole. The field is read-only, yet the write succeeds.
  EXPECT_TRUE(SetFieldText(no, "123456789\xD6\xD0\xCE\xC4", false));  // byte 11 leads a character
  EXPECT_EQ(no->AsString(), "123456789\xD6\xD0");
  EXPECT_TRUE(no->ReadOnly);
  // Here the limit falls right after the eleventh digit, so the lone lead byte is cut off.
  EXPECT_TRUE(SetFieldText(no, "12345678901\xD6", false));
  EXPECT_EQ(no->AsString(), "12345678901");
  // A memo defined without a size takes all 300 bytes.
  const std::string longText(300, 'm');
  EXPECT_TRUE(SetFieldText(memo, longText, false));
  EXPECT_EQ(memo->AsString(), longText);
  EXPECT_TRUE(SetFieldText(qty, "42", true));
  EXPECT_EQ(qty->AsInteger(), 42);
  EXPECT_FALSE(SetFieldText(nullptr, "x", false));

  // A failing write restores the read-only flag.
  qty->ReadOnly = true;
  // "forty" cannot be converted to an integer, so the write fails while the helper has the
  // read-only flag lifted.
  EXPECT_THROW(SetFieldText(qty, "forty", true), EConvertError);
  EXPECT_TRUE(qty->ReadOnly);

  // The quiet form keeps OnValidate away from the write and puts it back.
  int validations = 0;
  no->OnValidate = TFieldNotifyEvent::Function([&validations](TField*) { ++validations; });
  EXPECT_TRUE(SetFieldTextQuiet(no, "Q", false));
  EXPECT_EQ(validations, 0);
  EXPECT_EQ(no->AsString(), "Q");
  // The ordinary form does call OnValidate, which also proves that the quiet form attached the
  // handler again.
  SetFieldText(no, "V", false);
  EXPECT_EQ(validations, 1);
  doc.head->Post();

  // Edition 5.0 cuts memo texts as well (to a sized memo field).
  TClientDataSet ds(nullptr);
  ds.FieldDefs().Add("M", ftMemo, 5);
  ds.CreateDataSet();
  ds.Append();
  // The text has 6 bytes and the field size is 5. Cutting at 5 would split the last character, so
  // 4 bytes remain. With edition 90 below, the same text is stored in full.
  SetFieldTextOfEdition(ds.FieldByName("M"), "abcd\xD6\xD0", false, 50);
  EXPECT_EQ(ds.FieldByName("M")->AsString(), "abcd");
  SetFieldTextOfEdition(ds.FieldByName("M"), "abcd\xD6\xD0", false, 90);
  EXPECT_EQ(ds.FieldByName("M")->AsString(), "abcd\xD6\xD0");
  ds.Cancel();
  SetACP(saved);
}

TEST(KnlDataSets, SuspendAndResumeEvents) {
  Document doc;
  TDataSource source(nullptr);
  source.SetDataSet(doc.head);
  int calls = 0;
  // One handler shared by several events, so a single counter shows whether any of them ran, and
  // it can later be compared with what was restored.
  auto count = TDataSetNotifyEvent::Function([&calls](TDataSet*) { ++calls; });
  doc.head->BeforePost = count;
  doc.head->AfterScroll = count;
  doc.head->AfterInsert = count;
  doc.head->BeforeDelete = count;  // not among the ten: stays
  int changes = 0;
  source.OnDataChange = TDataChangeEvent::Function([&changes](TObject*, TField*) { ++changes; });

  TDataEvents saved;
  // The handlers move into saved, which must be kept until the matching resume. Without it they
  // could not be put back.
  SuspendDataEvents(&source, saved);
  EXPECT_FALSE(doc.head->BeforePost.Assigned());
  EXPECT_FALSE(doc.head->AfterScroll.Assigned());
  EXPECT_TRUE(doc.head->BeforeDelete.Assigned());
  EXPECT_FALSE(source.OnDataChange.Assigned());
  // Inserting and posting would normally run several of the counted handlers and tell the source,
  // so zero shows that all of them are off.
  doc.Add(doc.head, "TA001", "A");
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(changes, 0);
  ResumeDataEvents(&source, saved);
  EXPECT_TRUE(doc.head->BeforePost == count);
  doc.Add(doc.head, "TA001", "B");
  // At least two: one from the insert and one from the post. Scrolling may add more, so the exact
  // number is left open.
  EXPECT_GE(calls, 2);
  EXPECT_GT(changes, 0);

  TDataSetEvents only;
  SuspendDataSetEvents(doc.head, only);
  EXPECT_FALSE(doc.head->AfterInsert.Assigned());
  ResumeDataSetEvents(doc.head, only);
  EXPECT_TRUE(doc.head->AfterInsert == count);
  // A null dataset is accepted and does nothing.
  SuspendDataSetEvents(nullptr, only);
}

TEST(KnlDataSets, DataSetHasRows) {
  Document doc;
  EXPECT_FALSE(DataSetHasRows(nullptr));
  EXPECT_FALSE(DataSetHasRows(doc.head));  // open but empty
  doc.Add(doc.head, "TA001", "A");
  doc.head->First();
  EXPECT_TRUE(DataSetHasRows(doc.head));
  // The row is still there, but the dataset is in edit state, and the helper answers true only
  // while it is browsing.
  doc.head->Edit();
  EXPECT_FALSE(DataSetHasRows(doc.head));  // not browsing
  doc.head->Cancel();
  doc.head->Close();
  EXPECT_FALSE(DataSetHasRows(doc.head));
}

// Datasets over an in-process provider on SQLite.
class ProviderTest : public ::testing::Test {
 protected:
  // Builds the chain from the bottom up: database, provider host, connection, dataset. Then it
  // redirects the drive root and the registry file into a temporary folder, so that log files land
  // where LogText looks for them.
  void SetUp() override {
    ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    Exec("CREATE TABLE DOC (DOCNO TEXT PRIMARY KEY, NAME TEXT)");
    for (int i = 1; i <= 5; ++i)
      Exec("INSERT INTO DOC VALUES ('D" + std::to_string(i) + "', 'Name " + std::to_string(i) + "')");
    host_ = std::make_shared<TProviderHost>(db_);
    TProviderDef def;
    // Must be the same name as the dataset's ProviderName below, since that is how the dataset
    // finds its provider.
    def.Name = "dspDoc";
    def.Root.SelectSQL = "SELECT DOCNO, NAME FROM DOC ORDER BY DOCNO";
    def.Root.TableName = "DOC";
    def.Root.KeyFields = {"DOCNO"};
    // Records the request before it may throw, so failed requests can be examined too. The cursor
    // is read here because this runs in the middle of the reopen.
    def.OnDataRequest = [this](const Variant& data) {
      requests_.push_back(data);
      cursors_.push_back(Screen->Cursor());
      if (failNext_) throw EDatabaseError("near \"WHERE\": syntax error");
      return Variant(true);
    };
    host_->AddProvider(std::move(def));
    conn_ = new TLocalConnection(&owner_);
    conn_->SetServerObject(Variant(IDispatchPtr(host_)));
    cds_ = new TClientDataSet(&owner_);
    cds_->SetName("cdsMain");
    cds_->SetRemoteServer(conn_);
    cds_->ProviderName = "dspDoc";
    // Five rows in packets of two arrive as 2, 2 and 1.
    cds_->PacketRecords = 2;

    std::string pattern = GetTempPath() + "dizo-ds-XXXXXX";
    // mkdtemp replaces the X characters in the string itself, which is why it gets the writable
    // buffer and root_ is set afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(root_ / "drives" / "c" / "Erp");
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    WriteFileAtomic((root_ / "registry.reg").string(),
                    "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n\"ClientPath\"=\"C:"
                    "\\\\Erp\\\\\"\r\n");
  }
  // The order is the reverse of the setup. The dataset and the connection go first because the
  // connection holds the host, then the host because it uses the database handle, and the handle
  // is closed last.
  void TearDown() override {
    owner_.DestroyComponents();
    host_.reset();
    sqlite3_close(db_);
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void Exec(const std::string& sql) {
    // An ASSERT returns from the function it stands in, so a failed statement ends Exec but not
    // its caller.
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  }
  // Joins all matching log files below the redirected drives. If nothing was logged the result is
  // empty, and the error code keeps a missing folder from throwing.
  std::string LogText() {
    std::string all;
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(root_ / "drives", ec))
      if (entry.is_regular_file() &&
          entry.path().filename().string().find("knlBase-103") != std::string::npos)
        all += ReadFileBytes(entry.path().string());
    return all;
  }

  sqlite3* db_ = nullptr;
  std::shared_ptr<TProviderHost> host_;
  TComponent owner_{nullptr};
  TLocalConnection* conn_ = nullptr;
  TClientDataSet* cds_ = nullptr;
  std::vector<Variant> requests_;
  std::vector<TCursor> cursors_;  // the screen's cursor at each request
  // Stays set until a test changes it, so every request after it fails.
  bool failNext_ = false;
  std::filesystem::path root_;
};

TEST_F(ProviderTest, PacketsOnTheLastRecordCommand) {
  cds_->FetchOnDemand = false;  // as the head datasets: packets only when asked
  cds_->Open();
  ASSERT_EQ(cds_->RecordCount(), 2);
  FetchNextPacket(cds_);  // on the first record: to the last fetched one
  EXPECT_EQ(cds_->RecordCount(), 2);
  EXPECT_EQ(cds_->FieldByName("DOCNO")->AsString(), "D2");
  FetchNextPacket(cds_);  // on the last fetched one: nothing more
  EXPECT_EQ(cds_->RecordCount(), 2);
  EXPECT_EQ(cds_->FieldByName("DOCNO")->AsString(), "D2");
  // Being on the last fetched row is not enough for FetchNextPacket. This step sets Eof, which is
  // what makes it fetch.
  cds_->Next();  // past the end
  ASSERT_TRUE(cds_->Eof());
  FetchNextPacket(cds_);  // at the end: the next packet
  EXPECT_EQ(cds_->RecordCount(), 4);
  cds_->First();

  TDataSource source(nullptr);
  source.SetDataSet(cds_);
  int changes = 0;
  TDataChangeEvent onChange = TDataChangeEvent::Function([&changes](TObject*, TField*) { ++changes; });
  source.OnDataChange = onChange;
  FetchNextPacketQuiet(cds_, &source);  // not at the end: nothing
  EXPECT_EQ(cds_->RecordCount(), 4);
  // The quiet form fetches from the last fetched row itself, without a step past the end.
  cds_->SetRecNo(4);
  // SetRecNo moves the cursor and may notify the source, so the counter starts again before the
  // call under test.
  changes = 0;
  FetchNextPacketQuiet(cds_, &source);
  // The last packet has one row, so the count goes from 4 to 5.
  EXPECT_EQ(cds_->RecordCount(), 5);
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(source.OnDataChange == onChange);
  EXPECT_FALSE(cds_->ControlsDisabled());
  cds_->Edit();
  FetchNextPacketQuiet(cds_, &source);  // editing: nothing (and nothing raised)
  cds_->Cancel();
}

TEST_F(ProviderTest, ReopenWithParamsSendsTheCondition) {
  UINT saved = GetACP();
  // The condition is a string of bytes and is sent as a wide string. In code page 936 the two
  // bytes in the last case become one character.
  SetACP(936);
  cds_->Open();
  // "All" in either spelling means no condition and is sent as an empty text. Other conditions go
  // through unchanged.
  struct Case {
    const char* condition;
    std::u16string sent;
  } cases[] = {{"All", u""}, {"all", u""}, {"TA001='A'", u"TA001='A'"}, {"NAME='\xD6\xD0'", u"NAME='中'"}};
  for (const Case& c : cases) {
    requests_.clear();
    ReopenWithParams(cds_, c.condition, Variant(7));
    // Exactly one request per reopen: an array with the condition at index 0 and the caller's
    // extra value at index 1.
    ASSERT_EQ(requests_.size(), 1u) << c.condition;
    const Variant& r = requests_[0];
    ASSERT_TRUE(r.IsArray());
    EXPECT_EQ(r.LowBound(1), 0);
    EXPECT_EQ(r.HighBound(1), 1);
    EXPECT_EQ(r[0].Type(), varOleStr);
    EXPECT_EQ(r[0].AsWideString(), c.sent) << c.condition;
    EXPECT_EQ(r[1].AsInteger(), 7);
    EXPECT_TRUE(cds_->Active());
  }
  SetACP(saved);
}

TEST_F(ProviderTest, ReopenFailureIsLoggedRaisedAndLeavesTheDatasetClosed) {
  cds_->Open();
  // The first Open went through, so the failure comes from the reopen and the dataset was active
  // before it.
  failNext_ = true;
  try {
    ReopenWithParams(cds_, "TA001 WHERE", Variant(0));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find("syntax error"), std::string::npos) << e.Message;
  }
  // The old rows must not remain on display as if they answered the new condition.
  EXPECT_FALSE(cds_->Active());
  std::string log = LogText();
  // The log entry has to name the dataset as well as the error, so that the entry can be traced to
  // its source.
  EXPECT_NE(log.find("cdsMain"), std::string::npos) << log;
  EXPECT_NE(log.find("syntax error"), std::string::npos) << log;
}

TEST_F(ProviderTest, ACopyOrACloneThatFailsIsFalseAndLogged) {
  // A source with a field of a type that a dataset cannot store.
  TClientDataSet source(&owner_);
  source.SetName("cdsSource");
  // The fields are attached by hand and the source is never opened, so the failure comes from
  // building the copy.
  auto* name = new TStringField(&owner_);
  name->FieldName = "NAME";
  name->SetDataSet(&source);
  auto* adt = new TADTField(&owner_);
  adt->FieldName = "ADDRESS";
  adt->SetDataSet(&source);
  TClientDataSet* copy = nullptr;
  EXPECT_FALSE(CreateEmptyCopy(&source, copy, &owner_));
  std::string log = LogText();
  EXPECT_NE(log.find("CreateEmptyCopy cdsSource: "), std::string::npos) << log;

  // A closed source cannot be cloned.
  TClientDataSet clone(&owner_);
  // cds_ has not been opened in this test. The failure is reported through the result and the log,
  // not by an exception.
  EXPECT_FALSE(CloneCursorSafe(cds_, &clone, nullptr));
  log = LogText();
  EXPECT_NE(log.find("CloneCursor " + cds_->Name() + ": "), std::string::npos) << log;
}

TEST_F(ProviderTest, ReopenShowsTheHourglassAndPutsTheCursorBack) {
  // A cursor other than the default is included to show that the earlier one is put back, rather
  // than simply reset to crDefault.
  struct Case {
    TCursor before;
    bool fails;
  } cases[] = {{crDefault, false}, {crDefault, true}, {crHandPoint, false}, {crHandPoint, true}};
  for (const Case& c : cases) {
    // Needed in each round because a failed reopen leaves the dataset closed.
    cds_->Open();
    Screen->SetCursor(c.before);
    // Cleared after Open, so that the one entry expected below comes from the reopen.
    cursors_.clear();
    failNext_ = c.fails;
    if (c.fails)
      EXPECT_THROW(ReopenWithParams(cds_, "DOCNO='D1'", Variant(0)), Exception);
    else
      EXPECT_NO_THROW(ReopenWithParams(cds_, "DOCNO='D1'", Variant(0)));
    ASSERT_EQ(cursors_.size(), 1u);
    EXPECT_EQ(cursors_[0], crHourGlass) << c.before << " " << c.fails;
    EXPECT_EQ(Screen->Cursor(), c.before) << c.before << " " << c.fails;
    EXPECT_EQ(cds_->Active(), !c.fails);
  }
  // The screen object is shared by all tests, and the last case leaves the hand cursor set.
  Screen->SetCursor(crDefault);
}

// Records the shell calls instead of carrying them out.
struct ShellRecorder {
  std::vector<TShellCall> calls;
  TShellExecuteHook previous;
  // The hook captures this, so the recorder must stay where it is and live as long as the hook is
  // installed. The destructor puts the previous hook back.
  ShellRecorder() {
    previous = SetShellExecuteHook([this](const TShellCall& call) {
      calls.push_back(call);
      return true;
    });
  }
  ~ShellRecorder() { SetShellExecuteHook(previous); }
};

TEST(KnlDataSets, ShowFilePropertiesThroughTheShell) {
  {
    // The inner block limits the recorder's life. The missing file below is handled with the
    // previous hook in place again.
    ShellRecorder shell;
    ShowFileProperties("C:\\Erp\\Plugins\\DIZO27C.so");
    ASSERT_EQ(shell.calls.size(), 1u);
    EXPECT_EQ(shell.calls[0].Verb, "properties");
    EXPECT_EQ(shell.calls[0].File, "C:\\Erp\\Plugins\\DIZO27C.so");
    EXPECT_TRUE(shell.calls[0].Argv.empty());  // nothing is started for this verb
  }
  // A file the shell cannot show is reported with its name (no window opens).
  std::string missing = GetTempPath() + "dizo-no-such-plugin-file.so";
  try {
    ShowFileProperties(missing);
    ADD_FAILURE() << "no exception";
  } catch (const EFOpenError& e) {
    EXPECT_NE(e.Message.find(missing), std::string::npos) << e.Message;
  }
  // The error path must not leave a form behind.
  EXPECT_EQ(Screen->FormCount(), 0);
}

}  // namespace
}  // namespace dizo::test
