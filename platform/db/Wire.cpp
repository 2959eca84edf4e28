/*
 * Turns messages into framed, serialised Variants and moves them over a non-blocking socket, for
 * the client and the server side. ToVariant makes a message an array, EncodeFrame puts its bytes
 * behind an 8-byte header, and the receiver undoes this through DecodeFrameHeader,
 * DecodeFramePayload and the Parse functions, which raise ESocketConnectionError for malformed
 * input. WireSocket measures its waits against a monotonic deadline and closes itself when the
 * byte stream can no longer be followed. WireSession runs requests on one object, which Open must
 * create before a Call, and ServeConnection loops over receiving, handling and sending.
 */
#include "platform/db/Wire.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/automation/Automation.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/VariantStream.h"

namespace vcl::wire {

namespace {

[[noreturn]] void Raise(const AnsiString& message) { throw ESocketConnectionError(message); }

void PutUInt32(char* at, std::uint32_t v) {
  // Little-endian whatever the host's byte order: 0x00000102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t GetUInt32(const char* at) {
  std::uint32_t v = 0;
  // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended into the
  // higher bytes.
  for (int i = 0; i < 4; ++i) v |= std::uint32_t(static_cast<unsigned char>(at[i])) << (8 * i);
  return v;
}

// ---- message shapes

Variant ArrayOf(const std::vector<Variant>& values) { return VarArrayOf(values); }

// Raises naming what when v is not a one-dimensional array from index 0.
void CheckList(const Variant& v, const char* what) {
  if (!v.IsArray() || v.DimCount() != 1 || v.LowBound(1) != 0)
    Raise(AnsiString("Malformed message: ") + what + " is not a list");
}

// The elements of a one-dimensional array from index 0; raises naming what
// when v is not one.
std::vector<Variant> Elements(const Variant& v, const char* what) {
  CheckList(v, what);
  std::vector<Variant> out;
  // An empty list has the high bound -1, so nothing is reserved and the loop does not run.
  const int high = v.HighBound(1);
  out.reserve(static_cast<std::size_t>(high + 1));
  for (int i = 0; i <= high; ++i) out.push_back(v.GetElement({i}));
  return out;
}

void CheckKind(const Variant& message, MessageKind kind) {
  const MessageKind actual = KindOf(message);
  if (actual != kind)
    Raise("Unexpected message of kind " + IntToStr(static_cast<Integer>(actual)) + " (expected " +
          IntToStr(static_cast<Integer>(kind)) + ")");
}

void CheckCount(const std::vector<Variant>& fields, MessageKind kind, std::size_t count) {
  if (fields.size() != count) Raise("Malformed message of kind " + IntToStr(static_cast<Integer>(kind)));
}

// The exact count is checked last, so the Parse functions can index the result up to count - 1
// without further tests.
std::vector<Variant> Fields(const Variant& message, MessageKind kind, std::size_t count) {
  CheckKind(message, kind);
  std::vector<Variant> fields = Elements(message, "the message");
  CheckCount(fields, kind, count);
  return fields;
}

AnsiString TextField(const Variant& v, const char* what) {
  if (!VarIsStr(v)) Raise(AnsiString("Malformed message: ") + what + " is not a text");
  return v.AsString();
}

Integer IntField(const Variant& v, const char* what) {
  // A Boolean counts as ordinal, so it has to be refused by its type.
  if (!VarIsOrdinal(v) || v.Type() == varBoolean)
    Raise(AnsiString("Malformed message: ") + what + " is not an integer");
  // A value too wide for Integer raises EVariantError; it is turned into the protocol's exception
  // so that callers handle one type for malformed input.
  try {
    return v.AsInteger();
  } catch (const EVariantError&) {
    Raise(AnsiString("Malformed message: ") + what + " is out of range");
  }
}

bool BoolField(const Variant& v, const char* what) {
  if (v.Type() != varBoolean) Raise(AnsiString("Malformed message: ") + what + " is not a Boolean");
  return v.AsBoolean();
}

Variant KindField(MessageKind kind) { return Variant(static_cast<Integer>(kind)); }

Int64 NowMs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  // The monotonic clock does not follow changes of the system time, which would otherwise stretch
  // or cut short a deadline.
  return Int64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int RemainingMs(Int64 deadlineMs) {
  const Int64 left = deadlineMs - NowMs();
  // poll takes a negative time-out as an endless wait, so a passed deadline gives 0, which makes
  // poll return at once. The cap below keeps a distant deadline within poll's int.
  if (left <= 0) return 0;
  return static_cast<int>(std::min<Int64>(left, INT_MAX));
}

AnsiString ErrnoText(int err) { return AnsiString(std::strerror(err)); }

}  // namespace

// ---------------------------------------------------------------------------
// Frames

namespace {

// Checks the payload written after the header's room and fills the header in.
void FinishFrame(std::string& frame, std::size_t maxFrameSize) {
  // The limit covers the payload without its header: at a limit of 1000 a payload of 1000 bytes
  // passes and the frame has 1008. The second test keeps the length within the header's 32-bit
  // field.
  const std::size_t payload = frame.size() - kFrameHeaderSize;
  if (payload > maxFrameSize || payload > std::numeric_limits<std::uint32_t>::max())
    Raise("Cannot send a frame of " + IntToStr(payload) + " bytes: the limit is " + IntToStr(maxFrameSize) +
          " bytes");
  // Three magic bytes, the version at offset 3 and the payload length at offset 4, as
  // DecodeFrameHeader reads them.
  std::memcpy(frame.data(), kFrameMagic, 3);
  frame[3] = static_cast<char>(kFrameVersion);
  PutUInt32(frame.data() + 4, static_cast<std::uint32_t>(payload));
}

}  // namespace

std::string EncodeFrame(const Variant& message, std::size_t maxFrameSize) {
  // One buffer for the header and the payload, reserved once: a large packet
  // is written in place, never moved while it grows.
  std::string frame;
  frame.reserve(kFrameHeaderSize + VariantWriter::SizeBound(message));
  // Leaves room for the header, which FinishFrame fills in once the payload's length is known.
  frame.resize(kFrameHeaderSize);
  try {
    SerializeVariant(message, frame);
  } catch (const EVariantError& e) {
    Raise("Cannot send the message: " + e.Message);
  }
  FinishFrame(frame, maxFrameSize);
  return frame;
}

std::string EncodeCallFrame(Integer id, const AnsiString& name, Word flags, const std::vector<Variant>& args,
                            std::size_t maxFrameSize) {
  constexpr std::size_t kField = 11;      // a tag and the longest number
  constexpr std::size_t kList = 3 + 20;   // an array's tags and bounds
  // Room for everything but the arguments: a name of 10 characters gives 8 + 3 + 23 + 44 + 10 + 46
  // = 134 bytes. This is reserved capacity, so the frame's length still comes from what is
  // written.
  std::size_t bound = kFrameHeaderSize + 3 + kList + 4 * kField + name.size() + 2 * kList;
  // The extra kField holds the argument's entry in the list of reference flags.
  for (const Variant& a : args) bound += VariantWriter::SizeBound(a) + kField;
  std::string frame;
  frame.reserve(bound);
  frame.resize(kFrameHeaderSize);
  VariantWriter w(frame);
  // [2, id, Name, Flags, Args, ByRef], as ToVariant(CallMessage) would be
  // written: the arguments at the depth they have there (inside the message
  // and its argument list), a reference as its target's value.
  try {
    w.WriteHeader();
    // The count must match the elements written below, four single fields and two lists; ParseCall
    // refuses another number.
    w.WriteListHeader(6);
    w.WriteNested(KindField(MessageKind::Call), 1);
    w.WriteNested(Variant(id), 1);
    w.WriteNested(Variant(name), 1);
    w.WriteNested(Variant(static_cast<Integer>(flags)), 1);
    w.WriteListHeader(args.size());
    for (const Variant& a : args) w.WriteNested(a, 2);
    w.WriteListHeader(args.size());
    // One flag per argument, in the same order, since the server pairs the two lists by index.
    for (const Variant& a : args) w.WriteNested(Variant(a.IsByRef()), 2);
  } catch (const EVariantError& e) {
    Raise("Cannot send the message: " + e.Message);
  }
  FinishFrame(frame, maxFrameSize);
  return frame;
}

std::size_t DecodeFrameHeader(std::string_view header, std::size_t maxFrameSize) {
  if (header.size() < kFrameHeaderSize) Raise("Truncated frame header");
  if (std::memcmp(header.data(), kFrameMagic, 3) != 0)
    Raise("Not a frame of the application server protocol");
  const Byte version = static_cast<Byte>(header[3]);
  if (version != kFrameVersion)
    Raise("Unsupported protocol version " + IntToStr(version) + " (expected " + IntToStr(kFrameVersion) +
          ")");
  // The announced length is tested here, before a caller reads or allocates for the payload.
  const std::size_t length = GetUInt32(header.data() + 4);
  if (length > maxFrameSize)
    Raise("Frame of " + IntToStr(length) + " bytes exceeds the limit of " + IntToStr(maxFrameSize) +
          " bytes");
  return length;
}

Variant DecodeFramePayload(std::string_view payload) {
  VariantStreamLimits limits;
  // The payload has already passed the frame limit, so the deserialiser's own limits are raised to
  // its size where they are lower; a large accepted frame would otherwise be refused here.
  limits.MaxInputSize = std::max(limits.MaxInputSize, payload.size());
  limits.MaxMemory = std::max(kMaxDecodedMemory, payload.size());
  try {
    return DeserializeVariant(payload, limits);
  } catch (const EVariantError& e) {
    Raise("Malformed frame: " + e.Message);
  }
}

// Takes one frame from the front of a growing buffer. It returns false, with message and consumed
// unchanged, while bytes are still missing. With a 20-byte payload and 30 bytes in the buffer it
// sets consumed to 28, and the caller keeps the last 2 for the next frame.
bool TryDecodeFrame(std::string_view buffer, Variant& message, std::size_t& consumed,
                    std::size_t maxFrameSize) {
  if (buffer.size() < kFrameHeaderSize) {
    // Reject a wrong start as soon as it shows, not only when 8 bytes came.
    const std::size_t n = std::min<std::size_t>(buffer.size(), 3);
    if (std::memcmp(buffer.data(), kFrameMagic, n) != 0)
      Raise("Not a frame of the application server protocol");
    return false;
  }
  const std::size_t length = DecodeFrameHeader(buffer, maxFrameSize);
  // Subtracting is sound because the size was checked above; adding the header size to length
  // could wrap where size_t has 32 bits.
  if (buffer.size() - kFrameHeaderSize < length) return false;
  message = DecodeFramePayload(buffer.substr(kFrameHeaderSize, length));
  consumed = kFrameHeaderSize + length;
  return true;
}

// ---------------------------------------------------------------------------
// Messages

Variant ToVariant(const OpenMessage& m) {
  // Without a ticket the message has four fields instead of five; ParseOpen accepts both forms.
  if (m.Ticket.empty())
    return ArrayOf(
        {KindField(MessageKind::Open), Variant(m.Id), Variant(m.ServerName), Variant(m.SupportCallbacks)});
  return ArrayOf({KindField(MessageKind::Open), Variant(m.Id), Variant(m.ServerName),
                  Variant(m.SupportCallbacks), Variant(m.Ticket)});
}

// The temporary copy selects the overload below, which moves from it; passing m itself would call
// this function again without end.
Variant ToVariant(const CallMessage& m) { return ToVariant(CallMessage(m)); }

Variant ToVariant(CallMessage&& m) {
  std::vector<Variant> byRef;
  byRef.reserve(m.Args.size());
  // ByRef may be shorter than Args: a missing flag counts as false, so the list sent still has one
  // flag per argument.
  for (std::size_t i = 0; i < m.Args.size(); ++i) byRef.emplace_back(i < m.ByRef.size() && m.ByRef[i]);
  std::vector<Variant> fields;
  fields.reserve(6);
  fields.push_back(KindField(MessageKind::Call));
  fields.push_back(Variant(m.Id));
  fields.push_back(Variant(std::move(m.Name)));
  fields.push_back(Variant(static_cast<Integer>(m.Flags)));
  fields.push_back(VarArrayOf(std::move(m.Args)));
  fields.push_back(VarArrayOf(std::move(byRef)));
  return VarArrayOf(std::move(fields));
}

Variant ToVariant(const ReplyMessage& m) {
  return ArrayOf({KindField(MessageKind::Reply), Variant(m.Id), m.Result, ArrayOf(m.Outs)});
}

// Moves the result and the written-back values, so a large packet is not copied. The field order
// must stay that of the overload above, because ParseReply reads by position.
Variant ToVariant(ReplyMessage&& m) {
  std::vector<Variant> fields;
  fields.reserve(4);
  fields.push_back(KindField(MessageKind::Reply));
  fields.push_back(Variant(m.Id));
  fields.push_back(std::move(m.Result));
  fields.push_back(VarArrayOf(std::move(m.Outs)));
  return VarArrayOf(std::move(fields));
}

Variant ToVariant(const ErrorMessage& m) {
  return ArrayOf({KindField(MessageKind::Error), Variant(m.Id), Variant(m.Message), Variant(m.ErrorCode),
                  Variant(m.Source)});
}

Variant ToVariant(const CloseMessage& m) { return ArrayOf({KindField(MessageKind::Close), Variant(m.Id)}); }

MessageKind KindOf(const Variant& message) {
  // At least two elements are required, which lets IdOf read index 1 without a test of its own.
  if (!message.IsArray() || message.DimCount() != 1 || message.LowBound(1) != 0 || message.HighBound(1) < 1)
    Raise("Malformed message: not a message");
  const Integer kind = IntField(message.GetElement({0}), "the kind");
  // Checked before the cast; this relies on Open having the lowest and Close the highest number of
  // the kinds.
  if (kind < static_cast<Integer>(MessageKind::Open) || kind > static_cast<Integer>(MessageKind::Close))
    Raise("Unknown message kind " + IntToStr(kind));
  return static_cast<MessageKind>(kind);
}

Integer IdOf(const Variant& message) {
  // Called for its checks of the message's shape; the kind itself is not needed.
  KindOf(message);
  return IntField(message.GetElement({1}), "the request number");
}

OpenMessage ParseOpen(const Variant& message) {
  // A fifth field is expected in an Open of exactly five elements. With another count or kind,
  // Fields is asked for four and raises.
  const bool withTicket = KindOf(message) == MessageKind::Open && message.ElementCount() == 5;
  const auto f = Fields(message, MessageKind::Open, withTicket ? 5 : 4);
  return {IntField(f[1], "the request number"), TextField(f[2], "the server name"),
          BoolField(f[3], "SupportCallbacks"), withTicket ? TextField(f[4], "the ticket") : AnsiString()};
}

CallMessage ParseCall(const Variant& message) {
  const auto f = Fields(message, MessageKind::Call, 6);
  CallMessage m;
  m.Id = IntField(f[1], "the request number");
  m.Name = TextField(f[2], "the method name");
  const Integer flags = IntField(f[3], "the call flags");
  // Must precede the narrowing: 65536 would become 0 as a Word and pass for a call without flags.
  if (flags < 0 || flags > 0xFFFF) Raise("Malformed message: the call flags are out of range");
  m.Flags = static_cast<Word>(flags);
  m.Args = Elements(f[4], "the arguments");
  for (const Variant& b : Elements(f[5], "the reference flags"))
    m.ByRef.push_back(BoolField(b, "a reference flag"));
  // WireSession::Handle indexes ByRef by argument position, so a shorter list would be read past
  // its end.
  if (m.ByRef.size() != m.Args.size()) Raise("Malformed message: one reference flag per argument expected");
  return m;
}

// Parses a copy, because the other overload empties the message it is given.
ReplyMessage ParseReply(const Variant& message) { return ParseReply(Variant(message)); }

ReplyMessage ParseReply(Variant&& message) {
  // Checked as Fields and Elements check, then taken apart without copies.
  CheckKind(message, MessageKind::Reply);
  CheckList(message, "the message");
  std::vector<Variant> f = message.TakeElements();
  CheckCount(f, MessageKind::Reply, 4);
  // The shape is checked before TakeElements takes the list apart below.
  CheckList(f[3], "the written-back arguments");
  const Integer id = IntField(f[1], "the request number");
  return {id, std::move(f[2]), f[3].TakeElements()};
}

ErrorMessage ParseError(const Variant& message) {
  const auto f = Fields(message, MessageKind::Error, 5);
  return {IntField(f[1], "the request number"), TextField(f[2], "the error text"),
          IntField(f[3], "the error code"), TextField(f[4], "the error source")};
}

// Call it from within a catch block: it rethrows the exception being handled to find its type, and
// a throw without one ends the process. The handlers run from the most specific type to the most
// general, so an EOleException keeps its code and source while the others keep their text.
ErrorMessage ErrorFromCurrentException(Integer id) {
  ErrorMessage m;
  m.Id = id;
  m.ErrorCode = DISP_E_EXCEPTION;
  try {
    throw;
  } catch (const EOleException& e) {
    m.Message = e.Message;
    // A zero code is replaced, so the client does not receive an error that carries the code for
    // success.
    m.ErrorCode = e.ErrorCode != 0 ? e.ErrorCode : DISP_E_EXCEPTION;
    m.Source = e.Source;
  } catch (const Exception& e) {
    m.Message = e.Message;
  } catch (const std::exception& e) {
    m.Message = e.what();
  } catch (...) {
    m.Message = "Unknown error in the application server";
  }
  return m;
}

// ---------------------------------------------------------------------------
// WireSocket

WireSocket::WireSocket(int fd) : fd_(fd) {
  if (fd_ >= 0) {
    // Also covers descriptors made elsewhere in blocking mode. The send and receive loops count on
    // EAGAIN followed by poll; a blocking call would ignore their deadline.
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    // Frames go out whole; do not hold back a small one (fails harmlessly on
    // sockets that are not TCP).
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  }
}

WireSocket& WireSocket::operator=(WireSocket&& other) noexcept {
  // The test keeps a move onto itself from closing the descriptor it should retain. Otherwise the
  // old descriptor is closed first, and other gives up its own so that it has one owner.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    maxFrameSize_ = other.maxFrameSize_;
    other.fd_ = -1;
  }
  return *this;
}

void WireSocket::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    // Marks the socket closed, so a repeated Close does nothing; the number may by then belong to
    // another open file.
    fd_ = -1;
  }
}

// For failures in the middle of a transfer, when part of a frame may have passed. It closes before
// raising, so callers can tell by IsOpen whether the connection survived.
void WireSocket::Fail(const AnsiString& message) {
  Close();
  Raise(message);
}

WireSocket WireSocket::Connect(const AnsiString& host, int port, int timeoutMs) {
  const AnsiString where = host + ":" + IntToStr(port);
  const AnsiString prefix = "Cannot connect to the application server at " + where + ": ";
  if (host.empty()) Raise("Cannot connect to the application server: no address or host given");
  if (port < 1 || port > 65535) Raise(prefix + "invalid port");

  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  addrinfo* list = nullptr;
  const AnsiString service = IntToStr(port);
  const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) Raise(prefix + "unknown host (" + gai_strerror(rc) + ")");
  // Frees the address list on the return and on the raises below.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> guard(list, &::freeaddrinfo);

  // One deadline for the whole list: the time spent on a first address is missing for the second.
  const Int64 deadlineMs = NowMs() + std::max(timeoutMs, 0);
  AnsiString reason = "no address";
  for (addrinfo* ai = list; ai != nullptr; ai = ai->ai_next) {
    int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd < 0) {
      reason = ErrnoText(errno);
      continue;
    }
    WireSocket sock(fd);
    int err = 0;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) != 0) {
      err = errno;
      // A non-blocking connect that has merely started reports EINPROGRESS, and an interrupted one
      // goes on in the background. Both are waited for until the socket becomes writable.
      if (err == EINPROGRESS || err == EINTR) {
        pollfd p{fd, POLLOUT, 0};
        int n;
        do {
          n = ::poll(&p, 1, RemainingMs(deadlineMs));
        } while (n < 0 && errno == EINTR);
        // The shared deadline has passed, so the remaining addresses are not tried.
        if (n == 0) Raise(prefix + "timed out after " + IntToStr(timeoutMs) + " ms");
        // Writable means that the attempt has ended, not that it succeeded; SO_ERROR tells the
        // outcome and sets err to 0 on success.
        socklen_t len = sizeof(err);
        if (n < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
      }
    }
    if (err != 0) {
      // Kept while the next address is tried, so the final message names the failure of the last
      // one.
      reason = err == ECONNREFUSED ? AnsiString("connection refused (nothing is listening)") : ErrnoText(err);
      continue;
    }
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return sock;
  }
  Raise(prefix + reason);
}

void WireSocket::Send(const Variant& message, int timeoutMs) {
  if (fd_ < 0) Raise("The connection to the application server is closed");
  // A message that cannot be encoded raises before a byte goes out and leaves the socket open;
  // ServeConnection depends on this to send an error instead.
  SendFrame(EncodeFrame(message, maxFrameSize_), timeoutMs);
}

void WireSocket::SendFrame(const std::string& frame, int timeoutMs) {
  if (fd_ < 0) Raise("The connection to the application server is closed");
  const Int64 deadlineMs = NowMs() + std::max(timeoutMs, 0);
  std::size_t sent = 0;
  while (sent < frame.size()) {
    // The kernel may take a part: if 65536 of 100000 bytes go, the next round sends the remaining
    // 34464 from that offset. MSG_NOSIGNAL makes a vanished peer an error here instead of a
    // SIGPIPE, which by default ends the process.
    const ssize_t n = ::send(fd_, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
      continue;
    }
    const int err = errno;
    if (n < 0 && err == EINTR) continue;
    if (n < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
      pollfd p{fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, RemainingMs(deadlineMs));
      if (r == 0) Fail("Sending to the application server timed out after " + IntToStr(timeoutMs) + " ms");
      if (r < 0 && errno != EINTR) Fail("Sending to the application server failed: " + ErrnoText(errno));
      // Reached when the socket is writable or poll was interrupted; send is tried again against
      // the same deadline.
      continue;
    }
    Fail("The connection to the application server was lost: " + ErrnoText(err));
  }
}

// Fills data with exactly count bytes. It returns false when the peer closes before the first byte
// and allowEof is set; other failures close the socket and raise.
bool WireSocket::ReadExact(char* data, std::size_t count, Int64 deadlineMs, bool allowEof) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::recv(fd_, data + got, count - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) {
      // An end before a frame's first header byte is an orderly close. Within a header or payload
      // it means a truncated frame.
      if (got == 0 && allowEof) return false;
      Fail("The connection was closed by the peer in the middle of a frame");
    }
    const int err = errno;
    if (err == EINTR) continue;
    if (err == EAGAIN || err == EWOULDBLOCK) {
      pollfd p{fd_, POLLIN, 0};
      const int r = ::poll(&p, 1, RemainingMs(deadlineMs));
      if (r == 0) Fail("No answer within the time-out");
      if (r < 0 && errno != EINTR) Fail("Receiving failed: " + ErrnoText(errno));
      continue;
    }
    Fail("The connection was lost: " + ErrnoText(err));
  }
  return true;
}

std::optional<Variant> WireSocket::Receive(int timeoutMs) {
  if (fd_ < 0) Raise("The connection to the application server is closed");
  // Waiting for the first byte, the rest of the header and the payload share this one deadline.
  const Int64 deadlineMs = NowMs() + std::max(timeoutMs, 0);
  char header[kFrameHeaderSize];
  if (!ReadExact(header, sizeof header, deadlineMs, true)) {
    Close();
    return std::nullopt;
  }
  std::size_t length;
  try {
    length = DecodeFrameHeader(std::string_view(header, sizeof header), maxFrameSize_);
  } catch (...) {
    // The refused frame's payload is still unread and would be taken for the next header, so the
    // stream cannot be continued.
    Close();
    throw;
  }
  // Grow the buffer as the bytes come, so that a header alone cannot make
  // the reader allocate the whole limit.
  std::string payload;
  constexpr std::size_t kChunk = std::size_t(1) << 20;
  while (payload.size() < length) {
    const std::size_t at = payload.size();
    // Reads at most 1 MiB at a time: a payload of 2.5 MiB comes in steps of 1, 1 and 0.5.
    const std::size_t chunk = std::min(kChunk, length - at);
    payload.resize(at + chunk);
    ReadExact(payload.data() + at, chunk, deadlineMs, false);
  }
  try {
    return DecodeFramePayload(payload);
  } catch (...) {
    Close();
    throw;
  }
}

// ---------------------------------------------------------------------------
// WireSession

WireSession::WireSession(Factory factory)
    : factory_(factory ? OpenFactory(
                             [f = std::move(factory)](const OpenMessage& open) { return f(open.ServerName); })
                       : OpenFactory()) {}

// The factory may be empty; an Open is then answered with an error that the server is not served.
WireSession::WireSession(OpenFactory factory) : factory_(std::move(factory)) {}

// Answers one request. A failure in the factory or the called method becomes an Error message and
// the session goes on, while a malformed request or a kind that clients do not send raises, which
// ends ServeConnection's loop. An empty result follows a Close.
std::optional<Variant> WireSession::Handle(const Variant& request) {
  const MessageKind kind = KindOf(request);
  const Integer id = IdOf(request);
  switch (kind) {
    case MessageKind::Open: {
      const OpenMessage open = ParseOpen(request);
      // The object of the first Open stays in place, and the client can go on calling it.
      if (object_) return ToVariant(ErrorMessage{id, "A session is already open", DISP_E_EXCEPTION, {}});
      try {
        IDispatchPtr object = factory_ ? factory_(open) : nullptr;
        if (!object || !std::dynamic_pointer_cast<IAutoDispatch>(object))
          return ToVariant(ErrorMessage{id, "The application server does not serve '" + open.ServerName + "'",
                                        DISP_E_EXCEPTION, open.ServerName});
        // Stored after the test for IAutoDispatch, so the same cast in a Call yields a target.
        object_ = std::move(object);
      } catch (...) {
        return ToVariant(ErrorFromCurrentException(id));
      }
      return ToVariant(ReplyMessage{id, Variant(), {}});
    }
    case MessageKind::Call: {
      CallMessage call = ParseCall(request);
      if (!object_) return ToVariant(ErrorMessage{id, "No session is open", DISP_E_EXCEPTION, {}});
      // The by-reference arguments are references to the values received;
      // locals keeps its size, so the references stay valid.
      std::vector<Variant> locals = std::move(call.Args);
      std::vector<Variant> args;
      args.reserve(locals.size());
      for (std::size_t i = 0; i < locals.size(); ++i)
        args.push_back(call.ByRef[i] ? Variant::ByRef(locals[i]) : Variant(locals[i]));
      try {
        auto target = std::dynamic_pointer_cast<IAutoDispatch>(object_);
        ReplyMessage reply;
        reply.Id = id;
        reply.Result = target->Invoke(call.Name, call.Flags, args);
        // The references in args point into locals, so they are dropped before the values are
        // moved out.
        args.clear();
        // One entry per argument, those passed by value staying empty, because the client compares
        // this count with its own.
        reply.Outs.resize(locals.size());
        for (std::size_t i = 0; i < locals.size(); ++i)
          if (call.ByRef[i]) reply.Outs[i] = std::move(locals[i]);
        return ToVariant(std::move(reply));
      } catch (...) {
        return ToVariant(ErrorFromCurrentException(id));
      }
    }
    case MessageKind::Close:
      // ServeConnection sees this through Closed and stops without sending a response.
      closed_ = true;
      object_.reset();
      return std::nullopt;
    default:
      Raise("Unexpected message of kind " + IntToStr(static_cast<Integer>(kind)) + " from a client");
  }
}

bool WireSession::LoggedIn() const {
  if (!object_) return false;
  const auto* state = dynamic_cast<const ILoginState*>(object_.get());
  // An object without ILoginState has no login of its own and counts as logged in once it is open.
  return state == nullptr || state->LoggedIn();
}

// Runs the session until the client closes, a wait runs out or something fails, and closes the
// socket in each case. It returns an empty text for an orderly end and the failure's text
// otherwise, so exceptions derived from std::exception and others stay inside.
std::string ServeConnection(WireSocket socket, WireSession& session, const ServeOptions& options,
                            const std::function<void()>& loggedIn) {
  std::string failure;
  bool in = false, first = true;
  try {
    while (socket.IsOpen()) {
      // Set anew for each request, so the larger limit applies to the first frame after the login.
      // Before that the smaller of the two limits holds.
      socket.SetMaxFrameSize(in ? options.maxFrameSize
                                : std::min(options.preLoginMaxFrameSize, options.maxFrameSize));
      // The first frame may get a shorter wait: with 5000 ms for it and 60000 ms idle, the first
      // wait is 5000 and the later ones 60000.
      const int wait =
          first ? std::min(options.firstFrameTimeoutMs, options.idleTimeoutMs) : options.idleTimeoutMs;
      std::optional<Variant> request = socket.Receive(wait);
      first = false;
      if (!request) break;
      std::optional<Variant> response = session.Handle(*request);
      if (session.Closed()) break;
      // Once set, in is not cleared, so loggedIn is called at most once and a later logout does
      // not bring back the smaller limit. The callback runs before the response goes out.
      if (!in && session.LoggedIn()) {
        in = true;
        if (loggedIn) loggedIn();
      }
      if (!response) continue;
      try {
        socket.Send(*response, options.sendTimeoutMs);
      } catch (const ESocketConnectionError& e) {
        // A closed socket means that the connection itself failed, so there is nobody left to
        // tell.
        if (!socket.IsOpen()) throw;
        // The response could not be encoded (an automation object in it, or
        // over the limit): the client gets an error instead.
        socket.Send(ToVariant(ErrorMessage{IdOf(*response), e.Message, DISP_E_EXCEPTION, {}}),
                    options.sendTimeoutMs);
      }
    }
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "unknown failure";
  }
  socket.Close();
  return failure;
}

void ServeConnection(WireSocket socket, WireSession& session, int idleTimeoutMs) {
  ServeOptions options;
  options.idleTimeoutMs = idleTimeoutMs;
  // Both phases get equal bounds here, so the login state makes no difference to frame size or
  // waiting time.
  options.preLoginMaxFrameSize = options.maxFrameSize;
  options.firstFrameTimeoutMs = idleTimeoutMs;
  const std::string failure = ServeConnection(std::move(socket), session, options);
  if (!failure.empty()) std::fprintf(stderr, "wire: connection failed: %s\n", failure.c_str());
}

}  // namespace vcl::wire
