// The transaction manager "Quorvane.TxnManager": confirms and unconfirms a
// change order in one write transaction, changing the bill of materials
// (BillChange.h). The client library "QuorvaneC.Class1" forwards the
// program's calls to it, in process or over the socket.
//
//   DoIt2(Request, Params)   runs the transaction; True on success
//   DoCheck(Request, Params) the same checks, nothing changed
//   ReturnSeq, ErrorCode, ResultDesc, ErrorDescript   the last call's answer
//   CloseCOM()               ends the use of the object
//
// Params: [the transaction object's ProgID, the program id]; only this
// object ("Quorvane.TxnManager") and the program "DIZO27" are served.
// Request: [ "TXN" + program id, company, "S", user, "", detail, interface
// code page, system code page, database code page (, program-master flag)]
// (ten elements, nine from edition 5.0); detail: ["", "N", "DO" or "UNDO",
// TA001, TA002, FLAG, "", confirm date YYYYMMDD (none: the document's own
// date stays), program id].
//
// The call runs in the database of the request's user and company: over a
// socket only while the ticket the connection presented is that of the
// host's login of that user, company and database; in process when exactly
// one database holds the user in that company. The user needs the confirm
// (unconfirm) right on the document by its creator and group. Failures never raise: a refused transaction
// answers False with ErrorCode, ResultDesc ["E", code, [arguments]] and ErrorDescript (the message text): E
// 000004 without the user's confirm or unconfirm right, E 200129 with the reason when the document or the
// bill is not in the state the transaction needs. Any other failure (a malformed request, another object or
// program, no login, a database error) answers False with ErrorCode -1, ResultDesc Empty and the failure's
// text in ErrorDescript. Success: ReturnSeq empty, ErrorCode 0.
#pragma once

#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/db/Wire.h"
#include "standins/appserver/ServerClasses.h"

namespace appserver {

inline constexpr const char* kTxnManagerProgID = "Quorvane.TxnManager";

class TxnManager : public vcl::TAutoObject, public vcl::wire::ILoginState {
 public:
  explicit TxnManager(SessionContext context);

  // Over a socket, the connection is held to the pre-login limits until a
  // call has run under a login the host vouches for.
  bool LoggedIn() const override { return vouched_; }

  bool DoIt2(const vcl::Variant& request, const vcl::Variant& params);
  bool DoCheck(const vcl::Variant& request, const vcl::Variant& params);
  vcl::AnsiString ReturnSeq() { return returnSeq_; }
  vcl::Integer ErrorCode() { return errorCode_; }
  vcl::Variant ResultDesc() { return resultDesc_; }
  vcl::AnsiString ErrorDescript() { return errorDescript_; }
  void CloseCOM();

 private:
  struct Call;
  bool Run(const vcl::Variant& request, const vcl::Variant& params, bool commit);
  void Execute(const Call& call, bool commit);
  // The database of the login that the call runs under.
  std::string LoginDatabase(const std::string& user, const std::string& company) const;

  SessionContext context_;
  bool vouched_ = false;
  vcl::AnsiString returnSeq_;
  vcl::Integer errorCode_ = 0;
  vcl::Variant resultDesc_;
  vcl::AnsiString errorDescript_;
};

}  // namespace appserver
