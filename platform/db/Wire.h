// The wire protocol between a socket connection and the application server.
//
// Frame:   'Z' 'R' 'W' version (1)            4 bytes
//          payload length (little endian)     4 bytes
//          payload: one serialized Variant (platform/rtl/VariantStream.h)
// A frame whose magic or version is wrong, whose length is over the limit or
// whose payload does not parse raises ESocketConnectionError; the side that
// reads it closes the connection (the stream cannot be resynchronised).
//
// Messages are Variant arrays whose first element is the kind and whose
// second is the request number a response repeats:
//   Open   [1, id, ServerName, SupportCallbacks(, Ticket)]  -> Reply (result Empty)
//          Ticket: the host's login ticket (SetLoginTicket), when there is one.
//   Call   [2, id, Name, Flags, Args, ByRef]      -> Reply or Error
//          Args: array of the argument values; ByRef: array of Booleans,
//          one per argument, true where the caller passed a reference.
//   Reply  [3, id, Result, Outs]
//          Outs: array of the final values of the by-reference arguments,
//          one per argument (Empty where the argument was by value).
//   Error  [4, id, Message, ErrorCode, Source]
//   Close  [5, id]                                 (no response)
// Automation objects do not cross the wire: a call whose arguments or result
// hold one fails with an Error.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Variant.h"

namespace vcl::wire {

constexpr char kFrameMagic[3] = {'Z', 'R', 'W'};
constexpr Byte kFrameVersion = 1;
constexpr std::size_t kFrameHeaderSize = 8;
constexpr std::size_t kDefaultMaxFrameSize = std::size_t(64) << 20;
// Before the session's login: the largest frame and the longest wait for one.
constexpr std::size_t kPreLoginMaxFrameSize = std::size_t(64) << 10;
constexpr int kPreLoginTimeoutMs = 10 * 1000;
// The memory a frame's decoded message may take (a packet's bytes take their
// own size; a frame of many small elements takes a Variant for each).
constexpr std::size_t kMaxDecodedMemory = std::size_t(128) << 20;

// ---------------------------------------------------------------------------
// Frames

// The frame of a message. Raises ESocketConnectionError when the payload is
// over maxFrameSize or the message cannot be serialized (an automation
// object).
std::string EncodeFrame(const Variant& message, std::size_t maxFrameSize = kDefaultMaxFrameSize);
// The frame of the Call message [2, id, name, flags, args, byRef] for an
// argument list that may hold references (Variant::ByRef), byte for byte
// EncodeFrame(ToVariant(CallMessage)) of copies of the arguments, written
// without building the message. Raises as EncodeFrame.
std::string EncodeCallFrame(Integer id, const AnsiString& name, Word flags, const std::vector<Variant>& args,
                            std::size_t maxFrameSize = kDefaultMaxFrameSize);
// The payload length a frame header announces; raises ESocketConnectionError
// for a wrong magic or version or a length over maxFrameSize. header holds at
// least kFrameHeaderSize bytes.
std::size_t DecodeFrameHeader(std::string_view header, std::size_t maxFrameSize = kDefaultMaxFrameSize);
// The message of a frame's payload; ESocketConnectionError when it does not
// parse.
Variant DecodeFramePayload(std::string_view payload);
// Takes one frame from the front of buffer: false when buffer does not hold a
// whole frame yet; on true message is set and consumed tells how many bytes
// the frame took. Raises as the two above.
bool TryDecodeFrame(std::string_view buffer, Variant& message, std::size_t& consumed,
                    std::size_t maxFrameSize = kDefaultMaxFrameSize);

// ---------------------------------------------------------------------------
// Messages

enum class MessageKind : Integer { Open = 1, Call = 2, Reply = 3, Error = 4, Close = 5 };

struct OpenMessage {
  Integer Id = 0;
  AnsiString ServerName;
  bool SupportCallbacks = false;
  AnsiString Ticket;  // empty: none presented
};

struct CallMessage {
  Integer Id = 0;
  AnsiString Name;
  Word Flags = 0;
  std::vector<Variant> Args;  // values (references are written as their values)
  std::vector<bool> ByRef;    // one per argument
};

struct ReplyMessage {
  Integer Id = 0;
  Variant Result;
  std::vector<Variant> Outs;  // one per argument of the call
};

struct ErrorMessage {
  Integer Id = 0;
  AnsiString Message;
  Integer ErrorCode = 0;
  AnsiString Source;
};

struct CloseMessage {
  Integer Id = 0;
};

Variant ToVariant(const OpenMessage& m);
Variant ToVariant(const CallMessage& m);
Variant ToVariant(CallMessage&& m);  // moves the arguments into the message
Variant ToVariant(const ReplyMessage& m);
Variant ToVariant(ReplyMessage&& m);  // moves the result (a packet) into the message
Variant ToVariant(const ErrorMessage& m);
Variant ToVariant(const CloseMessage& m);

// The kind and request number of a message; ESocketConnectionError when it
// is not a message.
MessageKind KindOf(const Variant& message);
Integer IdOf(const Variant& message);
// The fields of a message of that kind; ESocketConnectionError for a message
// of another kind or shape.
OpenMessage ParseOpen(const Variant& message);
CallMessage ParseCall(const Variant& message);
ReplyMessage ParseReply(const Variant& message);
ReplyMessage ParseReply(Variant&& message);  // takes the message apart
ErrorMessage ParseError(const Variant& message);

// The Error message of the exception being handled (call inside a catch).
ErrorMessage ErrorFromCurrentException(Integer id);

// ---------------------------------------------------------------------------
// A connected stream socket with time-outs (I/O bounded by poll). Time-outs
// are in milliseconds. (<chrono> cannot be compiled with the program's
// execution character set, so time is kept as milliseconds of the monotonic
// clock.)

class WireSocket {
 public:
  WireSocket() = default;
  // Takes over fd (an accepted or connected stream socket) and makes it
  // non-blocking, so that every wait is bounded by poll; sets TCP_NODELAY.
  explicit WireSocket(int fd);
  WireSocket(WireSocket&& other) noexcept : fd_(other.fd_), maxFrameSize_(other.maxFrameSize_) {
    other.fd_ = -1;
  }
  WireSocket& operator=(WireSocket&& other) noexcept;
  WireSocket(const WireSocket&) = delete;
  WireSocket& operator=(const WireSocket&) = delete;
  ~WireSocket() { Close(); }

  // Connects to host (a name or a numeric IPv4 or IPv6 address) and port,
  // trying each address the name has within timeout in all; sets TCP_NODELAY.
  // Raises ESocketConnectionError naming the host and port and the reason
  // (refused, timed out, unknown host).
  static WireSocket Connect(const AnsiString& host, int port, int timeoutMs);

  bool IsOpen() const { return fd_ >= 0; }
  int Handle() const { return fd_; }
  void Close();

  void SetMaxFrameSize(std::size_t size) { maxFrameSize_ = size; }
  std::size_t MaxFrameSize() const { return maxFrameSize_; }

  // Sends one message. Raises ESocketConnectionError (and closes) when the
  // peer is gone or the time-out passes.
  void Send(const Variant& message, int timeoutMs);
  // Sends a frame made by EncodeFrame or EncodeCallFrame, as Send.
  void SendFrame(const std::string& frame, int timeoutMs);
  // Receives one message; nullopt when the peer closed the connection between
  // frames. Raises ESocketConnectionError (and closes) for a time-out, a
  // connection dropped inside a frame, or a bad frame.
  std::optional<Variant> Receive(int timeoutMs);

 private:
  // Reads exactly count bytes before deadline; false when the peer closed
  // before the first byte and allowEof.
  bool ReadExact(char* data, std::size_t count, Int64 deadlineMs, bool allowEof);
  [[noreturn]] void Fail(const AnsiString& message);

  int fd_ = -1;
  std::size_t maxFrameSize_ = kDefaultMaxFrameSize;
};

// ---------------------------------------------------------------------------
// The server side of one connection: opens the session's object by its class
// name and dispatches the calls to it.

// A session's object that tells whether its client has logged in; until
// then the connection is held to the pre-login limits. An object without it
// counts as logged in once opened.
class ILoginState {
 public:
  virtual ~ILoginState() = default;
  virtual bool LoggedIn() const = 0;
};

class WireSession {
 public:
  // Makes the object a client opens by name; returns nullptr (or raises) for
  // a name that is not served. The object must implement IAutoDispatch.
  using Factory = std::function<IDispatchPtr(const AnsiString& serverName)>;
  // The same, seeing the whole Open message (the ticket the client presents).
  using OpenFactory = std::function<IDispatchPtr(const OpenMessage& open)>;

  explicit WireSession(Factory factory);
  explicit WireSession(OpenFactory factory);

  // The response to one request, nullopt when none is due (Close). Never
  // raises for a request's failure: that becomes an Error message. A message
  // that is no request raises ESocketConnectionError (drop the connection).
  std::optional<Variant> Handle(const Variant& request);
  bool Closed() const { return closed_; }
  // An object is open and its client has logged in (ILoginState).
  bool LoggedIn() const;
  // The session's object (after Open).
  const IDispatchPtr& Object() const { return object_; }

 private:
  OpenFactory factory_;
  IDispatchPtr object_;
  bool closed_ = false;
};

struct ServeOptions {
  int idleTimeoutMs = 30 * 60 * 1000;  // the wait for each request
  int sendTimeoutMs = 60 * 1000;
  std::size_t maxFrameSize = kDefaultMaxFrameSize;
  // Until the session logs in: the largest frame, and the wait for the first.
  std::size_t preLoginMaxFrameSize = kPreLoginMaxFrameSize;
  int firstFrameTimeoutMs = kPreLoginTimeoutMs;
};

// Serves one accepted connection until the client closes it, a frame is bad
// or the socket fails. loggedIn runs once, when the session's client has
// logged in. Returns the failure that ended the connection, empty when the
// client ended it (the socket is closed on return); never raises.
std::string ServeConnection(WireSocket socket, WireSession& session, const ServeOptions& options,
                            const std::function<void()>& loggedIn = {});
// The same with the default limits and that wait for each request; a
// failure is written to stderr.
void ServeConnection(WireSocket socket, WireSession& session, int idleTimeoutMs = 30 * 60 * 1000);

}  // namespace vcl::wire
