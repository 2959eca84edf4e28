/*
 * Answers the calls a client session makes to its host: predefined checks and lookups, the next
 * document number, named server functions, messages, system settings and the login test. Checks
 * and lookups are fixed statements found by name and code and executed through Run, which binds
 * the client's parameters and the session's user and company. Client-written SQL goes through
 * guard_ instead, and GetCounter dispatches it along with the workflow and user-setting functions.
 * The identity held in id_ supplies the company, the user and the edition, and the edition changes
 * the shape of some answers.
 */
#include "standins/appserver/HostServices.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/automation/XMLDOM.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DocumentRights.h"
#include "standins/appserver/DocumentServer.h"
#include "standins/appserver/HostServicesModule.h"
#include "standins/appserver/Http.h"
#include "standins/appserver/PasswordHash.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/SignOffQueue.h"
#include "standins/appserver/UserSettings.h"
#include "standins/appserver/WorkflowRecords.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

// Parameters arrive as a variant array or a single value.
Variant Param(const Variant& params, int index) {
  // The index counts from the array's own low bound. A position past the end, or one that holds a
  // nested array, gives an empty value instead of raising, so callers see a short parameter list
  // as empty parameters. A single value counts as parameter 0.
  if (params.IsArray()) {
    int i = params.LowBound(1) + index;
    if (i > params.HighBound(1)) return Variant();
    Variant v = params.GetElement({i});
    return v.IsArray() ? Variant() : v;
  }
  return index == 0 ? params : Variant();
}

AnsiString ParamText(const Variant& params, int index) { return vcl::VarToStr(Param(params, index)); }

Variant RowOf(const std::vector<Variant>& row) { return vcl::VarArrayOf(row); }

Variant RowsOf(const Rows& rows) {
  std::vector<Variant> out;
  out.reserve(rows.size());
  for (const auto& r : rows) out.push_back(RowOf(r));
  return vcl::VarArrayOf(out);
}

// The items' answer of check "01": 56 values, 0 name, 1 size and model (规格),
// 2 unit, 6 small unit, 7 attribute, 53 option mode.
std::string InvmbAnswer() {
  std::vector<std::string> cols = {"MB002", "MB003", "MB004", "MB005", "MB006", "MB007", "MB090", "MB025"};
  // Eight columns are already listed, so the loop adds 45 more to reach 53: MB008 to MB053 without
  // MB025, which already stands at index 7. MB110, MB111 and MB001 then land at indexes 53, 54 and
  // 55. The reader goes by position, so a column inserted earlier would shift the later ones.
  for (int n = 8; cols.size() < 53; ++n) {
    if (n == 25) continue;
    cols.push_back(n < 10 ? "MB00" + std::to_string(n) : "MB0" + std::to_string(n));
  }
  cols.push_back("MB110");
  cols.push_back("MB111");
  cols.push_back("MB001");
  std::string sql;
  for (const auto& c : cols) sql += (sql.empty() ? "" : ",") + c;
  return "SELECT " + sql + " FROM INVMB WHERE MB001=?1 AND COMPANY=?9";
}

struct Check {
  const char* table;
  const char* code;
  // Must stay below 8, because Run binds these first and then sets ?8 and ?9 itself.
  int params;  // parameters bound as ?1 .. ?n; the session's user is ?8, its company ?9
  bool list;   // answers all rows
  std::string sql;
};

// Built on the first call and kept for the life of the process, so references that FindCheck
// returns stay valid. Each statement has to mention ?9, both to stay within the session's company
// and because Run binds that number in every case.
const std::vector<Check>& Checks() {
  static const std::vector<Check> checks = {
      {"ADMMB", "06", 1, false,
       "SELECT MB002,MB003,MB004,MB005,MB006,MB007,MB008,MB009,MB010,MB014 FROM ADMMB "
       "WHERE MB001=UPPER(?1) AND COMPANY=?9"},
      {"ADMMQ", "02", 2, true,
       "SELECT Q.MQ004,Q.MQ005,Q.MQ002,F.MF003,F.MF004,F.MF005 FROM ADMMQ Q LEFT JOIN ADMMF F "
       "ON F.MF001=Q.MQ001 AND F.MF002=Q.MQ002 AND F.COMPANY=Q.COMPANY WHERE Q.MQ001=UPPER(?1) "
       "AND (IFNULL(?2,'')='' OR Q.MQ002=?2 OR Q.MQ002='****') AND Q.COMPANY=?9 ORDER BY Q.MQ002,F.MF006"},
      {"CMSMQ", "01", 2, false,
       "SELECT MQ002,MQ003,MQ004,MQ005,MQ006,MQ007,MQ008,MQ009,MQ010,MQ011,MQ012,MQ013 FROM CMSMQ "
       "WHERE MQ001=?1 AND MQ003=?2 AND COMPANY=?9"},
      {"CMSMQ", "02", 2, false,
       "SELECT MQ002,MQ003,MQ004,MQ005 FROM CMSMQ WHERE MQ001=?1 AND MQ003=?2 AND COMPANY=?9"},
      {"BOMTA", "01", 2, false,
       "SELECT TA001,TA002,TA007 FROM BOMTA WHERE TA001=?1 AND TA002=?2 AND COMPANY=?9"},
      // The main item is already in another unconfirmed change order.
      {"BOMTB", "03", 3, false,
       "SELECT B.TB001,B.TB002,B.TB003 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 AND "
       "A.COMPANY=B.COMPANY "
       "WHERE B.TB104=?1 AND A.TA007='N' AND NOT (B.TB001=?2 AND B.TB002=?3) AND B.COMPANY=?9 LIMIT 1"},
      {"BOMTB", "02", 4, false,
       "SELECT B.TB001,B.TB002,B.TB003 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 AND "
       "A.COMPANY=B.COMPANY "
       "WHERE B.TB104=?1 AND A.TA007='N' AND NOT (B.TB001=?2 AND B.TB002=?3 AND B.TB003=?4) "
       "AND B.COMPANY=?9 LIMIT 1"},
      {"BOMMC", "05", 1, false,
       "SELECT MC002,MC003,MC004,MC005,MC006,MC007,MC008,MC009,MC010,MC011,MC012 FROM BOMMC "
       "WHERE MC001=?1 AND COMPANY=?9"},
      {"BOMMC", "01", 1, false,
       "SELECT C.MC001,I.MB002,I.MB003,C.MC002,C.MC008 FROM BOMMC C LEFT JOIN INVMB I ON I.MB001=C.MC001 AND "
       "I.COMPANY=C.COMPANY "
       "WHERE C.MC001=?1 AND C.COMPANY=?9"},
      {"INVMB", "01", 1, false, InvmbAnswer()},
      {"INVMB", "12", 1, false, "SELECT MB001||'.pdf',MB002 FROM INVMB WHERE MB001=?1 AND COMPANY=?9"},
      {"INVMB", "61", 1, false, "SELECT MB002,MB003,MB004,MB090 FROM INVMB WHERE MB001=?1 AND COMPANY=?9"},
      {"INVMB", "63", 1, false,
       "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001=?1 OR MB111=?1) AND COMPANY=?9"},
      // The BOM line of an item at a sequence: 20 values.
      {"C", "13", 2, false,
       "SELECT MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD018,MD011,MD012,MD013,MD014,MD015,MD017,"
       "MDC01,MDC02,MD033,MD034,MD032 FROM BOMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      {"BOMMD", "02", 2, false,
       "SELECT MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD018,MD011,MD012,MD013,MD014,MD015,MD017,"
       "MDC01,MDC02,MD033,MD034,MD032 FROM BOMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      // A BOM line with the same component, process and effective date.
      {"BOMMD", "10", 4, false,
       "SELECT MD002 FROM BOMMD WHERE MD001=?1 AND MD003=?2 AND MD009=?3 AND MD011=?4 AND COMPANY=?9"},
      {"CMSMW", "01", 1, false, "SELECT MW002 FROM CMSMW WHERE MW001=?1 AND COMPANY=?9"},
      {"MZTMA", "01", 1, false, "SELECT MA001,MA002 FROM MZTMA WHERE MA001=?1 AND COMPANY=?9"},
      {"XQJOBQUE", "02", 3, false,
       "SELECT XQ004 FROM XQJOBQUE WHERE XQ001=?1 AND XQ002=?2 AND XQ003=?3 AND COMPANY=?9"},
      {"ADMMD", "02", 2, false, "SELECT MD003,MD004 FROM ADMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      {"ADMMD", "03", 1, true,
       "SELECT MD002,MD003,MD004 FROM ADMMD WHERE MD001=?1 AND COMPANY=?9 ORDER BY MD002"},
      {"NUMFD", "01", 1, true,
       "SELECT FD002,FD003,FD004 FROM NUMFD WHERE FD001=?1 AND COMPANY=?9 ORDER BY FD002"},
      {"DOCUS", "01", 3, false,
       "SELECT NCONDITION FROM CONSAVE WHERE NCONDITION=?1 AND CREATOR=?8 AND PROGRAMME=?3 AND COMPANY=?9"},
      {"F2LINK", "01", 3, false,
       "SELECT LK004,LK005 FROM F2LINK WHERE LK001=?1 AND LK002=?2 AND LK003=?3 AND COMPANY=?9"},
  };
  return checks;
}

// The checks whose answers edition 5.0 reads in another shape: the bill's
// head as the version rule reads it, and a bill line with its five insert
// positions (MD017 to MD021) after the fifteen values both editions read.
const std::vector<Check>& Checks50() {
  // Answers are read by position, which is why MD017 and MD018 appear twice in the bill line: at
  // indexes 14 and 8 among the common values, and again at 15 and 16 among the insert positions.
  static const std::vector<Check> checks = {
      {"BOMMC", "01", 1, false,
       "SELECT MC002,MC003,MC004,MC005,MC006,MC007,MC008,MC009,MC010,MC011,MC012 FROM BOMMC "
       "WHERE MC001=?1 AND COMPANY=?9"},
      {"BOMMD", "02", 2, false,
       "SELECT MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD018,MD011,MD012,MD013,MD014,MD015,MD017,"
       "MD017,MD018,MD019,MD020,MD021 FROM BOMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
  };
  return checks;
}

// Edition 5.0 looks in its own list first and falls back to the common one for a check it does not
// redefine. The table name matches in either case, the code only exactly. An unknown pair raises,
// with the client's text cut short in the message.
const Check& FindCheck(std::string_view table, std::string_view code, std::string_view edition) {
  if (edition == "5.0")
    for (const auto& c : Checks50())
      if (vcl::SameText(c.table, table) && code == c.code) return c;
  for (const auto& c : Checks())
    if (vcl::SameText(c.table, table) && code == c.code) return c;
  throw EDatabaseError("Unknown check '" + std::string(table.substr(0, 20)) + "' '" +
                       std::string(code.substr(0, 4)) + "'");
}

// Lookup windows: rows to choose from.
struct Lookup {
  const char* name;
  const char* code;
  // The same limit as for Check applies: values go to ?1 upwards, and ?8 and ?9 belong to Run.
  int params;
  std::string sql;
};

// Entries with the same statement text, such as the two for CMSMQ, share one prepared statement in
// Run, which caches by text.
const std::vector<Lookup>& Lookups() {
  static const std::vector<Lookup> lookups = {
      {"INVMB", "63", 1, "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001=?1 OR MB111=?1) AND COMPANY=?9"},
      {"INVMB", "64", 1,
       "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001 LIKE ?1||'%' OR MB111=?1) AND COMPANY=?9 ORDER BY "
       "MB001"},
      {"INVMB", "01", 0, "SELECT MB001,MB002,MB003,MB004,MB025 FROM INVMB WHERE COMPANY=?9 ORDER BY MB001"},
      {"BOMMC", "01", 0,
       "SELECT C.MC001,I.MB002,I.MB003,C.MC008 FROM BOMMC C LEFT JOIN INVMB I ON I.MB001=C.MC001 AND "
       "I.COMPANY=C.COMPANY "
       "WHERE C.COMPANY=?9 ORDER BY C.MC001"},
      {"BOMMD", "02", 1,
       "SELECT D.MD002,D.MD003,I.MB002,I.MB003 FROM BOMMD D LEFT JOIN INVMB I ON I.MB001=D.MD003 AND "
       "I.COMPANY=D.COMPANY "
       "WHERE D.MD001=?1 AND D.COMPANY=?9 ORDER BY D.MD002"},
      {"CMSMQ", "02", 1, "SELECT MQ001,MQ002 FROM CMSMQ WHERE MQ003=?1 AND COMPANY=?9 ORDER BY MQ001"},
      {"CMSMQ", "01", 1, "SELECT MQ001,MQ002 FROM CMSMQ WHERE MQ003=?1 AND COMPANY=?9 ORDER BY MQ001"},
      {"CMSMW", "01", 0, "SELECT MW001,MW002 FROM CMSMW WHERE COMPANY=?9 ORDER BY MW001"},
      {"MZTMA", "01", 0, "SELECT MA001,MA002 FROM MZTMA WHERE COMPANY=?9 ORDER BY MA001"},
  };
  return lookups;
}

// ---------------------------------------------------------------------------
// The workflow's answers

}  // namespace

// Text for XML element content and HTML: the five special characters escaped.
std::string Escaped(std::string_view text) { return vcl::HTMLEncode(text); }

// Only the text is escaped; name is written as it is and so has to be a valid tag.
std::string Element(const char* name, std::string_view text) {
  return std::string("<") + name + ">" + Escaped(text) + "</" + name + ">";
}

// The head table of the program that a sign-off form belongs to; nullptr for
// a form that no program of the company names.
const TableDef* SignOffHeadTable(Database& db, const std::string& company, const std::string& form) {
  // Several programs may use the same form. Those for which ProgramHeadTable finds no table are
  // passed over, and the first one with a table decides.
  auto rows = db.Query("SELECT DISTINCT MQ001 FROM ADMMQ WHERE MQ005=? AND COMPANY=?", {form, company});
  for (const auto& r : rows)
    if (const TableDef* table = ProgramHeadTable(vcl::VarToStr(r[0]))) return table;
  return nullptr;
}

// The key values of a key condition as the plug-in writes it:
// [TABLE.]KEY1='v1' and [TABLE.]KEY2='v2' ..., each key column of the table
// exactly once, values as SQL literals with embedded quotes doubled. Nothing
// else is accepted; nullopt when the text is anything other than that.
std::optional<std::vector<std::string>> ParseKeyCondition(std::string_view text, const TableDef& table) {
  if (text.size() > 2000) return std::nullopt;
  // Values are stored by the position of their key column, so the result is in key order however
  // the condition was written. The optional tells a column not yet seen from one given as ''.
  std::vector<std::optional<std::string>> values(table.key.size());
  size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() &&
           (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
      ++pos;
  };
  auto identifier = [&]() -> std::string {
    size_t start = pos;
    while (pos < text.size() && (std::isalnum(static_cast<unsigned char>(text[pos])) || text[pos] == '_'))
      ++pos;
    return std::string(text.substr(start, pos - start));
  };
  // Each round reads one comparison, preceded by "and" in all but the first. For BOMTA with keys
  // TA001 and TA002, "TA002='7' and BOMTA.TA001='A'" gives {"A", "7"}. A dangling "and" fails,
  // because the empty name that follows it matches no key column.
  for (bool first = true;; first = false) {
    skipBlanks();
    if (pos == text.size()) {
      if (first) return std::nullopt;
      break;
    }
    if (!first) {
      if (!vcl::SameText(identifier(), "and")) return std::nullopt;
      skipBlanks();
    }
    std::string name = identifier();
    if (pos < text.size() && text[pos] == '.') {
      if (!vcl::SameText(name, table.name)) return std::nullopt;
      ++pos;
      name = identifier();
    }
    size_t column = table.key.size();
    for (size_t k = 0; k < table.key.size(); ++k)
      if (vcl::SameText(name, table.key[k])) column = k;
    // Refuses a name that is no key column and also a second value for the same column, so that
    // neither of two values silently wins.
    if (column == table.key.size() || values[column]) return std::nullopt;
    skipBlanks();
    if (pos >= text.size() || text[pos] != '=') return std::nullopt;
    ++pos;
    skipBlanks();
    if (pos >= text.size() || text[pos] != '\'') return std::nullopt;
    std::string value;
    for (++pos;; ++pos) {
      if (pos >= text.size()) return std::nullopt;  // unterminated literal
      // A quote followed by another quote stands for one quote in the value, and both are
      // consumed; a quote on its own ends the literal. So 'a''b' yields a'b.
      if (text[pos] == '\'') {
        if (pos + 1 < text.size() && text[pos + 1] == '\'') {
          value += '\'';
          ++pos;
          continue;
        }
        ++pos;
        break;
      }
      value += text[pos];
    }
    values[column] = value;
  }
  std::vector<std::string> out;
  // A key column left out of the condition makes the whole text invalid, so a partial key cannot
  // select a group of documents.
  for (auto& v : values) {
    if (!v) return std::nullopt;
    out.push_back(*v);
  }
  return out;
}

// Joins in the order given, for example {"A", "7"} to "A||7". That is the form the approval
// records are looked up by, so callers must pass the values in the table's key order.
std::string JoinKeys(const std::vector<std::string>& keys) {
  std::string out;
  for (size_t i = 0; i < keys.size(); ++i) out += (i ? "||" : "") + keys[i];
  return out;
}

// The approval records of a document, by pass, branch and record.
Rows ApprovalRecords(Database& db, const std::string& company, const std::string& form,
                     const std::string& keys) {
  // The sort order is needed by XqApproveAnswer, which forms passes and branches by comparing
  // neighbouring rows. It also reads these columns by position: 0 pass, 1 branch, 2 role, 3 to 9
  // the record's values.
  return db.Query(
      "SELECT XA003, XA004, XA006, XA007, XA008, XA009, XA010, XA011, XA012, XA013 FROM XQAPPROVE "
      "WHERE XA001=? AND XA002=? AND COMPANY=? ORDER BY XA003, XA004, XA005",
      {form, keys, company});
}

namespace {

// errNum and errDis are escaped here, but approveInfo is inserted as markup, so its values must
// have been escaped already.
std::string RetVal(const std::string& errNum, std::string_view errDis, const std::string& approveInfo) {
  return "<RetVal><RetInfo>" + Element("ErrNum", errNum) + Element("ErrDis", errDis) +
         "</RetInfo><ApproveInfo>" + approveInfo + "</ApproveInfo></RetVal>";
}

// "GetXqApprove" [user id, sign-off form id, key condition, code page]: the
// document's approval records as RetVal > RetInfo and ApproveInfo >
// PassNoInfoList > PassNoInfo > BranchInfoList > BranchInfo, each branch's
// records one after another in it; for an edition 5.0 host each record in
// a pass and branch of its own.
std::string XqApproveAnswer(Database& db, const SessionIdentity& id, const Variant& params) {
  const std::string& company = id.company;
  const std::string form = ParamText(params, 1);
  const std::string codePage = ParamText(params, 3);
  // An empty code page is accepted like 936; another one is answered with an error number instead
  // of an exception.
  if (!codePage.empty() && codePage != "936")
    return RetVal("1004", "不支持的代码页 " + codePage.substr(0, 10) + "，签核信息只以 936 提供", "");
  const TableDef* table = SignOffHeadTable(db, company, form);
  if (!table) return RetVal("1001", "签核表单 " + form.substr(0, 20) + " 不属于任何作业", "");
  // Comes before the key condition is parsed and the document looked up, so a user without the
  // right gets the same refusal whether or not the document exists. This refusal raises, while the
  // other failures here are returned as a RetVal.
  RequireQueryRight(db, id.user, company, table->name, "GetXqApprove");
  std::string keyNames;
  for (const auto& k : table->key) keyNames += (keyNames.empty() ? "" : ", ") + k;
  auto keys = ParseKeyCondition(ParamText(params, 2), *table);
  if (!keys)
    return RetVal("1002",
                  "键值条件无法识别：需要 " + table->name + " 的键值 " + keyNames + " 各一次，以引号括住的值",
                  "");
  // Table and column names come from the table definition and only the parsed values are bound, so
  // no part of the client's condition enters the statement text.
  std::string sql = "SELECT 1 FROM " + table->name + " WHERE COMPANY=?";
  std::vector<Variant> args = {company};
  for (size_t k = 0; k < table->key.size(); ++k) {
    sql += " AND " + table->key[k] + "=?";
    args.emplace_back((*keys)[k]);
  }
  if (db.Query(sql, args).empty()) return RetVal("1003", "键值条件所指的单据不存在", "");

  Rows rows = ApprovalRecords(db, company, form, JoinKeys(*keys));
  // The order must match columns 3 to 9 of ApprovalRecords, because each tag is paired with the
  // column three places after its own index.
  static const char* const recordTags[] = {"RecTime",          "ApproveTime",   "ApproveRet",
                                           "RecPersonId",      "RecPersonName", "ApprovePersonId",
                                           "ApprovePersonName"};
  // Edition 5.0 reads one branch of a pass and one record of a branch: each
  // record goes as a pass of its own there, so that every record is shown.
  const bool recordPerPass = id.edition == "5.0";
  // Whether row r continues the group that row first began (the same first
  // columns).
  auto continues = [&](size_t first, size_t r, int columns) {
    // Returning false for edition 5.0 makes both inner loops below run once per record, which
    // gives every record its own pass and branch.
    if (recordPerPass || r >= rows.size()) return false;
    for (int c = 0; c < columns; ++c)
      if (vcl::VarToStr(rows[r][c]) != vcl::VarToStr(rows[first][c])) return false;
    return true;
  };
  std::string list;
  // Only the innermost loop advances r, and do-while makes it consume at least one row per group.
  // Rows with pass and branch (1,1), (1,1), (1,2), (2,1) give two passes: the first has branch 1
  // with two records and branch 2 with one, the second has a single record. For edition 5.0 the
  // same rows give four passes.
  for (size_t r = 0; r < rows.size();) {
    const size_t pass = r;
    list += "<PassNoInfo>" + Element("PassNo", vcl::VarToStr(rows[r][0])) + "<BranchInfoList>";
    do {
      const size_t branch = r;
      list += "<BranchInfo>" + Element("BranchNo", vcl::VarToStr(rows[r][1])) +
              Element("FlowRole", vcl::VarToStr(rows[r][2]));
      do {
        for (int c = 0; c < 7; ++c) list += Element(recordTags[c], vcl::VarToStr(rows[r][3 + c]));
        ++r;
      } while (continues(branch, r, 2));
      list += "</BranchInfo>";
    } while (continues(pass, r, 1));
    list += "</BranchInfoList></PassNoInfo>";
  }
  // A document without approval records is still a success: error number 0 with an empty list.
  return RetVal("0", "", "<PassNoInfoList>" + list + "</PassNoInfoList>");
}

// "CallWebService" [address, second connection value, request, "N"]: the
// request goes to the company's own workflow service, which must be on this
// machine; its answer comes back as it is.
std::string WebServiceAnswer(Database& db, const std::string& company, const Variant& params) {
  auto settings = db.Query("SELECT MB008, MB009 FROM MZTMB WHERE MB001=?", {company});
  const std::string address = ParamText(params, 0);
  // The client does not choose the target: address and second value must both equal the company's
  // stored settings exactly, and an empty stored address matches nothing.
  if (settings.empty() || vcl::VarToStr(settings[0][0]).empty() || vcl::VarToStr(settings[0][0]) != address ||
      vcl::VarToStr(settings[0][1]) != ParamText(params, 1))
    throw EDatabaseError("CallWebService: '" + address.substr(0, 80) +
                         "' is not the company's workflow service");
  // A second condition on top of the match: even the address stored for the company is called only
  // when its host is the local machine.
  if (!IsLoopbackHost(UrlHost(address)))
    throw EDatabaseError("CallWebService: the workflow service '" + address.substr(0, 80) +
                         "' is not an http address on this machine (127.0.0.1, localhost); it is not called");
  HttpResponse answer;
  try {
    answer = HttpCall("POST", address, "text/xml", ParamText(params, 2));
  } catch (const std::exception& e) {
    // Failures of the call are raised again as EDatabaseError, so that they carry the function's
    // name and have the same type as the refusals above.
    throw EDatabaseError(std::string("CallWebService: ") + e.what());
  }
  if (answer.status != 200) throw EDatabaseError("CallWebService: " + answer.body.substr(0, 300));
  return answer.body;
}

}  // namespace

// Only these two exact texts are accepted, and a refused one leaves the current edition in place.
// The value decides which checks FindCheck prefers and how XqApproveAnswer groups its records.
void HostServices::SetEdition(std::string_view edition) {
  if (edition != "9.0" && edition != "5.0")
    throw vcl::EOleError("SetEdition: '" + std::string(edition.substr(0, 10)) + "' is neither 9.0 nor 5.0");
  id_.edition = std::string(edition);
}

// identity has been moved from, so guard_ and the body must read id_. Members are initialised in
// the order of their declaration, so id_ has to be declared before guard_ in the class.
HostServices::HostServices(Database& db, SessionIdentity identity)
    : db_(db), id_(std::move(identity)), guard_(id_.database) {
  db_.SetClientScope(id_.company, id_.user);
}

// Prepares a statement on its first use and keeps it in prepared_ under its text. The texts must
// therefore come from fixed lists, as they do for checks and lookups; varying text would make the
// cache grow without end.
Rows HostServices::Run(std::string_view sql, const Variant& params, int paramCount) {
  auto it = prepared_.find(sql);
  if (it == prepared_.end())
    it = prepared_.emplace(std::string(sql), std::make_unique<Statement>(db_, sql)).first;
  else
    it->second->Reset();
  Statement& st = *it->second;
  for (int i = 0; i < paramCount; ++i) {
    Variant value = Param(params, i);
    // Wide text is converted with DatabaseText before binding; values of other types are bound as
    // they are.
    st.Bind(i + 1, value.Type() == vcl::varOleStr ? Variant(DatabaseText(value)) : value);
  }
  // Bound even when the statement does not mention ?8. SQLite numbers parameters up to the highest
  // one used, so a statement that contains ?9 accepts every index from 1 to 9.
  st.Bind(8, id_.user);
  st.Bind(9, id_.company);
  Rows rows;
  try {
    while (st.Step()) rows.push_back(st.Row());
  } catch (...) {
    // The cached statement must be reset on a failure too; otherwise its read could stay open and
    // the next call would find it in the middle of a run.
    st.Reset();
    throw;
  }
  st.Reset();  // no read stays open between calls
  return rows;
}

std::optional<Variant> HostServices::CheckValue(std::string_view table, std::string_view code,
                                                const Variant& params) {
  const Check& c = FindCheck(table, code, id_.edition);
  RequireQueryRight(db_, id_.user, id_.company, c.table, "CheckValue");
  Rows rows = Run(c.sql, params, c.params);
  // No row gives nullopt. Otherwise a list check answers an array of rows, and other checks answer
  // their first row directly as a flat array.
  if (rows.empty()) return std::nullopt;
  return c.list ? RowsOf(rows) : RowOf(rows[0]);
}

Variant HostServices::QueryData(std::string_view table, std::string_view code, const Variant& params) {
  const Check& c = FindCheck(table, code, id_.edition);
  RequireQueryRight(db_, id_.user, id_.company, c.table, "QueryData");
  // Answers an array of rows whatever the check's list flag says, so a single-row check comes back
  // here one level deeper than from CheckValue.
  return RowsOf(Run(c.sql, params, c.params));
}

// Builds the next document number as a date prefix and a zero-padded serial, both set by the
// document type's row in CMSMQ. With method "2", 4 digits, date 20240315 and 2024030017 as the
// highest stored number, the prefix is 202403, the serial becomes 18 and the answer is 2024030018.
// Nothing is reserved: until a document with that number is stored, a second call gives the same
// answer.
std::optional<std::string> HostServices::QueryMaxSeq(std::string_view table, std::string_view keyFields,
                                                     const Variant& keyValues, std::string_view dateText) {
  const TableDef* def = FindTable(table);
  if (!def) throw EDatabaseError("QueryMaxSeq: unknown table '" + std::string(table.substr(0, 20)) + "'");
  RequireQueryRight(db_, id_.user, id_.company, def->name, "QueryMaxSeq");
  std::vector<std::string> keys;
  {
    std::string text(keyFields);
    size_t pos = 0;
    while (pos < text.size()) {
      size_t e = text.find(',', pos);
      if (e == std::string::npos) e = text.size();
      std::string name = vcl::Trim(text.substr(pos, e - pos));
      if (!name.empty()) keys.push_back(name);
      pos = e + 1;
    }
  }
  // The first name is the type column and the second the number column; further names are ignored.
  // Both must be columns of the table, since they are put into the statement text below.
  if (keys.size() < 2 || !def->Find(keys[0]) || !def->Find(keys[1]))
    throw EDatabaseError("QueryMaxSeq: key fields '" + std::string(keyFields.substr(0, 40)) +
                         "' do not fit " + def->name);
  const ColumnDef* number = def->Find(keys[1]);
  std::string type = ParamText(keyValues, 0);
  auto rows = db_.Query("SELECT MQ004, MQ005 FROM CMSMQ WHERE MQ001=? AND COMPANY=?", {type, id_.company});
  // A type that is not set up gives no number rather than an error, and so does a numbering method
  // other than 1, 2 or 3 below.
  if (rows.empty()) return std::nullopt;
  std::string method = vcl::VarToStr(rows[0][0]);
  // Without a stored digit count the serial has three digits.
  int digits = rows[0][1].IsNull() ? 3 : rows[0][1].AsInteger();
  std::string date(dateText);
  // Has to hold before the date is cut into a prefix: substr counts on eight characters, and
  // digits alone keep LIKE wildcards out of the pattern.
  if (date.size() != 8 || date.find_first_not_of("0123456789") != std::string::npos)
    throw EDatabaseError("QueryMaxSeq: document date '" + date.substr(0, 20) + "' is not YYYYMMDD");
  std::string prefix;
  if (method == "1")
    prefix = date;
  else if (method == "2")
    prefix = date.substr(0, 6);
  else if (method == "3")
    prefix = date.substr(0, 4);
  else
    return std::nullopt;
  // The whole number has to fit the column: with prefix 20240315 and 3 digits it needs a size of
  // at least 11.
  if (digits < 1 || static_cast<int>(prefix.size()) + digits > number->size)
    throw EDatabaseError("QueryMaxSeq: numbering of type '" + type + "' does not fit " + number->name);
  // The length condition leaves out numbers of another width, for example those from before a
  // change of the digit count. Among digit texts of equal length, the greatest text is also the
  // greatest number.
  auto max =
      db_.Query("SELECT MAX(" + number->name + ") FROM " + def->name + " WHERE " + keys[0] + "=? AND " +
                    number->name + " LIKE ? AND length(" + number->name + ")=? AND COMPANY=?",
                {type, prefix + "%", static_cast<int>(prefix.size()) + digits, id_.company});
  long long next = 1;
  if (!max.empty() && !max[0][0].IsNull())
    next = vcl::StrToInt64Def(vcl::VarToStr(max[0][0]).substr(prefix.size()), 0) + 1;
  std::string serial = std::to_string(next);
  // With 3 digits, 999 is followed by 1000, which no longer fits. Raising here keeps a longer
  // number from being issued that the length condition above would then not find.
  if (static_cast<int>(serial.size()) > digits)
    throw EDatabaseError("QueryMaxSeq: the numbers of type '" + type + "' for " + prefix + " are used up");
  return prefix + std::string(digits - serial.size(), '0') + serial;
}

namespace {

// The values of a computed field's sources: element 4 of the parameters.
std::vector<Variant> SourceValues(const Variant& params) {
  std::vector<Variant> out;
  // The fifth element, counted from the array's low bound. When it is missing or no array the list
  // stays empty, and BindSources then binds empty texts.
  if (!params.IsArray() || params.LowBound(1) + 4 > params.HighBound(1)) return out;
  const Variant values = params.GetElement({params.LowBound(1) + 4});
  if (!values.IsArray()) return out;
  for (int i = values.LowBound(1); i <= values.HighBound(1); ++i) out.push_back(values.GetElement({i}));
  return out;
}

// A stored computed-field expression with each "[source]" placeholder (and
// the quotes around it) turned into a bound parameter holding the value at
// that source's place in the rule's source list.
std::pair<std::string, std::vector<Variant>> BindSources(const std::string& expression,
                                                         const std::string& sources,
                                                         const std::vector<Variant>& values) {
  // Collects the source names, upper-cased and without a closing bracket at the end. Empty entries
  // are dropped, so the values must line up with the entries that remain: in "A;;B" the name B
  // takes the second value.
  std::vector<std::string> names;
  for (std::size_t start = 0; start < sources.size();) {
    std::size_t end = sources.find(';', start);
    std::string entry =
        vcl::Trim(sources.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (!entry.empty() && entry.back() == ']') entry.pop_back();
    if (!entry.empty()) names.push_back(vcl::UpperCase(entry));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::string sql;
  std::vector<Variant> bound;
  // Copies the expression piece by piece and replaces the known placeholders. With source QTY and
  // value 5, "SELECT '[QTY]' * 2" becomes "SELECT ? * 2" with "5" bound. Binding keeps the value
  // out of the statement text, so a quote inside it cannot end a literal.
  for (std::size_t i = 0; i < expression.size();) {
    const std::size_t open = expression.find('[', i);
    const std::size_t close = open == std::string::npos ? std::string::npos : expression.find(']', open);
    if (close == std::string::npos) {
      sql += expression.substr(i);
      break;
    }
    const std::string name = vcl::UpperCase(expression.substr(open + 1, close - open - 1));
    const auto at = std::find(names.begin(), names.end(), name);
    // A bracketed name that is no source is copied unchanged, since SQLite also accepts brackets
    // around identifiers.
    if (at == names.end()) {
      sql += expression.substr(i, close + 1 - i);
      i = close + 1;
      continue;
    }
    const std::size_t index = std::size_t(at - names.begin());
    // A placeholder written as a quoted text gives up its quotes.
    const bool quoted = open > i && expression[open - 1] == '\'' && close + 1 < expression.size() &&
                        expression[close + 1] == '\'';
    // A quote counts only when it lies at or after i, so one already consumed as the closing quote
    // of the previous placeholder is not taken a second time as an opening quote.
    sql += expression.substr(i, (quoted ? open - 1 : open) - i) + "?";
    // Values are bound as text whatever their type, and a source without a value becomes an empty
    // text. A placeholder that occurs twice is bound twice, because each ? takes its own value.
    bound.push_back(index < values.size() ? Variant(vcl::VarToStr(values[index])) : Variant(std::string()));
    i = close + 1 + (quoted ? 1 : 0);
  }
  return {sql, bound};
}

// While a client's statement runs, its writes to ATTACH keep the rules of
// the attachment server (DocumentServer.h): a row leaves only a program on
// which the session's user holds the delete right and enters only one with
// the add right (a change of a row needs both).
class AttachmentWriteRights {
 public:
  // Sorts the user's programs into two quoted lists and builds them into temporary triggers, which
  // exist on this connection only. The rights are thus fixed when the object is created; a change
  // to ADMMG while it lives has no effect on them.
  AttachmentWriteRights(Database& db, const SessionIdentity& id) : db_(db) {
    std::string removable, addable;
    for (const auto& row :
         db_.Query("SELECT MG002, MG003 FROM ADMMG WHERE MG001=? AND COMPANY=?", {id.user, id.company})) {
      const std::string program = vcl::QuotedStr(vcl::UpperCase(vcl::Trim(vcl::VarToStr(row[0]))));
      const vcl::Integer bits = PermissionBitsOf(vcl::VarToStr(row[1]));
      if ((bits & kRightDelete) != 0) removable += (removable.empty() ? "" : ",") + program;
      if ((bits & kRightAdd) != 0) addable += (addable.empty() ? "" : ",") + program;
    }
    // RAISE(ABORT) undoes what the running statement has changed so far and fails it with this
    // message, so a statement touching one forbidden row changes nothing.
    const std::string refuse = " BEGIN SELECT RAISE(ABORT, 'TransactionSQL: user " + Literal(id.user) +
                               " has no right to change the attachments of that program'); END;";
    // The drop comes first because triggers may remain from an earlier object whose destructor
    // failed to remove them, and creating them again would then fail.
    Run(DropText() + "CREATE TEMP TRIGGER ATTACH_REMOVE_RIGHT BEFORE DELETE ON ATTACH WHEN " +
        Outside("OLD", removable) + refuse +
        "CREATE TEMP TRIGGER ATTACH_ADD_RIGHT BEFORE INSERT ON ATTACH WHEN " + Outside("NEW", addable) +
        refuse + "CREATE TEMP TRIGGER ATTACH_CHANGE_RIGHT BEFORE UPDATE ON ATTACH WHEN " +
        Outside("OLD", removable) + " OR " + Outside("NEW", addable) + refuse);
  }
  // The exception is swallowed because a destructor is noexcept by default: letting it out would
  // end the process, also while an error of the client's statement is being passed on.
  ~AttachmentWriteRights() {
    try {
      Run(DropText());
    } catch (const std::exception&) {
      // The triggers stay on this connection and refuse what they refused.
    }
  }
  // A copy would remove the shared triggers when it is destroyed, while the original still relies
  // on them.
  AttachmentWriteRights(const AttachmentWriteRights&) = delete;
  AttachmentWriteRights& operator=(const AttachmentWriteRights&) = delete;

 private:
  static std::string DropText() {
    return "DROP TRIGGER IF EXISTS temp.ATTACH_REMOVE_RIGHT; DROP TRIGGER IF EXISTS temp.ATTACH_ADD_RIGHT; "
           "DROP TRIGGER IF EXISTS temp.ATTACH_CHANGE_RIGHT;";
  }
  // The row's program is none of programs (a quoted list, maybe empty).
  static std::string Outside(const char* row, const std::string& programs) {
    // IFNULL matters: a NULL Parent would make NOT IN yield NULL, and the trigger would not fire.
    // An empty list is valid in SQLite and makes NOT IN true, so a user without the right on any
    // program is refused every row.
    return std::string("UPPER(TRIM(IFNULL(") + row + ".Parent, ''))) NOT IN (" + programs + ")";
  }
  // A text inside the quoted message: quotes doubled.
  static std::string Literal(const std::string& text) {
    // QuotedStr doubles the inner quotes; its outer pair is cut off because the text is placed
    // inside a literal that already has quotes.
    const std::string quoted = vcl::QuotedStr(text);
    return quoted.substr(1, quoted.size() - 2);
  }
  // The server's own statements, whatever the connection's policy.
  void Run(const std::string& sql) {
    PolicyScope trusted(db_, {});
    db_.ExecScript(sql);
  }

  Database& db_;
};

}  // namespace

// The client's expression only selects a rule: it must equal the TL013 of a rule of the company
// that is switched on with TL014 = 'Y'. If several rules share the expression, the first by TL001
// and TL002 supplies the source list. The resulting statement still runs through guard_.
Variant HostServices::ComputedFieldValue(const Variant& params) {
  const std::string expression = ParamText(params, 0);
  auto rules =
      db_.Query("SELECT TL012 FROM ADMTL WHERE COMPANY=? AND TL013=? AND TL014='Y' ORDER BY TL001, TL002",
                {id_.company, expression});
  if (rules.empty())
    throw EDatabaseError("QueryUDFData: the expression is not a computed field rule of this company");
  auto [sql, bound] = BindSources(expression, vcl::VarToStr(rules[0][0]), SourceValues(params));
  Rows rows = guard_.Query(db_, sql, bound);
  return rows.empty() ? Variant() : RowsOf(rows);
}

// Function names are matched without regard to case. Queries that find nothing answer an empty
// value rather than an empty array.
Variant HostServices::GetCounter(std::string_view name, const Variant& params) {
  std::string fn = vcl::UpperCase(name);
  if (fn == "QUERYUDFDATA") return ComputedFieldValue(params);
  if (fn == "SIMPLESQL") {
    Rows rows = guard_.Query(db_, ParamText(params, 0));
    return rows.empty() ? Variant() : RowsOf(rows);
  }
  if (fn == "TRANSACTIONSQL") {
    int changed;
    {
      // The inner block limits the triggers to the client's own statement; they are dropped before
      // the cleanup below and before the count is returned.
      AttachmentWriteRights rights(db_, id_);
      changed = guard_.Execute(db_, ParamText(params, 0), {"ATTACH"});
    }
    // Needed because the client's statement may have deleted ATTACH rows, which leaves their
    // contents without a name.
    RemoveUnnamedAttachmentContents(db_, id_.company);
    return changed;
  }
  if (fn == "GETUSERDEFINE") return Variant(ReadUserSection(db_, id_, params));
  if (fn == "SETUSERDEFINE") return WriteUserSetting(db_, id_, params);
  if (fn == "INSERTXQJOB") return QueueSignOffJob(db_, id_, params);
  if (fn == "GETXQAPPROVE") return Variant(XqApproveAnswer(db_, id_, params));
  if (fn == "CALLWEBSERVICE") return Variant(WebServiceAnswer(db_, id_.company, params));
  throw EDatabaseError("Unknown server function '" + std::string(name.substr(0, 40)) + "'");
}

Variant HostServices::GetSysInfo() {
  auto rows = db_.Query("SELECT SP001, SP003 FROM ADMSP WHERE COMPANY=? ORDER BY SP001", {id_.company});
  // The first dimension is the field (0 name, 1 value) and the second the row, the reverse of the
  // row arrays used elsewhere here. Three settings give bounds 0..1 and 0..2; without any, the
  // second upper bound is -1.
  Variant out = vcl::VarArrayCreate({0, 1, 0, static_cast<int>(rows.size()) - 1}, vcl::varVariant);
  for (size_t i = 0; i < rows.size(); ++i) {
    out.PutElement({0, static_cast<int>(i)}, rows[i][0]);
    out.PutElement({1, static_cast<int>(i)}, Variant(vcl::VarToStr(rows[i][1])));
  }
  return out;
}

// Name matching ignores case, the code must be exact. A lookup without rows answers an empty
// value, while an unknown pair raises.
Variant HostServices::F2GetData(std::string_view name, std::string_view code, const Variant& params) {
  for (const auto& l : Lookups())
    if (vcl::SameText(l.name, name) && code == l.code) {
      Rows rows = Run(l.sql, params, l.params);
      return rows.empty() ? Variant() : RowsOf(rows);
    }
  throw EDatabaseError("Unknown lookup '" + std::string(name.substr(0, 20)) + "' '" +
                       std::string(code.substr(0, 4)) + "'");
}

AnsiString HostServices::GetMessage(std::string_view kind, std::string_view number) {
  // Kinds are case-sensitive: "e" is not "E".
  std::string k(kind);
  // Kind T shares the texts of kind E, so the fallback text below also shows E for it.
  if (k == "T") k = "E";
  auto rows = db_.Query("SELECT MS003 FROM ADMMSG WHERE MS001=? AND MS002=? AND COMPANY=?",
                        {k, std::string(number), id_.company});
  if (!rows.empty()) return vcl::VarToStr(rows[0][0]);
  // A missing message is answered with a text naming its kind and number instead of raising, so
  // the caller still has something to display.
  return "讯息 " + k + " " + std::string(number.substr(0, 10)) + " 未定义";
}

// True only when the user's ADMMA row has MA005 = 'Y' and an ADMMU row links the user to the
// company.
bool HostServices::UserInCompany(Database& db, std::string_view user, std::string_view company) {
  auto rows = db.Query(
      "SELECT 1 FROM ADMMA A JOIN ADMMU U ON U.MU001=A.MA001 WHERE A.MA001=? AND A.MA005='Y' AND U.MU002=?",
      {std::string(user), std::string(company)});
  return !rows.empty();
}

bool HostServices::CheckLogin(Database& db, std::string_view user, std::string_view password,
                              std::string_view company) {
  // Kept for the end instead of returning at once, so that a user who is not in the company also
  // goes through the password check.
  const bool known = UserInCompany(db, user, company);
  auto rows = db.Query("SELECT MA004 FROM ADMMA WHERE MA001=?", {std::string(user)});
  // An unknown user costs the same work as a known one (a stored hash is
  // checked all the same), so that the answer's time tells nothing.
  if (rows.empty()) rows = db.Query("SELECT MA004 FROM ADMMA ORDER BY MA001 LIMIT 1");
  // The result for a borrowed hash cannot let an unknown user in, because known is false then.
  // With no rows in ADMMA at all there is no hash to check and the login fails.
  const bool match = !rows.empty() && VerifyPassword(vcl::VarToStr(rows[0][0]), password);
  return known && match;
}

}  // namespace appserver
