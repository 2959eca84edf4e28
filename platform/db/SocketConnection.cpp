/*
 * Carries automation calls made on AppServer to the application server over one socket, or creates
 * the server object in process when the address is the local one. DoConnect opens the socket, has
 * a SocketTransport send the Open message, and then places a proxy in AppServer that shares the
 * transport with the connection. A call runs from the proxy's Invoke to the transport's Call,
 * which sends one frame, waits for one response and writes by-reference results back. The
 * transport's mutex orders the calls, and a process-wide ticket under its own mutex is read when a
 * session opens.
 */
#include "platform/db/SocketConnection.h"

#include <atomic>
#include <mutex>

#include "platform/automation/Automation.h"
#include "platform/automation/ComServer.h"
#include "platform/db/Wire.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/TypInfo.h"

namespace vcl {

namespace detail {

// One session over one socket. Calls are serialised: a request and its
// response are never interleaved with another call's.
class SocketTransport {
 public:
  SocketTransport(wire::WireSocket socket, AnsiString peer, int callTimeout)
      : socket_(std::move(socket)), peer_(std::move(peer)), callTimeout_(callTimeout) {}

  // Takes no lock, because mutex_ is held for the whole of a running call; callTimeout_ is atomic
  // so that it can be changed meanwhile.
  void SetCallTimeout(int ms) { callTimeout_ = ms; }

  // Sends request and waits for its response (within the call time-out).
  Variant Exchange(const Variant& request, Integer id) {
    return ExchangeFrame([&] { return wire::EncodeFrame(request, socket_.MaxFrameSize()); }, id);
  }

  // The same for the frame that encode makes (encoded once the connection is
  // known to be open).
  template <class Encode>
  Variant ExchangeFrame(Encode&& encode, Integer id) {
    if (!socket_.IsOpen())
      throw ESocketConnectionError("Not connected to the application server at " + peer_ +
                                   ": the connection was closed");
    std::optional<Variant> response;
    try {
      socket_.SendFrame(encode(), callTimeout_);
      // An empty response means that the peer closed between two frames; Receive has then closed
      // this end already.
      response = socket_.Receive(callTimeout_);
    } catch (const ESocketConnectionError& e) {
      // A message that cannot be encoded also arrives here, before a byte was sent; the socket
      // then stays open and a later call can use it.
      throw ESocketConnectionError(e.Message + " (application server at " + peer_ + ")");
    }
    if (!response)
      throw ESocketConnectionError("The application server at " + peer_ + " closed the connection");
    try {
      // With calls serialised, the response must carry the number just sent. Both a wrong number
      // and a malformed message end in the catch below, which closes the socket, since later
      // responses could no longer be matched to their requests.
      if (wire::IdOf(*response) != id) throw ESocketConnectionError("a response to another request came");
    } catch (const ESocketConnectionError& e) {
      socket_.Close();
      throw ESocketConnectionError("Protocol error from the application server at " + peer_ + ": " +
                                   e.Message);
    }
    return std::move(*response);
  }

  // A response of the Reply kind, raising the server's Error as
  // EOleException.
  wire::ReplyMessage ReplyOf(Variant&& response) {
    // An Error from the server is a valid answer, so its EOleException passes the catch below and
    // the socket stays open. A response that the parsers refuse raises ESocketConnectionError and
    // closes it.
    try {
      if (wire::KindOf(response) == wire::MessageKind::Error) {
        const wire::ErrorMessage error = wire::ParseError(response);
        throw EOleException(error.Message, error.ErrorCode, error.Source);
      }
      return wire::ParseReply(std::move(response));
    } catch (const ESocketConnectionError& e) {
      socket_.Close();
      throw ESocketConnectionError("Protocol error from the application server at " + peer_ + ": " +
                                   e.Message);
    }
  }

  void Open(const AnsiString& serverName, bool supportCallbacks) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Integer id = ++nextId_;
    // The reply's content is not used; opening has succeeded when ReplyOf does not raise.
    ReplyOf(
        Exchange(wire::ToVariant(wire::OpenMessage{id, serverName, supportCallbacks, LoginTicket()}), id));
  }

  Variant Call(const AnsiString& name, Word flags, std::vector<Variant>& args) {
    // Held until the reply is taken apart, so a second thread waits here for the first one's call
    // to end; its own time-out has not started yet.
    std::lock_guard<std::mutex> lock(mutex_);
    const Integer id = ++nextId_;
    // The message is written straight from the arguments (a reference as its
    // target's value), not built as a Variant first.
    wire::ReplyMessage reply = ReplyOf(ExchangeFrame(
        [&] { return wire::EncodeCallFrame(id, name, flags, args, socket_.MaxFrameSize()); }, id));
    // The server returns one entry per argument, by-value ones included: three arguments need
    // three Outs. Checked before the loop so that a bad reply changes none of the caller's
    // variables.
    if (reply.Outs.size() != args.size()) {
      socket_.Close();
      throw ESocketConnectionError("Protocol error from the application server at " + peer_ +
                                   ": the reply to '" + name + "' has the wrong number of arguments");
    }
    for (std::size_t i = 0; i < args.size(); ++i)
      if (args[i].IsByRef()) args[i] = std::move(reply.Outs[i]);  // writes through the reference
    return std::move(reply.Result);
  }

  // Ends the session; a failure to say so is of no consequence.
  void Close() {
    // Waits for a call in progress, so the Close message cannot fall between a request and its
    // response.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!socket_.IsOpen()) return;
    try {
      socket_.Send(wire::ToVariant(wire::CloseMessage{++nextId_}), 1000);
    } catch (const Exception&) {
    }
    socket_.Close();
  }

 private:
  std::mutex mutex_;
  wire::WireSocket socket_;
  AnsiString peer_;
  std::atomic<int> callTimeout_;
  Integer nextId_ = 0;
};

namespace {

// AppServer of a socket connection: every call goes to the server.
class TSocketServerProxy : public IAutoDispatch {
 public:
  // Shares ownership, so a copy of AppServer kept by a caller still has a transport after
  // disconnecting; its calls then raise that the connection was closed.
  explicit TSocketServerProxy(std::shared_ptr<SocketTransport> transport)
      : transport_(std::move(transport)) {}
  Variant Invoke(const AnsiString& name, Word flags, std::vector<Variant>& args) override {
    return transport_->Call(name, flags, args);
  }

 private:
  std::shared_ptr<SocketTransport> transport_;
};

}  // namespace

}  // namespace detail

namespace {
std::mutex& TicketMutex() {
  // Built on first use, so the ticket functions work even from the static initialisation of
  // another source.
  static std::mutex mutex;
  return mutex;
}
AnsiString& Ticket() {
  static AnsiString ticket;
  return ticket;
}
}  // namespace

void SetLoginTicket(const AnsiString& ticket) {
  std::lock_guard<std::mutex> lock(TicketMutex());
  Ticket() = ticket;
}

AnsiString LoginTicket() {
  std::lock_guard<std::mutex> lock(TicketMutex());
  // The copy is made under the lock, so a ticket set later does not change the one being sent.
  return Ticket();
}

VCL_IMPLEMENT_CLASS(TSocketConnection)

VCL_PUBLISHED(TSocketConnection) {
  Prop("Address", &TSocketConnection::Address, &TSocketConnection::SetAddress);
  Prop("Host", &TSocketConnection::Host, &TSocketConnection::SetHost);
  Prop("Port", &TSocketConnection::Port, &TSocketConnection::SetPort);
  Prop("ServerName", &TSocketConnection::ServerName, &TSocketConnection::SetServerName);
  Prop("SupportCallbacks", &TSocketConnection::SupportCallbacks, &TSocketConnection::SetSupportCallbacks);
}

TSocketConnection::TSocketConnection(TComponent* AOwner)
    : TCustomRemoteServer(AOwner), maxFrameSize_(wire::kDefaultMaxFrameSize) {}

TSocketConnection::~TSocketConnection() {
  // Must happen here: once the base destructor runs, a virtual call no longer reaches this class's
  // DoDisconnect.
  if (transport_) transport_->Close();
}

void TSocketConnection::CloseIfConnected() {
  // The setters call this after comparing and before assigning, so setting an equal value keeps
  // the connection, and the old settings are still in place while it closes.
  if (Connected()) SetConnected(false);
}

void TSocketConnection::SetAddress(const AnsiString& value) {
  if (value == address_) return;
  CloseIfConnected();
  // Clearing Address leaves a Host in use untouched.
  if (!value.empty()) host_.clear();
  address_ = value;
}

void TSocketConnection::SetHost(const AnsiString& value) {
  if (value == host_) return;
  CloseIfConnected();
  if (!value.empty()) address_.clear();
  host_ = value;
}

void TSocketConnection::SetPort(int value) {
  if (value == port_) return;
  CloseIfConnected();
  port_ = value;
}

void TSocketConnection::SetServerName(const AnsiString& value) {
  if (value == serverName_) return;
  CloseIfConnected();
  serverName_ = value;
}

void TSocketConnection::SetSupportCallbacks(bool value) {
  if (value == supportCallbacks_) return;
  CloseIfConnected();
  supportCallbacks_ = value;
}

void TSocketConnection::SetObjectBroker(TComponent* value) {
  if (value == objectBroker_) return;
  // The old broker's registration goes before the pointer changes, so one broker at a time is
  // registered for this property.
  if (objectBroker_) objectBroker_->RemoveFreeNotification(this);
  objectBroker_ = value;
  if (objectBroker_) objectBroker_->FreeNotification(this);
}

void TSocketConnection::Notification(TComponent* component, TOperation operation) {
  TCustomRemoteServer::Notification(component, operation);
  // Drops the pointer to a broker being freed, which SetObjectBroker would otherwise still call.
  if (operation == opRemove && component == objectBroker_) objectBroker_ = nullptr;
}

void TSocketConnection::SetConnectTimeout(int ms) {
  if (ms < 1) throw EInvalidOperation("Invalid connect time-out " + IntToStr(ms));
  connectTimeout_ = ms;
}

void TSocketConnection::SetCallTimeout(int ms) {
  if (ms < 1) throw EInvalidOperation("Invalid call time-out " + IntToStr(ms));
  callTimeout_ = ms;
  if (transport_) transport_->SetCallTimeout(ms);  // the open connection's later calls
}

void TSocketConnection::SetMaxFrameSize(std::size_t bytes) {
  if (bytes < wire::kFrameHeaderSize) throw EInvalidOperation("Invalid frame size limit " + IntToStr(bytes));
  // DoConnect copies the limit into the socket, so a change holds from the next connection, unlike
  // a new call time-out.
  maxFrameSize_ = bytes;
}

bool TSocketConnection::InProcess() const { return host_.empty() && address_ == LocalAddress; }

void TSocketConnection::DoConnect() {
  if (serverName_.empty()) throw ESocketConnectionError("No server name given for " + Name());
  // In process transport_ stays null, so DoDisconnect and the destructor have nothing to close.
  if (InProcess()) {
    appServer_ = CreateOleObject(serverName_);
    return;
  }
  const AnsiString target = host_.empty() ? address_ : host_;
  wire::WireSocket socket = wire::WireSocket::Connect(target, port_, connectTimeout_);
  socket.SetMaxFrameSize(maxFrameSize_);
  auto transport = std::make_shared<detail::SocketTransport>(std::move(socket),
                                                             target + ":" + IntToStr(port_), callTimeout_);
  // A refusal by the server leaves the socket open, so it is closed here before the error goes on.
  // transport_ and appServer_ are assigned after this block, so a failed opening leaves both as
  // they were.
  try {
    transport->Open(serverName_, supportCallbacks_);
  } catch (...) {
    transport->Close();
    throw;
  }
  transport_ = transport;
  appServer_ = Variant(IDispatchPtr(std::make_shared<detail::TSocketServerProxy>(transport)));
}

void TSocketConnection::DoDisconnect() {
  if (transport_) {
    transport_->Close();
    transport_.reset();
  }
}

}  // namespace vcl
