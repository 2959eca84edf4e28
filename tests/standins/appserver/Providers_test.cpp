// The change order's providers end to end: client datasets on pvdMain in
// process and over a loopback socket (packets, all four levels edited and
// saved in one ApplyUpdates, read back), two sessions saving one document, a
// connection dropped inside a save, the server-side numbering, the query
// condition as untrusted text, the saved schemes, the base-data limits and
// the lookup server.
#include "standins/appserver/Providers.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/db/Wire.h"
#include "standins/appserver/LookupServer.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "standins/appserver/SqlGuard.h"
#include "tests/standins/appserver/DemoDatabase.h"
#include "tests/standins/appserver/ProviderClient.h"

namespace appserver {
namespace {

using namespace vcl;

using testing::Client;
using testing::Login;
using testing::Stamp;

// Runs the change order's providers through real client datasets, each test instantiated once in
// process and once over a loopback socket. The fixture holds a demo database and a running server,
// and NewClient hands out logged-in clients of either kind. A client first opens the head and then
// picks a document. The body and hand levels hang on the head's dataset fields, and the foot level
// on the body's. Posted edits of every level collect in the head's delta until ApplyUpdates sends
// them together. Results are then checked through another session or by plain SQL.
class ProvidersTest : public ::testing::TestWithParam<bool> {
 protected:
  ProvidersTest() {
    ServerOptions options;
    // Port 0 lets the system pick a free port, so parallel runs don't collide; clients ask
    // server_->Port() for the one it got.
    options.port = 0;
    server_ = std::make_unique<SocketServer>(SocketServer::SessionFactory(ServedClasses(demo_.storage())),
                                             options, [](const std::string&) {});
    // Started for the in-process runs as well, since the shared helper takes a server either way
    // and the parameter only picks the connection.
    server_->Start();
  }

  // A logged-in client, in process or over the socket by the test's parameter.
  std::unique_ptr<Client> NewClient(const char* user = "admin", bool socket = GetParam()) {
    // The qualification is needed twice over: the member of the same name hides the helper, and
    // inside appserver the name testing means appserver::testing, which is why gtest's own is
    // written ::testing in this file.
    auto c = testing::NewClient(demo_.storage(), *server_, socket, user);
    EXPECT_TRUE(c) << user << " was not accepted";
    return c;
  }

  // Reads the first column of the first row through a Database object of its own, not a client's
  // session, so the answer doesn't pass through the providers under test. The SQL must return at
  // least one row, as count(*) does even over an empty table.
  int Count(const std::string& sql) {
    auto db = demo_.Open();
    return db->Query(sql)[0][0].AsInteger();
  }

  // Declaration order matters: the login ticket and the host's check are in place before the
  // server starts, and the storage exists before the server's classes are built on it. Destruction
  // runs backwards, so the server goes first, while both are still there.
  testing::LoopbackHost host_;
  testing::DemoDatabase demo_;
  std::unique_ptr<SocketServer> server_;
};

TEST_P(ProvidersTest, PacketsCarryEveryLevelWithLookedUpAndWorkColumns) {
  // Done before the client opens, so the changed loss line is read with the rest; its work column
  // TL105C must show the value as the text "1500" further down.
  demo_.Open()->Exec("UPDATE BOMTL SET TL105 = 1500 WHERE TL002 = '20240105001' AND TL005 = 500");
  auto c = NewClient();
  c->Open(5);
  // With FetchOnDemand off, opening brings in only the first packet. Of 20 heads, 5 arrive at
  // once, the next packet makes 10, FetchAll completes the 20, and one more request then returns
  // 0. GetRecCount gives the full 20 even while only 5 are loaded.
  EXPECT_EQ(c->head->RecordCount(), 5);
  EXPECT_EQ(c->Server().Invoke("GetRecCount").AsInteger(), 20);
  EXPECT_EQ(c->head->GetNextPacket(), 5);
  EXPECT_EQ(c->head->RecordCount(), 10);
  c->head->FetchAll();
  EXPECT_EQ(c->head->RecordCount(), 20);
  EXPECT_EQ(c->head->GetNextPacket(), 0);

  // Types and sizes travel as the client's fields declare them.
  struct Col {
    TClientDataSet* ds;
    const char* name;
    TFieldType type;
    // Zero leaves the size unchecked, as for the float and memo columns.
    int size;
  };
  const Col cols[] = {{c->head, "TA001", ftString, 4},      {c->head, "TA001C", ftString, 10},
                      {c->head, "TA002", ftString, 11},     {c->head, "TA010C", ftString, 10},
                      {c->head, "TA001C1", ftString, 1},    {c->head, "TA012", ftFloat, 0},
                      {c->head, "FLAG", ftFloat, 0},        {c->head, "CREATE_DATE", ftString, 17},
                      {c->body, "TB004C1", ftString, 60},   {c->body, "TB004C6", ftString, 1},
                      {c->body, "OLDTB104", ftString, 20},  {c->body, "TB009C", ftString, 10},
                      {c->foot, "TC011C", ftString, 12},    {c->foot, "LASTTC004", ftString, 4},
                      {c->foot, "LASTTC005", ftString, 20}, {c->foot, "TCC02", ftMemo, 0},
                      {c->hand, "TL105C", ftString, 10},    {c->hand, "TL106C", ftString, 10},
                      {c->hand, "UDF51", ftFloat, 0}};
  for (const Col& col : cols) {
    SCOPED_TRACE(col.name);
    TField* f = col.ds->FindField(col.name);
    // A missing column ends the test here, since the checks below dereference the field.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->DataType(), col.type);
    if (col.size) {
      EXPECT_EQ(f->Size(), col.size);
    }
  }

  // The first document: one body line, three component lines, two loss lines.
  c->OpenDocument("EC01", "20240105001");
  ASSERT_EQ(c->head->RecordCount(), 1);
  EXPECT_EQ(c->head->FieldByName("TA001C")->AsString(), "一般变更单");
  EXPECT_EQ(c->head->FieldByName("TA001C1")->AsString(), "1");
  EXPECT_EQ(c->body->RecordCount(), 1);
  // The OLD column arrives holding the same value as the stored one, before any edit.
  EXPECT_EQ(c->body->FieldByName("OLDTB104")->AsString(), c->body->FieldByName("TB104")->AsString());
  EXPECT_FALSE(c->body->FieldByName("TB004C1")->AsString().empty());
  EXPECT_EQ(c->foot->RecordCount(), 3);
  EXPECT_EQ(c->foot->FieldByName("LASTTC004")->AsString(), c->foot->FieldByName("TC004")->AsString());
  // The process of the first line is the bill's, looked up by name.
  auto process = demo_.Open()->Query("SELECT MW002 FROM CMSMW WHERE MW001 = ?",
                                     {Variant(c->foot->FieldByName("TC011")->AsString())});
  // Guards the [0][0] access below: the expected name must exist for the comparison to mean
  // anything.
  ASSERT_EQ(process.size(), 1u);
  EXPECT_EQ(c->foot->FieldByName("TC011C")->AsString(), VarToStr(process[0][0]));
  EXPECT_EQ(c->hand->RecordCount(), 2);
  c->hand->Last();
  EXPECT_EQ(c->hand->FieldByName("TL105C")->AsString(), "1500");
  // The count follows the latest condition: 20 for the unfiltered opening, 1 now that a single
  // document is open.
  EXPECT_EQ(c->Server().Invoke("GetRecCount").AsInteger(), 1);
}

// Changes all four levels before saving once: head and body are edited, the foot loses one line
// and gains one (3 - 1 + 1 = 3), the hand has one line edited and the other deleted (2 - 1 = 1).
// The second session must find just these counts and values.
TEST_P(ProvidersTest, FourLevelsEditedAndSavedInOneApplyUpdatesReadBack) {
  auto c = NewClient();
  c->Open();
  c->OpenDocument("EC01", "20240105001");
  // Kept for the new component line, which must carry its body line's number in TC003.
  const std::string body = c->body->FieldByName("TB003")->AsString();
  c->head->Edit();
  c->head->FieldByName("TA005")->SetValue("改为新材料");
  // Raises FLAG from 1 to 2, the value the fresh session reads back.
  Stamp(c->head);
  c->head->Post();
  c->body->Edit();
  c->body->FieldByName("TB010")->SetValue("主件变更");
  Stamp(c->body);
  c->body->Post();
  c->foot->Last();
  c->foot->Delete();  // the third component line
  c->foot->Append();
  // The first pair spells out the type, and the braces after it convert to it. TC005C1 is filled
  // on purpose with text the server must not keep: it is a looked-up column and has to come back
  // as the name belonging to TC005.
  for (auto [n, v] : {std::pair<const char*, const char*>{"TC001", "EC01"},
                      {"TC002", "20240105001"},
                      {"TC004", "0990"},
                      {"TC005", "PU-3001"},
                      {"TC005C1", "not stored"}})
    c->foot->FieldByName(n)->SetValue(v);
  c->foot->FieldByName("TC003")->SetValue(body);
  c->foot->FieldByName("TC008")->SetValue(2.5);
  // A new line starts its change counter at 1 directly; Stamp is for rows that already have one.
  c->foot->FieldByName("FLAG")->SetValue(1.0);
  c->foot->Post();
  c->hand->First();
  c->hand->Edit();
  c->hand->FieldByName("TL006")->SetValue(0.07);
  Stamp(c->hand);
  c->hand->Post();
  // First was edited and Last is deleted, so with two lines the update and the delete fall on
  // different rows.
  c->hand->Last();
  c->hand->Delete();
  // The argument is the number of errors tolerated, the result the number that occurred. After a
  // save without errors the change log must be empty.
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  EXPECT_EQ(c->head->ChangeCount(), 0);

  // Read back through a fresh session.
  auto d = NewClient("wangxm");
  d->Open();
  d->OpenDocument("EC01", "20240105001");
  EXPECT_EQ(d->head->FieldByName("TA005")->AsString(), "改为新材料");
  EXPECT_EQ(d->head->FieldByName("FLAG")->AsInteger(), 2);
  EXPECT_EQ(d->body->FieldByName("TB010")->AsString(), "主件变更");
  EXPECT_EQ(d->foot->RecordCount(), 3);
  d->foot->Last();
  EXPECT_EQ(d->foot->FieldByName("TC004")->AsString(), "0990");
  EXPECT_EQ(d->foot->FieldByName("TC005C1")->AsString(), "螺丝01");  // looked up, not the client's text
  EXPECT_DOUBLE_EQ(d->foot->FieldByName("TC008")->AsFloat(), 2.5);
  EXPECT_EQ(d->foot->FieldByName("COMPANY")->AsString(), kDemoCompany);
  EXPECT_EQ(d->hand->RecordCount(), 1);
  EXPECT_DOUBLE_EQ(d->hand->FieldByName("TL006")->AsFloat(), 0.07);
}

// Both clients load the row before either saves, so b's delta still rests on the values from
// before a's save. The second half repeats this with a deletion in place of the competing edit.
TEST_P(ProvidersTest, TwoSessionsSavingOneDocumentSaveOneAndRefuseTheOther) {
  // Two sessions of a user who may change the document (its creator).
  auto a = NewClient("admin");
  auto b = NewClient("admin");
  for (Client* c : {a.get(), b.get()}) {
    c->Open();
    c->OpenDocument("EC02", "M0004");
    ASSERT_EQ(c->head->RecordCount(), 1);
    c->head->Edit();
    // Different texts show afterwards whose save landed.
    c->head->FieldByName("TA006")->SetValue(c == a.get() ? "A" : "B");
    Stamp(c->head);
    c->head->Post();
  }
  ASSERT_EQ(a->head->ApplyUpdates(0), 0);
  AnsiString message;
  // The handler keeps the server's message and skips the row. It stays installed for b's second
  // save and writes to the same local, which is why message is cleared in between.
  b->head->OnReconcileError = TReconcileErrorEvent::Function(
      [&](TCustomClientDataSet*, EReconcileError* e, TUpdateKind, TReconcileAction& action) {
        message = e->Message;
        action = raSkip;
      });
  EXPECT_EQ(b->head->ApplyUpdates(0), 1);
  EXPECT_NE(message.find("changed by another user"), AnsiString::npos) << message;
  EXPECT_NE(message.find("EC02/M0004"), AnsiString::npos) << message;
  // FLAG=2 means one stamp on top of the stored 1: a's save counted and b's left no trace.
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTA WHERE TA002='M0004' AND TA006='A' AND FLAG=2"), 1);

  // A deleted document is reported as gone, and nothing of the delta lands.
  auto c = NewClient("admin");
  // Loaded after a's save, so this client deletes the document on the strength of its current
  // values.
  c->Open();
  c->OpenDocument("EC02", "M0004");
  b->Query("BOMTA.TA002='M0004'");
  c->body->First();
  while (!c->body->IsEmpty()) c->body->Delete();
  while (!c->hand->IsEmpty()) c->hand->Delete();
  c->head->Delete();
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  // b reopened the document before c deleted it, so it still holds a row to edit although the
  // stored one is gone. The late save must report that and not insert the row again.
  b->head->Edit();
  b->head->FieldByName("TA006")->SetValue("late");
  Stamp(b->head);
  b->head->Post();
  message.clear();
  EXPECT_EQ(b->head->ApplyUpdates(0), 1);
  EXPECT_NE(message.find("no longer exists"), AnsiString::npos) << message;
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTA WHERE TA002='M0004'"), 0);
}

TEST_P(ProvidersTest, ServerNumbersNewHeadsWhenAsked) {
  auto c = NewClient();
  c->Open();
  // A condition that matches nothing gives an open, empty dataset to append to.
  c->Query("1=2");
  // Appends a head and one body line under the same number and posts both, leaving the save to the
  // caller. The body line is entered while the head is still being inserted.
  auto add = [&](const char* number) {
    c->head->Append();
    for (auto [n, v] : {std::pair<const char*, const char*>{"TA001", "EC01"},
                        {"TA002", number},
                        {"TA009", "20240105"},
                        {"TA007", "N"}})
      c->head->FieldByName(n)->SetValue(v);
    c->body->Append();
    for (auto [n, v] : {std::pair<const char*, const char*>{"TB001", "EC01"},
                        {"TB002", number},
                        {"TB003", "0001"},
                        {"TB004", "FG-1001"},
                        {"TB104", "FG-1001"}})
      c->body->FieldByName(n)->SetValue(v);
    c->body->Post();
    c->head->Post();
  };
  // The setting lasts for the session, so it covers both of the next two saves.
  c->Server().Invoke("SetIsSeq", {true});
  add("20240105001");  // taken by a stored document: the server gives the next number
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  EXPECT_EQ(c->Server().Invoke("WhatIs", {"SEQNO"}).AsString(), "20240105002");
  // The body line was sent with 20240105001; finding it under 20240105002 shows that the new
  // number reached the lower level too.
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTB WHERE TB001='EC01' AND TB002='20240105002'"), 1);
  add("20240105009");  // free: the client's number stands
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  EXPECT_EQ(c->Server().Invoke("WhatIs", {"SEQNO"}).AsString(), "20240105009");
  // Without numbering a taken number is refused with the key named.
  c->Server().Invoke("SetIsSeq", {false});
  add("20240105001");
  AnsiString message;
  c->head->OnReconcileError = TReconcileErrorEvent::Function(
      [&](TCustomClientDataSet*, EReconcileError* e, TUpdateKind, TReconcileAction& action) {
        message = e->Message;
        action = raSkip;
      });
  EXPECT_EQ(c->head->ApplyUpdates(0), 1);
  EXPECT_NE(message.find("EC01/20240105001 already exists"), AnsiString::npos) << message;
  // The 20 demo heads plus the two accepted ones; the refused third added nothing.
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTA"), 22);
}

TEST_P(ProvidersTest, HostileConditionsAndOrdersAreRefusedWithNothingChanged) {
  auto c = NewClient();
  c->Open();
  c->Query("BOMTA.TA001='EC03'");
  // Refused requests must leave this count at 4, which shows that the earlier condition still
  // stands and wasn't replaced by the refused one.
  const int before = c->Server().Invoke("GetRecCount").AsInteger();
  ASSERT_EQ(before, 4);
  // Ten characters over the guard's limit.
  const std::string big(SqlGuard::kMaxSqlLength + 10, 'x');
  struct Case {
    const char* what;
    std::string condition, order;
  };
  // A case fills either the condition or the order and leaves the other empty, so a refusal can be
  // put down to the text named in what. The NUL case passes its length explicitly, because a
  // string built from the bare literal would end at the NUL and lose the statement behind it.
  const Case cases[] = {
      {"stacked delete", "1=1; DELETE FROM BOMTA", ""},
      {"stacked after a literal", "TA001='x'; DROP TABLE BOMTA", ""},
      {"escaping the parentheses", "1=1) OR (1=1", ""},
      {"closing early", "1=1) --", ""},
      {"line comment", "1=1 -- AND 1=0", ""},
      {"block comment hiding a statement", "1=1 /*; DELETE FROM BOMTA */", ""},
      {"unterminated literal", "TA001='EC01", ""},
      {"attach", "1=1; ATTACH DATABASE '/tmp/x.db' AS x", ""},
      {"pragma", "1=1; PRAGMA writable_schema=1", ""},
      {"users table", "EXISTS (SELECT 1 FROM ADMMA WHERE MA004 LIKE '$%')", ""},
      {"users' companies", "TA001 IN (SELECT MU002 FROM ADMMU)", ""},
      {"password hash probe", "(SELECT substr(MA004,1,1) FROM ADMMA LIMIT 1)='$'", ""},
      {"schema table", "EXISTS (SELECT 1 FROM sqlite_master)", ""},
      {"temp schema", "EXISTS (SELECT 1 FROM sqlite_temp_master)", ""},
      {"another database", "EXISTS (SELECT 1 FROM OTHER..BOMTA)", ""},
      {"load extension", "load_extension('/tmp/evil.so') IS NULL", ""},
      {"sqlite function", "sqlite_compileoption_used('X')=0", ""},
      {"pragma function", "EXISTS (SELECT 1 FROM pragma_table_info('ADMMA'))", ""},
      {"unknown table", "EXISTS (SELECT 1 FROM NOSUCH)", ""},
      {"semicolon in the order", "", "TA001; DELETE FROM BOMTA"},
      {"subquery in the order", "", "(SELECT MA004 FROM ADMMA)"},
      {"expression in the order", "", "RANDOM()"},
      {"number in the order", "", "1"},
      {"comment in the order", "", "TA001 -- x"},
      {"bad direction", "", "TA001 DESC LIMIT 1"},
      {"users column in the order", "", "ADMMA.MA004"},
      {"oversized condition", big, ""},
      {"statement as the condition", "DELETE FROM BOMTA", ""},
      {"NUL byte", std::string("1=1\0; DELETE FROM BOMTA", 24), ""},
      {"parameter of its own", "TA001 = ?", ""},
      {"union of the users", "1=0 UNION SELECT MA004 FROM ADMMA", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Calls DataRequest directly, not Client::Query, which would close the head first; here the
    // dataset stays open on the earlier result throughout.
    EXPECT_THROW(c->head->DataRequest(VarArrayOf({Variant(k.condition), Variant(k.order)})), vcl::Exception);
    EXPECT_EQ(c->Server().Invoke("GetRecCount").AsInteger(), before);
  }
  // Neither the documents nor the users shrank, so none of the embedded DELETE or DROP statements
  // ran.
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTA"), 20);
  EXPECT_EQ(Count("SELECT count(*) FROM ADMMA"), 3);
  // A sound body condition, as the query dialog writes it, still runs.
  c->Query(
      "(BOMTA.TA001='EC01') and ( select count(*) FROM DEMO..BOMTB BOMTB LEFT JOIN INVMB ON "
      "INVMB.MB001=BOMTB.TB004 where (BOMTA.TA001=BOMTB.TB001) and (BOMTA.TA002=BOMTB.TB002) and ( "
      "INVMB.MB025='M' ) ) > 0",
      "BOMTA.TA002 desc");
  // This condition has a subquery, a join and a database prefix, so the refusals above must not
  // come from banning those constructs as such.
  EXPECT_GT(c->head->RecordCount(), 0);
  EXPECT_EQ(c->head->FieldByName("TA001")->AsString(), "EC01");
}

// A connection that drops while its save is still arriving leaves the
// database as it was, and the server goes on serving other sessions.
TEST_P(ProvidersTest, ConnectionDroppedInsideASaveChangesNothing) {
  // In process there is no frame to cut in half. GTEST_SKIP returns, so nothing below runs.
  if (!GetParam()) GTEST_SKIP() << "a socket matter";
  auto c = NewClient();
  c->Open();
  c->OpenDocument("EC01", "20240105001");
  c->head->Edit();
  c->head->FieldByName("TA005")->SetValue("never saved");
  Stamp(c->head);
  c->head->Post();
  c->foot->Delete();
  // Copies the pending changes without saving them; the client keeps its own log and sends it at
  // the end of the test.
  const Variant delta = c->head->Delta();

  // Speaks the protocol by hand, since a dataset's connection sends whole messages only. It opens
  // the server class, logs in, then begins the save, awaiting each reply so that the session is
  // fully logged in before the broken message.
  wire::WireSocket raw = wire::WireSocket::Connect("127.0.0.1", server_->Port(), 5000);
  raw.Send(wire::ToVariant(wire::OpenMessage{1, kRemoteDataModuleProgID, false, LoginTicket()}), 5000);
  ASSERT_TRUE(raw.Receive(5000).has_value());
  raw.Send(wire::ToVariant(wire::CallMessage{2, "Connect", DISPATCH_METHOD, {Login("admin")}, {false}}),
           5000);
  auto reply = raw.Receive(5000);
  ASSERT_TRUE(reply.has_value());
  ASSERT_EQ(wire::ParseReply(*reply).Result.AsInteger(), kConnectAccepted);
  // Empty values for the last two arguments of the call, the ones flagged true in its list.
  Variant errors, owner;
  const std::string frame =
      wire::EncodeFrame(wire::ToVariant(wire::CallMessage{3,
                                                          "AS_ApplyUpdates",
                                                          DISPATCH_METHOD,
                                                          {"pvdMain", delta, 0, errors, owner},
                                                          {false, false, false, true, true}}));
  // Makes sure that half the frame is a substantial piece of the save and not just a few leading
  // bytes.
  ASSERT_GT(frame.size(), 100u);
  // Writes to the handle directly to stop halfway through the frame. MSG_NOSIGNAL turns a closed
  // peer into an error result instead of a SIGPIPE that would end the test program, and the
  // comparison catches a short write.
  ASSERT_EQ(::send(raw.Handle(), frame.data(), frame.size() / 2, MSG_NOSIGNAL), ssize_t(frame.size() / 2));
  raw.Close();

  auto d = NewClient("wangxm");
  d->Open();
  d->OpenDocument("EC01", "20240105001");
  // The original text, the FLAG of 1 and all three component lines show that no part of the edit,
  // the stamp or the deletion was applied.
  EXPECT_EQ(d->head->FieldByName("TA005")->AsString(), "客户要求变更");
  EXPECT_EQ(d->head->FieldByName("FLAG")->AsInteger(), 1);
  EXPECT_EQ(d->foot->RecordCount(), 3);
  // The first client's save still goes through afterwards.
  EXPECT_EQ(c->head->ApplyUpdates(0), 0);
  // The same changes, sent whole by the client that still held them, are stored once.
  EXPECT_EQ(Count("SELECT count(*) FROM BOMTA WHERE TA005='never saved'"), 1);
}

// The lookup server on the same port: rows of a lookup window after a login.
TEST_P(ProvidersTest, LookupServerServesTheLookupWindowsRows) {
  TComponent owner(nullptr);
  TCustomRemoteServer* conn;
  // Both branches reach the same server class by its ProgID: over the socket the server creates
  // it, in process CreateServerObject does.
  if (GetParam()) {
    auto* s = new TSocketConnection(&owner);
    s->SetServerName(kLookupServerProgID);
    s->SetHost("localhost");
    s->SetPort(server_->Port());
    conn = s;
  } else {
    auto* l = new TLocalConnection(&owner);
    l->SetServerObject(Variant(CreateServerObject(kLookupServerProgID, {demo_.storage(), {}, true})));
    conn = l;
  }
  auto* cds = new TClientDataSet(&owner);
  cds->ProviderName = "pvdF2Win";
  cds->SetRemoteServer(conn);
  EXPECT_THROW(cds->DataRequest(VarArrayOf({"CMSMQ", "01", "41"})), vcl::Exception);  // no login yet
  // Logs in on the connection the dataset already uses, so the request refused just above is
  // answered from here on.
  ASSERT_EQ(OleObject(conn->AppServer()).Invoke("Connect", {Login("lixh")}).AsInteger(), kConnectAccepted);
  // The request itself returns the number of rows, and the Open after it loads them.
  EXPECT_EQ(cds->DataRequest(VarArrayOf({"CMSMQ", "01", "41", 1, "", kDemoDatabase})).AsInteger(), 3);
  cds->Open();
  ASSERT_EQ(cds->RecordCount(), 3);
  EXPECT_EQ(cds->Fields().Count(), 2);
  EXPECT_EQ(cds->FieldByName("F1")->AsString(), "EC01");
  EXPECT_EQ(cds->FieldByName("F2")->AsString(), "一般变更单");
  cds->Close();
  EXPECT_EQ(cds->DataRequest(VarArrayOf({"INVMB", "01", Variant()})).AsInteger(), 300);
  cds->Open();
  // No PacketRecords is set here, so a single Open brings in all 300 rows.
  EXPECT_EQ(cds->RecordCount(), 300);
  EXPECT_THROW(cds->DataRequest(VarArrayOf({"NOSUCH", "01", Variant()})), vcl::Exception);
  // A bare string is refused although it names a known table: the request has to be an array.
  EXPECT_THROW(cds->DataRequest("INVMB"), vcl::Exception);

  // The lookup controls' request: [opening parameters, search text, most
  // rows] answered as [captions, rows, limited].
  const struct {
    const char* search;
    // Zero means no cap: the first case gets all 3 rows with limited false, while a cap of 2 cuts
    // them to 2 and sets limited.
    int most;
    int rows;
    bool limited;
    const char* first;
  } cases[] = {{"", 0, 3, false, "EC01"},
               {"ec0", 0, 3, false, "EC01"},
               {"EC02", 0, 1, false, "EC02"},
               {"", 2, 2, true, "EC01"},
               {"WO", 0, 0, false, ""}};
  // "ec0" finds the same three rows as an empty search, so case is ignored; "WO" finds none and
  // must still be answered with an array.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.search + std::string(" ") + std::to_string(c.most));
    // The opening parameters travel as one nested array, with the window's own parameter "41" in
    // an array inside it, unlike the flat request above.
    const Variant open = VarArrayOf({"CMSMQ", "01", VarArrayOf({"41"}), 1, "", kDemoDatabase});
    const Variant answer = cds->DataRequest(VarArrayOf({open, c.search, c.most}));
    ASSERT_TRUE(answer.IsArray());
    const Variant rows = answer.GetElement({1});
    EXPECT_EQ(rows.ElementCount(), c.rows);
    EXPECT_EQ(answer.GetElement({2}).AsBoolean(), c.limited);
    // With no rows there is no first element to read.
    if (c.rows > 0) {
      EXPECT_EQ(vcl::VarToStr(rows.GetElement({0}).GetElement({0})), c.first);
      EXPECT_EQ(vcl::VarToStr(answer.GetElement({0}).GetElement({1})), "F2");
    }
  }
  // Opening parameters that hold nothing but the table name are refused.
  EXPECT_THROW(cds->DataRequest(VarArrayOf({VarArrayOf({"CMSMQ"}), "", 0})), vcl::Exception);
}

// Bool() yields false and true; the lambda turns them into the readable test name endings
// InProcess and Socket.
INSTANTIATE_TEST_SUITE_P(InProcessAndSocket, ProvidersTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return p.param ? "Socket" : "InProcess";
                         });

}  // namespace
}  // namespace appserver
