// The demo company "01" with its database "DEMO": items, bills of materials,
// processes, document types, users, rights, system parameters, messages and
// twenty change orders in various states.
//
// Demo logins (user / password): admin / admin, wangxm / 1234, lixh / 1234.
#pragma once

#include "standins/appserver/PasswordHash.h"
#include "standins/appserver/Storage.h"

namespace appserver {

inline constexpr const char* kDemoCompany = "01";
inline constexpr const char* kDemoDatabase = "DEMO";
inline constexpr const char* kProgramId = "DIZO27";

// Fills an empty database that has the schema (one transaction).
// FeatureItems adds edition 5.0's feature and option items with their bills
// and change orders (DemoFeatureItems.h).
void SeedDemo(Database& db, HashStrength strength = HashStrength::Interactive, bool FeatureItems = false);
// Creates DIR/DEMO.db with the schema and the demo data; refuses to touch a
// database that already holds data.
void InitDemo(const Storage& storage, HashStrength strength = HashStrength::Interactive,
              bool FeatureItems = false);

}  // namespace appserver
