// The row colours the colour dataset (provider "pvdColor") serves: per
// enabled component of a section of the program's colour-management document
// (table ADMNH, column NH003), a column named after the component holding the
// style text of the first condition its row meets:
//
//   bkcolor=<back colour>;colorx=<font colour>;msg=<message>
//
// and empty when it meets none. The conditions are the document's SQL texts;
// each is checked as a client condition would be (closed, one statement,
// read-only, the program's tables only) before it becomes part of the
// server's statement, and one that fails the check colours nothing.
#pragma once

#include <string>
#include <vector>

#include "standins/appserver/Providers.h"

namespace appserver {

struct ColorCondition {
  std::string value, colorX, bkColor, msg;
};
struct ColorComponentRule {
  std::string name;
  std::vector<ColorCondition> conditions;
};

// The enabled components of the section of a colour document; none for a
// document that does not parse or lacks the section.
std::vector<ColorComponentRule> ColorRulesOf(const std::string& document, const std::string& section);

// The style text of one condition.
std::string StyleText(const ColorCondition& condition);

// The select-list entries "CASE WHEN (...) THEN '...' ... ELSE '' END AS NAME"
// of the session's program's rules for the section, over Table with Joins.
std::vector<std::string> ColorStyleColumns(ProviderSession& s, const std::string& section,
                                           const std::string& table, const std::string& joins);

}  // namespace appserver
