// The transaction manager's client object "QuorvaneC.Class1", as the program
// creates it (late bound):
//
//   DoIt2(Request, Params)   runs the transaction on the server; True on success
//   DoCheck(Request, Params) the server's checks of it, nothing changed
//   ReturnSeq, ErrorCode, ResultDesc, ErrorDescript   the last call's answer
//   CloseCOM()               closes the connection
//
// Each call goes to the server class "Quorvane.TxnManager" (its arguments
// and answers are the server's, see standins/appserver/TxnManager.h) of the
// application server that the client configuration names: the registry's
// HKEY_LOCAL_MACHINE\Software\Vad\Zarada "ClientPath", its "ZaradaC.ini",
// [Server Information] ComputerName (the first of a list separated by ";")
// and ServerPort (default 211). The address "127.0.0.1" loads the server in
// process (the platform's socket connection does so). A server that cannot
// be reached, a missing configuration or a lost connection is a failure
// answer (False, ErrorCode -1, ResultDesc Empty, ErrorDescript the reason),
// never an exception.
#pragma once

#include <memory>

#include "platform/automation/Automation.h"
#include "platform/db/SocketConnection.h"

namespace quorvane {

inline constexpr const char* kClientProgID = "QuorvaneC.Class1";
inline constexpr const char* kServerClass = "Quorvane.TxnManager";

class TQuorvaneClient : public vcl::TAutoObject {
 public:
  TQuorvaneClient();
  ~TQuorvaneClient() override;

  bool DoIt2(const vcl::Variant& request, const vcl::Variant& params);
  bool DoCheck(const vcl::Variant& request, const vcl::Variant& params);
  vcl::AnsiString ReturnSeq() { return returnSeq_; }
  vcl::Integer ErrorCode() { return errorCode_; }
  vcl::Variant ResultDesc() { return resultDesc_; }
  vcl::AnsiString ErrorDescript() { return errorDescript_; }
  void CloseCOM();

 private:
  bool Forward(const char* method, const vcl::Variant& request, const vcl::Variant& params);
  vcl::OleObject Server();

  std::unique_ptr<vcl::TSocketConnection> connection_;
  vcl::AnsiString returnSeq_;
  vcl::Integer errorCode_ = 0;
  vcl::Variant resultDesc_;
  vcl::AnsiString errorDescript_;
};

}  // namespace quorvane
