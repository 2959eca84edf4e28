// The remote data module over loopback: the login decides whether a session
// gets anything at all.
#include "standins/appserver/RemoteDataModule.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "platform/db/SocketConnection.h"
#include "standins/appserver/SocketServer.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;

class RemoteDataModuleTest : public ::testing::Test {
 protected:
  RemoteDataModuleTest() {
    ServerOptions options;
    options.port = 0;
    server_ = std::make_unique<SocketServer>(
        [this](const AnsiString& name) -> IDispatchPtr {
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

  static Variant Login(const char* user, const char* company, const char* database) {
    return VarArrayOf({"DIZO27C", user, company, database, "True", "False"});
  }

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
  EXPECT_THROW(module.Invoke("Connect", {VarArrayOf({"DIZO27C", "admin"})}), vcl::Exception);
  EXPECT_THROW(module.Invoke("Connect", {"admin"}), vcl::Exception);
  EXPECT_THROW(module.Invoke("Connect", {Login("admin", kDemoCompany, "../etc")}), vcl::Exception);
  EXPECT_THROW(module.Invoke("Connect", {Login("admin", kDemoCompany, "NOSUCH")}), vcl::Exception);
  EXPECT_THROW(module.Invoke("WhatIs", {"SQLTYPE"}), vcl::Exception);
}

TEST_F(RemoteDataModuleTest, AcceptedLoginAnswersWhatIs) {
  OleObject module = conn_->AppServer();
  ASSERT_EQ(module.Invoke("Connect", {Login("admin", kDemoCompany, kDemoDatabase)}).AsInteger(),
            kConnectAccepted);
  EXPECT_EQ(module.Invoke("WhatIs", {"SQLTYPE"}).AsInteger(), 1);
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const std::string today = module.Invoke("WhatIs", {"today"}).AsString();
  ASSERT_EQ(today.size(), 8u);
  EXPECT_EQ(std::stoi(today.substr(0, 4)), local.tm_year + 1900);
  EXPECT_THROW(module.Invoke("WhatIs", {"NONSENSE"}), vcl::Exception);
  // A later rejected login closes the session again.
  EXPECT_EQ(module.Invoke("Connect", {Login("nobody", kDemoCompany, kDemoDatabase)}).AsInteger(),
            kConnectRejected);
  EXPECT_THROW(module.Invoke("WhatIs", {"SQLTYPE"}), vcl::Exception);
}

}  // namespace
}  // namespace appserver
