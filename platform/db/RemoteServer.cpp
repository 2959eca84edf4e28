/*
 * Opens a connection on first use and hands out the object DoConnect left in appServer_, which for
 * a local connection is one assigned beforehand.
 */
#include "platform/db/RemoteServer.h"

#include "platform/rtl/Exceptions.h"

namespace vcl {

VCL_IMPLEMENT_CLASS(TCustomRemoteServer)
VCL_IMPLEMENT_CLASS(TLocalConnection)

TCustomRemoteServer::TCustomRemoteServer(TComponent* AOwner) : TComponent(AOwner) {}

TCustomRemoteServer::~TCustomRemoteServer() = default;

void TCustomRemoteServer::SetConnected(bool value) {
  if (value == connected_) return;
  if (value) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    connected_ = true;
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    // State is dropped before DoDisconnect, so if that raises, the connection still counts as
    // closed.
    connected_ = false;
    appServer_.Clear();
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

Variant TCustomRemoteServer::GetServer() {
  if (!connected_) SetConnected(true);
  return appServer_;
}

void TLocalConnection::SetServerObject(const Variant& server) {
  // Closing clears the old object from appServer_; the next GetServer reconnects with the new one.
  SetConnected(false);
  server_ = server;
}

void TLocalConnection::DoConnect() {
  // A server never assigned fails here, on connecting, not on assignment.
  if (server_.Type() != varDispatch || server_.AsDispatch() == nullptr)
    throw EDatabaseError("No server object assigned to " + Name());
  appServer_ = server_;
}

void TLocalConnection::DoDisconnect() {}

}  // namespace vcl
