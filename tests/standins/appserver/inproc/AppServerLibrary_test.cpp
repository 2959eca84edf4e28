// The in-process library: a connection to "127.0.0.1" loads the modules by
// their ProgIDs from the registry and works on the data folder the
// environment names, with the login checked against the database alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/db/ClientDataSet.h"
#include "platform/db/SocketConnection.h"
#include "standins/appserver/LookupServer.h"
#include "standins/appserver/RemoteDataModule.h"
#include "tests/standins/appserver/DemoDatabase.h"

namespace appserver {
namespace {

using namespace vcl;
namespace fs = std::filesystem;

TEST(AppServerLibrary, ConnectionToTheLocalAddressLoadsTheModulesInProcess) {
  testing::DemoDatabase demo;
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's registry file.
  const fs::path reg = fs::temp_directory_path() / ("as3-registry-" + std::to_string(getpid()) + ".reg");
  {
    std::ofstream out(reg, std::ios::binary);
    out << "REGEDIT4\r\n\r\n";
    // Both ProgIDs lead to the same library; which module is created depends on the name asked
    // for.
    for (const char* progId : {kRemoteDataModuleProgID, kLookupServerProgID})
      out << "[HKEY_CLASSES_ROOT\\" << progId << "]\r\n\"InprocServer32\"=\"" << APPSERVER_MODULE
          << "\"\r\n\r\n";
  }
  // Both variables must be in place before AppServer is first called, because loading the module
  // depends on them.
  setenv("REGISTRY_FILE", reg.c_str(), 1);
  setenv("ZARADA_APPSERVER_DATA", demo.storage().Dir().c_str(), 1);

  TComponent owner(nullptr);
  // Belongs to owner, as do the data set and the second connection, so nothing here is deleted by
  // hand.
  auto* conn = new TSocketConnection(&owner);
  conn->SetAddress("127.0.0.1");
  conn->SetServerName(kRemoteDataModuleProgID);
  OleObject server = conn->AppServer();
  ASSERT_TRUE(conn->InProcess());
  // An unknown user is rejected, and the same server object then accepts a valid login: a failed
  // attempt does not block it.
  EXPECT_EQ(
      server
          .Invoke("Connect", {VarArrayOf({"DIZO27", "nobody", kDemoCompany, kDemoDatabase, "True", "False"})})
          .AsInteger(),
      kConnectRejected);
  ASSERT_EQ(
      server
          .Invoke("Connect", {VarArrayOf({"DIZO27", "admin", kDemoCompany, kDemoDatabase, "True", "False"})})
          .AsInteger(),
      kConnectAccepted);
  auto* head = new TClientDataSet(&owner);
  head->ProviderName = "pvdMain";
  head->SetRemoteServer(conn);
  head->PacketRecords = 7;
  head->Open();
  // Only the first packet is fetched, 7 records, while the server counts all 20.
  EXPECT_EQ(head->RecordCount(), 7);
  EXPECT_EQ(server.Invoke("GetRecCount").AsInteger(), 20);

  auto* lookup = new TSocketConnection(&owner);
  lookup->SetAddress("127.0.0.1");
  lookup->SetServerName(kLookupServerProgID);
  OleObject lookupServer = lookup->AppServer();
  EXPECT_EQ(
      lookupServer.Invoke("Connect", {VarArrayOf({"DIZO27", "admin", kDemoCompany, kDemoDatabase, "True"})})
          .AsInteger(),
      kConnectAccepted);
  // The environment belongs to the whole process, so later tests would otherwise inherit these
  // settings.
  unsetenv("REGISTRY_FILE");
  unsetenv("ZARADA_APPSERVER_DATA");
  fs::remove(reg);
}

}  // namespace
}  // namespace appserver
