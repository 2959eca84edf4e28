// The classes the application server serves by name (the class name a
// client's connection opens, "RAVUN52T.Class1"), and the host-session check
// (the host's login ticket) that socket logins rely on.
//
// The application server ("RAVUN52T.Class1") and the lookup server
// ("Helvorab.Class1") are always there; another module registers itself from
// its own source file with a registrar:
//
//   static const appserver::ServerClassRegistrar registrar(
//       "RazoroDesk.Services", [](const appserver::SessionContext& c) -> vcl::IDispatchPtr { ... });
//
// (the program and the in-process library link the whole server library, so
// such registrars always run). Names are matched without regard to case.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/db/Wire.h"
#include "platform/rtl/Variant.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// What a session's object knows of where it runs.
struct SessionContext {
  SessionContext(const Storage& storage, std::string peerAddress = {}, bool inProcess = false,
                 std::string ticket = {})
      : storage(storage),
        peerAddress(std::move(peerAddress)),
        inProcess(inProcess),
        ticket(std::move(ticket)) {}

  const Storage& storage;
  // The client's numeric address over a socket ("127.0.0.1", "::1"); empty
  // in process.
  std::string peerAddress;
  bool inProcess = false;
  // The host's login ticket the client presented when it opened the session.
  std::string ticket;
};

using ServerClassFactory = std::function<vcl::IDispatchPtr(const SessionContext& context)>;

// Adds (or replaces) the class of that name.
void RegisterServerClass(const std::string& name, ServerClassFactory factory);
// A new object of the class, nullptr for a name that is not served.
vcl::IDispatchPtr CreateServerObject(const vcl::AnsiString& name, const SessionContext& context);
// The factory of a socket server that serves every registered class of
// storage: each session's object knows the client's address and the ticket
// it presented.
using ServedClassFactory =
    std::function<vcl::IDispatchPtr(const vcl::wire::OpenMessage& open, const std::string& peerAddress)>;
ServedClassFactory ServedClasses(const Storage& storage);
// The registered class names, in registration order.
std::vector<std::string> ServerClassNames();

struct ServerClassRegistrar {
  ServerClassRegistrar(const std::string& name, ServerClassFactory factory) {
    RegisterServerClass(name, std::move(factory));
  }
};

// Whether ticket is that of a logged-in host session of that user, company
// and database. The host's service module installs it; a socket login is
// refused while none is installed.
using HostSessionCheck = std::function<bool(const std::string& ticket, const std::string& user,
                                            const std::string& company, const std::string& database)>;
void SetHostSessionCheck(HostSessionCheck check);
// False when no check is installed.
bool HostSessionLoggedIn(const std::string& ticket, const std::string& user, const std::string& company,
                         const std::string& database);

}  // namespace appserver
