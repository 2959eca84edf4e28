/*
 * Builds extra SELECT columns that carry the colour style of each row. ColorStyleColumns loads the
 * program's XML document from ADMNH, ColorRulesOf reads the enabled components of one section, and
 * each component becomes a CASE expression named after it. Conditions are tried against the table
 * first, and those that fail are left out so the remaining columns can still be used.
 */
#include "standins/appserver/ColorStyles.h"

#include <pugixml.hpp>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/SqlGuard.h"

namespace appserver {

namespace {

// Doubles embedded quotes, so it's becomes 'it''s'.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A component name usable as a column name: letters, digits and "_".
bool IsColumnName(const std::string& name) {
  // The name is placed unquoted after AS, so it must not be empty, start with a digit or exceed 40
  // characters.
  if (name.empty() || name.size() > 40 || std::isdigit(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// Whether the condition runs as a client condition may over the table.
bool AcceptedCondition(ProviderSession& s, const std::string& condition, const std::string& table,
                       const std::string& joins) {
  try {
    SqlGuard::CheckCondition(condition);
    SqlGuard guard(s.database);
    // The condition is actually run in a count, so a wrong column or syntax error shows up here
    // and not in the caller's query.
    guard.Query(*s.db, "SELECT count(*) FROM " + table + joins + " WHERE " +
                           SqlGuard::WrapCondition(condition, "0 = 1"));
    return true;
  } catch (const std::exception&) {
    // Any failure costs only this one condition.
    return false;
  }
}

}  // namespace

std::vector<ColorComponentRule> ColorRulesOf(const std::string& document, const std::string& section) {
  std::vector<ColorComponentRule> rules;
  pugi::xml_document doc;
  // The stored bytes pass through unchanged (the document's code page).
  if (!doc.load_buffer(document.data(), document.size(), pugi::parse_default, pugi::encoding_utf8))
    return rules;
  // A missing section yields a null node in pugixml, so the loop simply does not run.
  for (pugi::xml_node component : doc.document_element().child(section.c_str()).children("component")) {
    // A component without the enable attribute reads as empty and is skipped.
    if (!vcl::SameText(component.attribute("enable").value(), "Y")) continue;
    ColorComponentRule rule{component.attribute("name").value(), {}};
    for (pugi::xml_node c : component.children("condition"))
      rule.conditions.push_back({c.attribute("value").value(), c.attribute("colorx").value(),
                                 c.attribute("bkcolor").value(), c.attribute("msg").value()});
    rules.push_back(std::move(rule));
  }
  return rules;
}

std::string StyleText(const ColorCondition& c) {
  return "bkcolor=" + c.bkColor + ";colorx=" + c.colorX + ";msg=" + c.msg;
}

std::vector<std::string> ColorStyleColumns(ProviderSession& s, const std::string& section,
                                           const std::string& table, const std::string& joins) {
  std::vector<std::string> columns;
  if (s.db == nullptr) return columns;
  // Only the first row found is used, and the program name is looked up in upper case.
  auto rows = s.db->Query("SELECT NH003 FROM ADMNH WHERE COMPANY = ? AND NH001 = ?",
                          {s.company, vcl::UpperCase(s.program)});
  if (rows.empty()) return columns;
  for (const ColorComponentRule& rule : ColorRulesOf(vcl::VarToStr(rows[0][0]), section)) {
    if (!IsColumnName(rule.name)) continue;
    std::string cases;
    // The first WHEN that holds decides the style, so the order of conditions in the document is
    // their priority.
    for (const ColorCondition& c : rule.conditions)
      if (!vcl::Trim(c.value).empty() && AcceptedCondition(s, c.value, table, joins))
        cases += " WHEN (" + c.value + ") THEN " + Quoted(StyleText(c));
    // With no usable condition the column is still produced, as a constant empty text.
    columns.push_back((cases.empty() ? std::string("''") : "CASE" + cases + " ELSE '' END") + " AS " +
                      rule.name);
  }
  return columns;
}

}  // namespace appserver
