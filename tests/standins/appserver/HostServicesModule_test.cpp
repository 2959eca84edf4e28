// The host's remote data module: the login decides everything, and an
// accepted login is remembered by address for the plug-in's Connect.
#include "standins/appserver/HostServicesModule.h"

#include <gtest/gtest.h>

#include "platform/db/SocketConnection.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

// PermissionBitsOf reads the fourth comma-separated field and turns the positions that hold 'Y'
// into bits. In the third row 'Y' stands at positions 0 and 5, counted from 0, which gives the
// query and print rights, 'R' in the second row grants nothing. The first three fields and any
// field after the fourth leave the result unchanged, and a missing or empty fourth field gives 0.
TEST(PermissionBits, FromTheCommandPositionsOfTheRightsText) {
  const struct {
    const char* rights;
    Integer bits;
  } cases[] = {
      {"X,Y,N,YYYYYYYYYYYY", 0xFF},
      {"X,N,Y,YYYNNYRNYNNN", kRightQuery | kRightEdit | kRightDelete | kRightPrint | kRightAdd},
      {"X,N,Y,YNNNNYNNNNNN", kRightQuery | kRightPrint},
      {"X,N,Y,NNNNNNNNNNNY", kRightInvalidate},
      {"X,N,Y,yyyyyyyyyyyy", 0},                  // only 'Y' grants
      {"X,N,Y,YYYY", 0x04 | 0x08 | 0x02 | 0x20},  // a short text grants what it has
      {"X,N,Y,", 0},
      {"YYYYYYYYYYYY", 0},  // no P3 at all
      {"", 0},
      {"a,b,c,YYYYYYYYYYYY,extra", 0xFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    EXPECT_EQ(PermissionBitsOf(c.rights), c.bits);
  }
}

// A ticket is checked together with the user, company and database it was issued for, so holding
// the string alone is not enough. Two logins with the same data get two tickets, and both hold at
// the same time.
TEST(HostSessionsTest, TicketsAreRandomAndBindOneLogin) {
  HostSessions s;
  const std::string t1 = s.Issue("admin", "01", "DEMO");
  const std::string t2 = s.Issue("admin", "01", "DEMO");
  // Sixty-four lower-case hex digits carry 256 bits.
  EXPECT_EQ(t1.size(), 64u);
  EXPECT_EQ(t1.find_first_not_of("0123456789abcdef"), std::string::npos) << t1;
  EXPECT_NE(t1, t2);
  EXPECT_TRUE(s.Holds(t1, "admin", "01", "DEMO"));
  EXPECT_TRUE(s.Holds(t2, "admin", "01", "DEMO"));
  // Every row changes one argument of a call that was accepted above. The comparison respects the
  // case of the user name and needs the whole ticket: one character less or more is refused, and
  // so is an address in its place.
  const struct {
    std::string ticket;
    const char *user, *company, *database;
  } refused[] = {{t1, "wangxm", "01", "DEMO"},      {t1, "admin", "02", "DEMO"},
                 {t1, "admin", "01", "OTHER"},      {t1, "ADMIN", "01", "DEMO"},
                 {"", "admin", "01", "DEMO"},       {t1.substr(0, 63), "admin", "01", "DEMO"},
                 {t1 + "0", "admin", "01", "DEMO"}, {"127.0.0.1", "admin", "01", "DEMO"}};
  for (const auto& r : refused) {
    SCOPED_TRACE(r.ticket + " " + r.user + "@" + r.company + "/" + r.database);
    EXPECT_FALSE(s.Holds(r.ticket, r.user, r.company, r.database));
  }
  // Revoke goes by ticket and not by login. Both tickets belong to the same user, company and
  // database, yet the other one must stay valid.
  s.Revoke(t1);
  EXPECT_FALSE(s.Holds(t1, "admin", "01", "DEMO"));
  EXPECT_TRUE(s.Holds(t2, "admin", "01", "DEMO"));  // the second session is still open
  s.Revoke(t1);                                     // once too often is harmless
  s.Revoke(t2);
  // The count must be exactly zero here, so the repeated Revoke of the first ticket may not have
  // been counted down twice.
  EXPECT_EQ(s.Count(), 0);
}

// The module over loopback, as the host reaches it.
class HostServicesModuleTest : public ::testing::Test {
 protected:
  // The factory runs later, when a client asks for a module by name, and captures this, so the
  // fixture must outlive the server. Modules made by it share sessions_, which lets a test look at
  // the tickets from outside the connection.
  HostServicesModuleTest() {
    ServerOptions options;
    // Port 0 lets the system pick a free port, so parallel runs don't collide. Connect asks the
    // started server which port it got.
    options.port = 0;
    server_ = std::make_unique<SocketServer>(
        [this](const AnsiString& name) -> IDispatchPtr {
          // A null result tells the server that it has no object of that name.
          if (name != kHostServicesProgID) return nullptr;
          return std::make_shared<HostServicesModule>(demo_.storage(), sessions_, "127.0.0.1");
        },
        options, [](const std::string&) {});
    server_->Start();
  }

  // Opens a real socket connection to the server and hands its ownership to the caller. A login is
  // kept per connection, so a test that needs a fresh login state calls this again.
  std::unique_ptr<TSocketConnection> Connect() {
    auto conn = std::make_unique<TSocketConnection>(nullptr);
    conn->SetServerName(kHostServicesProgID);
    conn->SetHost("localhost");
    conn->SetPort(server_->Port());
    conn->Open();
    return conn;
  }

  testing::DemoDatabase demo_;
  HostSessions sessions_;
  // Declared last so that it is destroyed first: the server's modules use demo_ and sessions_,
  // which must still exist while the server shuts down.
  std::unique_ptr<SocketServer> server_;
};

// One connection goes through the whole test, so it also shows that refused calls and failed
// logins leave the connection usable for the login at the end.
TEST_F(HostServicesModuleTest, LoginDecidesAndNothingIsServedBefore) {
  auto conn = Connect();
  OleObject host = conn->AppServer();
  for (const char* member : {"UserName", "Programs", "GetSysInfo"}) {
    SCOPED_TRACE(member);
    EXPECT_THROW(host.Invoke(member), Exception);
  }
  EXPECT_THROW(host.Invoke("GetMessage", {"E", "000032"}), Exception);
  // Wrong password, unknown user, unknown company, empty user, empty password and wrong case of
  // the user name all give the same answer, kLoginRejected, and not an exception.
  const struct {
    const char *user, *password, *company;
  } rejected[] = {{"admin", "wrong", "01"}, {"nobody", "admin", "01"}, {"admin", "admin", "99"},
                  {"", "", "01"},           {"admin", "", "01"},       {"ADMIN", "admin", "01"}};
  for (const auto& r : rejected) {
    SCOPED_TRACE(std::string(r.user) + "/" + r.password + "@" + r.company);
    EXPECT_EQ(host.Invoke("Login", {r.user, r.password, r.company, "DEMO"}).AsInteger(), kLoginRejected);
    EXPECT_THROW(host.Invoke("UserName"), Exception);
  }
  // Rejected logins may not leave a ticket behind.
  EXPECT_EQ(sessions_.Count(), 0);
  // A bad database name is an error that names it, never a file outside the folder.
  for (const char* db : {"../etc", "NOSUCH", ""}) {
    SCOPED_TRACE(db);
    // The empty name takes the other path: it is an ordinary rejection, while a name that is given
    // but can't be used raises an exception.
    if (*db == 0) {
      EXPECT_EQ(host.Invoke("Login", {"admin", "admin", "01", db}).AsInteger(), kLoginRejected);
    } else {
      try {
        host.Invoke("Login", {"admin", "admin", "01", db});
        // Reached when the call did not throw. ADD_FAILURE records the failure without leaving the
        // loop, so the remaining names are still tried.
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_NE(e.Message.find(db), std::string::npos) << e.Message;
      }
    }
  }
  ASSERT_EQ(host.Invoke("Login", {"wangxm", "1234", "01", "DEMO"}).AsInteger(), kLoginAccepted);
  EXPECT_EQ(host.Invoke("UserName").AsString(), "王小明");
}

// Follows the ticket through the life of one connection: issued at login, replaced at the next
// login, dropped by a failed one and dropped again when the connection ends.
TEST_F(HostServicesModuleTest, AcceptedLoginHoldsATicketWhileTheSessionLasts) {
  {
    auto conn = Connect();
    OleObject host = conn->AppServer();
    EXPECT_THROW(host.Invoke("Ticket"), Exception);  // no login, no ticket
    ASSERT_EQ(host.Invoke("Login", {"admin", "admin", "01", "DEMO"}).AsInteger(), kLoginAccepted);
    const std::string admin = host.Invoke("Ticket").AsString();
    EXPECT_TRUE(sessions_.Holds(admin, "admin", "01", "DEMO"));
    EXPECT_FALSE(sessions_.Holds(admin, "wangxm", "01", "DEMO"));
    // A new login replaces the old one, also when it fails.
    ASSERT_EQ(host.Invoke("Login", {"wangxm", "1234", "01", "DEMO"}).AsInteger(), kLoginAccepted);
    const std::string wang = host.Invoke("Ticket").AsString();
    EXPECT_NE(wang, admin);
    EXPECT_FALSE(sessions_.Holds(admin, "admin", "01", "DEMO"));
    EXPECT_TRUE(sessions_.Holds(wang, "wangxm", "01", "DEMO"));
    EXPECT_EQ(host.Invoke("Login", {"wangxm", "bad", "01", "DEMO"}).AsInteger(), kLoginRejected);
    EXPECT_FALSE(sessions_.Holds(wang, "wangxm", "01", "DEMO"));
    // The failed login just before has left no ticket open. Without this new login the count would
    // already be zero and the wait below would prove nothing about closing.
    ASSERT_EQ(host.Invoke("Login", {"admin", "admin", "01", "DEMO"}).AsInteger(), kLoginAccepted);
    conn->Close();
  }
  // The server frees the session's module when the connection ends.
  for (int i = 0; i < 200 && sessions_.Count() != 0; ++i) usleep(10 * 1000);
  // Close returns before the server has necessarily freed the module, so the loop above polls up
  // to 200 times at 10 ms, about two seconds, before the count is judged.
  EXPECT_EQ(sessions_.Count(), 0);
}

TEST_F(HostServicesModuleTest, ProgramsAndRightsOfTheUser) {
  const struct {
    const char *user, *password;
    // The expected bits differ per user: 0xFF has all eight set, 0x1F the lower five, and 0x14 is
    // 0x10 plus 0x04.
    Integer bits;
  } users[] = {{"admin", "admin", 0xFF}, {"wangxm", "1234", 0x1F}, {"lixh", "1234", 0x14}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    auto conn = Connect();
    OleObject host = conn->AppServer();
    ASSERT_EQ(host.Invoke("Login", {u.user, u.password, "01", "DEMO"}).AsInteger(), kLoginAccepted);
    Variant programs = host.Invoke("Programs");
    ASSERT_TRUE(programs.IsArray());
    // Equal bounds mean exactly one row, since both bounds are inclusive. An array without rows
    // would have the high bound below the low one.
    ASSERT_EQ(programs.HighBound(1), programs.LowBound(1));
    Variant row = programs.GetElement({programs.LowBound(1)});
    EXPECT_EQ(VarToStr(row.GetElement({0})), "DIZO27");
    EXPECT_EQ(VarToStr(row.GetElement({1})), "工程变更单录入作业");
    EXPECT_EQ(VarToStr(row.GetElement({2})), "Engineering Change Order Entry");
    // The same bits must come back from both ways of asking, the fourth column of Programs and
    // Rights. Rights is asked in lower case, so the case of the program id doesn't matter there.
    EXPECT_EQ(row.GetElement({3}).AsInteger(), u.bits);
    EXPECT_EQ(host.Invoke("Rights", {"dizo27"}).AsInteger(), u.bits);
    EXPECT_EQ(host.Invoke("Rights", {"BOMI02"}).AsInteger(), 0);  // not granted to anyone
  }
}

TEST_F(HostServicesModuleTest, ServicesAnswerFromTheCompanyDatabaseWithReferenceResults) {
  auto conn = Connect();
  OleObject host = conn->AppServer();
  ASSERT_EQ(host.Invoke("Login", {"admin", "admin", "01", "DEMO"}).AsInteger(), kLoginAccepted);

  // The starting text is neither an array nor empty, so a call that forgets to write its
  // by-reference argument shows up in the checks below.
  Variant result = "untouched";
  // Over automation the answer is split in two: the return value says whether a row was found, and
  // the row itself comes back through the VarRef argument.
  EXPECT_TRUE(
      host.Invoke("CheckValue", {"ADMMB", "06", VarArrayOf({"DIZO27", "DEMO"}), VarRef(result)}).AsBoolean());
  ASSERT_TRUE(result.IsArray());
  EXPECT_EQ(VarToStr(result.GetElement({0})), "工程变更单录入作业");
  EXPECT_EQ(VarToStr(result.GetElement({1})), "DIZO27R");
  // The variable still holds the row of the previous call, so the next check shows that a miss
  // clears it and no stale row is left.
  EXPECT_FALSE(
      host.Invoke("CheckValue", {"ADMMB", "06", VarArrayOf({"NOSUCH"}), VarRef(result)}).AsBoolean());
  EXPECT_TRUE(result.IsEmpty());
  // An unknown check is an error, which keeps it apart from a known check that finds no row.
  EXPECT_THROW(host.Invoke("CheckValue", {"NOTABLE", "01", "x", VarRef(result)}), Exception);

  ASSERT_TRUE(
      host.Invoke("QueryData", {"ADMMQ", "02", VarArrayOf({"DIZO27", ""}), VarRef(result)}).AsBoolean());
  EXPECT_EQ(result.HighBound(1) - result.LowBound(1) + 1, 3);  // the three sign-off fields
  EXPECT_FALSE(
      host.Invoke("QueryData", {"ADMMQ", "02", VarArrayOf({"NOSUCH", ""}), VarRef(result)}).AsBoolean());

  Variant number;
  ASSERT_TRUE(host.Invoke("QueryMaxSeq",
                          {"BOMTA", "TA001,TA002,", VarArrayOf({"EC03", ""}), "20240115", VarRef(number)})
                  .AsBoolean());
  // Year and month of the date passed in, 20240115, open the number. The rest depends on the
  // orders already stored, so it isn't compared.
  EXPECT_EQ(number.AsString().substr(0, 6), "202401");

  // The first dimension selects name (0) or value (1), the second selects the entry. The loop
  // therefore runs over the bounds of dimension 2.
  Variant info = host.Invoke("GetSysInfo");
  ASSERT_EQ(info.DimCount(), 2);
  bool found = false;
  for (int c = info.LowBound(2); c <= info.HighBound(2); ++c)
    if (VarToStr(info.GetElement({0, c})) == "SYS001") found = true;
  EXPECT_TRUE(found);

  Variant rows =
      host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT MB001 FROM ADMMB WHERE MB001='DIZO27'"})});
  ASSERT_TRUE(rows.IsArray());
  // The result is an array of rows, and a row is an array of columns, so two GetElement calls
  // reach one value.
  EXPECT_EQ(VarToStr(rows.GetElement({0}).GetElement({0})), "DIZO27");
  // Client SQL runs under the guard: the users' table is out of reach.
  EXPECT_THROW(host.Invoke("GetCounter", {"SimpleSQL", VarArrayOf({"SELECT MA004 FROM ADMMA"})}), Exception);

  // The empty Variant stands for no parameters, and the lookup then answers without being narrowed
  // down.
  Variant lookup = host.Invoke("F2GetData", {"CMSMW", "01", Variant()});
  ASSERT_TRUE(lookup.IsArray());
  EXPECT_GE(lookup.HighBound(1), lookup.LowBound(1));

  EXPECT_FALSE(host.Invoke("GetMessage", {"E", "000032"}).AsString().empty());
}

}  // namespace
}  // namespace appserver

namespace appserver {
namespace {

// The module is created through CreateServerObject and not by a fixture's factory, so its tickets
// go to the sessions that HostSessionLoggedIn reads without being handed a HostSessions object.
TEST(HostServicesRegistration, ThePluginsConnectNeedsTheTicketOfTheHostsLogin) {
  testing::DemoDatabase demo;
  IDispatchPtr object = CreateServerObject(kHostServicesProgID, {demo.storage(), "127.0.0.2", false});
  ASSERT_NE(object, nullptr);
  OleObject host(object);
  ASSERT_EQ(host.Invoke("Login", {"admin", "admin", "01", "DEMO"}).AsInteger(), kLoginAccepted);
  const std::string ticket = host.Invoke("Ticket").AsString();
  EXPECT_TRUE(HostSessionLoggedIn(ticket, "admin", "01", "DEMO"));
  EXPECT_FALSE(HostSessionLoggedIn(ticket, "wangxm", "01", "DEMO"));
  EXPECT_FALSE(HostSessionLoggedIn("", "admin", "01", "DEMO"));
  // The plug-in's module with the ticket is accepted, from the same address without it not.
  auto login = VarArrayOf({kProgramId, "admin", "01", "DEMO", "True", "False"});
  // This address differs from the one the host logged in from, and Connect is still accepted: the
  // ticket decides.
  OleObject with =
      NewAutoObject<RemoteDataModule>(SessionContext{demo.storage(), "127.0.0.9", false, ticket});
  EXPECT_EQ(with.Invoke("Connect", {login}).AsInteger(), kConnectAccepted);
  EXPECT_EQ(with.Invoke("WhatIs", {"SQLTYPE"}).AsInteger(), 1);
  OleObject without = NewAutoObject<RemoteDataModule>(SessionContext{demo.storage(), "127.0.0.2", false});
  EXPECT_EQ(without.Invoke("Connect", {login}).AsInteger(), kConnectRejected);
  OleObject wrong =
      NewAutoObject<RemoteDataModule>(SessionContext{demo.storage(), "127.0.0.2", false, "f00d"});
  EXPECT_EQ(wrong.Invoke("Connect", {login}).AsInteger(), kConnectRejected);
  // Another user's Connect with the admin's ticket is refused.
  EXPECT_EQ(NewAutoObject<RemoteDataModule>(SessionContext{demo.storage(), "127.0.0.2", false, ticket})
                .Invoke("Connect", {VarArrayOf({kProgramId, "wangxm", "01", "DEMO", "True", "False"})})
                .AsInteger(),
            kConnectRejected);
  // The host logs out: the ticket is gone and the plug-in's session ends.
  host = OleObject();
  // Two references keep the module alive, the OleObject assigned over just above and this pointer.
  // The ticket is revoked once the last one is gone, so both have to be released before the
  // checks.
  object.reset();
  EXPECT_FALSE(HostSessionLoggedIn(ticket, "admin", "01", "DEMO"));
  // The same call on the same object answered 1 earlier. An accepted Connect therefore doesn't
  // last by itself; the module depends on the ticket still being held.
  EXPECT_THROW(with.Invoke("WhatIs", {"SQLTYPE"}), Exception);
  EXPECT_THROW(with.Invoke("SvrData"), Exception);
}

}  // namespace
}  // namespace appserver
