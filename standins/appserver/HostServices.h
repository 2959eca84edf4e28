// The data behind the host's services, as plain functions over one session's
// database: the validator (CheckValue, QueryData, QueryMaxSeq), the counter's
// named server functions and system information, the lookup windows' rows,
// the message catalogue and the host's login.
//
// Check answers are variant arrays: one row [v0, v1, ...] for a value check,
// an array of such rows for a list check (ADMMQ "02") and for QueryData.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "standins/appserver/SqlGuard.h"
#include "standins/appserver/Storage.h"

namespace appserver {

struct SessionIdentity {
  std::string user;
  std::string company;
  std::string database;
  // The host's edition of the plug-in ("9.0" or "5.0"): a few checks answer
  // in the shape that edition reads.
  std::string edition = "9.0";
};

class HostServices {
 public:
  // The most bytes of one saved setting (SetUserDefine).
  static constexpr size_t kMaxSettingText = 256 * 1024;

  // Scopes the connection's client SQL to the identity's company and user.
  HostServices(Database& db, SessionIdentity identity);

  // The row that the check (table or check name, two-digit code) finds for
  // the parameters; nullopt when nothing is found. An unknown check raises
  // EDatabaseError naming it.
  std::optional<Variant> CheckValue(std::string_view table, std::string_view code, const Variant& params);
  // The host's edition ("9.0" or "5.0"; anything else raises EOleError).
  void SetEdition(std::string_view edition);
  const std::string& Edition() const { return id_.edition; }
  // All rows of a check as an array of row arrays (empty array when none).
  Variant QueryData(std::string_view table, std::string_view code, const Variant& params);
  // The next document number for the document type in keyValues[0] and the
  // document date (YYYYMMDD); nullopt for a type that is numbered by hand or
  // unknown. keyFields names the type and number columns ("TA001,TA002,").
  std::optional<std::string> QueryMaxSeq(std::string_view table, std::string_view keyFields,
                                         const Variant& keyValues, std::string_view dateText);

  // The counter's named server functions; params as the client sends them.
  Variant GetCounter(std::string_view name, const Variant& params);
  // System parameters: a two-row array, names in row 0 and values in row 1.
  Variant GetSysInfo();
  // Rows of a lookup window: an array of row arrays, Empty when none.
  Variant F2GetData(std::string_view name, std::string_view code, const Variant& params);
  // The message text by kind letter ("T" asks for "E") and six-digit number;
  // a code without a text answers a text that names the code.
  AnsiString GetMessage(std::string_view kind, std::string_view number);

  // The host's login: the user exists, is active, belongs to the company and
  // the password matches its stored hash.
  static bool CheckLogin(Database& db, std::string_view user, std::string_view password,
                         std::string_view company);
  // The user exists, is active and belongs to the company.
  static bool UserInCompany(Database& db, std::string_view user, std::string_view company);

 private:
  Rows Run(std::string_view sql, const Variant& params, int paramCount);
  // QueryUDFData: [expression, "", database, "N", source values]; only a
  // valid stored rule's expression of the session's company runs, its
  // sources bound as parameters, read-only under the guard.
  Variant ComputedFieldValue(const Variant& params);

  Database& db_;
  SessionIdentity id_;
  SqlGuard guard_;
  // The checks' statements, prepared once per session (their texts are the
  // host's own, a few dozen).
  std::map<std::string, std::unique_ptr<Statement>, std::less<>> prepared_;
};

}  // namespace appserver
