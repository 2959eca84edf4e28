// The demo company's workflow: the web-service settings of the company, the
// documents the workflow has taken up for sign-off, their sheets (XQSME) and
// their approval records (XQAPPROVE).
#pragma once

#include "standins/appserver/Storage.h"

namespace appserver {

// The sign-off form id of the change order (ADMMQ MQ005).
inline constexpr const char* kDemoSignOffForm = "DIZO27F";

// Adds the workflow's rows to a database that holds the demo data; runs
// inside the caller's transaction.
void SeedDemoWorkflow(Database& db);

}  // namespace appserver
