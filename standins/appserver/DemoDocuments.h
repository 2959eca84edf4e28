// The demo company's documents and attachments: drawings of some items in
// the document management (DMS, named as the item validator's drawing answer,
// item number and ".pdf"), attachments on two change orders, a document link
// of the change order's head with its target program, and the workflow's
// sign-off settings (XQSMC).
#pragma once

#include <string>

#include "standins/appserver/Storage.h"

namespace appserver {

// A one-page PDF file showing the title and the lines (ASCII text).
std::string MinimalPdf(const std::string& title, const std::vector<std::string>& lines);

// Adds the rows to a database that holds the demo data; runs inside the
// caller's transaction.
void SeedDemoDocuments(Database& db);

}  // namespace appserver
