// The classes the application server serves by name (the class name a
// client's connection opens, "RAVUN52T.Class1"), and the host-session check
// that socket logins rely on.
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

#include "platform/rtl/Variant.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// What a session's object knows of where it runs.
struct SessionContext {
  const Storage& storage;
  // The client's numeric address over a socket ("127.0.0.1", "::1"); empty
  // in process.
  std::string peerAddress;
  bool inProcess = false;
};

using ServerClassFactory = std::function<vcl::IDispatchPtr(const SessionContext& context)>;

// Adds (or replaces) the class of that name.
void RegisterServerClass(const std::string& name, ServerClassFactory factory);
// A new object of the class, nullptr for a name that is not served.
vcl::IDispatchPtr CreateServerObject(const vcl::AnsiString& name, const SessionContext& context);
// The registered class names, in registration order.
std::vector<std::string> ServerClassNames();

struct ServerClassRegistrar {
  ServerClassRegistrar(const std::string& name, ServerClassFactory factory) {
    RegisterServerClass(name, std::move(factory));
  }
};

// Whether a logged-in host session of that user and company exists from the
// client address. The host's service module installs it; a socket login is
// refused while none is installed.
using HostSessionCheck =
    std::function<bool(const std::string& peerAddress, const std::string& user, const std::string& company)>;
void SetHostSessionCheck(HostSessionCheck check);
// False when no check is installed.
bool HostSessionLoggedIn(const std::string& peerAddress, const std::string& user, const std::string& company);

}  // namespace appserver
