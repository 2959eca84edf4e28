/*
 * Lets a workstation host log in with a password over the socket and answers its queries from the
 * database opened by that login. Login opens the database, waits as long as the throttle asks,
 * checks the password, then builds the HostServices object and issues a ticket in the shared
 * HostSessions. The other published members pass through Require, so they raise an error until
 * services_ exists; they then forward to that object or query db_ directly. A ticket lasts until
 * the next Login or the module's destruction, and the check installed at start-up looks tickets up
 * in the same HostSessions.
 */
#include "standins/appserver/HostServicesModule.h"

#include <unistd.h>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "standins/appserver/HostServices.h"
#include "standins/appserver/LoginThrottle.h"
#include "standins/appserver/PasswordHash.h"
#include "standins/appserver/ServerClasses.h"

namespace appserver {

using vcl::AnsiString;
using vcl::EOleError;
using vcl::Integer;
using vcl::Variant;

Integer PermissionBitsOf(const std::string& rightsText) {
  // P3 is the fourth comma-separated part.
  std::string p3;
  size_t pos = 0;
  // Each pass moves pos just behind the next comma, so after three passes it stands at the start
  // of P3. A text with fewer than three commas grants nothing.
  for (int part = 0; part < 3; ++part) {
    pos = rightsText.find(',', pos);
    if (pos == std::string::npos) return 0;
    ++pos;
  }
  p3 = rightsText.substr(pos);
  p3 = p3.substr(0, p3.find(','));
  // A position beyond the end of P3 counts as not granted, so a short text needs no padding. For
  // "a,b,c,YNNY" positions 1 and 4 are granted, which gives kRightQuery | kRightConfirm = 0x04 |
  // 0x20 = 0x24.
  auto granted = [&](size_t position) { return position <= p3.size() && p3[position - 1] == 'Y'; };
  const struct {
    size_t position;
    Integer bit;
  } map[] = {{9, kRightAdd},   {3, kRightDelete},  {1, kRightQuery},     {2, kRightEdit},
             {6, kRightPrint}, {4, kRightConfirm}, {5, kRightUnconfirm}, {12, kRightInvalidate}};
  Integer bits = 0;
  for (const auto& m : map)
    if (granted(m.position)) bits |= m.bit;
  return bits;
}

// ---------------------------------------------------------------------------

std::string HostSessions::Issue(const std::string& user, const std::string& company,
                                const std::string& database) {
  // The ticket is drawn before the lock is taken, so other sessions do not wait for the random
  // source.
  std::string ticket = RandomTicket();
  std::lock_guard<std::mutex> lock(mutex_);
  tickets_[ticket] = {user, company, database};
  return ticket;
}

void HostSessions::Revoke(const std::string& ticket) {
  std::lock_guard<std::mutex> lock(mutex_);
  tickets_.erase(ticket);
}

bool HostSessions::Holds(const std::string& ticket, const std::string& user, const std::string& company,
                         const std::string& database) const {
  // A module that is not logged in has an empty ticket_ and user_, so empty values must never
  // match.
  if (ticket.empty() || user.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tickets_.find(ticket);
  // All three values must equal the stored ones exactly, including case. The database was stored
  // in the form Storage::CheckName returned to Login.
  return it != tickets_.end() && it->second == std::tuple(user, company, database);
}

int HostSessions::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(tickets_.size());
}

HostSessions& ServerHostSessions() {
  // Built by the first caller. The modules and the installed check share this one object, which is
  // how a ticket issued by one session is found from another.
  static HostSessions sessions;
  return sessions;
}

namespace {
// Served over the socket only.
const ServerClassRegistrar registrar(kHostServicesProgID, [](const SessionContext& c) -> vcl::IDispatchPtr {
  return std::make_shared<HostServicesModule>(c.storage, ServerHostSessions(), c.peerAddress);
});
// The constant exists only for its initialiser, which installs the check during static
// initialisation.
const bool checkInstalled = [] {
  SetHostSessionCheck([](const std::string& ticket, const std::string& user, const std::string& company,
                         const std::string& database) {
    return ServerHostSessions().Holds(ticket, user, company, database);
  });
  return true;
}();
}  // namespace

// ---------------------------------------------------------------------------

HostServicesModule::HostServicesModule(const Storage& storage, HostSessions& sessions,
                                       std::string clientAddress)
    : storage_(storage), sessions_(sessions), address_(std::move(clientAddress)) {
  using M = HostServicesModule;
  Publish({vcl::AutoMethod("Login", &M::Login), vcl::AutoMethod("SetEdition", &M::SetEdition),
           vcl::AutoMethod("UserName", &M::UserName),
           vcl::AutoMethod("Programs", &M::Programs), vcl::AutoMethod("Ticket", &M::Ticket),
           vcl::AutoMethod("Rights", &M::Rights), vcl::AutoMethod("CheckValue", &M::CheckValue),
           vcl::AutoMethod("QueryData", &M::QueryData), vcl::AutoMethod("QueryMaxSeq", &M::QueryMaxSeq),
           vcl::AutoMethod("GetCounter", &M::GetCounter), vcl::AutoMethod("GetSysInfo", &M::GetSysInfo),
           vcl::AutoMethod("F2GetData", &M::F2GetData), vcl::AutoMethod("GetMessage", &M::GetMessage)});
}

HostServicesModule::~HostServicesModule() { EndSession(); }

void HostServicesModule::EndSession() {
  // services_ is the mark of an accepted login, and the ticket must be revoked before ticket_ is
  // cleared. Calling this without a login, or twice, does no harm.
  if (services_) sessions_.Revoke(ticket_);
  ticket_.clear();
  // services_ was built on *db_, so it goes before the database does.
  services_.reset();
  db_.reset();
  user_.clear();
  company_.clear();
  database_.clear();
}

Integer HostServicesModule::Login(const AnsiString& user, const AnsiString& password,
                                  const AnsiString& company, const AnsiString& database) {
  // The earlier login ends before the new one is checked, so a rejected or failing Login leaves
  // the module logged out and its old ticket revoked.
  EndSession();
  if (user.empty() || company.empty() || database.empty()) return kLoginRejected;
  std::unique_ptr<Database> db;
  try {
    db = storage_.Open(database);
  } catch (const vcl::Exception& e) {
    throw EOleError("Login: database '" + database.substr(0, 40) + "': " + e.Message);
  }
  LoginThrottle& throttle = ServerLoginThrottle();
  // The wait comes before the password check and so also delays a correct password. DelayMs has
  // released the throttle's lock by now, so only this thread sleeps.
  if (const int wait = throttle.DelayMs(user, address_); wait > 0) usleep(useconds_t(wait) * 1000);
  if (!HostServices::CheckLogin(*db, user, password, company)) {
    throttle.Failed(user, address_);
    LogLoginLine("login of user '" + user.substr(0, 40) + "' to company '" + company.substr(0, 20) +
                 "' from " + (address_.empty() ? std::string("this process") : address_) + " refused");
    return kLoginRejected;
  }
  throttle.Succeeded(user, address_);
  // The database moves into the member first because services_ is built on *db_ and must find it
  // alive for as long as the login lasts.
  db_ = std::move(db);
  services_ = std::make_unique<HostServices>(*db_, SessionIdentity{user, company, database});
  user_ = user;
  company_ = company;
  database_ = Storage::CheckName(database);
  // Issued last, when the user, company and checked database name that the ticket stands for are
  // all set.
  ticket_ = sessions_.Issue(user_, company_, database_);
  return kLoginAccepted;
}

// The edition is handed to the current services_ object. Login builds a new one, so the edition
// has to be set again after each login.
void HostServicesModule::SetEdition(const AnsiString& edition) { Require("SetEdition").SetEdition(edition); }

HostServices& HostServicesModule::Require(const char* member) {
  if (!services_) throw EOleError(std::string(member) + ": the host has not logged in (Login)");
  return *services_;
}

AnsiString HostServicesModule::Ticket() {
  // Called only for its check: without a login this raises an error instead of returning an empty
  // ticket.
  Require("Ticket");
  return ticket_;
}

AnsiString HostServicesModule::UserName() {
  Require("UserName");
  auto rows = db_->Query("SELECT MA002 FROM ADMMA WHERE MA001=?", {user_});
  return rows.empty() ? AnsiString() : vcl::VarToStr(rows[0][0]);
}

Variant HostServicesModule::Programs() {
  Require("Programs");
  // The left join keeps a granted program that has no ADMMB row; its two name columns are then
  // null.
  auto rows = db_->Query(
      "SELECT G.MG002, B.MB002, B.MB014, G.MG003 FROM ADMMG G LEFT JOIN ADMMB B ON B.MB001=G.MG002 "
      "AND B.COMPANY=G.COMPANY WHERE G.MG001=? AND G.COMPANY=? ORDER BY G.MG002",
      {user_, company_});
  if (rows.empty()) return Variant();
  std::vector<Variant> out;
  for (const auto& r : rows)
    out.push_back(
        vcl::VarArrayOf({Variant(vcl::VarToStr(r[0])), Variant(vcl::VarToStr(r[1])),
                         Variant(vcl::VarToStr(r[2])), Variant(PermissionBitsOf(vcl::VarToStr(r[3])))}));
  return vcl::VarArrayOf(out);
}

Integer HostServicesModule::Rights(const AnsiString& program) {
  Require("Rights");
  // Only the argument is put in upper case, so "abc01" finds a row stored as "ABC01", but a stored
  // id with lower-case letters is not found.
  auto rows = db_->Query("SELECT MG003 FROM ADMMG WHERE MG001=? AND MG002=UPPER(?) AND COMPANY=?",
                         {user_, program, company_});
  return rows.empty() ? 0 : PermissionBitsOf(vcl::VarToStr(rows[0][0]));
}

bool HostServicesModule::CheckValue(const AnsiString& table, const AnsiString& code, const Variant& params,
                                    Variant& result) {
  auto found = Require("CheckValue").CheckValue(table, code, params);
  // result is overwritten on a miss too, so the caller never sees a value left from an earlier
  // call.
  result = found ? *found : Variant();
  return found.has_value();
}

bool HostServicesModule::QueryData(const AnsiString& table, const AnsiString& code, const Variant& params,
                                   Variant& result) {
  result = Require("QueryData").QueryData(table, code, params);
  // An array without elements has a high bound below its low bound, such as 0 and -1, and counts
  // as no rows, like a result that is no array.
  return result.IsArray() && result.HighBound(1) >= result.LowBound(1);
}

bool HostServicesModule::QueryMaxSeq(const AnsiString& table, const AnsiString& keyFields,
                                     const Variant& keyValues, const AnsiString& dateText, Variant& number) {
  auto next = Require("QueryMaxSeq").QueryMaxSeq(table, keyFields, keyValues, dateText);
  // Without a next number the caller gets an empty string, not an Empty variant.
  number = next ? Variant(AnsiString(*next)) : Variant(AnsiString());
  return next.has_value();
}

Variant HostServicesModule::GetCounter(const AnsiString& name, const Variant& params) {
  return Require("GetCounter").GetCounter(name, params);
}

Variant HostServicesModule::GetSysInfo() { return Require("GetSysInfo").GetSysInfo(); }

Variant HostServicesModule::F2GetData(const AnsiString& name, const AnsiString& code, const Variant& params) {
  return Require("F2GetData").F2GetData(name, code, params);
}

AnsiString HostServicesModule::GetMessage(const AnsiString& kind, const AnsiString& number) {
  return Require("GetMessage").GetMessage(kind, number);
}

}  // namespace appserver
