// The demo change orders made consistent with the demo bills of materials:
// each one, in the order of its document date, reads the bill's current
// values into its before-values (body, component and loss lines); lines that
// name no change reason also take them as their new values, so that only the
// change is changed. A confirmed change order is then applied to the bill,
// with the copies that unconfirming it puts back.
#pragma once

#include "standins/appserver/Storage.h"

namespace appserver {

// Runs inside the demo seeding's transaction, after the change orders.
void SeedDemoBillChanges(Database& db);

}  // namespace appserver
