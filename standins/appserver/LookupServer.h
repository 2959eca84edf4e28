// The lookup server "Helvorab.Class1": the provider pvdF2Win behind the
// lookup combos, on the application server's port. Like the application
// server it serves a session only after Connect accepted its login (the same
// login array).
//
// pvdF2Win: AS_DataRequest([window name, check code, parameters, ...]) runs
// the lookup (the hand-shake array of the lookup controls fits: it starts
// with the same three elements) and answers how many rows it found; the
// packets then carry those rows (at most kMaxLookupRows) as columns F1, F2, ...
// The lookup controls' own request, [opening parameters, search text, most
// rows], is answered at once as [captions, rows, limited] (Providers.cpp).
#pragma once

#include "standins/appserver/RemoteDataModule.h"

namespace appserver {

inline constexpr const char* kLookupServerProgID = "Helvorab.Class1";

class LookupServer : public SessionModule {
 public:
  explicit LookupServer(SessionContext context) : SessionModule(std::move(context)) {}

 protected:
  void AddProviders(ProviderSet& providers) override;
};

}  // namespace appserver
