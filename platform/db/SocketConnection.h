// TSocketConnection: the connection to the application server over TCP.
//
// Connecting opens a session for the remote data module named ServerName
// ("RAVUN52T.Class1") and makes AppServer a Variant holding an automation
// object whose calls go over the socket (platform/db/Wire.h): the arguments
// travel by value, by-reference arguments (VarRef) get the values the server
// wrote into them, and a failure inside the server raises EOleException with
// its text. The provider calls (AS_GetRecords, AS_ApplyUpdates, ...) are such
// calls; their packets are Variants holding bytes.
//
// Address "127.0.0.1" (with no Host) means the server module in process: the
// object is created with CreateOleObject(ServerName) through the registry
// and no socket is opened. Any other address or host ("localhost",
// "127.0.0.2", "::1") uses the socket; Host, when set, is resolved instead of
// Address.
//
// Failures never hang: connecting is bounded by ConnectTimeout and each call
// by CallTimeout (milliseconds). A refused or timed-out connection raises
// ESocketConnectionError naming the address and port; a connection that is
// lost, times out or receives a bad frame is closed, and that call and every
// later call through the same AppServer raise ESocketConnectionError until
// the connection is opened again (Close, then Open).
//
// The host's login ticket (SetLoginTicket, process-wide: the host and the
// plug-in it loads share this library) is presented when a session opens,
// before its first call; the server binds the session to that login.
//
// SupportCallbacks is sent to the server when the session opens; this
// connection serves no callbacks. ObjectBroker is kept (and cleared when the
// broker is freed) but not used to find servers.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/db/RemoteServer.h"

namespace vcl {

namespace detail {
class SocketTransport;
}

// The ticket of the host's password login that every socket connection of
// the process presents; empty before the host logs in and after it logs out.
void SetLoginTicket(const AnsiString& ticket);
AnsiString LoginTicket();

class TSocketConnection : public TCustomRemoteServer {
  VCL_CLASS(TSocketConnection, TCustomRemoteServer)
  static constexpr int DefaultPort = 211;
  static constexpr int DefaultConnectTimeout = 10 * 1000;
  static constexpr int DefaultCallTimeout = 60 * 1000;
  // The address of the in-process server.
  static constexpr const char* LocalAddress = "127.0.0.1";

  explicit TSocketConnection(TComponent* AOwner);
  ~TSocketConnection() override;

  // Changing any of these while connected closes the connection first.
  // Setting a non-empty Address clears Host and the reverse, as on the
  // platform.
  const AnsiString& Address() const { return address_; }
  void SetAddress(const AnsiString& value);
  const AnsiString& Host() const { return host_; }
  void SetHost(const AnsiString& value);
  int Port() const { return port_; }
  void SetPort(int value);
  const AnsiString& ServerName() const { return serverName_; }
  void SetServerName(const AnsiString& value);
  bool SupportCallbacks() const { return supportCallbacks_; }
  void SetSupportCallbacks(bool value);
  TComponent* ObjectBroker() const { return objectBroker_; }
  void SetObjectBroker(TComponent* value);

  // Time-outs in milliseconds (at least 1); EInvalidOperation otherwise. A
  // new call time-out holds for the open connection's later calls too.
  int ConnectTimeout() const { return connectTimeout_; }
  void SetConnectTimeout(int ms);
  int CallTimeout() const { return callTimeout_; }
  void SetCallTimeout(int ms);
  // The largest frame sent or accepted, in bytes.
  std::size_t MaxFrameSize() const { return maxFrameSize_; }
  void SetMaxFrameSize(std::size_t bytes);

  // True when connecting creates the server in process (Address 127.0.0.1).
  bool InProcess() const;

 protected:
  void DoConnect() override;
  void DoDisconnect() override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  void CloseIfConnected();

  AnsiString address_;
  AnsiString host_;
  int port_ = DefaultPort;
  AnsiString serverName_;
  bool supportCallbacks_ = true;
  TComponent* objectBroker_ = nullptr;
  int connectTimeout_ = DefaultConnectTimeout;
  int callTimeout_ = DefaultCallTimeout;
  std::size_t maxFrameSize_;
  std::shared_ptr<detail::SocketTransport> transport_;
};

}  // namespace vcl
