// The host's session with the application server: a socket connection to
// the remote data module "RazoroDesk.Services", the login of the user, and
// the host services' calls forwarded as they are.
#pragma once

#include <memory>

#include "platform/automation/Automation.h"
#include "platform/db/SocketConnection.h"

namespace razorodesk {

using vcl::AnsiString;
using vcl::OleObject;
using vcl::Variant;

inline constexpr const char* kServicesServerName = "RazoroDesk.Services";
inline constexpr int kCallTimeoutMs = 60 * 1000;

class TServerLink {
 public:
  TServerLink();
  ~TServerLink();

  // Connects to host:port (always over the socket, also for 127.0.0.1);
  // connecting and each call up to the login may take timeoutMs. Raises
  // ESocketConnectionError "The application server at host:port cannot be
  // reached: REASON" (the address named once) when it is down or silent.
  void Connect(const AnsiString& host, int port, int timeoutMs = 10000);
  bool Connected() const;
  void Disconnect();

  // True when the server accepts the login; the identity is kept, the
  // plug-in's edition is named to the server's host services (their checks
  // answer in its shape), and later calls may take up to kCallTimeoutMs.
  bool Login(const AnsiString& user, const AnsiString& password, const AnsiString& company,
             const AnsiString& database, const AnsiString& edition = "9.0");
  bool LoggedIn() const { return loggedIn_; }
  const AnsiString& User() const { return user_; }
  const AnsiString& Company() const { return company_; }
  const AnsiString& Database() const { return database_; }
  const AnsiString& Host() const { return host_; }
  int Port() const { return port_; }

  // The remote module (calls raise EOleError when not connected).
  OleObject Services() const;

 private:
  std::unique_ptr<vcl::TSocketConnection> conn_;
  AnsiString host_;
  int port_ = 0;
  bool loggedIn_ = false;
  AnsiString user_, company_, database_;
};

}  // namespace razorodesk
