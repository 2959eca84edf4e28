/*
 * Keeps one process-wide table that maps class names to factories and makes session objects from
 * it, together with a replaceable check for host sessions. Registration, lookup and the check
 * share one mutex. A factory or check is copied out under the lock and called after its release,
 * so it may itself call back into these functions without a deadlock.
 */
#include "standins/appserver/ServerClasses.h"

#include <mutex>

#include "platform/rtl/SysUtils.h"
#include "standins/appserver/LookupServer.h"
#include "standins/appserver/RemoteDataModule.h"

namespace appserver {

namespace {

struct Registry {
  std::mutex mutex;
  std::vector<std::pair<std::string, ServerClassFactory>> classes;
  HostSessionCheck hostCheck;
};

// The application server and the lookup server are always served; other
// modules register themselves.
Registry& TheRegistry() {
  // Both statics are initialised on first use, so a registrar that runs during the static
  // initialisation of another source file finds a ready table whatever the order.
  static Registry registry;
  static const bool builtIn = [] {
    registry.classes.emplace_back(kRemoteDataModuleProgID, [](const SessionContext& context) {
      return vcl::IDispatchPtr(std::make_shared<RemoteDataModule>(context));
    });
    registry.classes.emplace_back(kLookupServerProgID, [](const SessionContext& context) {
      return vcl::IDispatchPtr(std::make_shared<LookupServer>(context));
    });
    return true;
  }();
  (void)builtIn;
  return registry;
}

}  // namespace

void RegisterServerClass(const std::string& name, ServerClassFactory factory) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  for (auto& entry : r.classes)
    if (vcl::SameText(entry.first, name)) {
      // Replacing in place keeps the entry's position in the list that ServerClassNames returns,
      // and its first spelling.
      entry.second = std::move(factory);
      return;
    }
  r.classes.emplace_back(name, std::move(factory));
}

vcl::IDispatchPtr CreateServerObject(const vcl::AnsiString& name, const SessionContext& context) {
  ServerClassFactory factory;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    for (auto& entry : r.classes)
      if (vcl::SameText(entry.first, name)) factory = entry.second;
  }
  return factory ? factory(context) : nullptr;
}

ServedClassFactory ServedClasses(const Storage& storage) {
  // The storage is captured by reference and must outlive the returned factory.
  return [&storage](const vcl::wire::OpenMessage& open, const std::string& peer) {
    return CreateServerObject(open.ServerName, {storage, peer, false, open.Ticket});
  };
}

std::vector<std::string> ServerClassNames() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  std::vector<std::string> names;
  for (auto& entry : r.classes) names.push_back(entry.first);
  return names;
}

void SetHostSessionCheck(HostSessionCheck check) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.hostCheck = std::move(check);
}

bool HostSessionLoggedIn(const std::string& ticket, const std::string& user, const std::string& company,
                         const std::string& database) {
  HostSessionCheck check;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    check = r.hostCheck;
  }
  // With no check installed or an empty ticket the answer is false and nothing is called.
  return check && !ticket.empty() && check(ticket, user, company, database);
}

}  // namespace appserver
