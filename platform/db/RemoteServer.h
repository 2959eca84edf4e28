// TCustomRemoteServer: the connection component a client dataset names as
// its RemoteServer. A connection gives the application server's object
// (AppServer, a Variant holding the IDispatch of the remote data module);
// client datasets ask its providers for records and send their changes.
//
// The provider calls are automation methods of AppServer, with the
// platform's names and argument shapes (Variant arguments; "out" and "var"
// arguments are by-reference Variants the callee writes back):
//
//   AS_GetRecords(ProviderName, Count, out RecsOut, Options, CommandText,
//                 var Params, var OwnerData) -> data packet
//       Count: the number of top-level rows wanted (-1 all, 0 only the field
//       definitions); RecsOut: how many came; the packet holds them with all
//       their nested rows. Options: a bit set of grMetaData (1, send the field
//       definitions), grReset (2, start from the first row again). Params: a
//       Variant array of [name, value] pairs or Empty.
//   AS_ApplyUpdates(ProviderName, Delta, MaxErrors, out ErrorCount,
//                   var OwnerData) -> errors packet
//       Delta: a delta packet. MaxErrors: -1 no limit. On any error the server
//       rolls the whole update back; the errors packet names each failed row
//       by its position in the delta, with an error code, a message and the
//       row's update kind. Empty when there were no errors.
//   AS_DataRequest(ProviderName, Data) -> Variant (provider-defined)
//   AS_GetParams(ProviderName, var OwnerData) -> Variant array of [name, value]
//   AS_GetProviderNames() -> Variant array of names
//
// Packets are Variants holding the bytes of the data packet format
// (DataPacket.h) as an ANSI string, so that they cross the socket as they
// are.
#pragma once

#include "platform/rtl/Component.h"
#include "platform/rtl/Events.h"
#include "platform/rtl/Variant.h"

namespace vcl {

// Options of AS_GetRecords.
constexpr Integer grMetaData = 1;
constexpr Integer grReset = 2;

class TCustomRemoteServer : public TComponent {
  VCL_CLASS(TCustomRemoteServer, TComponent)
  explicit TCustomRemoteServer(TComponent* AOwner);
  ~TCustomRemoteServer() override;

  bool Connected() const { return connected_; }
  // Opening fires BeforeConnect, DoConnect, AfterConnect; closing fires
  // BeforeDisconnect, DoDisconnect, AfterDisconnect. Setting the current
  // value does nothing. A failed DoConnect leaves the connection closed.
  void SetConnected(bool value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }

  // The application server's object; connects first when not connected.
  virtual Variant GetServer();
  Variant AppServer() { return GetServer(); }

  TNotifyEvent BeforeConnect;
  TNotifyEvent AfterConnect;
  TNotifyEvent BeforeDisconnect;
  TNotifyEvent AfterDisconnect;

 protected:
  // Establish and drop the connection; subclasses implement them. DoConnect
  // raises on failure.
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  // The object DoConnect obtained; GetServer returns it by default.
  Variant appServer_;

 private:
  bool connected_ = false;
};

// A connection to an object the program already holds (an in-process
// application server, a test's provider host): AppServer is that object.
class TLocalConnection : public TCustomRemoteServer {
  VCL_CLASS(TLocalConnection, TCustomRemoteServer)
  explicit TLocalConnection(TComponent* AOwner) : TCustomRemoteServer(AOwner) {}
  // The object to hand out; assigning closes the connection first.
  void SetServerObject(const Variant& server);

 protected:
  void DoConnect() override;
  void DoDisconnect() override;

 private:
  Variant server_;
};

}  // namespace vcl
