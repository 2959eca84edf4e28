// Client datasets over the in-process provider host on SQLite: packets,
// one ApplyUpdates for four levels, reconcile errors, data requests.
#include "platform/db/provider/ProviderHost.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/db/ClientDataSet.h"
#include "platform/db/DataPacket.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;

namespace {

// Each instance opens an in-memory database of its own, which vanishes when it is closed. The
// struct owns the handle and must not be copied, or the handle would be closed twice. The tests
// declare it before the client or host that uses it, so it is destroyed after them.
struct Db {
  sqlite3* db = nullptr;
  Db() {
    sqlite3_open(":memory:", &db);
    Exec(
        "CREATE TABLE head(docno VARCHAR(10) PRIMARY KEY, amount REAL);"
        "CREATE TABLE body(docno VARCHAR(10), lineno VARCHAR(4), qty INTEGER, PRIMARY KEY(docno, lineno));"
        "CREATE TABLE comp(docno VARCHAR(10), lineno VARCHAR(4), compno VARCHAR(4),"
        "  PRIMARY KEY(docno, lineno, compno));"
        "CREATE TABLE sub(docno VARCHAR(10), lineno VARCHAR(4), compno VARCHAR(4), subno VARCHAR(4) NOT NULL,"
        "  PRIMARY KEY(docno, lineno, compno, subno));");
  }
  ~Db() { sqlite3_close(db); }
  // ASSERT_EQ needs a function that returns void, which is why the constructor goes through Exec.
  // A failure is recorded and leaves Exec alone; the calling test runs on.
  void Exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  }
  int Count(const std::string& sql) {
    sqlite3_stmt* st;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    sqlite3_step(st);
    // The first column of the first row is read as an integer, and a REAL loses its fraction. A
    // query therefore scales an amount such as 2.5 by ten and compares it with 25.
    int n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
  }
};

TProviderDef DocumentProvider() {
  TProviderDef def;
  def.Name = "prvDoc";
  def.Root.SelectSQL = "SELECT docno, amount FROM head ORDER BY docno";
  def.Root.TableName = "head";
  def.Root.KeyFields = {"docno"};
  // The master fields stand in the same order as the question marks of the select. "Lines" is the
  // name under which the client later finds this level as a field of its master.
  TProviderLevel body{"SELECT docno, lineno, qty FROM body WHERE docno = ? ORDER BY lineno",
                      "body",
                      {"docno", "lineno"},
                      "Lines",
                      {"docno"},
                      {}};
  TProviderLevel comp{"SELECT docno, lineno, compno FROM comp WHERE docno = ? AND lineno = ? ORDER BY compno",
                      "comp",
                      {"docno", "lineno", "compno"},
                      "Comps",
                      {"docno", "lineno"},
                      {}};
  TProviderLevel sub{
      "SELECT docno, lineno, compno, subno FROM sub WHERE docno = ? AND lineno = ? AND compno = ? ORDER BY "
      "subno",
      "sub",
      {"docno", "lineno", "compno", "subno"},
      "Subs",
      {"docno", "lineno", "compno"},
      {}};
  // The levels are joined from the innermost outwards because push_back stores a copy. Adding comp
  // to body before sub was in comp would leave the copy without its fourth level.
  comp.Details.push_back(sub);
  body.Details.push_back(comp);
  def.Root.Details.push_back(body);
  def.OnDataRequest = [](const Variant& v) { return Variant("echo:" + v.AsString()); };
  return def;
}

struct Client {
  // Members are initialised in the order they are declared, so owner must come before the
  // components that are built with its address. They are not deleted here; they belong to owner.
  TComponent owner{nullptr};
  std::shared_ptr<TProviderHost> host;
  TLocalConnection* conn = new TLocalConnection(&owner);
  TClientDataSet* head = new TClientDataSet(&owner);
  TClientDataSet* body = new TClientDataSet(&owner);
  TClientDataSet* comp = new TClientDataSet(&owner);
  TClientDataSet* sub = new TClientDataSet(&owner);

  // Only head gets a provider name and a connection. The other three datasets receive their rows
  // through dataset fields, so opening head and applying its updates serves all four levels.
  explicit Client(sqlite3* db) : host(std::make_shared<TProviderHost>(db)) {
    host->AddProvider(DocumentProvider());
    conn->SetServerObject(Variant(IDispatchPtr(host)));
    head->ProviderName = "prvDoc";
    head->SetRemoteServer(conn);
  }
  // The order is from the top down: each link needs a field of the dataset above, and that field
  // can be found only once the dataset above has its data. The casts rely on these names belonging
  // to dataset fields.
  void OpenAll() {
    head->Open();
    body->SetDataSetField(static_cast<TDataSetField*>(head->FieldByName("Lines")));
    comp->SetDataSetField(static_cast<TDataSetField*>(body->FieldByName("Comps")));
    sub->SetDataSetField(static_cast<TDataSetField*>(comp->FieldByName("Subs")));
  }
};

// Writes the fields only. The caller must have put the dataset into edit or insert state before,
// and must post afterwards.
void Set(TClientDataSet* ds, std::initializer_list<std::pair<const char*, Variant>> values) {
  for (auto& [name, v] : values) ds->FieldByName(name)->SetValue(v);
}

TEST(Provider, FourLevelDocumentEditedAtEveryLevelSavesInOneApplyUpdates) {
  Db db;
  db.Exec(
      "INSERT INTO head VALUES('D1', 1);INSERT INTO body VALUES('D1','0001',5);"
      "INSERT INTO comp VALUES('D1','0001','C1');INSERT INTO sub VALUES('D1','0001','C1','S1');");
  Client c(db.db);
  c.OpenAll();
  EXPECT_EQ(c.sub->FieldByName("subno")->AsString(), "S1");
  EXPECT_TRUE(c.head->FieldByName("docno")->Required);  // a key column

  c.head->Edit();
  Set(c.head, {{"amount", 2.5}});
  c.head->Post();
  c.body->Edit();
  Set(c.body, {{"qty", 7}});
  c.body->Post();
  // The nested row gets the key values of its masters written out, since its own key includes
  // them.
  c.comp->Append();
  Set(c.comp, {{"docno", "D1"}, {"lineno", "0001"}, {"compno", "C2"}});
  c.comp->Post();
  c.sub->Append();
  Set(c.sub, {{"docno", "D1"}, {"lineno", "0001"}, {"compno", "C2"}, {"subno", "S2"}});
  c.sub->Post();
  // The cursor stands on the new C2, whose only row below is S2. Moving back to C1 makes sub show
  // the rows of C1, so that Delete hits S1.
  c.comp->First();
  c.sub->Delete();  // S1 under C1
  // A new document with a line.
  c.head->Append();
  Set(c.head, {{"docno", "D2"}, {"amount", 9.0}});
  // The line is added and posted while its master D2 is still being inserted; the master is posted
  // last.
  c.body->Append();
  Set(c.body, {{"docno", "D2"}, {"lineno", "0001"}, {"qty", 1}});
  c.body->Post();
  c.head->Post();
  // Seven changes over all levels: D1 and its line edited, C2 and S2 inserted, S1 deleted, D2 and
  // its line inserted. The count at the top includes the nested ones.
  EXPECT_EQ(c.head->ChangeCount(), 7);

  // The argument is the number of errors tolerated, and the result is the number that occurred.
  EXPECT_EQ(c.head->ApplyUpdates(0), 0);
  EXPECT_EQ(c.head->ChangeCount(), 0);
  EXPECT_EQ(db.Count("SELECT amount * 10 FROM head WHERE docno = 'D1'"), 25);
  EXPECT_EQ(db.Count("SELECT qty FROM body WHERE docno = 'D1'"), 7);
  EXPECT_EQ(db.Count("SELECT count(*) FROM comp"), 2);
  EXPECT_EQ(db.Count("SELECT count(*) FROM sub WHERE subno = 'S2'"), 1);
  EXPECT_EQ(db.Count("SELECT count(*) FROM sub WHERE subno = 'S1'"), 0);
  EXPECT_EQ(db.Count("SELECT count(*) FROM body WHERE docno = 'D2'"), 1);

  // Reopening shows what was saved (default fields are new: link again).
  c.head->Close();
  c.OpenAll();
  EXPECT_EQ(c.head->RecordCount(), 2);
  // Locate moves the head cursor to D2, and body follows it to the line saved with that document.
  EXPECT_TRUE(c.head->Locate("docno", Variant("D2"), {}));
  EXPECT_EQ(c.body->FieldByName("qty")->AsInteger(), 1);
}

TEST(Provider, DeletingAMasterDeletesItsRowsOnTheServer) {
  Db db;
  db.Exec(
      "INSERT INTO head VALUES('D1', 1);INSERT INTO body VALUES('D1','0001',5);"
      "INSERT INTO comp VALUES('D1','0001','C1');INSERT INTO sub VALUES('D1','0001','C1','S1');");
  Client c(db.db);
  c.OpenAll();
  // Only the head is deleted by hand. The tables declare no foreign keys, so SQLite removes
  // nothing below it by itself: the deletes of the lower rows have to come from applying the
  // update.
  c.head->Delete();
  // With -1 there is no limit on the number of errors.
  EXPECT_EQ(c.head->ApplyUpdates(-1), 0);
  EXPECT_EQ(db.Count("SELECT (SELECT count(*) FROM head) + (SELECT count(*) FROM body) + "
                     "(SELECT count(*) FROM comp) + (SELECT count(*) FROM sub)"),
            0);
}

TEST(Provider, PacketsOfFortyWithGetNextPacket) {
  Db db;
  db.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
      "INSERT INTO head SELECT printf('D%03d', i), i FROM n;"
      "INSERT INTO body SELECT docno, '0001', 1 FROM head;");
  Client c(db.db);
  c.head->PacketRecords = 40;
  // With fetching on demand off, the row counts show exactly the packets asked for: 40 on opening,
  // then 40, 20 and 0 of the 100 rows.
  c.head->FetchOnDemand = false;
  c.OpenAll();
  EXPECT_EQ(c.head->RecordCount(), 40);
  c.head->Last();
  EXPECT_EQ(c.head->RecordCount(), 40);  // no fetch on demand
  EXPECT_EQ(c.body->RecordCount(), 1);   // nested rows came with their head
  EXPECT_EQ(c.head->GetNextPacket(), 40);
  EXPECT_EQ(c.head->GetNextPacket(), 20);
  EXPECT_EQ(c.head->GetNextPacket(), 0);
  EXPECT_EQ(c.head->RecordCount(), 100);

  // A second client with a host of its own leaves FetchOnDemand at its default, so Last has to
  // read the remaining packets before it can stop on D100.
  Client d(db.db);
  d.head->PacketRecords = 40;
  d.head->Open();
  d.head->Last();  // fetches on demand
  EXPECT_EQ(d.head->RecordCount(), 100);
  EXPECT_EQ(d.head->FieldByName("docno")->AsString(), "D100");
}

// After Last without fetch on demand, a fetched packet clears Eof so the
// cursor moves on into the new rows; a fetch that brings nothing keeps Eof.
TEST(Provider, NextPacketAfterLastLetsTheCursorMoveOn) {
  Db db;
  db.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5) "
      "INSERT INTO head SELECT printf('D%03d', i), i FROM n;");
  Client c(db.db);
  c.head->PacketRecords = 2;
  c.head->FetchOnDemand = false;
  c.OpenAll();
  auto docNo = [&] { return c.head->FieldByName("docno")->AsString(); };
  c.head->Last();
  ASSERT_TRUE(c.head->Eof());
  // At the end of the two rows loaded so far Next has nowhere to go, and the cursor stays on D002.
  c.head->Next();
  EXPECT_EQ(docNo(), "D002");
  EXPECT_EQ(c.head->GetNextPacket(), 2);
  EXPECT_FALSE(c.head->Eof());
  EXPECT_FALSE(c.head->Bof());
  c.head->Next();
  EXPECT_EQ(docNo(), "D003");
  c.head->Next();
  // The first Next above reached D004, the last row loaded; this one finds nothing further and
  // sets Eof.
  c.head->Next();
  EXPECT_EQ(docNo(), "D004");
  EXPECT_TRUE(c.head->Eof());
  // Four of the five rows are loaded, so this packet brings one although PacketRecords is 2.
  EXPECT_EQ(c.head->GetNextPacket(), 1);
  c.head->Next();
  EXPECT_EQ(docNo(), "D005");
  c.head->Next();
  EXPECT_TRUE(c.head->Eof());
  EXPECT_EQ(c.head->GetNextPacket(), 0);
  EXPECT_TRUE(c.head->Eof());
  EXPECT_EQ(c.head->RecNo(), 5);
}

TEST(Provider, ReconcileErrorGoesToTheNestedHandlerAndTheLogStays) {
  Db db;
  db.Exec(
      "INSERT INTO head VALUES('D1', 1);INSERT INTO body VALUES('D1','0001',5);"
      "INSERT INTO comp VALUES('D1','0001','C1');");
  Client c(db.db);
  c.OpenAll();
  c.head->Edit();
  Set(c.head, {{"amount", 3.0}});
  c.head->Post();
  c.comp->Append();
  // The local insert is accepted although C1 is already stored. The conflict appears only when the
  // primary key of the table refuses the row during ApplyUpdates.
  Set(c.comp, {{"docno", "D1"}, {"lineno", "0001"}, {"compno", "C1"}});  // duplicate key
  c.comp->Post();
  int topCalls = 0, nestedCalls = 0;
  TUpdateKind kind = ukModify;
  AnsiString message;
  // Starting at -1 makes the later check for a previous error of 0 prove that the handler really
  // set it.
  int code = -1, previous = -1;
  c.head->OnReconcileError = TReconcileErrorEvent::Function(
      [&](TCustomClientDataSet*, EReconcileError*, TUpdateKind, TReconcileAction&) { ++topCalls; });
  c.comp->OnReconcileError = TReconcileErrorEvent::Function(
      [&](TCustomClientDataSet* ds, EReconcileError* e, TUpdateKind k, TReconcileAction& action) {
        ++nestedCalls;
        kind = k;
        message = e->Message;
        code = e->ErrorCode;
        previous = e->PreviousError;
        EXPECT_EQ(ds, c.comp);
        // Skipping leaves the change in the log, so the same row can be sent and can fail again
        // further down.
        action = raSkip;
      });
  // No errors are tolerated, so the one refused row also undoes the head's valid change to 3.0;
  // both changes stay pending at the client.
  EXPECT_EQ(c.head->ApplyUpdates(0), 1);
  EXPECT_EQ(nestedCalls, 1);
  EXPECT_EQ(topCalls, 0);
  EXPECT_EQ(kind, ukInsert);
  EXPECT_NE(message.find("UNIQUE"), AnsiString::npos);
  EXPECT_EQ(c.head->ChangeCount(), 2);                // kept whole
  EXPECT_EQ(db.Count("SELECT amount FROM head"), 1);  // rolled back
  EXPECT_NE(code, 0);
  EXPECT_EQ(previous, 0);  // the row's first failure
  // The same row fails again: its previous error is the first one's code.
  const int first = code;
  EXPECT_EQ(c.head->ApplyUpdates(0), 1);
  EXPECT_EQ(nestedCalls, 2);
  EXPECT_EQ(previous, first);
}

TEST(Provider, DataRequestParamsAndProviderNames) {
  Db db;
  Client c(db.db);
  c.OpenAll();
  EXPECT_EQ(c.head->DataRequest(Variant("cond")).AsString(), "echo:cond");
  // The method is called by its name through the dispatch interface, not through the C++ class.
  Variant names = OleObject(Variant(IDispatchPtr(c.host))).Invoke("AS_GetProviderNames");
  EXPECT_EQ(names.GetElement({0}).AsString(), "prvDoc");
  c.head->ProviderName = "nope";
  // The new provider name is tried by opening again, so the dataset is closed first. The failed
  // Open must leave it inactive.
  c.head->Close();
  EXPECT_ANY_THROW(c.head->Open());
  EXPECT_FALSE(c.head->Active());
}

TEST(Provider, CorruptDeltaIsRefusedBeforeAnyStatement) {
  Db db;
  db.Exec("INSERT INTO head VALUES('D1', 1);");
  Client c(db.db);
  c.OpenAll();
  c.head->Edit();
  Set(c.head, {{"amount", 4.0}});
  c.head->Post();
  std::string delta = PacketBytes(c.head->Delta());
  OleObject host(Variant(IDispatchPtr(c.host)));
  // The delta is cut off at every third length, starting from nothing. The cut stays below the
  // full size, so each text sent is incomplete.
  for (std::size_t cut = 0; cut < delta.size(); cut += 3) {
    Variant count, owner;
    EXPECT_ANY_THROW(host.Invoke(
        "AS_ApplyUpdates", {"prvDoc", Variant(delta.substr(0, cut)), -1, VarRef(count), VarRef(owner)}));
  }
  // The amount is still 1 and not the 4.0 of the delta, so no cut piece was applied even in part.
  EXPECT_EQ(db.Count("SELECT amount FROM head"), 1);
}

// The same four levels read once per packet and level, the root resuming
// after the last row sent.
TProviderDef BatchedDocumentProvider() {
  TProviderDef def = DocumentProvider();
  def.Name = "prvBatched";
  // The row id comes first, as RowIdFirst states. It is what the selects of the level below use to
  // find their masters.
  def.Root.SelectSQL = "SELECT rowid, docno, amount FROM head ORDER BY docno";
  // ?1 takes the docno of the last row sent. docno is both unique and the sort column, so "greater
  // than" neither repeats nor skips a row.
  def.Root.ResumeSQL = "SELECT rowid, docno, amount FROM head WHERE docno > ?1 ORDER BY docno";
  def.Root.RowIdFirst = true;
  // References into def, so the changes below reach the stored levels; a copy would be lost.
  TProviderLevel& body = def.Root.Details[0];
  // json_each turns an array of master row ids into rows: value is the row id, and key is its
  // place in the array, which tells the master each line belongs to. SQLite does not reorder a
  // CROSS JOIN, so K is the outer loop and the lines arrive master by master without an ORDER BY.
  body.SelectSQL =
      "SELECT K.key, body.rowid, body.docno, body.lineno, body.qty FROM json_each(?1) AS K CROSS JOIN head "
      "AS M"
      " ON M.rowid = K.value CROSS JOIN body ON body.docno = M.docno";
  TProviderLevel& comp = body.Details[0];
  comp.SelectSQL =
      "SELECT K.key, comp.rowid, comp.docno, comp.lineno, comp.compno FROM json_each(?1) AS K CROSS JOIN body"
      " AS M ON M.rowid = K.value CROSS JOIN comp ON comp.docno = M.docno AND comp.lineno = M.lineno";
  TProviderLevel& sub = comp.Details[0];
  sub.SelectSQL =
      "SELECT K.key, sub.rowid, sub.docno, sub.lineno, sub.compno, sub.subno FROM json_each(?1) AS K CROSS"
      " JOIN comp AS M ON M.rowid = K.value CROSS JOIN sub ON sub.docno = M.docno AND sub.lineno = M.lineno"
      " AND sub.compno = M.compno";
  // The masters now arrive as one array of row ids, so there are no master fields left to bind.
  for (TProviderLevel* l : {&body, &comp, &sub}) {
    l->Batched = true;
    l->MasterFields.clear();
  }
  return def;
}

// Without reset the host goes on from where the previous call for this provider ended, so the
// order of calls matters. The count of rows written comes back through recs and is passed on in
// written.
std::string Packet(TProviderHost& host, const char* provider, int count, bool reset, int& written) {
  Variant recs, params, owner;
  std::string bytes =
      PacketBytes(host.AS_GetRecords(provider, count, recs, reset ? grReset : 0, Variant(), params, owner));
  written = recs.AsInteger();
  return bytes;
}

// Documents with 0 to 3 lines, components and sub-components each, some
// levels empty under some masters.
void FillDocuments(Db& db, int heads) {
  db.Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(heads) +
      ") INSERT INTO head SELECT printf('D%03d', i), i * 1.25 FROM n;"
      "WITH RECURSIVE l(j) AS (SELECT 1 UNION ALL SELECT j + 1 FROM l WHERE j < 3)"
      " INSERT INTO body SELECT docno, printf('%04d', j), j FROM head, l WHERE j <= amount / 1.25 % 4;"
      "INSERT INTO comp SELECT docno, lineno, 'C1' FROM body WHERE qty <> 2;"
      "INSERT INTO comp SELECT docno, lineno, 'C2' FROM body WHERE qty = 3;"
      "INSERT INTO sub SELECT docno, lineno, compno, 'S1' FROM comp WHERE compno = 'C2' OR docno LIKE '%5';");
}

TEST(Provider, LevelsReadOncePerPacketGiveTheSamePacketsAsPerMasterRow) {
  Db db;
  FillDocuments(db, 60);
  // Without rows on the lowest level, equal packets would say nothing about it.
  ASSERT_GT(db.Count("SELECT count(*) FROM sub"), 5);
  auto host = std::make_shared<TProviderHost>(db.db);
  host->AddProvider(DocumentProvider());
  host->AddProvider(BatchedDocumentProvider());
  // -1 asks for all rows at once. Size 7 sends eight full packets and a last one of 4, while size
  // 1 needs an empty packet after the sixtieth to end.
  for (int size : {-1, 1, 7, 40}) {
    SCOPED_TRACE(size);
    int sent = 0;
    for (int k = 0; k < 100; ++k) {
      int a = 0, b = 0;
      // Both providers live in one host and are stepped in turn, so each must keep its own
      // position. The packets are compared byte for byte, nested rows included.
      EXPECT_EQ(Packet(*host, "prvBatched", size, k == 0, b), Packet(*host, "prvDoc", size, k == 0, a));
      EXPECT_EQ(a, b);
      sent += b;
      if (size < 0 || b < size) break;
    }
    EXPECT_EQ(sent, 60);
  }
}

TEST(Provider, ANextPacketResumesAfterTheLastRowSent) {
  Db db;
  FillDocuments(db, 12);
  auto host = std::make_shared<TProviderHost>(db.db);
  host->AddProvider(BatchedDocumentProvider());
  // Decodes a packet and collects column 0 of its top rows. That column is docno: the row id,
  // though selected first, is not among the packet's fields.
  auto keys = [](const std::string& packet) {
    std::vector<std::string> out;
    auto store = DecodeDataPacket(Variant(AnsiString(packet)));
    for (const auto& r : store->Top()) out.push_back(r->Cur.Get(*store->Layout(), 0).AsString());
    return out;
  };
  int n = 0;
  std::vector<std::string> got = keys(Packet(*host, "prvBatched", 5, true, n));
  ASSERT_EQ(got, (std::vector<std::string>{"D001", "D002", "D003", "D004", "D005"}));
  // Saved meanwhile: a head before the last one sent, one after it; one not yet sent goes.
  db.Exec(
      "INSERT INTO head VALUES('D0045', 1); INSERT INTO head VALUES('D0055', 1); DELETE FROM head WHERE "
      "docno = 'D007';");
  // The loop ends with the first packet that brings no rows; the limit of ten keeps a provider
  // that does not advance from looping on.
  for (int k = 0; k < 10 && n > 0; ++k)
    for (const auto& key : keys(Packet(*host, "prvBatched", 5, false, n))) got.push_back(key);
  // Keys sort as text: D0045 comes before D005, the last key sent, and is passed over, while D0055
  // falls between D005 and D006 and is delivered. D007 was deleted before its packet was read.
  EXPECT_EQ(got, (std::vector<std::string>{"D001", "D002", "D003", "D004", "D005", "D0055", "D006", "D008",
                                           "D009", "D010", "D011", "D012"}));
  // A reset starts again from the first row.
  EXPECT_EQ(keys(Packet(*host, "prvBatched", 2, true, n)), (std::vector<std::string>{"D001", "D002"}));
}

TEST(Provider, AResumingSelectOfOtherColumnsIsRefused) {
  Db db;
  TProviderHost host(db.db);
  TProviderDef def = BatchedDocumentProvider();
  // The first select yields rowid, docno and amount, but this one leaves amount out, so later
  // packets would differ in shape. The refusal comes from AddProvider, before a packet is
  // requested.
  def.Root.ResumeSQL = "SELECT rowid, docno FROM head WHERE docno > ?1 ORDER BY docno";
  EXPECT_THROW(host.AddProvider(def), EDatabaseError);
}

}  // namespace
