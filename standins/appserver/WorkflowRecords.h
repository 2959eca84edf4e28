// What the counter's workflow answers and the approval service share: XML
// and HTML escaping, the head table of a sign-off form, key conditions and
// the approval records of a document (XQAPPROVE).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "standins/appserver/Schema.h"
#include "standins/appserver/SqlGuard.h"
#include "standins/appserver/Storage.h"

namespace appserver {

// Text for XML element content and HTML: the five special characters escaped.
std::string Escaped(std::string_view text);
// <name>escaped text</name>
std::string Element(const char* name, std::string_view text);
// The head table of the program that a sign-off form belongs to; nullptr for
// a form that no program of the company names.
const TableDef* SignOffHeadTable(Database& db, const std::string& company, const std::string& form);
// The key values of a key condition as the plug-in writes it; nullopt for
// anything else.
std::optional<std::vector<std::string>> ParseKeyCondition(std::string_view text, const TableDef& table);
// The key values joined with "||", as the job queue and the records hold them.
std::string JoinKeys(const std::vector<std::string>& keys);
// The approval records of a document by pass, branch and record: pass,
// branch, role, requested, signed, result, recipient id and name, signer id
// and name.
Rows ApprovalRecords(Database& db, const std::string& company, const std::string& form,
                     const std::string& keys);

}  // namespace appserver
