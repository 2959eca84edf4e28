// "QuorvaneC.Class1" as the program uses it: created through the registry,
// each call forwarded to "Quorvane.TxnManager" of the application server the
// client configuration names, in process (127.0.0.1) and over a loopback
// socket; a server that cannot be reached is a failure answer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/automation/ComServer.h"
#include "platform/db/SocketConnection.h"
#include "platform/rtl/FileUtils.h"
#include "standins/appserver/HostServicesModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"
#include "tests/standins/appserver/ChangeOrderCase.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;
using testing::ChangeOrderCase;
using testing::Str;
using testing::TxnParams;
using testing::TxnRequest;
namespace fs = std::filesystem;

// The in-process server library keeps the first data folder it is given, so
// one demo database serves every test of the process; each test writes a
// change order of its own number.
testing::DemoDatabase& Demo() {
  static testing::DemoDatabase demo;
  return demo;
}

// A port on loopback that nothing listens on.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

class QuorvaneClientTest : public ::testing::TestWithParam<bool> {
 protected:
  QuorvaneClientTest() {
    static int counter = 0;
    root_ =
        fs::path(GetTempPath()) / ("quorvane-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::create_directories(root_);
    setenv("DRIVES_ROOT", (root_ / "drives").c_str(), 1);
    setenv("REGISTRY_FILE", (root_ / "registry.reg").c_str(), 1);
    setenv("ZARADA_APPSERVER_DATA", Demo().storage().Dir().c_str(), 1);
    WriteRegistry(true);
    ForceDirectories("C:\\Erp");
    if (Socket()) {
      ServerOptions options;
      options.port = 0;
      server_ = std::make_unique<SocketServer>(SocketServer::SessionFactory(ServedClasses(Demo().storage())),
                                               options, [](const std::string&) {});
      server_->Start();
      WriteIni("localhost", server_->Port());
      // The host's login: its ticket is presented by the process's connections.
      ticket_ = ServerHostSessions().Issue("admin", kDemoCompany, kDemoDatabase);
      SetLoginTicket(ticket_);
    } else {
      WriteIni("127.0.0.1", 211);
    }
    db_ = Demo().Open();
    case_ = std::make_unique<ChangeOrderCase>(*db_, "Q" + std::to_string(counter) + (Socket() ? "S" : "P"));
  }
  ~QuorvaneClientTest() override {
    if (Socket()) {
      SetLoginTicket({});
      ServerHostSessions().Revoke(ticket_);
    }
    server_.reset();
    // The next test of the process may take the same bill.
    for (const char* t : {"BOMTA WHERE TA002", "BOMTB WHERE TB002", "BOMTC WHERE TC002", "BOMTL WHERE TL002",
                          "TXNMC WHERE TX002", "TXNMD WHERE TX002", "TXNMQ WHERE TX002"})
      db_->Exec(std::string("DELETE FROM ") + t + " = ?", {case_->number});
    unsetenv("REGISTRY_FILE");
    unsetenv("DRIVES_ROOT");
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  static bool Socket() { return GetParam(); }
  // The client object, and with server the in-process server library.
  void WriteRegistry(bool server) {
    std::string text = std::string(
                           "REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\Vad\\Zarada]\r\n"
                           "\"ClientPath\"=\"C:\\\\Erp\\\\\"\r\n\r\n[HKEY_CLASSES_ROOT\\QuorvaneC.Class1]\r\n"
                           "\"InprocServer32\"=\"") +
                       QUORVANE_CLIENT_LIBRARY + "\"\r\n";
    if (server)
      text += std::string("\r\n[HKEY_CLASSES_ROOT\\Quorvane.TxnManager]\r\n\"InprocServer32\"=\"") +
              APPSERVER_MODULE + "\"\r\n";
    WriteFileAtomic((root_ / "registry.reg").string(), text);
  }
  void WriteIni(const std::string& host, int port) {
    WriteFileAtomic("C:\\Erp\\ZaradaC.ini", "[Server Information]\r\nComputerName=" + host +
                                                ";backup\r\nServerPort=" + std::to_string(port) + "\r\n");
  }
  Variant Request(const char* action, const char* user = "admin") {
    return TxnRequest(user, action, case_->type, case_->number, case_->Flag(*db_),
                      action[0] == 'D' ? "20240301" : "");
  }

  fs::path root_;
  std::string ticket_;
  std::unique_ptr<SocketServer> server_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<ChangeOrderCase> case_;
};

TEST_P(QuorvaneClientTest, ConfirmsAndUnconfirmsThroughTheServerTheConfigurationNames) {
  const auto bill = case_->Bill(*db_);
  OleObject txn = CreateOleObject("QuorvaneC.Class1");
  ASSERT_TRUE(txn.Invoke("DoCheck", {Request("DO"), TxnParams()}).AsBoolean())
      << Str(txn.Get("ErrorDescript"));
  EXPECT_EQ(case_->Bill(*db_), bill) << "a check changes nothing";
  ASSERT_TRUE(txn.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean()) << Str(txn.Get("ErrorDescript"));
  EXPECT_EQ(Str(txn.Get("ReturnSeq")), "");
  EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), 0);
  EXPECT_TRUE(txn.Get("ResultDesc").IsEmpty());
  EXPECT_EQ(Str(db_->Query("SELECT TA007 FROM BOMTA WHERE TA002 = ?", {case_->number})[0][0]), "Y");
  EXPECT_NE(case_->Bill(*db_), bill);
  txn.Invoke("CloseCOM");

  // A second confirm is refused with the coded message, and the same object
  // answers again after CloseCOM.
  EXPECT_FALSE(txn.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean());
  const Variant desc = txn.Get("ResultDesc");
  ASSERT_TRUE(desc.IsArray());
  EXPECT_EQ(Str(desc.GetElement({0})) + Str(desc.GetElement({1})), "E200129");
  EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), 200129);
  EXPECT_NE(Str(txn.Get("ErrorDescript")).find("已审核"), std::string::npos);

  EXPECT_FALSE(txn.Invoke("DoIt2", {Request("UNDO", "lixh"), TxnParams()}).AsBoolean());
  ASSERT_TRUE(txn.Invoke("DoIt2", {Request("UNDO"), TxnParams()}).AsBoolean())
      << Str(txn.Get("ErrorDescript"));
  EXPECT_EQ(case_->Bill(*db_), bill);
  txn.Invoke("CloseCOM");
}

TEST_P(QuorvaneClientTest, ARefusedLoginOrForeignObjectIsAFailureAnswer) {
  const auto before = case_->Snapshot(*db_);
  OleObject txn = CreateOleObject("QuorvaneC.Class1");
  EXPECT_FALSE(txn.Invoke("DoIt2", {Request("DO"), TxnParams("Evil.Object")}).AsBoolean());
  EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), -1);
  EXPECT_NE(Str(txn.Get("ErrorDescript")).find("Evil.Object"), std::string::npos);
  // The ticket is admin's (over the socket); wangxm has no confirm right.
  EXPECT_FALSE(txn.Invoke("DoIt2", {Request("DO", "wangxm"), TxnParams()}).AsBoolean());
  EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), Socket() ? -1 : 4);
  EXPECT_EQ(case_->Snapshot(*db_), before);
}

TEST_P(QuorvaneClientTest, AServerThatCannotBeReachedIsAFailureAnswerWithItsText) {
  const auto before = case_->Snapshot(*db_);
  const int port = ClosedPort();
  if (!Socket()) {
    // In process the server is a library the registry must name.
    WriteRegistry(false);
    OleObject txn = CreateOleObject("QuorvaneC.Class1");
    EXPECT_FALSE(txn.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean());
    EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), -1);
    EXPECT_NE(Str(txn.Get("ErrorDescript")).find("class string"), std::string::npos)
        << Str(txn.Get("ErrorDescript"));
    EXPECT_EQ(case_->Snapshot(*db_), before);
    return;
  }
  WriteIni("localhost", port);
  OleObject txn = CreateOleObject("QuorvaneC.Class1");
  bool ok = true;
  EXPECT_NO_THROW(ok = txn.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean());
  EXPECT_FALSE(ok);
  EXPECT_EQ(txn.Get("ErrorCode").AsInteger(), -1);
  EXPECT_TRUE(txn.Get("ResultDesc").IsEmpty());
  EXPECT_NE(Str(txn.Get("ErrorDescript")).find(std::to_string(port)), std::string::npos)
      << Str(txn.Get("ErrorDescript"));
  // The server stops between two calls: the next call answers the failure.
  WriteIni("localhost", server_->Port());
  OleObject again = CreateOleObject("QuorvaneC.Class1");
  ASSERT_TRUE(again.Invoke("DoCheck", {Request("DO"), TxnParams()}).AsBoolean())
      << Str(again.Get("ErrorDescript"));
  server_->Stop();
  EXPECT_FALSE(again.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean());
  EXPECT_FALSE(Str(again.Get("ErrorDescript")).empty());
  EXPECT_EQ(case_->Snapshot(*db_), before);
}

TEST_P(QuorvaneClientTest, AMissingConfigurationIsAFailureAnswer) {
  fs::remove(MapPath("C:\\Erp\\ZaradaC.ini"));
  OleObject txn = CreateOleObject("QuorvaneC.Class1");
  EXPECT_FALSE(txn.Invoke("DoIt2", {Request("DO"), TxnParams()}).AsBoolean());
  EXPECT_NE(Str(txn.Get("ErrorDescript")).find("ZaradaC.ini"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(InProcessAndSocket, QuorvaneClientTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Socket" : "InProcess";
                         });

}  // namespace
}  // namespace appserver
