// The remote data module "RazoroDesk.Services": the workstation host's own
// session with the application server. The host logs a user in with a
// password (Login); every other member answers only after an accepted login
// and serves the host's service objects from the user's company database:
// the validator, the counter's server functions and system information, the
// lookup windows' rows, the message catalogue, the user's programs and
// rights.
//
// An accepted login is remembered in HostSessions by the client's address
// for as long as the host's session lasts, so that the application server
// can accept a plug-in's later Connect from the same address
// (HostSessions::Accepts).
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include "platform/automation/Automation.h"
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

// The host logins of one server, by client address, shared by all sessions.
class HostSessions {
 public:
  // An accepted login of the host from address; counted, so that two host
  // sessions of the same login are both remembered.
  void Remember(const std::string& address, const std::string& user, const std::string& company,
                const std::string& database);
  // The end of one such session.
  void Forget(const std::string& address, const std::string& user, const std::string& company,
              const std::string& database);
  // True while a host session of that user, company and database is open
  // from address (all compared exactly, as the login compares them).
  bool Accepts(const std::string& address, const std::string& user, const std::string& company,
               const std::string& database) const;
  // The same for any database of the company.
  bool Accepts(const std::string& address, const std::string& user, const std::string& company) const;
  int Count() const;

 private:
  using Key = std::tuple<std::string, std::string, std::string, std::string>;
  static Key MakeKey(const std::string& address, const std::string& user, const std::string& company,
                     const std::string& database);
  mutable std::mutex mutex_;
  std::map<Key, int> logins_;
};

// The server's host logins: the sessions of the class registered as
// kHostServicesProgID, which is also the server's host-session check
// (ServerClasses.h) for the application modules' Connect.
HostSessions& ServerHostSessions();

class HostServicesModule : public vcl::TAutoObject {
 public:
  // clientAddress: the numeric address of the connected client.
  HostServicesModule(const Storage& storage, HostSessions& sessions, std::string clientAddress);
  ~HostServicesModule() override;

  // kLoginAccepted when the user exists, is active, belongs to the company
  // and the password matches; a new login replaces an earlier one. An
  // unknown or malformed database name raises EOleError naming it.
  vcl::Integer Login(const vcl::AnsiString& user, const vcl::AnsiString& password,
                     const vcl::AnsiString& company, const vcl::AnsiString& database);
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

  bool LoggedIn() const { return services_ != nullptr; }

 private:
  HostServices& Require(const char* member);
  void EndSession();

  const Storage& storage_;
  HostSessions& sessions_;
  std::string address_;
  std::unique_ptr<Database> db_;
  std::unique_ptr<HostServices> services_;
  std::string user_, company_, database_;
};

}  // namespace appserver
