#include "standins/razorodesk/ServerLink.h"

#include "platform/rtl/Exceptions.h"

namespace razorodesk {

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
  conn_->SetCallTimeout(60 * 1000);
  try {
    conn_->Open();
  } catch (const vcl::Exception& e) {
    conn_.reset();
    throw vcl::ESocketConnectionError("The application server at " + host + ":" + std::to_string(port) +
                                      " cannot be reached: " + e.Message);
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
                        const AnsiString& database) {
  vcl::SetLoginTicket({});
  loggedIn_ = Services().Invoke("Login", {user, password, company, database}).AsInteger() == 0;
  if (loggedIn_) {
    // The plug-in's socket connections present the login's ticket.
    vcl::SetLoginTicket(Services().Invoke("Ticket").AsString());
    user_ = user;
    company_ = company;
    database_ = database;
  }
  return loggedIn_;
}

OleObject TServerLink::Services() const {
  if (!Connected()) throw vcl::EOleError("The host is not connected to the application server");
  return conn_->AppServer();
}

}  // namespace razorodesk
