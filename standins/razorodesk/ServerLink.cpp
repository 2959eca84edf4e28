/*
 * Keeps one connection to the application server and the login made on it. Connect must come
 * first, then Login, which on success also hands the server's ticket to the platform through
 * SetLoginTicket; Services gives the remote module for further calls. That ticket lives outside
 * the object, so Disconnect and each new Login clear it.
 */
#include "standins/razorodesk/ServerLink.h"

#include "platform/rtl/Exceptions.h"

namespace razorodesk {

namespace {

// The platform's reason without the address it names itself, and with the
// time-out's length.
AnsiString Reason(AnsiString text, const AnsiString& where, int timeoutMs) {
  // The longer phrases go first: removing " at host:port" earlier would leave "(application
  // server)" behind, which would no longer match.
  for (const AnsiString& said : {"Cannot connect to the application server at " + where + ": ",
                                 " (application server at " + where + ")", " at " + where})
    for (size_t at; (at = text.find(said)) != std::string::npos;) text.erase(at, said.size());
  const AnsiString vague = "No answer within the time-out";
  // Rounded up to whole seconds: 2500 ms reads "3 s", and a limit under a second never reads "0
  // s".
  if (size_t at = text.find(vague); at != std::string::npos)
    text.replace(at, vague.size(), "no answer within " + std::to_string((timeoutMs + 999) / 1000) + " s");
  return text;
}

}  // namespace

TServerLink::TServerLink() = default;
TServerLink::~TServerLink() { Disconnect(); }

void TServerLink::Connect(const AnsiString& host, int port, int timeoutMs) {
  Disconnect();
  host_ = host;
  port_ = port;
  conn_ = std::make_unique<vcl::TSocketConnection>(nullptr);
  conn_->SetServerName(kServicesServerName);
  conn_->SetHost(host);
  conn_->SetPort(port);
  conn_->SetConnectTimeout(timeoutMs);
  conn_->SetCallTimeout(timeoutMs);
  try {
    conn_->Open();
  } catch (const vcl::Exception& e) {
    // Dropped before raising, so Connected() is false after a failed attempt.
    conn_.reset();
    const AnsiString where = host + ":" + std::to_string(port);
    throw vcl::ESocketConnectionError("The application server at " + where +
                                      " cannot be reached: " + Reason(e.Message, where, timeoutMs));
  }
}

bool TServerLink::Connected() const { return conn_ && conn_->Connected(); }

void TServerLink::Disconnect() {
  loggedIn_ = false;
  vcl::SetLoginTicket({});  // the plug-in's sessions end with the host's
  if (conn_) {
    try {
      conn_->Close();
    } catch (const vcl::Exception&) {
      // The connection is gone either way.
    }
    conn_.reset();
  }
}

bool TServerLink::Login(const AnsiString& user, const AnsiString& password, const AnsiString& company,
                        const AnsiString& database, const AnsiString& edition) {
  // Cleared first, so that a refused or failing login leaves no earlier ticket in use.
  vcl::SetLoginTicket({});
  loggedIn_ = Services().Invoke("Login", {user, password, company, database}).AsInteger() == 0;
  if (loggedIn_) {
    // From here on calls may run longer than the connection's time-out, which covered the login
    // itself.
    conn_->SetCallTimeout(kCallTimeoutMs);
    Services().Invoke("SetEdition", {edition});
    // The plug-in's socket connections present the login's ticket.
    vcl::SetLoginTicket(Services().Invoke("Ticket").AsString());
    user_ = user;
    company_ = company;
    database_ = database;
  }
  return loggedIn_;
}

OleObject TServerLink::Services() const {
  // Connected() also covers a null conn_, so the access below needs no check of its own.
  if (!Connected()) throw vcl::EOleError("The host is not connected to the application server");
  return conn_->AppServer();
}

}  // namespace razorodesk
