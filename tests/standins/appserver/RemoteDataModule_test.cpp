// The remote data module over loopback: the login decides whether a session
// gets anything at all.
#include "standins/appserver/RemoteDataModule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Strings.h"
#include "standins/appserver/SocketServer.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

// Runs a real socket server and its client in one process. Neither test of this fixture calls
// Open, so AppServer() brings the connection up.
class RemoteDataModuleTest : public ::testing::Test {
 protected:
  RemoteDataModuleTest() {
    ServerOptions options;
    // Port 0 lets the system pick a free port. The number is known only after Start, so the
    // connection, which needs Port(), is set up last.
    options.port = 0;
    server_ = std::make_unique<SocketServer>(
        [this](const AnsiString& name) -> IDispatchPtr {
          // A null object refuses every class name but the data module's. An accepted name gets a
          // new module, so sessions share the storage but not the module object.
          if (name != kRemoteDataModuleProgID) return nullptr;
          return std::make_shared<RemoteDataModule>(demo_.storage());
        },
        options, [](const std::string&) {});
    server_->Start();
    conn_ = std::make_unique<TSocketConnection>(nullptr);
    conn_->SetServerName(kRemoteDataModuleProgID);
    conn_->SetHost("localhost");
    conn_->SetPort(server_->Port());
  }

  // Connect takes six elements in this order: program, user, company, database and two flags sent
  // as texts. There is no password among them.
  static Variant Login(const char* user, const char* company, const char* database) {
    return VarArrayOf({"DIZO27", user, company, database, "True", "False"});
  }

  // Members are destroyed in reverse order, so the connection goes first, then the server, and
  // last the database that the server's factory reaches through this.
  testing::DemoDatabase demo_;
  std::unique_ptr<SocketServer> server_;
  std::unique_ptr<TSocketConnection> conn_;
};

TEST_F(RemoteDataModuleTest, NothingBeforeAnAcceptedLogin) {
  OleObject module = conn_->AppServer();
  EXPECT_THROW(module.Invoke("WhatIs", {"TODAY"}), vcl::Exception);
  struct Case {
    const char* name;
    Variant login;
  };
  // These logins are well formed and differ from a good one in a single element. They are answered
  // with kConnectRejected instead of an exception, and the WhatIs after each shows that no
  // half-open session is left.
  const Case rejected[] = {
      {"unknown user", Login("nobody", kDemoCompany, kDemoDatabase)},
      {"other company", Login("admin", "99", kDemoDatabase)},
      {"empty user", Login("", kDemoCompany, kDemoDatabase)},
  };
  for (const Case& c : rejected) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(module.Invoke("Connect", {c.login}).AsInteger(), kConnectRejected);
    EXPECT_THROW(module.Invoke("WhatIs", {"SQLTYPE"}), vcl::Exception);
  }
  // Malformed logins and bad database names are errors, not a session.
  EXPECT_THROW(module.Invoke("Connect", {VarArrayOf({"DIZO27", "admin"})}), vcl::Exception);
  // A login must be an array; a plain string raises an error just as the array of two elements
  // does.
  EXPECT_THROW(module.Invoke("Connect", {"admin"}), vcl::Exception);
  // The database name holds path parts here and must not lead outside the databases the server
  // knows.
  EXPECT_THROW(module.Invoke("Connect", {Login("admin", kDemoCompany, "../etc")}), vcl::Exception);
  // An unknown database raises an error, while an unknown user or company is answered with
  // kConnectRejected.
  EXPECT_THROW(module.Invoke("Connect", {Login("admin", kDemoCompany, "NOSUCH")}), vcl::Exception);
  EXPECT_THROW(module.Invoke("WhatIs", {"SQLTYPE"}), vcl::Exception);
}

TEST_F(RemoteDataModuleTest, AcceptedLoginAnswersWhatIs) {
  OleObject module = conn_->AppServer();
  ASSERT_EQ(module.Invoke("Connect", {Login("admin", kDemoCompany, kDemoDatabase)}).AsInteger(),
            kConnectAccepted);
  EXPECT_EQ(module.Invoke("WhatIs", {"SQLTYPE"}).AsInteger(), 1);
  // The clock is read before the call and only the year is compared, so a run over midnight fails
  // at most at the turn of a year.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string today = module.Invoke("WhatIs", {"today"}).AsString();
  // The substr and stoi below need these characters, so a wrong length must stop the test here.
  ASSERT_EQ(today.size(), 8u);
  EXPECT_EQ(std::stoi(today.substr(0, 4)), local.tm_year + 1900);
  // An unknown question raises an error in an open session too. The refusals elsewhere therefore
  // ask SQLTYPE, which is answered above, so that only the login can explain them.
  EXPECT_THROW(module.Invoke("WhatIs", {"NONSENSE"}), vcl::Exception);
  // A later rejected login closes the session again.
  EXPECT_EQ(module.Invoke("Connect", {Login("nobody", kDemoCompany, kDemoDatabase)}).AsInteger(),
            kConnectRejected);
  EXPECT_THROW(module.Invoke("WhatIs", {"SQLTYPE"}), vcl::Exception);
}

// The settings, numbering, limit and scheme methods of an in-process session.
class RemoteDataModuleMethodsTest : public ::testing::Test {
 protected:
  // Calls go by name to a module in the same process, without a socket. The check is an EXPECT
  // because googletest's ASSERT macros cannot be used in a function that returns a value.
  OleObject Session(const char* user) {
    OleObject m = OleObject(std::make_shared<RemoteDataModule>(demo_.storage()));
    EXPECT_EQ(
        m.Invoke("Connect", {VarArrayOf({"DIZO27", user, kDemoCompany, kDemoDatabase, "True", "False"})})
            .AsInteger(),
        kConnectAccepted);
    return m;
  }
  // All sessions of one test share this database, so a row that the test changes is there for the
  // sessions it opens later.
  testing::DemoDatabase demo_;
};

TEST_F(RemoteDataModuleMethodsTest, SettingsNameTheProgramsTablesKeysRightsAndLimits) {
  TStringList settings;
  settings.SetText(Session("wangxm").Invoke("SvrData").AsString());
  // Each level's key is one column longer than that of the level above: two for BOMTA, three for
  // BOMTB, four for BOMTC, five for BOMTL. F11 and G11 name the same table.
  const std::pair<const char*, const char*> expected[] = {
      {"M11_TABLE", "BOMTA"},  {"M11_KEY", "TA001,TA002"},
      {"D11_TABLE", "BOMTB"},  {"D11_KEY", "TB001,TB002,TB003"},
      {"F11_TABLE", "BOMTC"},  {"F11_KEY", "TC001,TC002,TC003,TC004"},
      {"H11_TABLE", "BOMTL"},  {"H11_KEY", "TL001,TL002,TL003,TL004,TL005"},
      {"G11_TABLE", "BOMTC"},  {"USER_GROUP", "G02"},
      {"GROUP_LIST", "'G02'"}, {"POWER_DATA", "X,N,Y,YYYNNYRNYNNN,-YYNNNN,-NNNNNN"},
      {"MAX_RECORD", "40"},    {"BaseLimited", "N"}};
  for (auto [name, value] : expected) EXPECT_EQ(settings.Values(name), value) << name;
  // Values gives an empty text both for a missing name and for an empty value, so presence alone
  // has to be checked through IndexOfName.
  for (const char* name : {"EX_POWER"}) EXPECT_GE(settings.IndexOfName(name), 0) << name;
  // The select texts are what the query dialog takes apart: columns before
  // the first FROM, the body's joins between LEFT and WHERE.
  const std::string head = settings.Values("M11_SELECT"), body = settings.Values("D11_SELECT");
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  EXPECT_EQ(head.rfind("SELECT BOMTA.COMPANY, ", 0), 0u);
  EXPECT_NE(head.find("CMSMQ.MQ002 AS TA001C"), std::string::npos);
  EXPECT_NE(body.find("INVMB.MB002 AS TB004C1"), std::string::npos);
  // A missing join gives npos, the largest value, and so fails this comparison as well.
  EXPECT_LT(body.find(" LEFT JOIN INVMB ON"), body.find(" WHERE "));
  // The head SELECT runs as it is.
  auto db = demo_.Open();
  EXPECT_EQ(db->Query(head).size(), 20u);
}

TEST_F(RemoteDataModuleMethodsTest, BaseDataLimitsAnswerThePermittedKeys) {
  OleObject m = Session("lixh");
  const char* body = "BOMTB.TB001='EC01' and BOMTB.TB002='20240107001'";
  // The answer is a pair: element 0 is the number of keys, element 1 the keys, each with its
  // columns joined by hyphens.
  Variant all = m.Invoke("GetBaseLimitedRecs", {"D11", body, 3});
  EXPECT_EQ(all.GetElement({0}).AsInteger(), 3);
  EXPECT_EQ(all.GetElement({1}).GetElement({0}).AsString(), "EC01-20240107001-0001");
  // A limit to purchased items leaves no finished-goods body line and only
  // the purchased component lines.
  demo_.Open()->Exec(
      "INSERT INTO ADMMG (COMPANY, MG001, MG002, MG003) VALUES ('01', 'lixh', 'BASELIMIT', 'INVMB.MB025 = "
      "''P''')");
  // The limit is a rights row under the name BASELIMIT. A new session is opened after the insert,
  // so the test does not depend on a running session noticing the row.
  OleObject limited = Session("lixh");
  TStringList settings;
  settings.SetText(limited.Invoke("SvrData").AsString());
  EXPECT_EQ(settings.Values("BaseLimited"), "Y");
  // The same condition gave three keys before the limit. The name with a trailing underscore is
  // accepted, unlike X11 below.
  EXPECT_EQ(limited.Invoke("GetBaseLimitedRecs", {"D11_", body, 3}).GetElement({0}).AsInteger(), 0);
  // A key here is TC001 to TC004 joined by hyphens: 4 + 1 + 11 + 1 + 4 + 1 + 4 = 26 characters.
  Variant foot = limited.Invoke("GetBaseLimitedRecs", {"F11", "BOMTC.TC001='EC01'", 0});
  auto db = demo_.Open();
  const int purchased =
      db->Query("SELECT count(*) FROM BOMTC JOIN INVMB ON MB001=TC005 WHERE TC001='EC01' AND MB025='P'")[0][0]
          .AsInteger();
  // Without this, an empty set of purchased lines would let the comparison below pass as 0 against
  // 0.
  EXPECT_GT(purchased, 0);
  EXPECT_EQ(foot.GetElement({0}).AsInteger(), purchased);
  // Keys padded to the columns' sizes.
  EXPECT_EQ(foot.GetElement({1}).GetElement({0}).AsString().size(), 4u + 1 + 11 + 1 + 4 + 1 + 4);
  EXPECT_THROW(limited.Invoke("GetBaseLimitedRecs", {"X11", "1=1", 0}), vcl::Exception);
  // The condition is SQL text from the client, so a second statement after a semicolon must be
  // refused, and so must the subquery on another table below.
  EXPECT_THROW(limited.Invoke("GetBaseLimitedRecs", {"D11", "1=1; DELETE FROM BOMTB", 0}), vcl::Exception);
  EXPECT_THROW(limited.Invoke("GetBaseLimitedRecs", {"D11", "EXISTS(SELECT 1 FROM ADMMA)", 0}),
               vcl::Exception);
}

TEST_F(RemoteDataModuleMethodsTest, SavedSchemesBelongToTheirUserAndProgram) {
  OleObject m = Session("wangxm");
  // The last element decides what happens when the name exists: false refuses, true overwrites the
  // stored text.
  auto row = [](const char* name, const char* text, bool replace) {
    return VarArrayOf({name, "wangxm", "20240301", "DIZO27", text, 0, replace});
  };
  m.Invoke("LoadTable", {VarArrayOf({"wangxm", "DIZO27"})});
  // An empty answer means success; otherwise the answer is a message. The literal is split because
  // "\x07a" would be read as the single character 0x7A, "z".
  EXPECT_EQ(m.Invoke("InsertConTable", {row("本月",
                                            "500\x07"
                                            "a",
                                            false)})
                .AsString(),
            "");
  EXPECT_NE(m.Invoke("InsertConTable", {row("本月", "other", false)}).AsString(), "");  // exists
  // Replacing keeps one row per name: the data set below finds two schemes and the text ending in
  // "b".
  EXPECT_EQ(m.Invoke("InsertConTable", {row("本月",
                                            "500\x07"
                                            "b",
                                            true)})
                .AsString(),
            "");
  EXPECT_EQ(m.Invoke("InsertConTable", {row("全部", "500", false)}).AsString(), "");
  EXPECT_NE(m.Invoke("InsertConTable", {row("一二三四五六七八九十一", "x", false)}).AsString(),
            "");  // 22 bytes
  EXPECT_NE(m.Invoke("InsertConTable", {row(" ", "x", false)}).AsString(), "");
  EXPECT_THROW(m.Invoke("InsertConTable", {VarArrayOf({"x", "admin", "20240301", "DIZO27", "", 0, false})}),
               vcl::Exception);  // another user's scheme

  // The owner frees the connection and the data set at the end of the test. It is declared after
  // m, so both are gone before the session is released.
  TComponent owner(nullptr);
  auto* conn = new TLocalConnection(&owner);
  conn->SetServerObject(m);
  auto* cds = new TClientDataSet(&owner);
  cds->ProviderName = "pvdConSave";
  cds->SetRemoteServer(conn);
  cds->Open();
  // Only the two accepted names are there, so the refused calls above stored nothing.
  ASSERT_EQ(cds->RecordCount(), 2);
  ASSERT_TRUE(cds->Locate("NCONDITION", "本月", {}));
  EXPECT_EQ(cds->FieldByName("VCONDITION")->AsString(),
            "500\x07"
            "b");
  EXPECT_EQ(cds->FieldByName("CREATE_DATE")->AsString(), "20240301");

  auto key = [](const char* name) { return VarArrayOf({name, "wangxm", "DIZO27"}); };
  EXPECT_NE(m.Invoke("ChangeConName", {key("本月"), key("全部")}).AsString(), "");  // the new name is taken
  EXPECT_NE(m.Invoke("ChangeConName", {key("没有"), key("其他")}).AsString(), "");  // no such scheme
  EXPECT_EQ(m.Invoke("ChangeConName", {key("本月"), key("上月")}).AsString(), "");
  EXPECT_EQ(m.Invoke("DeleteConTable", {key("全部")}).AsString(), "");
  EXPECT_NE(m.Invoke("DeleteConTable", {key("全部")}).AsString(), "");
  // An open data set keeps the rows it has fetched; closing and opening it reads the table again.
  cds->Close();
  cds->Open();
  ASSERT_EQ(cds->RecordCount(), 1);
  EXPECT_EQ(cds->FieldByName("NCONDITION")->AsString(), "上月");
  // Another user's session sees none of them.
  OleObject other = Session("lixh");
  cds->Close();
  conn->SetServerObject(other);
  other.Invoke("LoadTable", {VarArrayOf({"lixh", "DIZO27"})});
  // The refused call must not switch the session to wangxm's schemes, so the Open after it still
  // finds none.
  EXPECT_THROW(other.Invoke("LoadTable", {VarArrayOf({"wangxm", "DIZO27"})}), vcl::Exception);
  cds->Open();
  EXPECT_EQ(cds->RecordCount(), 0);
}

TEST_F(RemoteDataModuleMethodsTest, QuestionsFormatAndTopRows) {
  OleObject m = Session("admin");
  EXPECT_EQ(m.Invoke("WhatIs", {"SEQNO"}).AsString(), "");
  Variant format = m.Invoke("GetFormat", {kDemoCompany, "DIZO27"});
  EXPECT_EQ(format.Type(), varOleStr);
  // The demo data holds the change order's customisation document.
  EXPECT_NE(vcl::WideToAnsi(format.AsWideString(), 936).find("<MT_User"), std::string::npos);
  // An unknown program gives an empty text, while another company's number raises an error.
  EXPECT_EQ(m.Invoke("GetFormat", {kDemoCompany, "NOSUCH"}).AsWideString(), u"");
  EXPECT_THROW(m.Invoke("GetFormat", {"99", "DIZO27"}), vcl::Exception);
  // The row limit is set before the query. The demo holds 20 heads, so the 3 counted below, also
  // by GetRecCount, can come only from this limit.
  m.Invoke("SetTopRow", {3});
  TComponent owner(nullptr);
  auto* conn = new TLocalConnection(&owner);
  conn->SetServerObject(m);
  auto* head = new TClientDataSet(&owner);
  head->ProviderName = "pvdMain";
  head->SetRemoteServer(conn);
  head->DataRequest(VarArrayOf({"", ""}));
  head->Open();
  EXPECT_EQ(head->RecordCount(), 3);
  EXPECT_EQ(m.Invoke("GetRecCount").AsInteger(), 3);
  // Nothing of it before a login.
  OleObject fresh = OleObject(std::make_shared<RemoteDataModule>(demo_.storage()));
  for (const char* method : {"SvrData", "GetRecCount"}) EXPECT_THROW(fresh.Invoke(method), vcl::Exception);
  EXPECT_THROW(fresh.Invoke("SetIsSeq", {true}), vcl::Exception);
}

// Over a socket a login needs the host's session from the same address.
TEST(RemoteDataModuleSocket, LoginNeedsAHostSessionFromTheClientsAddress) {
  testing::DemoDatabase demo;
  ServerOptions options;
  options.port = 0;
  SocketServer server(SocketServer::SessionFactory(ServedClasses(demo.storage())), options,
                      [](const std::string&) {});
  server.Start();
  TSocketConnection conn(nullptr);
  conn.SetServerName(kRemoteDataModuleProgID);
  conn.SetHost("127.0.0.1");
  conn.SetPort(server.Port());
  const Variant login = VarArrayOf({"DIZO27", "admin", kDemoCompany, kDemoDatabase, "True", "False"});
  OleObject m = conn.AppServer();
  EXPECT_EQ(m.Invoke("Connect", {login}).AsInteger(), kConnectRejected);  // no host session at all
  // The connection presents the process's login ticket when it opens.
  SetHostSessionCheck([&](const std::string& ticket, const std::string& user, const std::string&,
                          const std::string& database) {
    // Ticket, user and database must all match, so a login with another ticket fails even for the
    // right user.
    return ticket == "t-admin" && user == "admin" && database == kDemoDatabase;
  });
  // Installing the check does not help a connection that is already open, since the ticket is sent
  // at opening.
  EXPECT_EQ(m.Invoke("Connect", {login}).AsInteger(), kConnectRejected);  // opened without a ticket
  SetLoginTicket("t-admin");
  // Closing and opening sends the new ticket. The module object belongs to the old connection and
  // must be fetched again.
  conn.Close();
  conn.Open();
  m = conn.AppServer();
  EXPECT_EQ(m.Invoke("Connect", {login}).AsInteger(), kConnectAccepted);
  SetLoginTicket("t-other");
  conn.Close();
  conn.Open();
  m = conn.AppServer();
  EXPECT_EQ(m.Invoke("Connect", {login}).AsInteger(), kConnectRejected);
  // The ticket and the check hold for the whole process, so they are cleared here, or later tests
  // in the same run would start with them.
  SetLoginTicket({});
  SetHostSessionCheck({});
}

}  // namespace
}  // namespace appserver
