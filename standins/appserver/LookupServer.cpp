/*
 * Registers the lookup-window provider under the name its clients ask for.
 */
#include "standins/appserver/LookupServer.h"

namespace appserver {

void LookupServer::AddProviders(ProviderSet& providers) { providers.Add("pvdF2Win", MakeF2WinProvider()); }

}  // namespace appserver
