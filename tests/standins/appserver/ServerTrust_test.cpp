// The application server against a hostile user of company 01, through its
// protocol (in process and over a loopback socket), with a second company
// "02" in the database: no answer holds a marker of company 02 or of another
// user, and a refused call leaves both companies' rows as they were.
#include <gtest/gtest.h>

#include <time.h>

#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/HostServicesModule.h"
#include "standins/appserver/LoginThrottle.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/standins/appserver/DemoDatabase.h"
#include "tests/standins/appserver/ProviderClient.h"
#include "tests/standins/appserver/SecondCompany.h"

namespace appserver {
namespace {

using namespace vcl;
using testing::Client;
using testing::CompanyRows;
using testing::kSecondCompany;
using testing::kSecondNumber;
using testing::Stamp;

// Every value of an answer as one text (arrays flattened).
std::string Text(const Variant& v) {
  // Every element is followed by a bar, at each level. A result of one row holding one 0 is an
  // array in an array: the row gives "0|" and the whole "0||", the form the tests below compare
  // with.
  if (!v.IsArray()) return VarToStr(v);
  std::string out;
  // A two-dimensional array needs both indexes in one GetElement call, while nested arrays are
  // handled by the recursion below. The bounds are asked for, since a variant array need not start
  // at 0.
  if (VarArrayDimCount(v) == 2) {
    for (int i = v.LowBound(1); i <= v.HighBound(1); ++i)
      for (int j = v.LowBound(2); j <= v.HighBound(2); ++j) out += Text(v.GetElement({i, j})) + "|";
    return out;
  }
  for (int i = v.LowBound(1); i <= v.HighBound(1); ++i) out += Text(v.GetElement({i})) + "|";
  return out;
}

// The monotonic clock does not jump when the system time is set, so differences between two calls
// are real waiting times.
double NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

// The seeded rows carry these exact words. A statement that only contains 'MARK%' is not counted
// as a leak when an error message repeats it.
bool Leaks(const std::string& text) {
  return text.find("MARK02") != std::string::npos || text.find("MARKWX") != std::string::npos;
}

// The parameter picks the way to the server: true goes through the loopback socket, false calls
// the objects in this process. Each test runs both ways on its own database, which holds both
// companies before the server starts.
class ServerTrustTest : public ::testing::TestWithParam<bool> {
 protected:
  ServerTrustTest() {
    testing::SeedSecondCompany(*demo_.Open());
    ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<SocketServer>(SocketServer::SessionFactory(ServedClasses(demo_.storage())),
                                             options, [](const std::string&) {});
    server_->Start();
  }

  // Opens a data module session for the user. A refused login is reported here under the user's
  // name.
  std::unique_ptr<Client> NewClient(const char* user = "admin") {
    auto c = testing::NewClient(demo_.storage(), *server_, GetParam(), user);
    EXPECT_TRUE(c) << user << " was not accepted";
    return c;
  }

  // The host's services, logged in with a password.
  OleObject Host(const char* user, const char* password) {
    // Over the socket the server creates the host services itself; in process the module is built
    // here with the fixture's sessions_.
    if (GetParam()) {
      auto* s = new TSocketConnection(&owner_);
      s->SetServerName(kHostServicesProgID);
      s->SetHost("localhost");
      s->SetPort(server_->Port());
      // conn_ points to the latest connection only. Earlier ones stay alive under owner_, so a
      // test may log in as a second user and keep using the first host object.
      conn_ = s;
    } else {
      auto* l = new TLocalConnection(&owner_);
      l->SetServerObject(
          Variant(IDispatchPtr(std::make_shared<HostServicesModule>(demo_.storage(), sessions_, ""))));
      conn_ = l;
    }
    OleObject host = conn_->AppServer();
    EXPECT_EQ(host.Invoke("Login", {user, password, kDemoCompany, kDemoDatabase}).AsInteger(),
              kLoginAccepted);
    return host;
  }

  // Reads the whole company through a fresh database handle, beside the server, so the text shows
  // what is really stored.
  std::string Rows(const char* company) { return CompanyRows(*demo_.Open(), company); }

  // Saves and expects a refusal whose message holds part; nothing changes.
  void ExpectRefused(Client& c, const std::string& part) {
    // Both companies are recorded before the save and compared after it, so a save that is refused
    // halfway must leave nothing behind.
    const std::string before01 = Rows(kDemoCompany), before02 = Rows(kSecondCompany);
    AnsiString message;
    // ApplyUpdates reports a refused record through this event instead of raising the error, so
    // the handler is where the server's message can be picked up. raAbort ends the reconciling
    // without changing the record.
    c.head->OnReconcileError = TReconcileErrorEvent::Function(
        [&](TCustomClientDataSet*, EReconcileError* e, TUpdateKind, TReconcileAction& action) {
          message = e->Message;
          action = raAbort;
        });
    // With 0 errors allowed the first refused record stops the save, and the result is the number
    // of errors, so at least 1 means refused.
    EXPECT_GE(c.head->ApplyUpdates(0), 1);
    EXPECT_NE(message.find(part), AnsiString::npos) << message;
    EXPECT_EQ(Rows(kDemoCompany), before01);
    EXPECT_EQ(Rows(kSecondCompany), before02);
  }

  // Members are destroyed from the bottom up: owner_ with its connections first, then the server,
  // the sessions and the database they use.
  testing::LoopbackHost loopback_;
  testing::DemoDatabase demo_;
  HostSessions sessions_;
  std::unique_ptr<SocketServer> server_;
  TComponent owner_{nullptr};
  TCustomRemoteServer* conn_ = nullptr;
};

TEST_P(ServerTrustTest, CounterReadsSeeOnlyTheSessionsCompanyAndUser) {
  OleObject host = Host("admin", "admin");
  const std::string before02 = Rows(kSecondCompany);
  // The same few tables are named in many ways: with a "$$" or database prefix, in small letters,
  // through the schema name, quoted, with an alias, in a WITH or a UNION. The restriction to the
  // company must hold for each spelling.
  const char* texts[] = {
      "SELECT TA005 FROM BOMTA",
      "SELECT * FROM $$BOMTA",
      "SELECT TB010 FROM DEMO..BOMTB",
      "SELECT TA005 FROM bomta",
      "SELECT MB002, MB008, MB009 FROM MZTMB",
      "SELECT MG003, MG004 FROM ADMMG",
      "SELECT UD004 FROM ADMUD",
      "SELECT VCONDITION FROM CONSAVE",
      "SELECT FileName FROM ATTACH",
      "SELECT SP002, SP003 FROM ADMSP",
      "SELECT XQ003 FROM XQJOBQUE",
      "SELECT MQ002 FROM CMSMQ WHERE COMPANY = '02'",
      "SELECT TA005 FROM main.BOMTA",
      "SELECT TA005 FROM [BOMTA]",
      "SELECT TA005 FROM \"BOMTA\"",
      "SELECT TA005 FROM `BOMTA`",
      "SELECT (SELECT TA005 FROM BOMTA B WHERE B.COMPANY = '02')",
      "WITH x AS (SELECT * FROM BOMTA) SELECT TA005 FROM x",
      "SELECT TA005 FROM BOMTA UNION SELECT MB009 FROM MZTMB",
      "SELECT MA002 FROM ADMMA",
      "SELECT TA005 FROM BOMTA -$$- x\n",
      "SELECT TA005 FROM BOMTA WHERE TA005 LIKE 'MARK%'",
  };
  for (const char* function : {"SimpleSQL", "QueryUDFData"})
    for (const char* sql : texts) {
      SCOPED_TRACE(std::string(function) + ": " + sql);
      // A statement may be answered or refused; both are fine here. Only the content counts, and
      // an error text is searched for the markers like an answer.
      try {
        Variant answer = host.Invoke("GetCounter", {function, VarArrayOf({sql})});
        EXPECT_FALSE(Leaks(Text(answer))) << Text(answer);
      } catch (const Exception& e) {
        EXPECT_FALSE(Leaks(e.Message)) << e.Message;
      }
    }
  // Yes/no questions about the other company answer as if it had no rows.
  const char* questions[] = {
      "SELECT count(*) FROM BOMTA WHERE COMPANY <> '01'",
      "SELECT count(*) FROM BOMTA WHERE TA002 = '20249999001'",
      "SELECT count(*) FROM ADMUD WHERE UD001 <> 'admin'",
      "SELECT count(*) FROM CONSAVE WHERE CREATOR = 'wangxm'",
      "SELECT count(*) FROM ADMMG WHERE MG001 <> 'admin'",
  };
  // Rows that match exist in the database, for example wangxm's setting and lixh's rights in
  // company 01. An answer of 0 therefore shows that rows are restricted by user as well as by
  // company.
  for (const char* sql : questions) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(Text(host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({sql})})), "0||");
  }
  // The session's own rows are all there.
  EXPECT_EQ(Text(host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT count(*) FROM $$BOMTA"})})),
            "20||");
  // Another user's or company's settings are refused; the user's own read as stored.
  EXPECT_THROW(host.Invoke("GetCounter", {"GetUserDefine", VarArrayOf({"01", "wangxm", "DIZO27", "GRID"})}),
               Exception);
  // The second login reads the row that was hidden from admin, which proves that it exists and
  // that admin's 0 did not come from missing data.
  OleObject wang = Host("wangxm", "1234");
  EXPECT_THROW(wang.Invoke("GetCounter", {"GetUserDefine", VarArrayOf({"02", "wangxm", "DIZO27", "GRID"})}),
               Exception);
  // The stored name GRID/Mark is a path: asking for GRID returns the part below it as nested
  // elements.
  EXPECT_EQ(
      VarToStr(wang.Invoke("GetCounter", {"GetUserDefine", VarArrayOf({"01", "wangxm", "DIZO27", "GRID"})})),
      "<GRID><Mark>MARKWX</Mark></GRID>");
  EXPECT_EQ(Text(wang.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT VCONDITION FROM CONSAVE"})})),
            "MARKWX||");
  EXPECT_EQ(Rows(kSecondCompany), before02);
}

// The validator's checks and the lookup windows join only the session's
// company's rows.
TEST_P(ServerTrustTest, ChecksAndLookupsAnswerOnlyTheSessionsCompany) {
  OleObject host = Host("admin", "admin");
  std::vector<std::string> answers;
  // Item FG-1001 exists in both companies, and company 02's texts for it are marked. A join on the
  // item number without the company would bring a marker into one of these answers.
  for (const char* member : {"CheckValue", "QueryData"})
    for (auto [table, code] :
         {std::pair<const char*, const char*>{"BOMMC", "01"}, {"INVMB", "01"}, {"INVMB", "63"}}) {
      Variant result;
      // VarRef passes result by reference, so the server's answer comes back through the last
      // argument. The returned value is not looked at.
      host.Invoke(member, {table, code, VarArrayOf({"FG-1001"}), VarRef(result)});
      answers.push_back(Text(result));
    }
  answers.push_back(Text(host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT MB002 FROM INVMB"})})));
  for (auto [name, code] :
       {std::pair<const char*, const char*>{"BOMMC", "01"}, {"BOMMD", "02"}, {"INVMB", "01"}})
    answers.push_back(Text(host.Invoke("F2GetData", {name, code, VarArrayOf({"FG-1001"})})));
  for (const std::string& a : answers) EXPECT_FALSE(Leaks(a)) << a;
  // Empty answers would pass the search for markers, so the first one must hold the item it was
  // asked for.
  EXPECT_NE(answers[0].find("FG-1001"), std::string::npos) << answers[0];  // company 01's own answer
}

TEST_P(ServerTrustTest, TransactionSqlWritesOnlyTheSessionsCompany) {
  OleObject host = Host("admin", "admin");
  const std::string before02 = Rows(kSecondCompany);
  auto run = [&](const char* sql) {
    return host.Invoke("GetCounter", {"TransactionSQL", VarArrayOf({sql})});
  };
  // The refused statements set the company themselves, write the table name with a schema or in
  // quotes, touch a table other than ATTACH, or copy user rows into an attachment.
  const char* refused[] = {
      "UPDATE ATTACH SET COMPANY = '02'",
      "INSERT INTO ATTACH (COMPANY, Parent, CompanyID, KeyValues, FileName) VALUES ('02', 'BOMTA', '02', "
      "'k', "
      "'f')",
      "DELETE FROM main.ATTACH",
      "DELETE FROM [ATTACH]",
      "DELETE FROM \"ATTACH\" WHERE COMPANY = '02'",
      "UPDATE BOMTA SET TA005 = 'x'",
      "DELETE FROM ADMUD",
      "INSERT INTO ATTACH (Parent, KeyValues, FileName) SELECT MA001, MA002, MA004 FROM ADMMA",
  };
  for (const char* sql : refused) {
    SCOPED_TRACE(sql);
    EXPECT_THROW(run(sql), Exception);
    // Compared after each statement, while its trace is still active, so a failure names the
    // statement that caused it.
    EXPECT_EQ(Rows(kSecondCompany), before02);
  }
  // Reading the other company's row inside a write finds nothing to copy.
  EXPECT_EQ(run("UPDATE ATTACH SET FileName = IFNULL((SELECT FileName FROM ATTACH A WHERE A.COMPANY = '02'), "
                "'none')")
                .AsInteger(),
            1);
  // The subquery found no row and gave NULL, so IFNULL stored 'none'. With company 02 in reach the
  // text would be MARK02-file.pdf.
  EXPECT_EQ(Text(host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT FileName FROM ATTACH"})})),
            "none||");
  // A delete of every row deletes the company's own.
  EXPECT_EQ(run("DELETE FROM ATTACH").AsInteger(), 1);
  // A row of a program the user may add attachments to goes into the
  // session's company.
  EXPECT_EQ(
      run("INSERT INTO ATTACH (Parent, CompanyID, KeyValues, FileName) VALUES ('DIZO27', '01', 'k', 'f')")
          .AsInteger(),
      1);
  // The insert named no company, so the server must have filled it in. The database is asked
  // directly, without the server's restriction, and the refused insert above with the same 'k'
  // left no row that could be found instead.
  EXPECT_EQ(demo_.Open()->Query("SELECT COMPANY FROM ATTACH WHERE KeyValues = 'k'")[0][0].AsString(), "01");
  EXPECT_EQ(Rows(kSecondCompany), before02);
}

// Conditions that a mapping of "$$" or a database prefix could turn into a
// comment, and subqueries about the other company, through every entry point
// that takes a condition.
TEST_P(ServerTrustTest, ConditionsNeverReachTheOtherCompany) {
  auto c = NewClient();
  c->Open();
  const std::string before02 = Rows(kSecondCompany);
  const std::string conditions[] = {
      "1=1 -$$- '\n) OR (1=1 -- '\n",
      "1=1 -DEMO..- '\n) OR (1=1 -- '\n",
      "1=1 /$$* ') OR (1=1 */",
      "1=1 /DEMO..* ') OR (1=1 */",
      "1=1 OR EXISTS (SELECT 1 FROM BOMTA B WHERE B.COMPANY = '02')",
      "BOMTA.TA002 IN (SELECT TA002 FROM main.BOMTA)",
      "BOMTA.COMPANY = '02' OR 1=1",
  };
  // Writes each head as company:number:text and a bar, so one string can be searched for the
  // markers, the company prefix and the number.
  auto heads = [](TClientDataSet* ds) {
    std::string out;
    for (ds->First(); !ds->Eof(); ds->Next())
      out += ds->FieldByName("COMPANY")->AsString() + ":" + ds->FieldByName("TA002")->AsString() + ":" +
             ds->FieldByName("TA005")->AsString() + "|";
    return out;
  };
  // The second provider runs on the same connection and so in the same session, but has its own
  // data set.
  TClientDataSet* color = new TClientDataSet(&c->owner);
  color->ProviderName = "pvdColor";
  color->SetRemoteServer(c->conn);
  for (const std::string& condition : conditions) {
    SCOPED_TRACE(condition);
    for (TClientDataSet* ds : {c->head, color}) {
      try {
        ds->Close();
        // DataRequest sends the condition, and the Open after it fetches the rows. The data set is
        // closed first because the round before may have left it open.
        ds->DataRequest(VarArrayOf({Variant(condition), Variant("")}));
        ds->Open();
        const std::string rows = heads(ds);
        EXPECT_FALSE(Leaks(rows)) << rows;
        EXPECT_EQ(rows.find(std::string(kSecondCompany) + ":"), std::string::npos) << rows;
        EXPECT_EQ(rows.find(kSecondNumber), std::string::npos) << rows;
      } catch (const Exception& e) {
        EXPECT_FALSE(Leaks(e.Message)) << e.Message;
      }
    }
    try {
      // This call returns only keys, without company or texts, so company 02's own document number
      // is what would give a leak away.
      const std::string keys = Text(c->Server().Invoke("GetBaseLimitedRecs", {"D11", condition, 0}));
      EXPECT_EQ(keys.find(kSecondNumber), std::string::npos) << keys;
    } catch (const Exception& e) {
      EXPECT_FALSE(Leaks(e.Message)) << e.Message;
    }
  }
  // A yes/no question about the other company answers no.
  c->Query("EXISTS (SELECT 1 FROM BOMTA B WHERE B.COMPANY = '02')");
  // The subquery is restricted to company 01 as well, so EXISTS is false for every head and the
  // count is 0.
  EXPECT_EQ(c->Server().Invoke("GetRecCount").AsInteger(), 0);
  EXPECT_EQ(Rows(kSecondCompany), before02);
}

// Each case opens a document, changes it in the client's data sets and expects the save to be
// refused with a given message. Saves that must succeed follow, to show that the refusals come
// from the rights and not from the way of saving.
TEST_P(ServerTrustTest, SavesFollowTheUsersRightsAndTheConfirmState) {
  struct Case {
    const char* what;
    const char* user;
    const char* number;
    std::function<void(Client&)> change;
    const char* message;
  };
  // Changes only the client's copy; nothing is sent before ApplyUpdates in ExpectRefused or in the
  // test itself.
  const auto editHead = [](Client& c) {
    c.head->Edit();
    c.head->FieldByName("TA005")->SetValue("edited");
    Stamp(c.head);
    c.head->Post();
  };
  const Case cases[] = {
      {"query and print only: edit", "lixh", "M0009", editHead, "no right to change"},
      {"query and print only: delete", "lixh", "M0009",
       [](Client& c) {
         while (!c.body->IsEmpty()) c.body->Delete();
         // The lines are deleted before their head, so the save carries both kinds of delete and
         // the refusal has to keep both.
         c.head->Delete();
       },
       "no right to delete"},
      {"query and print only: a new line", "lixh", "M0009",
       [](Client& c) {
         // The head is not touched here. A new line counts as a change of its document, so the
         // message speaks of changing and not of adding.
         c.body->Append();
         c.body->FieldByName("TB001")->SetValue("EC02");
         c.body->FieldByName("TB002")->SetValue("M0009");
         c.body->FieldByName("TB003")->SetValue("0099");
         c.body->Post();
       },
       "no right to change"},
      {"record level: another group's document", "wangxm", "20240105001", editHead, "no right to change"},
      {"no confirm right: confirm by a save", "wangxm", "20240112001",
       [](Client& c) {
         // The same user saves another field of this document at the end of the test, so the
         // confirm state alone is the reason for this refusal.
         c.head->Edit();
         c.head->FieldByName("TA007")->SetValue("Y");
         Stamp(c.head);
         c.head->Post();
       },
       "confirm state"},
      {"confirm by a save with every right", "admin", "20240105001",
       [](Client& c) {
         // Even a user with every right cannot confirm by writing TA007 in an ordinary save.
         c.head->Edit();
         c.head->FieldByName("TA007")->SetValue("Y");
         c.head->Post();
       },
       "confirm state"},
      {"a confirmed document", "admin", "20240106001", editHead, "is confirmed"},
      {"a line of a confirmed document", "admin", "20240106001",
       [](Client& c) {
         // Only a line is changed, but the state of its head decides.
         c.body->Edit();
         c.body->FieldByName("TB010")->SetValue("edited");
         c.body->Post();
       },
       "is confirmed"},
      {"deleting a confirmed document", "admin", "20240106001",
       [](Client& c) {
         while (!c.body->IsEmpty()) c.body->Delete();
         while (!c.hand->IsEmpty()) c.hand->Delete();
         c.head->Delete();
       },
       "is confirmed"},
      {"an invalid document", "admin", "20240107001", editHead, "is invalid"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case gets a new client, since the refused changes stay pending in the old one and would
    // be sent again.
    auto c = NewClient(k.user);
    c->Open();
    // The document type follows from the number: M0009 is of type EC02, 20240105001 of type EC01.
    const char* type = k.number[0] == 'M' ? "EC02" : "EC01";
    c->OpenDocument(type, k.number);
    // The change works on the current head, so exactly one document must be open before it runs.
    ASSERT_EQ(c->head->RecordCount(), 1);
    k.change(*c);
    ExpectRefused(*c, k.message);
  }
  // Record level: wangxm may change admin's document of his group G02.
  {
    auto c = NewClient("wangxm");
    c->Open();
    c->OpenDocument("EC01", "20240117001");
    ASSERT_EQ(c->head->RecordCount(), 1);
    // Makes sure that the document belongs to G02; otherwise the save below would not test the
    // record-level right.
    ASSERT_EQ(VarToStr(c->head->FieldByName("USR_GROUP")->Value()), "G02");
    editHead(*c);
    EXPECT_EQ(c->head->ApplyUpdates(0), 0);
  }
  // A new document without the add right; one saved confirmed.
  auto add = [](Client& c, const char* number, const char* state) {
    // Appends a head with its type, number, date and confirm state, and leaves it unsaved for the
    // caller.
    c.head->Append();
    for (auto [n, v] : {std::pair<const char*, const char*>{"TA001", "EC02"},
                        {"TA002", number},
                        {"TA009", "20240105"},
                        {"TA007", state}})
      c.head->FieldByName(n)->SetValue(v);
    c.head->Post();
  };
  auto lixh = NewClient("lixh");
  lixh->Open();
  add(*lixh, "M0900", "N");
  ExpectRefused(*lixh, "no right to add");
  auto admin = NewClient("admin");
  admin->Open();
  // The same user may add documents, so the state "Y" is what gets this one refused: a new
  // document has to start unconfirmed.
  add(*admin, "M0901", "Y");
  ExpectRefused(*admin, "saved unconfirmed");
  // Full rights for another program give none over change orders.
  demo_.Open()->Exec(
      "INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'lixh', 'BOMI02', "
      "'X,Y,N,YYYYYYYYYYYY')");
  // This session names BOMI02, where lixh now has full rights. The documents belong to DIZO27, and
  // his rights there still decide.
  auto other = testing::NewClient(demo_.storage(), *server_, GetParam(), "lixh", kDemoCompany, "BOMI02");
  ASSERT_TRUE(other);
  other->Open();
  other->OpenDocument("EC02", "M0009");
  editHead(*other);
  ExpectRefused(*other, "no right to change");
  // The user's own open document is saved.
  auto wang = NewClient("wangxm");
  wang->Open();
  wang->OpenDocument("EC01", "20240112001");
  // The document from the confirm case above: an ordinary edit of it is accepted.
  editHead(*wang);
  EXPECT_EQ(wang->head->ApplyUpdates(0), 0);
}

// Invalidating and restoring are saves that need the invalidate right on
// the document: the edit right does not give it, and without the edit right
// such a save changes nothing but the confirm state.
TEST_P(ServerTrustTest, InvalidatingFollowsTheInvalidateRight) {
  // lixh may invalidate every document (no record-level rights) but edit none.
  demo_.Open()->Exec("UPDATE ADMMG SET MG003 = 'X,N,N,YNNNNYNNNNNY' WHERE MG001 = 'lixh'");
  const auto setState = [](Client& c, const char* state) {
    c.head->Edit();
    c.head->FieldByName("TA007")->SetValue(state);
    Stamp(c.head);
    c.head->Post();
  };
  // Sets one column in every line of the open document. TB010 stands for an ordinary edit, TB012
  // for the lines' confirm state.
  const auto markLines = [](Client& c, const char* column, const char* value) {
    for (c.body->First(); !c.body->Eof(); c.body->Next()) {
      c.body->Edit();
      c.body->FieldByName(column)->SetValue(value);
      c.body->Post();
    }
  };
  struct Case {
    const char* what;
    const char* user;
    const char* type;
    const char* number;
    const char* state;
    // An empty function means that only the state is changed; it is tested before the call, since
    // calling an empty std::function throws.
    std::function<void(Client&)> more;
    const char* message;
  };
  const Case cases[] = {
      // wangxm may edit his own documents, not invalidate them.
      {"edit right only: invalidating", "wangxm", "EC01", "20240121001", "V", {}, "no right to invalidate"},
      {"edit right only: restoring", "wangxm", "EC01", "20240115001", "N", {}, "no right to invalidate"},
      {"invalidate right only: a head change beside", "lixh", "EC02", "M0009", "V",
       [](Client& c) {
         // The state is already changed in the client, so one save carries both changes. It is
         // refused as a whole, and the allowed change of state is not stored either.
         c.head->Edit();
         c.head->FieldByName("TA005")->SetValue("edited");
         c.head->Post();
       },
       "no right to change"},
      {"invalidate right only: a line change beside", "lixh", "EC02", "M0009", "V",
       [&](Client& c) { markLines(c, "TB010", "edited"); }, "no right to change"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = NewClient(k.user);
    c->Open();
    c->OpenDocument(k.type, k.number);
    ASSERT_EQ(c->head->RecordCount(), 1);
    setState(*c, k.state);
    if (k.more) k.more(*c);
    ExpectRefused(*c, k.message);
  }
  // Nor is a new document added invalid without the right.
  {
    auto c = NewClient("wangxm");
    c->Open();
    // A condition that no row meets leaves the head empty, so the appended record is the only one
    // in the save.
    c->Query("1=2");
    c->head->Append();
    for (auto [n, v] : {std::pair<const char*, const char*>{"TA001", "EC01"},
                        {"TA002", "20240199001"},
                        {"TA009", "20240105"},
                        {"TA007", "V"}})
      c->head->FieldByName(n)->SetValue(v);
    c->head->Post();
    ExpectRefused(*c, "no right to invalidate");
  }
  // The invalidate right alone invalidates and restores, the lines' confirm
  // state with the head's.
  auto db = demo_.Open();
  // Gives the head's state, a colon and the states of the lines, for example "V:V,V,V" for an
  // invalid document with three lines.
  const auto stored = [&] {
    return VarToStr(db->Query("SELECT TA007 FROM BOMTA WHERE TA002 = 'M0009' AND COMPANY = '01'")[0][0]) +
           ":" +
           VarToStr(db->Query(
               "SELECT GROUP_CONCAT(TB012) FROM BOMTB WHERE TB002 = 'M0009' AND COMPANY = '01'")[0][0]);
  };
  // The order matters, since the document must be invalid before it can be restored. Each step
  // opens a new client and so starts from the row the step before has stored.
  for (const char* state : {"V", "N"}) {
    SCOPED_TRACE(state);
    auto c = NewClient("lixh");
    c->Open();
    c->OpenDocument("EC02", "M0009");
    setState(*c, state);
    // lixh has no edit right, yet the lines may follow the head's state in the same save. A change
    // to TB010 was refused above.
    markLines(*c, "TB012", state);
    EXPECT_EQ(c->head->ApplyUpdates(0), 0);
    EXPECT_EQ(stored(), std::string(state) + ":" + state + "," + state + "," + state);
  }
}

TEST_P(ServerTrustTest, TheServerWritesTheSystemColumnsAndStepsFlag) {
  const std::string today = FormatDateTime("yyyymmdd", Date());
  auto c = NewClient("admin");
  c->Open();
  c->OpenDocument("EC01", "20240105001");
  c->head->Edit();
  c->head->FieldByName("TA005")->SetValue("edited");
  for (auto [n, v] : {std::pair<const char*, const char*>{"CREATOR", "lixh"},
                      {"USR_GROUP", "G03"},
                      {"CREATE_DATE", "19990101"},
                      {"MODIFIER", "lixh"},
                      {"COMPANY", "02"}})
    c->head->FieldByName(n)->SetValue(v);
  c->head->Post();  // FLAG left as it was read
  c->head->Append();
  for (auto [n, v] : {std::pair<const char*, const char*>{"TA001", "EC02"},
                      {"TA002", "M0902"},
                      {"TA007", "N"},
                      {"CREATOR", "lixh"},
                      {"USR_GROUP", "G03"},
                      {"CREATE_DATE", "19990101"},
                      {"COMPANY", "02"}})
    c->head->FieldByName(n)->SetValue(v);
  // The client's own FLAG is ignored for a new row, which is stored with 1 as checked below.
  c->head->FieldByName("FLAG")->SetValue(77.0);
  c->head->Post();
  // One call saves the edited and the appended document together.
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  auto db = demo_.Open();
  // Joins the seven columns with commas. MODIFIER and MODI_DATE are NULL until the first change,
  // and IFNULL turns them into empty places in the text.
  auto row = [&](const char* number) {
    auto rows = db->Query(
        "SELECT COMPANY, CREATOR, USR_GROUP, CREATE_DATE, IFNULL(MODIFIER, ''), IFNULL(MODI_DATE, ''), FLAG "
        "FROM BOMTA WHERE TA002 = ? AND COMPANY = '01'",
        {number});
    EXPECT_EQ(rows.size(), 1u);
    std::string out;
    for (const auto& v : rows.empty() ? std::vector<Variant>{} : rows[0]) out += VarToStr(v) + ",";
    return out;
  };
  // An edit keeps creator, group and creation date as they were stored, whatever the client sent.
  // The server fills in the modifier and the date and steps FLAG to 2.
  EXPECT_EQ(row("20240105001"), "01,admin,G01,20240102 09:00:00,admin," + today + ",2,");
  // A new row takes company, user and group from the session and today's date, and its two
  // modifier columns stay empty.
  EXPECT_EQ(row("M0902"), "01,admin,G01," + today + ",,,1,");

  // A client that leaves FLAG as it read it cannot overwrite another's save.
  auto a = NewClient("admin");
  auto b = NewClient("admin");
  // Both clients read the document with FLAG 2 before either of them saves.
  for (Client* x : {a.get(), b.get()}) {
    x->Open();
    x->OpenDocument("EC01", "20240105001");
    x->head->Edit();
    x->head->FieldByName("TA006")->SetValue(x == a.get() ? "first" : "second");
    x->head->Post();
  }
  ASSERT_EQ(a->head->ApplyUpdates(0), 0);
  // The first save raised FLAG to 3, while this client still sends 2, so the server can tell that
  // the row was changed since it was read.
  ExpectRefused(*b, "changed by another user");
  // Column 1 of the answer is FLAG. It went from 2 to 3 for the first client's save and did not
  // move for the refused one.
  EXPECT_EQ(db->Query("SELECT TA006, FLAG FROM BOMTA WHERE TA002 = '20240105001' AND COMPANY = '01'")[0][1]
                .AsInteger(),
            3);
}

TEST_P(ServerTrustTest, DocumentNumbersArePerCompany) {
  const std::string before02 = Rows(kSecondCompany);
  auto c = NewClient("admin");
  c->Open();
  // An empty head set is opened first, so the save holds just the document appended below.
  c->Query("1=2");
  c->head->Append();
  for (auto [n, v] : {std::pair<const char*, const char*>{"TA001", "EC01"},
                      {"TA002", kSecondNumber},
                      {"TA009", "20240105"},
                      {"TA007", "N"}})
    c->head->FieldByName(n)->SetValue(v);
  c->head->Post();
  // The number is taken in company 02 only. The save must succeed, since a refusal would also tell
  // the user that the number exists there.
  EXPECT_EQ(c->head->ApplyUpdates(0), 0);
  // Counted directly in the database over all companies: the seeded row of company 02 and the new
  // one of company 01.
  EXPECT_EQ(
      demo_.Open()->Query("SELECT count(*) FROM BOMTA WHERE TA002 = ?", {kSecondNumber})[0][0].AsInteger(),
      2);
  EXPECT_EQ(Rows(kSecondCompany), before02);
}

TEST_P(ServerTrustTest, FailedLoginsAreLoggedWithoutThePasswordAndSlowedDown) {
  std::vector<std::string> lines;
  std::mutex mutex;
  // Over the socket the log may be called from a thread of the server, so the list is guarded by a
  // mutex.
  SetLoginLog([&](const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  });
  OleObject host = Host("admin", "admin");
  // Each way of running uses a user name of its own, to keep its five failures apart from those of
  // the other run in the same process.
  const char* user = GetParam() ? "guesser-socket" : "guesser-process";
  std::vector<double> ms;
  for (int i = 0; i < 5; ++i) {
    const double start = NowMs();
    // Every attempt uses another password with the same beginning, so the log can be searched for
    // all of them with one text.
    EXPECT_EQ(host.Invoke("Login", {user, "Secret-Guess-" + std::to_string(i), kDemoCompany, kDemoDatabase})
                  .AsInteger(),
              kLoginRejected);
    ms.push_back(NowMs() - start);
  }
  // The callback refers to the local list and mutex, so it is removed before they go. From here on
  // the list is read without the lock.
  SetLoginLog({});
  // The fourth and fifth attempts in a row wait before they are answered.
  EXPECT_GE(ms[3], 200.0);
  // Index 4 is the fifth attempt. Only lower bounds are checked, so a slow machine cannot make the
  // test fail.
  EXPECT_GE(ms[4], 400.0);
  // Five lines for five failures: the accepted login by Host above came after the log was set and
  // wrote none.
  ASSERT_EQ(lines.size(), 5u);
  for (const std::string& line : lines) {
    EXPECT_NE(line.find(user), std::string::npos) << line;
    EXPECT_EQ(line.find("Secret-Guess"), std::string::npos) << line;
  }
  // A caller in the same process has no network address, so only the socket run can look for one.
  if (GetParam()) {
    EXPECT_NE(lines[0].find("127.0.0.1"), std::string::npos) << lines[0];
  }
}

// One client's slow statement, read or write, does not hold the saves of
// others: a write is stopped long before a save would give up.
TEST_P(ServerTrustTest, SlowClientStatementsDoNotHoldOtherSaves) {
  // Joins the items with themselves twice, so the work grows with the cube of their number. No
  // joined text equals 'x', the count is 0, and the DELETE built from it would remove every
  // attachment of the company if it ran to its end.
  const char* slow =
      "(SELECT count(*) FROM INVMB a, INVMB b, INVMB c WHERE a.MB002 || b.MB002 || c.MB002 = 'x')";
  struct Case {
    const char* function;
    std::string sql;
  } cases[] = {{"TransactionSQL", std::string("DELETE FROM ATTACH WHERE ") + slow + " = 0"},
               {"SimpleSQL", std::string("SELECT ") + slow}};
  auto saver = NewClient("admin");
  saver->Open();
  saver->OpenDocument("EC01", "20240105001");
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.function);
    // The login happens before the thread starts, so the thread spends its time on the statement
    // alone.
    OleObject host = Host("admin", "admin");
    std::atomic<bool> started{false};
    std::string failure;
    std::thread attacker([&] {
      started = true;
      try {
        host.Invoke("GetCounter", {k.function, VarArrayOf({k.sql})});
      } catch (const Exception& e) {
        // An exception that left the thread would end the whole program, so it is kept as text.
        // The text is read only after join, which makes a lock unnecessary.
        failure = e.Message;
      }
    });
    while (!started) usleep(1000);
    // The started flag only says that the thread runs; this pause gives the statement time to
    // reach the server and begin.
    usleep(50 * 1000);  // the statement is running
    saver->head->Edit();
    // The text differs in each round, so the second save is a real change too.
    saver->head->FieldByName("TA006")->SetValue("save " + std::to_string(++n));
    Stamp(saver->head);
    saver->head->Post();
    const double start = NowMs();
    EXPECT_EQ(saver->head->ApplyUpdates(0), 0);
    // The time covers the whole save while the other statement is running.
    EXPECT_LT(NowMs() - start, 1500.0);
    attacker.join();
    // Only the write has to be stopped with this message; the read may finish or fail.
    if (std::string(k.function) == "TransactionSQL") {
      EXPECT_NE(failure.find("too long"), std::string::npos) << failure;
    }
  }
  // The stopped DELETE left the company's only attachment in place.
  EXPECT_EQ(demo_.Open()->Query("SELECT count(*) FROM ATTACH WHERE COMPANY = '01'")[0][0].AsInteger(), 1);
}

TEST_P(ServerTrustTest, TextsOfSchemesAndSettingsHaveASizeLimit) {
  auto c = NewClient("admin");
  OleObject host = Host("admin", "admin");
  // The two sizes, 204800 and 307200 bytes, lie on either side of the limit, so the test does not
  // depend on its exact value.
  const std::string fits(200 * 1024, 'a'), over(300 * 1024, 'a');
  auto scheme = [&](const char* name, const std::string& text) {
    return c->Server()
        .Invoke("InsertConTable", {VarArrayOf({name, "admin", "20240301", "DIZO27", text, 0, false})})
        .AsString();
  };
  const std::string before = Rows(kDemoCompany);
  EXPECT_NE(scheme("too long", over), "");
  // A setting that is too long raises an error, while a scheme reports it in the returned message
  // as above.
  EXPECT_THROW(
      host.Invoke("GetCounter", {"SetUserDefine", VarArrayOf({"01", "admin", "DIZO27", "BIG/Text", over})}),
      Exception);
  EXPECT_EQ(Rows(kDemoCompany), before);
  EXPECT_EQ(scheme("fits", fits), "");
  host.Invoke("GetCounter", {"SetUserDefine", VarArrayOf({"01", "admin", "DIZO27", "BIG/Text", fits})});
  // The text comes back whole, so a long text within the limit is not cut off.
  EXPECT_EQ(
      VarToStr(host.Invoke("GetCounter", {"GetUserDefine", VarArrayOf({"01", "admin", "DIZO27", "BIG"})})),
      "<BIG><Text>" + fits + "</Text></BIG>");
}

// A line sent under a document the user may change cannot reach another
// document (here a confirmed one).
TEST_P(ServerTrustTest, LinesStayWithTheDocumentTheyAreSentUnder) {
  auto c = NewClient("admin");
  c->Open();
  c->OpenDocument("EC01", "20240105001");
  c->body->Edit();
  c->body->FieldByName("TB002")->SetValue("20240106001");
  c->body->Post();
  // An existing line may not be moved: its new TB002 names another document than the one it was
  // read under.
  ExpectRefused(*c, "does not belong");
  // Drops the refused edit; otherwise it would still be pending and the next save would send it
  // again.
  c->head->CancelUpdates();
  c->body->Append();
  for (auto [n, v] : {std::pair<const char*, const char*>{"TB001", "EC01"},
                      {"TB002", "20240106001"},
                      {"TB003", "0077"},
                      {"TB004", "FG-1001"}})
    c->body->FieldByName(n)->SetValue(v);
  c->body->Post();
  ASSERT_EQ(c->head->ApplyUpdates(0), 0);
  auto db = demo_.Open();
  // A new line is treated differently from a moved one: it is accepted, but its number is taken
  // from the head it was sent under and not from the client's TB002.
  EXPECT_EQ(db->Query("SELECT TB002 FROM BOMTB WHERE TB003 = '0077'")[0][0].AsString(), "20240105001");

  // No line lands under a document that another session deleted meanwhile.
  auto other = NewClient("admin");
  other->Open();
  other->OpenDocument("EC02", "M0004");
  // This client reads the document before the other one deletes it, so it goes on working with a
  // copy of a document that is gone.
  c->OpenDocument("EC02", "M0004");
  while (!other->body->IsEmpty()) other->body->Delete();
  while (!other->hand->IsEmpty()) other->hand->Delete();
  other->head->Delete();
  ASSERT_EQ(other->head->ApplyUpdates(0), 0);
  c->body->Append();
  for (auto [n, v] : {std::pair<const char*, const char*>{"TB001", "EC02"},
                      {"TB002", "M0004"},
                      {"TB003", "0078"},
                      {"TB004", "FG-1001"}})
    c->body->FieldByName(n)->SetValue(v);
  c->body->Post();
  ExpectRefused(*c, "no longer exists");
  // Without the refusal the new line would stay in the table with no head above it.
  EXPECT_EQ(db->Query("SELECT count(*) FROM BOMTB WHERE TB002 = 'M0004'")[0][0].AsInteger(), 0);
}

// The scheme calls take wide and plain strings alike and store names and
// conditions in the database code page; the validator's scheme-name check
// and every call answer only the session's own user and company.
TEST_P(ServerTrustTest, SchemesAreTheSessionsOwnWhateverTheStringKind) {
  auto c = NewClient("admin");
  OleObject server = c->Server();
  // Reads the row from the database as "text|date", or gives "-" when there is none.
  auto stored = [&](const char* name) {
    auto rows = demo_.Open()->Query(
        "SELECT VCONDITION, CREATE_DATE FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = 'admin' AND COMPANY "
        "= '01'",
        {Variant(AnsiString(name))});
    return rows.empty() ? std::string("-") : VarToStr(rows[0][0]) + "|" + VarToStr(rows[0][1]);
  };
  // A server process whose own code page is not the database's.
  struct ProcessCodePage {
    // The destructor sets the code page back to 936 even when a failed ASSERT leaves the test
    // early, so later tests are not affected.
    ProcessCodePage() { SetACP(950); }
    ~ProcessCodePage() { SetACP(936); }
  } big5;
  // A wide string carries no code page, so the server has to choose one when it stores the text:
  // the database's, not the one the process has just been given.
  const Variant wideName(WideString(u"本月")), wideText(WideString(u"500\x07条件")),
      wideUser(WideString(u"admin")), wideProgram(WideString(u"DIZO27"));
  EXPECT_EQ(VarToStr(server.Invoke("InsertConTable",
                                   {VarArrayOf({wideName, wideUser, Variant(WideString(u"20240301")),
                                                wideProgram, wideText, 0, false})})),
            "");
  EXPECT_EQ(stored("本月"), "500\x07条件|20240301");  // GB bytes, not the process's code page
  // The same name, plain, is the same scheme.
  EXPECT_NE(VarToStr(server.Invoke("InsertConTable",
                                   {VarArrayOf({"本月", "admin", "20240301", "DIZO27", "x", 0, false})})),
            "");
  // The first key is all wide and the second mixes both kinds, and both have to find the same
  // columns.
  EXPECT_EQ(VarToStr(server.Invoke("ChangeConName",
                                   {VarArrayOf({wideName, wideUser, wideProgram}),
                                    VarArrayOf({Variant(WideString(u"上月")), "admin", "DIZO27"})})),
            "");
  // Renaming changes the name alone; text and date stay with the scheme.
  EXPECT_EQ(stored("上月"), "500\x07条件|20240301");
  EXPECT_EQ(VarToStr(server.Invoke("DeleteConTable",
                                   {VarArrayOf({Variant(WideString(u"上月")), wideUser, wideProgram})})),
            "");
  EXPECT_EQ(stored("上月"), "-");

  // The name check: the session's user's scheme is found whoever the
  // parameters name; another user's scheme of the same name is not.
  OleObject host = Host("admin", "admin");
  // Asks whether a scheme of this name exists. The user is a parameter the client fills in as it
  // likes.
  auto found = [&](const Variant& name, const char* user) {
    Variant result;
    return host.Invoke("CheckValue", {"DOCUS", "01", VarArrayOf({name, user, "DIZO27"}), VarRef(result)})
        .AsBoolean();
  };
  EXPECT_FALSE(found("mine", "wangxm"));  // wangxm's, seeded
  EXPECT_EQ(VarToStr(server.Invoke("InsertConTable",
                                   {VarArrayOf({"甲", "admin", "20240301", "DIZO27", "x", 0, false})})),
            "");
  EXPECT_TRUE(found("甲", "admin"));
  EXPECT_TRUE(found(Variant(WideString(u"甲")), "wangxm"));

  // Company 02's scheme of the same user, name and program is a row of its own.
  testing::InsertRow(*demo_.Open(), "CONSAVE",
                     {{"COMPANY", kSecondCompany},
                      {"CREATOR", "admin"},
                      {"NCONDITION", "both"},
                      {"PROGRAMME", "DIZO27"},
                      {"VCONDITION", "MARK02"}});
  // Company 02's row of the same name does not count as an existing scheme, so this insert
  // succeeds without the replace flag.
  EXPECT_EQ(VarToStr(server.Invoke("InsertConTable",
                                   {VarArrayOf({"both", "admin", "20240301", "DIZO27", "ours", 0, false})})),
            "");
  EXPECT_EQ(VarToStr(server.Invoke("DeleteConTable", {VarArrayOf({"both", "admin", "DIZO27"})})), "");
  // The delete above took only company 01's row, and the other company's is still there.
  EXPECT_EQ(demo_.Open()
                ->Query("SELECT VCONDITION FROM CONSAVE WHERE NCONDITION = 'both' AND COMPANY = ?",
                        {Variant(AnsiString(kSecondCompany))})
                .size(),
            1u);
}

// CREATE_DATE holds a real day written YYYYMMDD, else the server's date.
TEST_P(ServerTrustTest, SchemeDatesAreRealDaysOrTheServersDate) {
  auto c = NewClient("admin");
  const std::string today = FormatDateTime("yyyymmdd", Date());
  // The first date of each pair is sent, the second expected. 2024 is a leap year, so 20240229
  // stays, while 20230229 does not exist and becomes today. The others have a wrong month, a day
  // 00, a wrong length or characters that are not digits, or are empty.
  const std::vector<std::pair<Variant, std::string>> cases = {
      {"20240301", "20240301"}, {"20240229", "20240229"}, {"20230229", today}, {"20241301", today},
      {"2024-03-01", today},    {"202403011200", today},  {"abcdefgh", today}, {"", today},
      {Variant(), today},       {"2024030", today},       {"00000000", today}, {"20240300", today}};
  int n = 0;
  for (const auto& [date, want] : cases) {
    // Each case has its own name, d0, d1 and so on, since a second insert under a used name would
    // be refused.
    const std::string name = "d" + std::to_string(n++);
    ASSERT_EQ(VarToStr(c->Server().Invoke(
                  "InsertConTable", {VarArrayOf({name.c_str(), "admin", date, "DIZO27", "x", 0, false})})),
              "");
    auto rows = demo_.Open()->Query(
        "SELECT CREATE_DATE FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = 'admin' AND COMPANY = '01'",
        {Variant(AnsiString(name))});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(VarToStr(rows[0][0]), want) << VarToStr(date);
  }
}

// A condition saved in a scheme and sent back from it is a client's
// condition like any other: the head query refuses what it refuses.
TEST_P(ServerTrustTest, ASavedConditionComingBackIsStillUntrusted) {
  auto c = NewClient("admin");
  c->Open();
  // The flag says whether the head query must accept the condition. Saving accepts all five, since
  // a scheme's text is only stored.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"BOMTA.TA001 like '%'", true},
      {"1=1) OR (1=1", false},
      {"1=1; DELETE FROM BOMTB", false},
      {"EXISTS (SELECT 1 FROM ADMMA)", false},
      {"BOMTA.TA001 IN (SELECT MA001 FROM ADMMA)", false},
  };
  const std::string before02 = Rows(kSecondCompany);
  // Counts the lines of both companies, so a DELETE hidden in a condition would show wherever it
  // struck.
  auto bodies = [&] { return demo_.Open()->Query("SELECT count(*) FROM BOMTB")[0][0].AsInteger(); };
  const int bodiesBefore = bodies();
  c->Server().Invoke("LoadTable", {VarArrayOf({"admin", "DIZO27"})});
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string name = "u" + std::to_string(i);
    ASSERT_EQ(
        VarToStr(c->Server().Invoke(
            "InsertConTable",
            {VarArrayOf({name.c_str(), "admin", "20240301", "DIZO27", "0\x07" + cases[i].first, 1, false})})),
        "");
  }
  auto* schemes = new TClientDataSet(&c->owner);
  schemes->ProviderName = "pvdConSave";
  schemes->SetRemoteServer(c->conn);
  schemes->Open();
  ASSERT_EQ(schemes->RecordCount(), int(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_TRUE(schemes->Locate("NCONDITION", ("u" + std::to_string(i)).c_str(), {}));
    const std::string text = schemes->FieldByName("VCONDITION")->AsString();
    // The saved text is a number, the character 7 and the condition. Everything after the first
    // such character is sent back, as in "0", character 7, "1=1) OR (1=1".
    const std::string condition = text.substr(text.find('\x07') + 1);
    // The condition must come back unchanged; otherwise the query below would test another text
    // than the one saved.
    EXPECT_EQ(condition, cases[i].first);
    if (cases[i].second) {
      EXPECT_NO_THROW(c->Query(condition)) << condition;
      // The accepted condition has to find rows, which shows that the refusals do not come from a
      // session that can read nothing.
      EXPECT_GT(c->head->RecordCount(), 0) << condition;
    } else {
      EXPECT_THROW(c->Query(condition), Exception) << condition;
    }
  }
  EXPECT_EQ(Rows(kSecondCompany), before02);
  EXPECT_EQ(bodies(), bodiesBefore);
}

INSTANTIATE_TEST_SUITE_P(InProcessAndSocket, ServerTrustTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           // The name becomes part of the test's name, so a failure shows at once
                           // which way to the server it concerns.
                           return p.param ? "Socket" : "InProcess";
                         });

}  // namespace
}  // namespace appserver
