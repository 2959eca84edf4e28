// The demo company's customisation of the change order: the program's
// form-definition document (MT_User, table ADMUF), its computed
// user-defined field rules (ADMTK heads, ADMTL lines, rule set "Z01"; the
// copy rules "F01" and "F01D" with their source-key mapping ADMTJ) and
// its colour-management rules (ADMNH). Between them they use every kind of
// setting the client reads.
#pragma once

#include <string>

#include "standins/appserver/Storage.h"

namespace appserver {

// The texts as stored (GB bytes).
std::string DemoFormDocument();
std::string DemoColorDocument();

// Adds the documents and rules to the demo database (inside SeedDemo's
// transaction); the program's colour rules replace any stored before.
void SeedDemoCustomisation(Database& db);

}  // namespace appserver
