#include "standins/appserver/HostServices.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/PasswordHash.h"
#include "standins/appserver/Schema.h"

namespace appserver {

using vcl::EDatabaseError;

namespace {

// Parameters arrive as a variant array or a single value.
Variant Param(const Variant& params, int index) {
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
  int params;  // parameters bound as ?1 .. ?n; the company is ?9
  bool list;   // answers all rows
  std::string sql;
};

const std::vector<Check>& Checks() {
  static const std::vector<Check> checks = {
      {"ADMMB", "06", 1, false,
       "SELECT MB002,MB003,MB004,MB005,MB006,MB007,MB008,MB009,MB010,MB014 FROM ADMMB "
       "WHERE MB001=UPPER(?1) AND COMPANY=?9"},
      {"ADMMQ", "02", 2, true,
       "SELECT Q.MQ004,Q.MQ003,Q.MQ002,R.MR004,R.MR005,R.MR007 FROM ADMMQ Q LEFT JOIN ADMMR R "
       "ON R.MR001=Q.MQ001 AND R.MR002=Q.MQ002 AND R.COMPANY=Q.COMPANY WHERE Q.MQ001=UPPER(?1) "
       "AND (IFNULL(?2,'')='' OR Q.MQ002=?2 OR Q.MQ002='****') AND Q.COMPANY=?9 ORDER BY Q.MQ002,R.MR011"},
      {"CMSMQ", "01", 2, false,
       "SELECT MQ002,MQ003,MQ004,MQ005,MQ006,MQ007,MQ008,MQ009,MQ010,MQ011,MQ012,MQ013 FROM CMSMQ "
       "WHERE MQ001=?1 AND MQ003=?2 AND COMPANY=?9"},
      {"CMSMQ", "02", 2, false,
       "SELECT MQ002,MQ003,MQ004,MQ005 FROM CMSMQ WHERE MQ001=?1 AND MQ003=?2 AND COMPANY=?9"},
      {"BOMTA", "01", 2, false,
       "SELECT TA001,TA002,TA007 FROM BOMTA WHERE TA001=?1 AND TA002=?2 AND COMPANY=?9"},
      // The main item is already in another unconfirmed change order.
      {"BOMTB", "03", 3, false,
       "SELECT B.TB001,B.TB002,B.TB003 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 "
       "WHERE B.TB104=?1 AND A.TA007='N' AND NOT (B.TB001=?2 AND B.TB002=?3) AND B.COMPANY=?9 LIMIT 1"},
      {"BOMTB", "02", 4, false,
       "SELECT B.TB001,B.TB002,B.TB003 FROM BOMTB B JOIN BOMTA A ON A.TA001=B.TB001 AND A.TA002=B.TB002 "
       "WHERE B.TB104=?1 AND A.TA007='N' AND NOT (B.TB001=?2 AND B.TB002=?3 AND B.TB003=?4) "
       "AND B.COMPANY=?9 LIMIT 1"},
      {"BOMMC", "05", 1, false,
       "SELECT MC002,MC003,MC004,MC005,MC006,MC007,MC008,MC009,MC010,MC011,MC012 FROM BOMMC "
       "WHERE MC001=?1 AND COMPANY=?9"},
      {"BOMMC", "01", 1, false,
       "SELECT C.MC001,I.MB002,I.MB003,C.MC002,C.MC008 FROM BOMMC C LEFT JOIN INVMB I ON I.MB001=C.MC001 "
       "WHERE C.MC001=?1 AND C.COMPANY=?9"},
      {"INVMB", "01", 1, false, InvmbAnswer()},
      {"INVMB", "12", 1, false, "SELECT MB001||'.pdf',MB002 FROM INVMB WHERE MB001=?1 AND COMPANY=?9"},
      {"INVMB", "61", 1, false, "SELECT MB002,MB003,MB004,MB090 FROM INVMB WHERE MB001=?1 AND COMPANY=?9"},
      {"INVMB", "63", 1, false,
       "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001=?1 OR MB111=?1) AND COMPANY=?9"},
      // The BOM line of an item at a sequence: 20 values.
      {"C", "13", 2, false,
       "SELECT MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD015,MD016,"
       "MDC01,MDC02,MD032,MD033,MD034 FROM BOMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      {"BOMMD", "02", 2, false,
       "SELECT MD002,MD003,MD004,MD005,MD006,MD007,MD008,MD009,MD010,MD011,MD012,MD013,MD014,MD015,MD016,"
       "MDC01,MDC02,MD032,MD033,MD034 FROM BOMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      // A BOM line with the same component, process and effective date.
      {"BOMMD", "10", 4, false,
       "SELECT MD002 FROM BOMMD WHERE MD001=?1 AND MD003=?2 AND MD009=?3 AND MD011=?4 AND COMPANY=?9"},
      {"CMSMW", "01", 1, false, "SELECT MW002 FROM CMSMW WHERE MW001=?1 AND COMPANY=?9"},
      {"XQJOBQUE", "02", 3, false,
       "SELECT XQ004 FROM XQJOBQUE WHERE XQ001=?1 AND XQ002=?2 AND XQ003=?3 AND COMPANY=?9"},
      {"ADMMD", "02", 2, false, "SELECT MD003,MD004 FROM ADMMD WHERE MD001=?1 AND MD002=?2 AND COMPANY=?9"},
      {"ADMMD", "03", 1, true,
       "SELECT MD002,MD003,MD004 FROM ADMMD WHERE MD001=?1 AND COMPANY=?9 ORDER BY MD002"},
      {"NUMFD", "01", 1, true,
       "SELECT FD002,FD003,FD004 FROM NUMFD WHERE FD001=?1 AND COMPANY=?9 ORDER BY FD002"},
      {"DOCUS", "01", 3, false,
       "SELECT NCONDITION FROM CONSAVE WHERE NCONDITION=?1 AND CREATOR=?2 AND PROGRAMME=?3 AND COMPANY=?9"},
      {"F2LINK", "01", 3, false,
       "SELECT LK004,LK005 FROM F2LINK WHERE LK001=?1 AND LK002=?2 AND LK003=?3 AND COMPANY=?9"},
  };
  return checks;
}

const Check& FindCheck(std::string_view table, std::string_view code) {
  for (const auto& c : Checks())
    if (vcl::SameText(c.table, table) && code == c.code) return c;
  throw EDatabaseError("Unknown check '" + std::string(table.substr(0, 20)) + "' '" +
                       std::string(code.substr(0, 4)) + "'");
}

// Lookup windows: rows to choose from.
struct Lookup {
  const char* name;
  const char* code;
  int params;
  std::string sql;
};

const std::vector<Lookup>& Lookups() {
  static const std::vector<Lookup> lookups = {
      {"INVMB", "63", 1, "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001=?1 OR MB111=?1) AND COMPANY=?9"},
      {"INVMB", "64", 1,
       "SELECT MB001,MB002,MB003 FROM INVMB WHERE (MB001 LIKE ?1||'%' OR MB111=?1) AND COMPANY=?9 ORDER BY "
       "MB001"},
      {"INVMB", "01", 0, "SELECT MB001,MB002,MB003,MB004,MB025 FROM INVMB WHERE COMPANY=?9 ORDER BY MB001"},
      {"BOMMC", "01", 0,
       "SELECT C.MC001,I.MB002,I.MB003,C.MC008 FROM BOMMC C LEFT JOIN INVMB I ON I.MB001=C.MC001 "
       "WHERE C.COMPANY=?9 ORDER BY C.MC001"},
      {"BOMMD", "02", 1,
       "SELECT D.MD002,D.MD003,I.MB002,I.MB003 FROM BOMMD D LEFT JOIN INVMB I ON I.MB001=D.MD003 "
       "WHERE D.MD001=?1 AND D.COMPANY=?9 ORDER BY D.MD002"},
      {"CMSMQ", "02", 1, "SELECT MQ001,MQ002 FROM CMSMQ WHERE MQ003=?1 AND COMPANY=?9 ORDER BY MQ001"},
      {"CMSMQ", "01", 1, "SELECT MQ001,MQ002 FROM CMSMQ WHERE MQ003=?1 AND COMPANY=?9 ORDER BY MQ001"},
      {"CMSMW", "01", 0, "SELECT MW001,MW002 FROM CMSMW WHERE COMPANY=?9 ORDER BY MW001"},
  };
  return lookups;
}

}  // namespace

HostServices::HostServices(Database& db, SessionIdentity identity)
    : db_(db), id_(std::move(identity)), guard_(id_.database) {}

Rows HostServices::Run(std::string_view sql, const Variant& params, int paramCount) {
  Statement st(db_, sql);
  for (int i = 0; i < paramCount; ++i) st.Bind(i + 1, Param(params, i));
  st.Bind(9, id_.company);
  Rows rows;
  while (st.Step()) rows.push_back(st.Row());
  return rows;
}

std::optional<Variant> HostServices::CheckValue(std::string_view table, std::string_view code,
                                                const Variant& params) {
  const Check& c = FindCheck(table, code);
  Rows rows = Run(c.sql, params, c.params);
  if (rows.empty()) return std::nullopt;
  return c.list ? RowsOf(rows) : RowOf(rows[0]);
}

Variant HostServices::QueryData(std::string_view table, std::string_view code, const Variant& params) {
  const Check& c = FindCheck(table, code);
  return RowsOf(Run(c.sql, params, c.params));
}

std::optional<std::string> HostServices::QueryMaxSeq(std::string_view table, std::string_view keyFields,
                                                     const Variant& keyValues, std::string_view dateText) {
  const TableDef* def = FindTable(table);
  if (!def) throw EDatabaseError("QueryMaxSeq: unknown table '" + std::string(table.substr(0, 20)) + "'");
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
  if (keys.size() < 2 || !def->Find(keys[0]) || !def->Find(keys[1]))
    throw EDatabaseError("QueryMaxSeq: key fields '" + std::string(keyFields.substr(0, 40)) +
                         "' do not fit " + def->name);
  const ColumnDef* number = def->Find(keys[1]);
  std::string type = ParamText(keyValues, 0);
  auto rows = db_.Query("SELECT MQ004, MQ005 FROM CMSMQ WHERE MQ001=? AND COMPANY=?", {type, id_.company});
  if (rows.empty()) return std::nullopt;
  std::string method = vcl::VarToStr(rows[0][0]);
  int digits = rows[0][1].IsNull() ? 3 : rows[0][1].AsInteger();
  std::string date(dateText);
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
  if (digits < 1 || static_cast<int>(prefix.size()) + digits > number->size)
    throw EDatabaseError("QueryMaxSeq: numbering of type '" + type + "' does not fit " + number->name);
  auto max =
      db_.Query("SELECT MAX(" + number->name + ") FROM " + def->name + " WHERE " + keys[0] + "=? AND " +
                    number->name + " LIKE ? AND length(" + number->name + ")=? AND COMPANY=?",
                {type, prefix + "%", static_cast<int>(prefix.size()) + digits, id_.company});
  long long next = 1;
  if (!max.empty() && !max[0][0].IsNull())
    next = vcl::StrToInt64Def(vcl::VarToStr(max[0][0]).substr(prefix.size()), 0) + 1;
  std::string serial = std::to_string(next);
  if (static_cast<int>(serial.size()) > digits)
    throw EDatabaseError("QueryMaxSeq: the numbers of type '" + type + "' for " + prefix + " are used up");
  return prefix + std::string(digits - serial.size(), '0') + serial;
}

Variant HostServices::GetCounter(std::string_view name, const Variant& params) {
  std::string fn = vcl::UpperCase(name);
  if (fn == "SIMPLESQL" || fn == "QUERYUDFDATA") {
    Rows rows = guard_.Query(db_, ParamText(params, 0));
    return rows.empty() ? Variant() : RowsOf(rows);
  }
  if (fn == "TRANSACTIONSQL") return guard_.Execute(db_, ParamText(params, 0), {"ATTACH"});
  if (fn == "GETUSERDEFINE") {
    auto rows = db_.Query("SELECT UD004 FROM ADMUD WHERE UD001=? AND UD002=? AND UD003=? AND COMPANY=?",
                          {ParamText(params, 0), ParamText(params, 1), ParamText(params, 2), id_.company});
    return rows.empty() ? Variant(AnsiString()) : Variant(vcl::VarToStr(rows[0][0]));
  }
  if (fn == "SETUSERDEFINE") {
    if (ParamText(params, 0) != id_.user) throw EDatabaseError("SetUserDefine: settings of another user");
    Transaction tx(db_);
    db_.Exec(
        "INSERT INTO ADMUD (COMPANY, CREATOR, UD001, UD002, UD003, UD004, FLAG) VALUES (?,?,?,?,?,?,1) "
        "ON CONFLICT (UD001, UD002, UD003) DO UPDATE SET UD004=excluded.UD004, FLAG=FLAG+1",
        {id_.company, id_.user, ParamText(params, 0), ParamText(params, 1), ParamText(params, 2),
         ParamText(params, 3)});
    tx.Commit();
    return 0;
  }
  if (fn == "INSERTXQJOB") {
    Transaction tx(db_);
    db_.Exec(
        "INSERT OR REPLACE INTO XQJOBQUE (COMPANY, CREATOR, XQ001, XQ002, XQ003, XQ004, XQ005, FLAG) "
        "VALUES (?,?,?,?,?,?,?,1)",
        {id_.company, id_.user, id_.company, ParamText(params, 0), ParamText(params, 1),
         ParamText(params, 2).empty() ? AnsiString("S") : ParamText(params, 2), ""});
    tx.Commit();
    return 0;
  }
  if (fn == "GETXQAPPROVE" || fn == "CALLWEBSERVICE")
    return Variant(
        AnsiString("<Response><ResponseContent><ContentText></ContentText></ResponseContent></Response>"));
  throw EDatabaseError("Unknown server function '" + std::string(name.substr(0, 40)) + "'");
}

Variant HostServices::GetSysInfo() {
  auto rows = db_.Query("SELECT SP001, SP003 FROM ADMSP WHERE COMPANY=? ORDER BY SP001", {id_.company});
  Variant out = vcl::VarArrayCreate({0, 1, 0, static_cast<int>(rows.size()) - 1}, vcl::varVariant);
  for (size_t i = 0; i < rows.size(); ++i) {
    out.PutElement({0, static_cast<int>(i)}, rows[i][0]);
    out.PutElement({1, static_cast<int>(i)}, Variant(vcl::VarToStr(rows[i][1])));
  }
  return out;
}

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
  std::string k = vcl::UpperCase(kind);
  if (k == "T") k = "E";
  auto rows = db_.Query("SELECT MS003 FROM ADMMSG WHERE MS001=? AND MS002=? AND COMPANY=?",
                        {k, std::string(number), id_.company});
  if (!rows.empty()) return vcl::VarToStr(rows[0][0]);
  return "讯息 " + k + " " + std::string(number.substr(0, 10)) + " 未定义";
}

bool HostServices::UserInCompany(Database& db, std::string_view user, std::string_view company) {
  auto rows = db.Query(
      "SELECT 1 FROM ADMMA A JOIN ADMMU U ON U.MU001=A.MA001 WHERE A.MA001=? AND A.MA005='Y' AND U.MU002=?",
      {std::string(user), std::string(company)});
  return !rows.empty();
}

bool HostServices::CheckLogin(Database& db, std::string_view user, std::string_view password,
                              std::string_view company) {
  if (!UserInCompany(db, user, company)) return false;
  auto rows = db.Query("SELECT MA004 FROM ADMMA WHERE MA001=?", {std::string(user)});
  return !rows.empty() && VerifyPassword(vcl::VarToStr(rows[0][0]), password);
}

}  // namespace appserver
