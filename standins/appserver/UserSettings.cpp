/*
 * Stores per-user settings as single rows in ADMUD and answers a section of them as XML. Reading
 * and writing both take positional parameters through Text and first check that the request names
 * the session's own company and user. A write, whether one value or a whole document, is reduced
 * to a list of path and value pairs before any SQL runs, then stored in one transaction. A read
 * merges the rows kept for all programs with those of the given program.
 */
#include "standins/appserver/UserSettings.h"

#include <cctype>
#include <pugixml.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DemoData.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

// Counts from zero whatever the low bound. A missing element or a nested array reads as blank, so
// a short request fails the later checks instead of an array access. A plain value counts as
// element 0.
AnsiString Text(const Variant& params, int index) {
  if (!params.IsArray()) return index == 0 ? vcl::VarToStr(params) : AnsiString();
  const int i = params.LowBound(1) + index;
  if (i > params.HighBound(1)) return AnsiString();
  Variant v = params.GetElement({i});
  return v.IsArray() ? AnsiString() : vcl::VarToStr(v);
}

// Only the session's own settings: the company and user named first.
void CheckOwner(const SessionIdentity& id, const Variant& params, const char* fn) {
  if (!vcl::SameText(Text(params, 0), id.company) || !vcl::SameText(Text(params, 1), id.user))
    throw EDatabaseError(std::string(fn) + ": settings of another user or company");
}

// Section and key names become element names: letters, digits, "_", "-" and
// "." (not first), no longer than the stored key path allows.
bool IsName(std::string_view s) {
  if (s.empty() || s.size() > 40) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    // The character functions are undefined for negative values, which bytes above 127 can be as
    // plain char.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const bool letter = std::isalpha(c) || c == '_';
    // "A1.b" passes; "1A" and "-x" fail on their first character.
    if (!letter && (i == 0 || !(std::isdigit(c) || c == '-' || c == '.'))) return false;
  }
  return true;
}

void CheckName(std::string_view s, const char* what) {
  if (!IsName(s))
    throw EDatabaseError("SetUserDefine: '" + std::string(s.substr(0, 40)) + "' is not a valid " + what +
                         " name");
}

// The values a write stores: (section/key, value) pairs.
using Values = std::vector<std::pair<std::string, std::string>>;

Values ValuesOfDocument(const std::string& text) {
  pugi::xml_document doc;
  // parse_default drops a document type silently; parse_doctype keeps it as a node, so the loop
  // below can find and refuse it.
  if (!doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_doctype,
                       pugi::encoding_utf8))
    throw EDatabaseError("SetUserDefine: the value under \".\" is not an XML document");
  // No DTD: no entities beyond XML's own, so a document is only elements and text.
  for (pugi::xml_node node : doc.children())
    if (node.type() == pugi::node_doctype) throw EDatabaseError("SetUserDefine: DTD is prohibited");
  pugi::xml_node root = doc.document_element();
  CheckName(root.name(), "section");
  Values out;
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    CheckName(child.name(), "key");
    // Takes the element's own first text, so an empty element stores a blank value and nested
    // elements are not stored. A key that occurs twice gives two pairs, and the later one wins
    // when written.
    out.emplace_back(std::string(root.name()) + "/" + child.name(), child.child_value());
  }
  return out;
}

Values ValuesOfRequest(const std::string& path, const std::string& value) {
  if (path == ".") return ValuesOfDocument(value);
  // Splits at the first slash. In "A/B/C" the key would be "B/C", which CheckName refuses, so a
  // stored path has exactly one slash.
  const size_t slash = path.find('/');
  if (slash == std::string::npos)
    throw EDatabaseError("SetUserDefine: key path '" + path.substr(0, 40) + "' is not Section/Key or \".\"");
  CheckName(std::string_view(path).substr(0, slash), "section");
  CheckName(std::string_view(path).substr(slash + 1), "key");
  return {{path, value}};
}

}  // namespace

AnsiString ReadUserSection(Database& db, const SessionIdentity& id, const Variant& params) {
  CheckOwner(id, params, "GetUserDefine");
  const std::string program = Text(params, 2), section = Text(params, 3);
  // Unlike a write, a read with an impossible section name is answered blank, as if nothing were
  // kept there.
  if (!IsName(section)) return AnsiString();
  // The slash keeps section "Input" from matching "Input2/Key". "InputSettings001/" has 17
  // characters, so the key is cut out from position 18. Comparing with substr also avoids LIKE,
  // where the "_" allowed in names would be a wildcard.
  const std::string prefix = section + "/";
  // The shared scope first, so that the program's own value replaces it.
  auto rows = db.Query(
      "SELECT substr(UD003, ?1), UD004 FROM ADMUD WHERE COMPANY=?2 AND UD001=?3 AND UD002 IN (?4, ?5) "
      "AND substr(UD003, 1, ?6)=?7 ORDER BY UD002=?4, UD003",
      {static_cast<int>(prefix.size()) + 1, id.company, id.user, program, std::string(kAllPrograms),
       static_cast<int>(prefix.size()), prefix});
  if (rows.empty()) return AnsiString();
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(section.c_str());
  for (const auto& r : rows) {
    // A stored key that cannot be an element name is left out, so one odd row does not spoil the
    // document.
    const std::string key = vcl::VarToStr(r[0]);
    if (!IsName(key)) continue;
    // Reusing the element lets the later row win: shared "False" followed by the program's "True"
    // answers "True" once.
    pugi::xml_node node = root.child(key.c_str());
    if (!node) node = root.append_child(key.c_str());
    node.text().set(vcl::VarToStr(r[1]).c_str());
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
  return out.str();
}

Variant WriteUserSetting(Database& db, const SessionIdentity& id, const Variant& params) {
  CheckOwner(id, params, "SetUserDefine");
  const std::string scope = Text(params, 2), path = Text(params, 3), value = Text(params, 4);
  // The limit is the length of kAllPrograms, twenty bytes. Only the length is checked, not whether
  // such a program exists.
  if (scope.empty() || scope.size() > kAllPrograms.size())
    throw EDatabaseError("SetUserDefine: scope '" + scope.substr(0, 40) + "' is not a program id");
  // Under "." this limits the whole document, not each value in it.
  if (value.size() > HostServices::kMaxSettingText)
    throw EDatabaseError("SetUserDefine: the setting is longer than " +
                         vcl::IntToStr(HostServices::kMaxSettingText) + " bytes");
  // All names are checked before the transaction starts, so a bad key late in a document stores
  // none of the earlier ones.
  const Values values = ValuesOfRequest(path, value);
  Transaction tx(db);
  // A new row starts with FLAG 1 and each later write adds one. The conflict clause needs a unique
  // key over exactly these four columns.
  Statement st(
      db,
      "INSERT INTO ADMUD (COMPANY, CREATOR, UD001, UD002, UD003, UD004, FLAG) VALUES (?,?,?,?,?,?,1) "
      "ON CONFLICT (COMPANY, UD001, UD002, UD003) DO UPDATE SET UD004=excluded.UD004, FLAG=FLAG+1");
  for (const auto& [key, text] : values) {
    st.Reset();
    int i = 1;
    // The order must match the column list; the user is bound twice, as CREATOR and as the owner
    // UD001.
    for (const std::string& v : {id.company, id.user, id.user, scope, key, text}) st.Bind(i++, v);
    st.Execute();
  }
  tx.Commit();
  return 0;
}

// Plain inserts without a conflict clause: a second run for the same company would fail on the
// unique key.
void SeedDemoUserSettings(Database& db, std::string_view company) {
  // wangxm neither keeps adding after a save nor jumps to the first page.
  for (const char* key : {"InputSettings001/IsFocusPageOne", "InputSettings002/IsKeepOnAdd"})
    db.Exec(
        "INSERT INTO ADMUD (COMPANY, CREATOR, CREATE_DATE, FLAG, UD001, UD002, UD003, UD004) "
        "VALUES (?, 'wangxm', '20240102 09:00:00', 1, 'wangxm', ?, ?, 'False')",
        {std::string(company), std::string(kAllPrograms), std::string(key)});
  // lixh works with colour management in the change-order program.
  db.Exec(
      "INSERT INTO ADMUD (COMPANY, CREATOR, CREATE_DATE, FLAG, UD001, UD002, UD003, UD004) "
      "VALUES (?, 'lixh', '20240102 09:00:00', 1, 'lixh', ?, 'InputSettings003/IsColorManage', 'True')",
      {std::string(company), std::string(kProgramId)});
}

}  // namespace appserver
