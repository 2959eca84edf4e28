#include "standins/appserver/LookupServer.h"

namespace appserver {

void LookupServer::AddProviders(ProviderSet& providers) { providers.Add("pvdF2Win", MakeF2WinProvider()); }

namespace {

const ServerClassRegistrar kLookupServerClass(kLookupServerProgID, [](const SessionContext& context) {
  return vcl::IDispatchPtr(std::make_shared<LookupServer>(context));
});

}  // namespace

}  // namespace appserver
