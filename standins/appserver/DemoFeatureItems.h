// The demo's items of edition 5.0's configurable kinds: a feature item ("F")
// and an option item ("O") made of purchased parts and of each other, with
// bills whose lines carry insert positions (MD017 to MD021), and one
// unconfirmed change order of each.
#pragma once

#include "standins/appserver/Storage.h"

namespace appserver {

inline constexpr const char* kDemoFeatureItem = "FT-6001";
inline constexpr const char* kDemoOptionItem = "OP-7001";

// Runs inside the demo seeding's transaction, before the change orders are
// made consistent with the bills.
void SeedDemoFeatureItems(Database& db);

}  // namespace appserver
