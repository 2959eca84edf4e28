/*
 * Serves one client session of the application server by remote calls. Connect checks the login,
 * opens the database and builds the providers; each other published method begins with
 * RequireSession, which raises until a login has succeeded or once the host's login has ended. The
 * AS_ calls pass to the provider found by name, together with the shared ProviderSession, where
 * setters such as SetIsSeq and LoadTable leave values for the providers to read later. The
 * remaining calls answer settings and questions, list the record keys permitted by base-data
 * limits, and maintain the user's saved schemes in CONSAVE.
 */
#include "standins/appserver/RemoteDataModule.h"

#include <cstdio>
#include <ctime>

#include "platform/db/RemoteServer.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/DateUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/DocumentRights.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/Schema.h"
#include "standins/appserver/SqlGuard.h"

namespace appserver {

using vcl::AnsiString;
using vcl::EOleError;
using vcl::Integer;
using vcl::Variant;

namespace {

// Reads by position whatever the array's low bound: with bounds 1..3, index 0 reads element 1, and
// index 3 gives position 4, past the end, so Empty. A plain value counts as a one-element list,
// and a nested array reads as Empty, so callers get a scalar or nothing.
Variant ElementValue(const Variant& array, int index) {
  if (!array.IsArray()) return index == 0 ? array : Variant();
  int i = array.LowBound(1) + index;
  if (i > array.HighBound(1)) return {};
  Variant v = array.GetElement({i});
  return v.IsArray() ? Variant() : v;
}

std::string Element(const Variant& array, int index) { return vcl::VarToStr(ElementValue(array, index)); }

// A scheme call's text argument: wide and plain strings alike, as the
// database stores it.
std::string SchemeText(const Variant& array, int index) { return DatabaseText(ElementValue(array, index)); }

// The server's date as stored dates are written, YYYYMMDD.
std::string Today() { return vcl::FormatDateTime("yyyymmdd", vcl::Date()); }

// A client's date when it is a real day written YYYYMMDD, else the server's.
std::string StoredDate(const std::string& text) {
  // Eight digits are required first, so the std::stoi calls below cannot throw. "20240230" passes
  // this test but is no real day, so TryEncodeDate refuses it and the server's date is used.
  if (text.size() != 8 || text.find_first_not_of("0123456789") != std::string::npos) return Today();
  vcl::TDateTime day;
  if (!vcl::TryEncodeDate(vcl::Word(std::stoi(text.substr(0, 4))), vcl::Word(std::stoi(text.substr(4, 2))),
                          vcl::Word(std::stoi(text.substr(6, 2))), day))
    return Today();
  return text;
}

// The record levels that base-data limits apply to, by setting prefix.
struct LimitedLevel {
  const char* prefix;
  const char* table;
  // The column compared with INVMB.MB001 when the user has a limit.
  const char* itemColumn;
};
// Prefixes are upper case and without the trailing underscore, the form GetBaseLimitedRecs reduces
// its argument to. A prefix missing here, such as M11, is refused there.
const LimitedLevel kLimitedLevels[] = {
    {"D11", "BOMTB", "TB004"}, {"F11", "BOMTC", "TC005"}, {"H11", "BOMTL", "TL009"}};

// The most bytes of a scheme name and of its condition text.
constexpr size_t kMaxSchemeName = 20;
// 262144 bytes; InsertConTable prints this number in its refusal.
constexpr size_t kMaxSchemeText = 256 * 1024;

}  // namespace

// --- SessionModule -------------------------------------------------------------

SessionModule::SessionModule(SessionContext context) : context_(std::move(context)) {
  // The names clients call by. A derived module publishes its own in addition, from its
  // constructor.
  Publish({vcl::AutoMethod("Connect", &SessionModule::Connect),
           vcl::AutoMethod("AS_GetRecords", &SessionModule::AS_GetRecords),
           vcl::AutoMethod("AS_ApplyUpdates", &SessionModule::AS_ApplyUpdates),
           vcl::AutoMethod("AS_DataRequest", &SessionModule::AS_DataRequest),
           vcl::AutoMethod("AS_GetParams", &SessionModule::AS_GetParams),
           vcl::AutoMethod("AS_GetProviderNames", &SessionModule::AS_GetProviderNames)});
}

// The destructor body runs before the members are destroyed, so the providers go while the
// database is still open, whatever the order of the members.
SessionModule::~SessionModule() { providers_.reset(); }

// An in-process session has no host login to ask about and passes. Otherwise the host is asked
// again on each call, by ticket, user, company and database together.
bool SessionModule::HostSessionValid(const std::string& user, const std::string& company,
                                     const std::string& database) {
  if (context_.inProcess) return true;
  return HostSessionLoggedIn(context_.ticket, user, company, database);
}

// Returns kConnectRejected for a login that fails the checks, but raises for a malformed array or
// a database name that cannot be opened. Only the first four elements are read: program, user,
// company, database.
Integer SessionModule::Connect(const Variant& login) {
  int count = vcl::VarArrayDimCount(login) == 1
                  ? vcl::VarArrayHighBound(login, 1) - vcl::VarArrayLowBound(login, 1) + 1
                  : 0;
  // This check comes before the reset below, so a malformed call leaves an existing session as it
  // was.
  if (count != 6 && count != 5) throw EOleError("Connect: the login must be an array of six elements");
  const std::string program = Element(login, 0), user = Element(login, 1), company = Element(login, 2),
                    database = Element(login, 3);
  // A new login replaces the old one; a rejected one leaves the session closed.
  providers_.reset();
  // Providers are released before the database, and session_ is cleared with it because
  // session_.db is a plain pointer into db_.
  db_.reset();
  session_ = ProviderSession{};
  if (user.empty() || company.empty() || database.empty()) return kConnectRejected;
  // Held in a local until the user and host checks pass; a rejection or exception closes it again
  // and db_ stays null, which is what RequireSession tests.
  std::unique_ptr<Database> db = context_.storage.Open(database);  // raises for a bad or unknown name
  if (!HostServices::UserInCompany(*db, user, company) ||
      !HostSessionValid(user, company, Storage::CheckName(database)))
    return kConnectRejected;
  // The scope is set before the database is handed to the session, so no provider works on it
  // without the company and user.
  db->SetClientScope(company, user);
  db_ = std::move(db);
  program_ = program;
  session_.db = db_.get();
  session_.user = user;
  session_.company = company;
  session_.program = vcl::UpperCase(program);
  session_.database = Storage::CheckName(database);
  providers_ = std::make_unique<ProviderSet>();
  // Called here rather than in the constructor, because a virtual call from the base constructor
  // would not reach the derived module's override.
  AddProviders(*providers_);
  return kConnectAccepted;
}

Database& SessionModule::RequireSession(const char* method) {
  if (!db_) throw EOleError(std::string(method) + ": the session has not logged in (Connect)");
  // The host is asked on each call, so a logout there takes effect at the session's next request.
  // The session is torn down before raising, and the client must call Connect again.
  if (!HostSessionValid(session_.user, session_.company, session_.database)) {
    providers_.reset();
    db_.reset();
    session_ = ProviderSession{};
    throw EOleError(std::string(method) + ": the host's login has ended; the session is closed");
  }
  return *db_;
}

Variant SessionModule::AS_GetRecords(const AnsiString& provider, Integer count, Variant& recsOut,
                                     Integer options, const Variant& commandText, Variant& params,
                                     Variant& ownerData) {
  RequireSession("AS_GetRecords");
  // Client SQL in CommandText is never run: each provider has its own SELECT.
  int written = 0;
  // The provider counts into a plain int, copied to recsOut only after it returns; if it raises,
  // recsOut keeps the caller's value.
  Variant packet = providers_->Find(provider).GetRecords(session_, count, written, options);
  recsOut = written;
  return packet;
}

Variant SessionModule::AS_ApplyUpdates(const AnsiString& provider, const Variant& delta, Integer maxErrors,
                                       Variant& errorCount, Variant& ownerData) {
  RequireSession("AS_ApplyUpdates");
  int errors = 0;
  Variant result = providers_->Find(provider).ApplyUpdates(session_, delta, maxErrors, errors);
  errorCount = errors;
  return result;
}

Variant SessionModule::AS_DataRequest(const AnsiString& provider, const Variant& data) {
  RequireSession("AS_DataRequest");
  return providers_->Find(provider).DataRequest(session_, data);
}

Variant SessionModule::AS_GetParams(const AnsiString& provider, Variant& ownerData) {
  RequireSession("AS_GetParams");
  // The result is dropped: the lookup is made only because Find raises for an unknown name. A
  // known provider answers with no parameters.
  providers_->Find(provider);
  return Variant();
}

Variant SessionModule::AS_GetProviderNames() {
  RequireSession("AS_GetProviderNames");
  return providers_->Names();
}

// --- RemoteDataModule ----------------------------------------------------------

RemoteDataModule::RemoteDataModule(const Storage& storage) : SessionModule({storage, {}, true}) {
  // The context built above has an empty ticket and is marked in-process, so HostSessionValid does
  // not ask the host. The base constructor has already published the common methods.
  PublishMethods();
}

RemoteDataModule::RemoteDataModule(SessionContext context) : SessionModule(std::move(context)) {
  PublishMethods();
}

void RemoteDataModule::PublishMethods() {
  Publish({vcl::AutoMethod("SvrData", &RemoteDataModule::SvrData),
           vcl::AutoMethod("WhatIs", &RemoteDataModule::WhatIs),
           vcl::AutoMethod("GetRecCount", &RemoteDataModule::GetRecCount),
           vcl::AutoMethod("GetBaseLimitedRecs", &RemoteDataModule::GetBaseLimitedRecs),
           vcl::AutoMethod("GetFormat", &RemoteDataModule::GetFormat),
           vcl::AutoMethod("SetIsSeq", &RemoteDataModule::SetIsSeq),
           vcl::AutoMethod("SetTopRow", &RemoteDataModule::SetTopRow),
           vcl::AutoMethod("LoadTable", &RemoteDataModule::LoadTable),
           vcl::AutoMethod("InsertConTable", &RemoteDataModule::InsertConTable),
           vcl::AutoMethod("DeleteConTable", &RemoteDataModule::DeleteConTable),
           vcl::AutoMethod("ChangeConName", &RemoteDataModule::ChangeConName)});
}

// Runs at each accepted Connect, so a new login starts with fresh providers. GetRecCount looks up
// "pvdMain" by this name, so the two must agree.
void RemoteDataModule::AddProviders(ProviderSet& providers) {
  providers.Add("pvdMain", MakeMainProvider());
  providers.Add("pvdColor", MakeColorProvider());
  providers.Add("pvdConSave", MakeConSaveProvider());
}

// Returns the client's settings as one text of name=value lines, each ended by CR LF, for example
// "M11_TABLE=BOMTA". A user without a group or rights row gets empty values, not an error.
AnsiString RemoteDataModule::SvrData() {
  Database& db = RequireSession("SvrData");
  const std::string& user = Session().user;
  const std::string& company = Session().company;
  std::string group, rights, controls;
  auto rows = db.Query("SELECT MA003 FROM ADMMA WHERE MA001 = ?", {user});
  if (!rows.empty()) group = vcl::VarToStr(rows[0][0]);
  rows = db.Query("SELECT MG003, MG004 FROM ADMMG WHERE MG001 = ? AND MG002 = ? AND COMPANY = ?",
                  {user, Program(), company});
  if (!rows.empty()) {
    rights = vcl::VarToStr(rows[0][0]);
    controls = vcl::VarToStr(rows[0][1]);
  }
  // The row's existence alone gives BaseLimited=Y. Its condition may still be blank, in which case
  // GetBaseLimitedRecs applies no limit.
  bool limited = !db.Query("SELECT 1 FROM ADMMG WHERE MG001 = ? AND MG002 = 'BASELIMIT' AND COMPANY = ?",
                           {user, company})
                      .empty();
  const std::pair<const char*, std::string> settings[] = {
      {"M11_TABLE", "BOMTA"},
      {"M11_KEY", "TA001,TA002"},
      {"M11_SELECT", MainSelectText()},
      {"D11_TABLE", "BOMTB"},
      {"D11_KEY", "TB001,TB002,TB003"},
      {"D11_SELECT", DetailSelectText()},
      {"F11_TABLE", "BOMTC"},
      {"F11_KEY", "TC001,TC002,TC003,TC004"},
      {"H11_KEY", "TL001,TL002,TL003,TL004,TL005"},
      {"H11_TABLE", "BOMTL"},
      {"G11_TABLE", "BOMTC"},
      {"USER_GROUP", group},
      {"EX_POWER", controls},
      {"GROUP_LIST", group.empty() ? std::string() : "'" + group + "'"},
      {"POWER_DATA", rights},
      {"MAX_RECORD", std::to_string(kMaxRecord)},
      {"BaseLimited", limited ? "Y" : "N"},
  };
  std::string text;
  for (const auto& [name, value] : settings) text += std::string(name) + "=" + value + "\r\n";
  return text;
}

Variant RemoteDataModule::WhatIs(const AnsiString& what) {
  RequireSession("WhatIs");
  // Questions are matched without regard to case. SEQNO is empty until an apply has numbered a new
  // head, and Connect clears it.
  const std::string key = vcl::UpperCase(what);
  if (key == "TODAY") return Variant(AnsiString(Today()));
  if (key == "SQLTYPE") return Variant(Integer(1));
  if (key == "SEQNO") return Variant(AnsiString(Session().lastSeqNo));
  throw EOleError("WhatIs: unknown question '" + what.substr(0, 40) + "'");
}

Integer RemoteDataModule::GetRecCount() {
  RequireSession("GetRecCount");
  return static_cast<Integer>(Providers().Find("pvdMain").RecordCount());
}

// Returns [n, [key texts]] for the rows of one level that meet the client's condition and whose
// item the user's base-data limit permits. Raises for an unknown level or a user without the query
// right.
Variant RemoteDataModule::GetBaseLimitedRecs(const AnsiString& prefix, const AnsiString& condition,
                                             Integer count) {
  Database& db = RequireSession("GetBaseLimitedRecs");
  std::string p = vcl::UpperCase(prefix);
  // "d11_" and "D11" both select the D11 level.
  if (!p.empty() && p.back() == '_') p.pop_back();
  const LimitedLevel* level = nullptr;
  for (const auto& l : kLimitedLevels)
    if (p == l.prefix) level = &l;
  if (!level) throw EOleError("GetBaseLimitedRecs: unknown level '" + prefix.substr(0, 10) + "'");
  RequireQueryRight(db, Session().user, Session().company, level->table, "GetBaseLimitedRecs");
  const TableDef* table = FindTable(level->table);
  auto limits = db.Query("SELECT MG003 FROM ADMMG WHERE MG001 = ? AND MG002 = 'BASELIMIT' AND COMPANY = ?",
                         {Session().user, Session().company});
  std::string limit = limits.empty() ? std::string() : vcl::Trim(vcl::VarToStr(limits[0][0]));
  std::string t = table->name;
  std::string keys;
  // COMPANY is left out because the WHERE below fixes it to the session's. The loop that builds
  // the texts must skip it in the same way.
  for (const auto& k : table->key)
    if (k != "COMPANY") keys += (keys.empty() ? "" : ", ") + t + "." + k;
  // A constant true condition, so the AND below stays valid SQL when there is no limit.
  std::string permitted = "1";
  if (!limit.empty()) {
    // The limit is stored text that gets spliced into the statement, so it goes through the guard
    // before it is used.
    SqlGuard::CheckCondition(limit);
    // A row with no item passes. Otherwise its item must exist in INVMB for the row's own company
    // and meet the limit there, so an item missing from INVMB is excluded too.
    permitted = "(" + t + "." + level->itemColumn + " IS NULL OR " + t + "." + level->itemColumn +
                " = '' OR EXISTS (SELECT 1 FROM INVMB WHERE INVMB.MB001 = " + t + "." + level->itemColumn +
                " AND INVMB.COMPANY = " + t + ".COMPANY AND (" + limit + ")))";
  }
  std::string sql = "SELECT " + keys + " FROM " + t + " WHERE " +
                    SqlGuard::WrapCondition(condition, t + ".COMPANY = ?") + " AND " + permitted +
                    " ORDER BY " + keys;
  Rows rows = SqlGuard(Session().database).Query(db, sql, {Variant(AnsiString(Session().company))});
  std::vector<Variant> texts;
  for (const auto& row : rows) {
    std::string text;
    // Counts the selected columns, not the key columns: it moves on only for keys other than
    // COMPANY, in step with the SELECT list.
    size_t i = 0;
    for (const auto& k : table->key) {
      if (k == "COMPANY") continue;
      std::string v = vcl::VarToStr(row[i++]);
      const ColumnDef* c = table->Find(k);
      // Keys of kind 'T' are padded with blanks to their declared size, then joined by "-". With
      // sizes 4 and 3, "A1" and "7" give "A1  -7  ".
      if (c && c->kind == 'T' && int(v.size()) < c->size) v.append(size_t(c->size) - v.size(), ' ');
      text += (text.empty() ? "" : "-") + v;
    }
    texts.push_back(Variant(AnsiString(text)));
  }
  (void)count;
  // The elements of a braced list are evaluated left to right, so the size is read before texts is
  // moved from. Swapping them would report 0.
  return vcl::VarArrayOf({Variant(Integer(texts.size())), vcl::VarArrayOf(std::move(texts))});
}

Variant RemoteDataModule::GetFormat(const AnsiString& company, const AnsiString& program) {
  Database& db = RequireSession("GetFormat");
  // Case is ignored in this comparison, so the query below uses the session's spelling of the
  // company, not the client's.
  if (!vcl::SameText(company, Session().company))
    throw EOleError("GetFormat: company '" + company.substr(0, 10) + "' is not the session's");
  // The user customisation document of the company and program.
  auto rows =
      db.Query("SELECT UF002 FROM ADMUF WHERE UF001 = ? AND COMPANY = ?", {program, Session().company});
  std::string text = rows.empty() ? std::string() : vcl::VarToStr(rows[0][0]);
  // The stored bytes are read as code page 936 and returned as wide text; without a stored
  // document the result is an empty string, not an error.
  return Variant(vcl::AnsiToWide(text, 936));
}

void RemoteDataModule::SetIsSeq(bool on) {
  RequireSession("SetIsSeq");
  Session().autoNumber = on;
}

void RemoteDataModule::SetTopRow(Integer rows) {
  RequireSession("SetTopRow");
  // Zero and negative values both become 0, meaning no limit of its own; larger requests are cut
  // to SqlGuard::kMaxRows.
  Session().topRows = rows > 0 ? std::min<Integer>(rows, Integer(SqlGuard::kMaxRows)) : 0;
}

// Refuses any user but the session's, then returns the session's own spelling. A client sending
// another letter case thus still reaches the same CONSAVE rows.
std::string RemoteDataModule::SchemeUser(const Variant& args, int index, const char* method) {
  std::string user = SchemeText(args, index);
  if (!vcl::SameText(user, Session().user))
    throw EOleError(std::string(method) + ": the schemes of another user are not this session's");
  return Session().user;
}

// Only records whose schemes pvdConSave will serve; no rows are read here. A refused user raises
// before the assignment, so the earlier choice stays.
Variant RemoteDataModule::LoadTable(const Variant& args) {
  RequireSession("LoadTable");
  Session().schemeUser = SchemeUser(args, 0, "LoadTable");
  Session().schemeProgram = SchemeText(args, 1);
  return Variant();
}

// Saves a scheme from [name, user, date, program, text, page, replace]. Returns an empty string on
// success or a message for the user; another user's name raises instead.
AnsiString RemoteDataModule::InsertConTable(const Variant& args) {
  Database& db = RequireSession("InsertConTable");
  const std::string name = SchemeText(args, 0), date = SchemeText(args, 2), program = SchemeText(args, 3),
                    text = SchemeText(args, 4);
  const std::string user = SchemeUser(args, 1, "InsertConTable");
  const int page = vcl::StrToIntDef(Element(args, 5), 0);
  // Accepts the flag as text or as a number, where true may arrive as -1 or 1. Anything else,
  // including a missing element, means do not replace.
  const bool replace =
      vcl::SameText(Element(args, 6), "True") || Element(args, 6) == "-1" || Element(args, 6) == "1";
  if (vcl::Trim(name).empty()) return "方案名不可空白";
  if (name.size() > kMaxSchemeName) return "方案名 " + name + " 超过 20 个字符";
  if (text.size() > kMaxSchemeText)
    return "方案 " + name + " 的条件超过 " + std::to_string(kMaxSchemeText) + " 字节";
  const std::vector<Variant> key = {name, user, program, Session().company};
  // The existence test and the write that depends on it share one transaction.
  Transaction tx(db);
  bool exists =
      !db.Query(
             "SELECT 1 FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ? AND COMPANY = ?",
             key)
           .empty();
  if (exists && !replace) return "方案名 " + name + " 已存在";
  const std::string day = StoredDate(date);
  if (exists) {
    // CREATOR and CREATE_DATE stay as first saved; the change is recorded in MODIFIER and
    // MODI_DATE, and FLAG moves on by one.
    db.Exec(
        "UPDATE CONSAVE SET VCONDITION = ?, ActivePage = ?, MODIFIER = ?, MODI_DATE = ?, FLAG = FLAG + 1"
        " WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ? AND COMPANY = ?",
        {text, page, user, day, name, user, program, Session().company});
  } else {
    // The group is looked up in ADMMA within the statement, so a user without a row there gets a
    // null USR_GROUP. FLAG starts at 1.
    db.Exec(
        "INSERT INTO CONSAVE (COMPANY, CREATOR, USR_GROUP, CREATE_DATE, FLAG, NCONDITION, PROGRAMME, "
        "VCONDITION,"
        " ActivePage) VALUES (?, ?, (SELECT MA003 FROM ADMMA WHERE MA001 = ?), ?, 1, ?, ?, ?, ?)",
        {Session().company, user, user, day, name, program, text, page});
  }
  tx.Commit();
  return "";
}

AnsiString RemoteDataModule::DeleteConTable(const Variant& args) {
  Database& db = RequireSession("DeleteConTable");
  const std::string name = SchemeText(args, 0), program = SchemeText(args, 2);
  const std::string user = SchemeUser(args, 1, "DeleteConTable");
  Transaction tx(db);
  int n =
      db.Exec("DELETE FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ? AND COMPANY = ?",
              {name, user, program, Session().company});
  // No matching scheme is reported as a message, and the method leaves without committing.
  if (n == 0) return "方案 " + name + " 不存在";
  tx.Commit();
  return "";
}

AnsiString RemoteDataModule::ChangeConName(const Variant& oldKey, const Variant& newKey) {
  Database& db = RequireSession("ChangeConName");
  const std::string oldName = SchemeText(oldKey, 0), program = SchemeText(oldKey, 2);
  const std::string newName = SchemeText(newKey, 0);
  const std::string user = SchemeUser(oldKey, 1, "ChangeConName");
  // Called only for its check: the new key must name the session's user too, or it raises.
  SchemeUser(newKey, 1, "ChangeConName");
  if (!vcl::SameText(SchemeText(newKey, 2), program)) return "方案只能在同一程序内改名";
  if (vcl::Trim(newName).empty()) return "方案名不可空白";
  if (newName.size() > kMaxSchemeName) return "方案名 " + newName + " 超过 20 个字符";
  // Must come before the duplicate test, which would otherwise find the scheme itself and report
  // its own name as taken.
  if (newName == oldName) return "";
  Transaction tx(db);
  if (!db.Query(
             "SELECT 1 FROM CONSAVE WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ? AND COMPANY = ?",
             {newName, user, program, Session().company})
           .empty())
    return "方案名 " + newName + " 已存在";
  // The old key still selects the row; a count of 0 means there was no such scheme, which the next
  // line reports.
  int n = db.Exec(
      "UPDATE CONSAVE SET NCONDITION = ? WHERE NCONDITION = ? AND CREATOR = ? AND PROGRAMME = ? AND COMPANY "
      "= ?",
      {newName, oldName, user, program, Session().company});
  if (n == 0) return "方案 " + oldName + " 不存在";
  tx.Commit();
  return "";
}

}  // namespace appserver
