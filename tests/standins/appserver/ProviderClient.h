// Test helper: a client of the change order's head provider, as the plug-in
// is one: a connection (in process or over a socket) and the four nested
// client datasets, with the host vouching for every login from loopback.
#pragma once

#include <memory>
#include <string>

#include "platform/db/ClientDataSet.h"
#include "platform/db/Fields.h"
#include "platform/db/SocketConnection.h"
#include "standins/appserver/DemoData.h"
#include "standins/appserver/RemoteDataModule.h"
#include "standins/appserver/ServerClasses.h"
#include "standins/appserver/SocketServer.h"

namespace appserver::testing {

inline vcl::Variant Login(const char* user, const char* company = kDemoCompany,
                          const char* program = kProgramId) {
  return vcl::VarArrayOf({program, user, company, kDemoDatabase, "True", "False"});
}

// The host vouches for every login: the connections present a ticket that
// the check accepts.
struct LoopbackHost {
  LoopbackHost() {
    vcl::SetLoginTicket("loopback");
    SetHostSessionCheck([](const std::string& ticket, const std::string&, const std::string&,
                           const std::string&) { return ticket == "loopback"; });
  }
  ~LoopbackHost() {
    SetHostSessionCheck({});
    vcl::SetLoginTicket({});
  }
};

// One client: a connection and the four nested datasets of the change order.
struct Client {
  vcl::TComponent owner{nullptr};
  vcl::TCustomRemoteServer* conn = nullptr;
  vcl::TClientDataSet* head = new vcl::TClientDataSet(&owner);
  vcl::TClientDataSet* body = new vcl::TClientDataSet(&owner);
  vcl::TClientDataSet* foot = new vcl::TClientDataSet(&owner);
  vcl::TClientDataSet* hand = new vcl::TClientDataSet(&owner);

  vcl::OleObject Server() { return conn->AppServer(); }
  void Open(int packet = 5) {
    head->ProviderName = "pvdMain";
    head->SetRemoteServer(conn);
    head->PacketRecords = packet;
    head->FetchOnDemand = false;
    head->Open();
    Bind();
  }
  // The head's fields are made anew on each opening: the levels bind to them again.
  void Bind() {
    body->SetDataSetField(static_cast<vcl::TDataSetField*>(head->FieldByName("qryBody")));
    foot->SetDataSetField(static_cast<vcl::TDataSetField*>(body->FieldByName("qryFoot")));
    hand->SetDataSetField(static_cast<vcl::TDataSetField*>(head->FieldByName("qryHand")));
  }
  // Reopens the head with a condition, as the client's query does.
  void Query(const std::string& condition, const std::string& order = "") {
    head->Close();
    head->DataRequest(vcl::VarArrayOf({vcl::Variant(condition), vcl::Variant(order)}));
    head->Open();
    Bind();
  }
  void OpenDocument(const std::string& type, const std::string& number) {
    Query("BOMTA.TA001='" + type + "' AND BOMTA.TA002='" + number + "'");
  }
};

// A new client of server (over its socket) or of storage (in process),
// logged in as user of company.
inline std::unique_ptr<Client> NewClient(const Storage& storage, const SocketServer& server, bool socket,
                                         const char* user, const char* company = kDemoCompany,
                                         const char* program = kProgramId) {
  auto c = std::make_unique<Client>();
  if (socket) {
    auto* s = new vcl::TSocketConnection(&c->owner);
    s->SetServerName(kRemoteDataModuleProgID);
    s->SetHost("localhost");
    s->SetPort(server.Port());
    c->conn = s;
  } else {
    auto* l = new vcl::TLocalConnection(&c->owner);
    l->SetServerObject(vcl::Variant(vcl::IDispatchPtr(std::make_shared<RemoteDataModule>(storage))));
    c->conn = l;
  }
  if (c->Server().Invoke("Connect", {Login(user, company, program)}).AsInteger() != kConnectAccepted)
    return nullptr;
  return c;
}

// The client's change counter: each save of an edited row counts one more.
inline void Stamp(vcl::TDataSet* ds) {
  ds->FieldByName("FLAG")->SetValue(ds->FieldByName("FLAG")->AsFloat() + 1);
}

}  // namespace appserver::testing
