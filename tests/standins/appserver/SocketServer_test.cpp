// The socket loop over loopback: calls through TSocketConnection, bad frames
// from a raw socket ending only their own session, and a stop that lets a
// running call finish.
#include "standins/appserver/SocketServer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/db/SocketConnection.h"

namespace appserver {
namespace {

using namespace vcl;

// The object the test server hands to its clients. Echo returns its argument so a value's trip
// over the wire can be compared; Slow keeps a call open long enough for Stop to arrive in the
// middle of it.
class TEchoModule : public TAutoObject {
 public:
  explicit TEchoModule(std::atomic<int>* inCall) : inCall_(inCall) {
    Publish({AutoMethod("Echo", &TEchoModule::Echo), AutoMethod("Slow", &TEchoModule::Slow)});
  }
  Variant Echo(const Variant& v) { return v; }
  Integer Slow(Integer ms) {
    // Counted before the sleep, so a non-zero value tells the stop test that the call is already
    // running.
    ++*inCall_;
    usleep(static_cast<useconds_t>(ms) * 1000);
    return ms;
  }

 private:
  // Not owned: it points to the fixture's counter, which has to outlive the module.
  std::atomic<int>* inCall_;
};

class SocketServerTest : public ::testing::Test {
 protected:
  SocketServerTest() {
    ServerOptions options;
    // Port 0 lets the system pick a free port, which Port() reports after Start.
    options.port = 0;
    options.maxFrameSize = 1 << 16;
    server_ = std::make_unique<SocketServer>(
        [this](const AnsiString& name) -> IDispatchPtr {
          // A null module for an unknown name reaches the client as an exception from Open.
          if (name != "Echo.Module") return nullptr;
          return std::make_shared<TEchoModule>(&inCall_);
        },
        options,
        [this](const std::string& line) {
          // Lines can arrive from other threads while the test reads the log, hence the lock here
          // and in Log.
          std::lock_guard lock(logMutex_);
          log_.push_back(line);
        });
    server_->Start();
  }

  std::unique_ptr<TSocketConnection> Connection() {
    // Set up but not yet connected, so a test can still change the server name before it calls
    // Open or asks for AppServer.
    auto conn = std::make_unique<TSocketConnection>(nullptr);
    conn->SetServerName("Echo.Module");
    conn->SetHost("localhost");
    conn->SetPort(server_->Port());
    return conn;
  }

  // Connects without TSocketConnection, so a test can write bytes that are no valid frame. The
  // caller closes the descriptor.
  int RawConnect() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(server_->Port()));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    return fd;
  }

  // True when the server closed the connection within a few seconds.
  static bool ClosedByPeer(int fd) {
    char buf[256];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      // A time-out or a poll error counts as still open. The five seconds start anew after each
      // piece of data.
      if (poll(&p, 1, 5000) <= 0) return false;
      ssize_t n = read(fd, buf, sizeof buf);
      // 0 is an orderly end and -1 an error such as a reset; both count as closed. Data that
      // arrives earlier is dropped and the wait goes on.
      if (n <= 0) return true;
    }
  }

  std::vector<std::string> Log() {
    std::lock_guard lock(logMutex_);
    // Returns a copy, so callers can search it without holding the lock that the log callback
    // needs.
    return log_;
  }
  bool Logged(const std::string& part) {
    // Up to 200 rounds of 10 ms, about two seconds, because a line may be logged after the client
    // has its answer.
    for (int i = 0; i < 200; ++i) {
      for (const auto& line : Log())
        if (line.find(part) != std::string::npos) return true;
      usleep(10000);
    }
    return false;
  }

  std::atomic<int> inCall_{0};
  std::mutex logMutex_;
  std::vector<std::string> log_;
  // Declared last and so destroyed first, while the counter, mutex and log that its callbacks use
  // still exist.
  std::unique_ptr<SocketServer> server_;
};

TEST_F(SocketServerTest, ServesCallsAndLogsSessionStartAndEnd) {
  EXPECT_GT(server_->Port(), 0);
  {
    auto conn = Connection();
    OleObject module = conn->AppServer();
    EXPECT_EQ(module.Invoke("Echo", {"hello"}).AsString(), "hello");
    EXPECT_EQ(module.Invoke("Echo", {VarArrayOf({1, 2.5})}).GetElement({1}).AsDouble(), 2.5);
    conn->Close();
  }
  EXPECT_TRUE(Logged("session 1 started (127.0.0.1:"));
  EXPECT_TRUE(Logged("session 1 ended"));
  // The session counts as connected until its thread has let go of the socket.
  for (int i = 0; i < 200 && server_->ActiveSessions() != 0; ++i) usleep(10000);
  EXPECT_EQ(server_->ActiveSessions(), 0);
}

TEST_F(SocketServerTest, UnknownModuleIsAnErrorAndTheSessionGoesOn) {
  auto conn = Connection();
  conn->SetServerName("No.Such.Module");
  EXPECT_THROW(conn->Open(), vcl::Exception);
  auto good = Connection();
  EXPECT_EQ(OleObject(good->AppServer()).Invoke("Echo", {7}).AsInteger(), 7);
}

TEST_F(SocketServerTest, BadFrameClosesOnlyItsSessionWithAReason) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string okMessage = wire::EncodeFrame(VarArrayOf({1, 1, "Echo.Module", false}));
  std::string wrongVersion = okMessage;
  wrongVersion[3] = 9;
  // Read low byte first, FF FF FF 7F is a length of 2147483647, far over the 65536 set in the
  // fixture.
  std::string oversized = okMessage.substr(0, 4) + std::string("\xff\xff\xff\x7f", 4);
  // The announced length of 5 matches the five bytes that follow, so only the payload's content
  // can be at fault.
  std::string garbage =
      std::string("ZRW\x01", 4) + std::string("\x05\x00\x00\x00", 4) + "\xee\xee\xee\xee\xee";
  const std::vector<Case> cases = {
      {"magic", "HTTP/1.1 GET /\r\n\r\n"},
      {"version", wrongVersion},
      {"oversized", oversized},
      {"payload", garbage},
      {"not a request", wire::EncodeFrame(VarArrayOf({"x"}))},
  };
  // Opened before the bad frames and used after each of them, to show that a failing session
  // leaves this one alone.
  auto survivor = Connection();
  OleObject module = survivor->AppServer();
  int expectedFailures = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int fd = RawConnect();
    ASSERT_EQ(write(fd, c.bytes.data(), c.bytes.size()), static_cast<ssize_t>(c.bytes.size()));
    EXPECT_TRUE(ClosedByPeer(fd));
    close(fd);
    ++expectedFailures;
    // The other session and new ones go on.
    EXPECT_EQ(module.Invoke("Echo", {c.name}).AsString(), c.name);
  }
  int failures = 0;
  for (int i = 0; i < 200 && failures < expectedFailures; ++i) {
    // Log returns the whole log, so the count restarts each round; otherwise old lines would be
    // counted twice.
    failures = 0;
    for (const auto& line : Log())
      if (line.find(" failed: ") != std::string::npos) ++failures;
    usleep(10000);
  }
  EXPECT_EQ(failures, expectedFailures);
  auto fresh = Connection();
  EXPECT_EQ(OleObject(fresh->AppServer()).Invoke("Echo", {1}).AsInteger(), 1);
}

TEST_F(SocketServerTest, StopLetsARunningCallFinishThenRefusesConnections) {
  auto conn = Connection();
  OleObject module = conn->AppServer();
  // Invoke blocks until the reply comes, so it runs on its own thread while this one calls Stop.
  auto reply = std::async(std::launch::async, [&] { return module.Invoke("Slow", {300}).AsInteger(); });
  // At most five seconds for the call to reach the module.
  for (int i = 0; i < 5000 && inCall_ == 0; ++i) usleep(1000);
  ASSERT_NE(inCall_, 0) << "the slow call never reached the module";
  const int port = server_->Port();
  // Called while Slow is still sleeping. The reply of 300 and the session count of 0 show that
  // Stop waited for the call.
  server_->Stop();
  EXPECT_EQ(reply.get(), 300);
  EXPECT_EQ(server_->ActiveSessions(), 0);
  EXPECT_TRUE(Logged("stopped"));
  auto late = std::make_unique<TSocketConnection>(nullptr);
  late->SetServerName("Echo.Module");
  late->SetHost("localhost");
  late->SetPort(port);
  EXPECT_THROW(late->Open(), vcl::Exception);
}

// A module whose client logs in by calling Login.
class TLoginModule : public TAutoObject, public wire::ILoginState {
 public:
  TLoginModule() {
    Publish({AutoMethod("Login", &TLoginModule::Login), AutoMethod("Echo", &TLoginModule::Echo)});
  }
  Integer Login() {
    in_ = true;
    return 0;
  }
  Variant Echo(const Variant& v) { return v; }
  bool LoggedIn() const override { return in_; }

 private:
  // Atomic, so the state can be read on one thread while Login sets it on another.
  std::atomic<bool> in_{false};
};

// Before its login a connection sends its first frame soon and small frames
// only, and one address holds only a few such connections; a logged-in
// client is not held to that, and the decoded memory of a frame is bounded.
TEST(SocketServerLimits, ConnectionsThatHaveNotLoggedInAreHeldShort) {
  ServerOptions options;
  options.port = 0;
  options.firstFrameTimeoutMs = 300;
  options.preLoginMaxFrameSize = 1024;
  options.maxPendingPerAddress = 3;
  // The mutex and the log come before the server because its callback refers to them and they must
  // outlive it.
  std::mutex logMutex;
  std::vector<std::string> log;
  SocketServer server([](const AnsiString&) -> IDispatchPtr { return std::make_shared<TLoginModule>(); },
                      options,
                      [&](const std::string& line) {
                        std::lock_guard lock(logMutex);
                        log.push_back(line);
                      });
  server.Start();
  Integer id = 0;
  // Waits for the reply to the open message, so the session is up on the server when this returns.
  auto open = [&] {
    wire::WireSocket s = wire::WireSocket::Connect("127.0.0.1", server.Port(), 5000);
    s.Send(wire::ToVariant(wire::OpenMessage{++id, "Login.Module", false, {}}), 5000);
    EXPECT_TRUE(s.Receive(5000).has_value());
    return s;
  };
  auto call = [&](wire::WireSocket& s, const char* name, std::vector<Variant> args) {
    std::vector<bool> byRef(args.size(), false);
    s.Send(wire::ToVariant(wire::CallMessage{++id, name, DISPATCH_METHOD, std::move(args), byRef}), 5000);
    return s.Receive(5000);
  };
  auto closedByServer = [](wire::WireSocket& s) {
    try {
      return !s.Receive(5000).has_value();
    } catch (const Exception&) {
      return true;  // reset or closed inside a frame
    }
  };

  // An idle connection is closed after the first frame's time-out.
  {
    wire::WireSocket idle = wire::WireSocket::Connect("127.0.0.1", server.Port(), 5000);
    EXPECT_TRUE(closedByServer(idle));
  }
  // Before the login a frame over the small limit ends the connection; after it, it passes.
  const std::string big(4000, 'x');
  {
    // 4000 characters exceed the limit of 1024 bytes. The drop may show as an exception or as an
    // empty reply, and both count as refused.
    wire::WireSocket s = open();
    bool refused = false;
    try {
      refused = !call(s, "Echo", {Variant(big)}).has_value();
    } catch (const Exception&) {
      refused = true;
    }
    EXPECT_TRUE(refused);
  }
  wire::WireSocket member = open();
  ASSERT_TRUE(call(member, "Login", {}).has_value());
  auto echoed = call(member, "Echo", {Variant(big)});
  ASSERT_TRUE(echoed.has_value());
  EXPECT_EQ(wire::ParseReply(*echoed).Result.AsString(), big);

  // Three connections of the address that have not logged in; a fourth is refused.
  for (int i = 0; i < 200 && server.ActiveSessions() != 1; ++i) usleep(10000);
  // The wait above runs until only member is left, so the dropped sessions do not use up any of
  // the three places.
  std::vector<wire::WireSocket> pending;
  for (int i = 0; i < 3; ++i) pending.push_back(open());
  {
    wire::WireSocket refused = wire::WireSocket::Connect("127.0.0.1", server.Port(), 5000);
    EXPECT_TRUE(closedByServer(refused));
  }
  // One of them logs in: room for another.
  ASSERT_TRUE(call(pending[0], "Login", {}).has_value());
  // Not logged in are now pending[1], pending[2] and this one, three again.
  wire::WireSocket another = open();
  EXPECT_TRUE(call(another, "Echo", {1}).has_value());
  EXPECT_TRUE(call(member, "Echo", {2}).has_value());  // the logged-in client was never held up

  // A frame of 16 million empty elements is refused without taking their memory.
  std::string payload = std::string("ZV\x01\x80\x0C\x01\x00", 7);
  // Seven bits go out per round, lowest first, with the high bit set while more follow: 16777216
  // becomes 80 80 80 08.
  for (std::uint64_t n = 16u << 20;;) {  // LEB128 count
    payload.push_back(static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0)));
    n >>= 7;
    if (n == 0) break;
  }
  // One zero byte per element, which makes the payload 7 + 4 + 16777216 = 16777227 bytes.
  payload.append(16u << 20, '\0');
  std::string frame = std::string("ZRW\x01", 4);
  const std::uint32_t length = static_cast<std::uint32_t>(payload.size());
  // Length with the low byte first: 16777227 is 0100000B in hex and goes out as 0B 00 00 01.
  for (int i = 0; i < 4; ++i) frame.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  frame += payload;
  for (std::size_t sent = 0; sent < frame.size();) {
    // send may take only part of the frame, so the loop goes on from sent. MSG_NOSIGNAL makes a
    // write to a closed connection return an error instead of raising a signal that would end the
    // test program.
    const ssize_t n = ::send(member.Handle(), frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += std::size_t(n);
    } else {
      ASSERT_TRUE(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) << std::strerror(errno);
      pollfd p{member.Handle(), POLLOUT, 0};
      ASSERT_GT(poll(&p, 1, 5000), 0);
    }
  }
  EXPECT_TRUE(closedByServer(member));
  bool logged = false;
  for (int i = 0; i < 200 && !logged; ++i) {
    std::lock_guard lock(logMutex);
    // A closed connection alone could have other causes; this text ties it to the memory the frame
    // would need.
    for (const auto& line : log) logged = logged || line.find("would take more than") != std::string::npos;
    if (!logged) usleep(10000);
  }
  std::lock_guard lock(logMutex);
  EXPECT_TRUE(logged) << ::testing::PrintToString(log);
}

TEST(SocketServerBind, PortInUseOrBadAddressRaisesNamingIt) {
  ServerOptions options;
  options.port = 0;
  SocketServer first([](const AnsiString&) { return IDispatchPtr(); }, options, [](const std::string&) {});
  first.Start();
  // first still listens on this port, so second has to fail and give the number in its message.
  options.port = first.Port();
  SocketServer second([](const AnsiString&) { return IDispatchPtr(); }, options, [](const std::string&) {});
  try {
    second.Start();
    FAIL() << "bound a port in use";
  } catch (const ESocketConnectionError& e) {
    EXPECT_NE(e.Message.find(std::to_string(first.Port())), std::string::npos) << e.Message;
  }
  // Names under .invalid are reserved and do not resolve, so Start gets no address to bind.
  options.listen = "not.an.address.invalid";
  SocketServer third([](const AnsiString&) { return IDispatchPtr(); }, options, [](const std::string&) {});
  EXPECT_THROW(third.Start(), ESocketConnectionError);
}

}  // namespace
}  // namespace appserver
