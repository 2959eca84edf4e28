// The remote data module "RazoroDesk.Services": the workstation host's own
// session with the application server. The host logs a user in with a
// password (Login); every other member answers only after an accepted login
// and serves the host's service objects from the user's company database:
// the validator, the counter's server functions and system information, the
// lookup windows' rows, the message catalogue, the user's programs and
// rights.
//
// An accepted login gets a ticket (random, held in memory by HostSessions)
// for as long as the host's session lasts; the host hands it to the
// plug-in's connections, which present it when they open their sessions, so
// that the application server accepts a plug-in's Connect of the same user,
// company and database (HostSessions::Holds) and ends it with the host's.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/automation/Automation.h"
#include "platform/db/Wire.h"
#include "standins/appserver/Storage.h"

namespace appserver {

class HostServices;

inline constexpr const char* kHostServicesProgID = "RazoroDesk.Services";

// Results of Login.
inline constexpr vcl::Integer kLoginAccepted = 0;
inline constexpr vcl::Integer kLoginRejected = 1;  // unknown user, wrong password or other company

// The permission bits the host hands a program (the controller's SetMode).
inline constexpr vcl::Integer kRightAdd = 0x01, kRightDelete = 0x02, kRightQuery = 0x04, kRightEdit = 0x08,
                              kRightPrint = 0x10, kRightConfirm = 0x20, kRightUnconfirm = 0x40,
                              kRightInvalidate = 0x80;
// The eight bits from a user's rights text (ADMMG.MG003: "P0,P1,P2,P3"):
// the command positions of P3 (1-based; 'Y' grants) 9 add, 3 delete, 1 query,
// 2 edit, 6 print, 4 confirm, 5 unconfirm, 12 invalidate.
vcl::Integer PermissionBitsOf(const std::string& rightsText);

// The host logins of one server by their tickets, shared by all sessions.
class HostSessions {
 public:
  // A new ticket (64 random hexadecimal digits) for an accepted login.
  std::string Issue(const std::string& user, const std::string& company, const std::string& database);
  // The end of the host session that holds ticket.
  void Revoke(const std::string& ticket);
  // True while ticket is that of a host session of exactly that user,
  // company and database.
  bool Holds(const std::string& ticket, const std::string& user, const std::string& company,
             const std::string& database) const;
  int Count() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::tuple<std::string, std::string, std::string>> tickets_;
};

// The server's host logins: the sessions of the class registered as
// kHostServicesProgID, which is also the server's host-session check
// (ServerClasses.h) for the application modules' Connect.
HostSessions& ServerHostSessions();

class HostServicesModule : public vcl::TAutoObject, public vcl::wire::ILoginState {
 public:
  // clientAddress: the numeric address of the connected client.
  HostServicesModule(const Storage& storage, HostSessions& sessions, std::string clientAddress);
  ~HostServicesModule() override;

  // kLoginAccepted when the user exists, is active, belongs to the company
  // and the password matches; a new login replaces an earlier one. An
  // unknown or malformed database name raises EOleError naming it.
  vcl::Integer Login(const vcl::AnsiString& user, const vcl::AnsiString& password,
                     const vcl::AnsiString& company, const vcl::AnsiString& database);
  // The host's edition of the plug-in ("9.0" or "5.0") for this login's
  // checks; EOleError before a login or for another edition.
  void SetEdition(const vcl::AnsiString& edition);
  // The ticket of the accepted login, for the plug-in's connections.
  vcl::AnsiString Ticket();
  // The logged-in user's name (ADMMA.MA002).
  vcl::AnsiString UserName();
  // The programs the user may run: an array of rows [program id, name,
  // English name, permission bits]; Empty when none.
  vcl::Variant Programs();
  // The user's permission bits for a program; 0 when it is not granted.
  vcl::Integer Rights(const vcl::AnsiString& program);

  // The validator: true and the answer in result when the check finds a row
  // (QueryData: every row, true when there is at least one).
  bool CheckValue(const vcl::AnsiString& table, const vcl::AnsiString& code, const vcl::Variant& params,
                  vcl::Variant& result);
  bool QueryData(const vcl::AnsiString& table, const vcl::AnsiString& code, const vcl::Variant& params,
                 vcl::Variant& result);
  // The next document number; false for a type numbered by hand.
  bool QueryMaxSeq(const vcl::AnsiString& table, const vcl::AnsiString& keyFields,
                   const vcl::Variant& keyValues, const vcl::AnsiString& dateText, vcl::Variant& number);
  // The counter.
  vcl::Variant GetCounter(const vcl::AnsiString& name, const vcl::Variant& params);
  vcl::Variant GetSysInfo();
  // The rows of a lookup window; Empty when none.
  vcl::Variant F2GetData(const vcl::AnsiString& name, const vcl::AnsiString& code,
                         const vcl::Variant& params);
  // A message text by kind letter and six-digit number.
  vcl::AnsiString GetMessage(const vcl::AnsiString& kind, const vcl::AnsiString& number);

  bool LoggedIn() const override { return services_ != nullptr; }

 private:
  HostServices& Require(const char* member);
  void EndSession();

  const Storage& storage_;
  HostSessions& sessions_;
  std::string address_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<HostServices> services_;
  std::string user_, company_, database_, ticket_;
};

}  // namespace appserver
