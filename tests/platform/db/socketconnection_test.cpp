/*
 * Tests the socket-based remote connection component against a real server running in the same
 * process. The server accepts loopback connections on its own thread and gives each one a session
 * thread, which reads a request frame, passes it to a wire session around a fake automation module
 * and sends back the answer. The tests drive the client side: calls with write-back, server
 * errors, dropped and timed-out connections, size limits, refused addresses and property rules. A
 * last group, built only when a test library is given, reaches a server object in process without
 * a socket. A server must be listening before its port is read, and it outlives the connections
 * made to it.
 */
#include "platform/db/SocketConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <thread>

#include "platform/automation/Automation.h"
#include "platform/db/Wire.h"
#include "platform/rtl/Exceptions.h"

using namespace vcl;
namespace fs = std::filesystem;

namespace {

// A fake remote data module: a few methods and the provider calls.
class TFakeModule : public TAutoObject {
 public:
  TFakeModule() {
    // Clients reach these methods by the published text, not by the C++ name, so GetRecords
    // answers to "AS_GetRecords". The lookup ignores case: one test calls "next" and still gets
    // Next.
    Publish({AutoMethod("Echo", &TFakeModule::Echo), AutoMethod("Next", &TFakeModule::Next),
             AutoMethod("Fail", &TFakeModule::Fail), AutoMethod("Sleep", &TFakeModule::Sleep),
             AutoMethod("AS_GetRecords", &TFakeModule::GetRecords),
             AutoMethod("AS_ApplyUpdates", &TFakeModule::ApplyUpdates)});
  }
  Variant Echo(const Variant& v) { return v; }
  // The result and the written-back value differ on purpose: 41 returns 41 and leaves 42 in
  // counter, so a test can tell the two paths apart.
  Integer Next(Variant& counter) {
    const Integer old = counter.AsInteger();
    counter = old + 1;
    return old;
  }
  void Fail(const AnsiString& text) { throw EDatabaseError(text); }
  void Sleep(Integer ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  // A packet of bytes (with NULs and high bytes), the row count and the
  // owner data written back.
  Variant GetRecords(const AnsiString& provider, Integer count, Variant& recsOut, Integer options,
                     const AnsiString& commandText, Variant& params, Variant& ownerData) {
    // A negative count stands for all rows here, and the fake pretends to have 3: a request of -1
    // reports 3, a request of 10 reports 10.
    recsOut = count < 0 ? 3 : count;
    ownerData = provider + "/" + commandText;
    params = VarArrayOf({VarArrayOf({Variant("P1"), Variant(options)})});
    // The explicit length 6 keeps the bytes after the embedded NUL. Built from the bare literal,
    // the string would end after "PKT".
    return Variant(AnsiString("PKT\0\x01\xff", 6) + provider);
  }
  Variant ApplyUpdates(const AnsiString& provider, const Variant& delta, Integer maxErrors,
                       Variant& errorCount, Variant& ownerData) {
    errorCount = 0;
    return Variant();
  }
};

// A server on loopback that serves TFakeModule as "Fake.Module". A call named
// "Drop" makes it close the connection without an answer.
class LoopbackServer {
 public:
  // On a failure the constructor does not throw; it leaves listener_ at -1, which Ok() reports,
  // and starts no thread.
  explicit LoopbackServer(bool ipv6 = false) {
    listener_ = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) return;
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port stays zero, so the system picks a free one at bind. getsockname then reads it back,
    // which lets tests run side by side without a fixed port.
    sockaddr_storage addr{};
    socklen_t len;
    if (ipv6) {
      auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
      a->sin6_family = AF_INET6;
      a->sin6_addr = in6addr_loopback;
      len = sizeof *a;
    } else {
      auto* a = reinterpret_cast<sockaddr_in*>(&addr);
      a->sin_family = AF_INET;
      a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      len = sizeof *a;
    }
    // From listen on, the kernel queues incoming connections, so a client may connect before the
    // accept thread has reached its first poll.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener_, 8) != 0) {
      ::close(listener_);
      listener_ = -1;
      return;
    }
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port
                       : reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    // Started last, because the thread uses listener_ at once and must find it bound and
    // listening.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }
  ~LoopbackServer() {
    // The order matters. Once the acceptor is joined nothing adds to sessions_ any more, so the
    // list can be walked without a lock. The listener is closed last because the acceptor polls it
    // until it ends.
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : sessions_) t.join();
    if (listener_ >= 0) ::close(listener_);
  }
  bool Ok() const { return listener_ >= 0; }
  int Port() const { return port_; }
  int Sessions() const { return sessionCount_; }

 private:
  void AcceptLoop() {
    // Bounded: the loop ends when the test ends.
    while (!stop_) {
      // The 50 ms wait bounds how long the thread takes to notice stop_; a blocking accept would
      // keep the destructor waiting for a client that may not come.
      pollfd p{listener_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      ++sessionCount_;
      sessions_.emplace_back([this, fd] { Serve(wire::WireSocket(fd)); });
    }
  }
  // Runs on the session thread and owns the socket. Every way out of the loop ends in the socket
  // being destroyed, and the client sees that as a closed connection.
  void Serve(wire::WireSocket socket) {
    // Each connection that opens "Fake.Module" gets a fresh module. A null pointer for another
    // name makes the session answer with an error instead.
    wire::WireSession session([](const AnsiString& name) -> IDispatchPtr {
      if (name == "Fake.Module") return std::make_shared<TFakeModule>();
      return nullptr;
    });
    try {
      while (!stop_ && socket.IsOpen()) {
        std::optional<Variant> request = socket.Receive(10000);
        if (!request) break;
        // The kind is tested first because ParseCall raises on anything but a call. "Drop" is
        // caught before the session sees it, so no reply or error goes out.
        if (wire::KindOf(*request) == wire::MessageKind::Call && wire::ParseCall(*request).Name == "Drop")
          break;
        std::optional<Variant> response = session.Handle(*request);
        // A close request ends the session and has no response, so the loop ends here without
        // sending.
        if (session.Closed()) break;
        if (response) socket.Send(*response, 10000);
      }
    } catch (const Exception&) {
    }
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> sessionCount_{0};
  std::thread acceptor_;
  std::list<std::thread> sessions_;
};

template <class F>
void ExpectError(F f, const char* part) {
  // Passes only when f raises an Exception whose text contains part. ADD_FAILURE records the
  // missing exception and lets the test go on.
  try {
    f();
    ADD_FAILURE() << "no exception, expected one containing \"" << part << "\"";
  } catch (const Exception& e) {
    EXPECT_NE(e.Message.find(part), std::string::npos) << e.Message;
  }
}

class SocketConnectionTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Ok());
    conn_.SetServerName("Fake.Module");
    conn_.SetHost("localhost");
    conn_.SetPort(server_.Port());
  }
  LoopbackServer server_;
  // Declared after server_ and therefore destroyed first. The server's destructor joins its
  // session threads, and these sit in Receive until the client hangs up or 10 seconds pass.
  TSocketConnection conn_{nullptr};
};

TEST_F(SocketConnectionTest, CallsGoOverTheSocketWithWriteBack) {
  conn_.Open();
  EXPECT_TRUE(conn_.Connected());
  EXPECT_FALSE(conn_.InProcess());
  OleObject server = conn_.AppServer();
  ASSERT_TRUE(server.HasObject());

  Variant counter = 41;
  // VarRef marks the argument as by reference, so the new value travels back in the reply and is
  // stored in counter.
  EXPECT_EQ(server.Invoke("Next", {VarRef(counter)}).AsInteger(), 41);
  EXPECT_EQ(counter.AsInteger(), 42);
  // By value: the caller's Variant stays as it was.
  EXPECT_EQ(server.Invoke("next", {counter}).AsInteger(), 42);
  EXPECT_EQ(counter.AsInteger(), 42);

  // A list within a list, with wide text and a fraction, shows that nesting and element types
  // survive both directions.
  const Variant nested = server.Invoke("Echo", {VarArrayOf({1, VarArrayOf({u"寬", 2.5})})});
  EXPECT_EQ(nested[1][0].AsWideString(), u"寬");
  EXPECT_EQ(nested[1][1].AsDouble(), 2.5);

  // The provider calls: packets are bytes; out and var arguments come back.
  Variant recsOut, params, ownerData;
  const Variant packet = server.Invoke("AS_GetRecords", {"pvdMain", -1, VarRef(recsOut), grMetaData,
                                                         "WHERE 1=1", VarRef(params), VarRef(ownerData)});
  EXPECT_EQ(packet.AsString(), AnsiString("PKT\0\x01\xff", 6) + "pvdMain");
  EXPECT_EQ(recsOut.AsInteger(), 3);
  EXPECT_EQ(ownerData.AsString(), "pvdMain/WHERE 1=1");
  EXPECT_EQ(params[0][1].AsInteger(), grMetaData);
  // Starts at -1 so that the 0 checked below can only have come from the server.
  Variant errorCount = -1, owner2;
  EXPECT_TRUE(
      server.Invoke("AS_ApplyUpdates", {"pvdMain", packet, 0, VarRef(errorCount), VarRef(owner2)}).IsEmpty());
  EXPECT_EQ(errorCount.AsInteger(), 0);

  conn_.Close();
  EXPECT_FALSE(conn_.Connected());
  // The old AppServer no longer reaches the server.
  ExpectError([&] { server.Invoke("Echo", {1}); }, "closed");
}

TEST_F(SocketConnectionTest, ServerErrorsAreOleExceptions) {
  OleObject server = conn_.AppServer();  // connects
  try {
    server.Invoke("Fail", {"Record locked by another user"});
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    // The server raised EDatabaseError; only its text crosses the wire, and the client raises
    // EOleException with it. The text is searched for, not compared, so additions around it are
    // allowed.
    EXPECT_NE(e.Message.find("Record locked by another user"), std::string::npos) << e.Message;
  }
  ExpectError([&] { server.Invoke("NoSuchMethod"); }, "NoSuchMethod");
  // The connection survives a server error.
  EXPECT_EQ(server.Invoke("Echo", {"still here"}).AsString(), "still here");
}

TEST_F(SocketConnectionTest, UnknownServerNameFailsToConnect) {
  conn_.SetServerName("No.Such.Module");
  try {
    conn_.Open();
    FAIL() << "no exception";
  } catch (const EOleException& e) {
    EXPECT_NE(e.Message.find("No.Such.Module"), std::string::npos) << e.Message;
  }
  // The socket did connect, but the refused open request must leave the component disconnected.
  EXPECT_FALSE(conn_.Connected());
}

TEST_F(SocketConnectionTest, DroppedConnectionRaisesAndStaysDown) {
  conn_.SetCallTimeout(5000);
  OleObject server = conn_.AppServer();
  ExpectError([&] { server.Invoke("Drop"); }, "closed the connection");
  // Later calls fail at once with a clear text.
  ExpectError([&] { server.Invoke("Echo", {1}); }, "Not connected to the application server");
  // Opening again gives a new session.
  conn_.Close();
  OleObject again = conn_.AppServer();
  EXPECT_EQ(again.Invoke("Echo", {7}).AsInteger(), 7);
  // One session for the dropped connection and one for the reopened one. The failed Echo in
  // between must not have reconnected by itself, or the count would be 3.
  EXPECT_EQ(server_.Sessions(), 2);
}

TEST_F(SocketConnectionTest, CallTimeOutClosesTheConnection) {
  // The client gives up after 100 ms while the server sleeps for 600. The late reply finds the
  // connection closed, so it cannot be mistaken for the answer to the next call.
  conn_.SetCallTimeout(100);
  OleObject server = conn_.AppServer();
  ExpectError([&] { server.Invoke("Sleep", {600}); }, "time-out");
  ExpectError([&] { server.Invoke("Echo", {1}); }, "Not connected");
}

TEST_F(SocketConnectionTest, OversizedReplyIsRefused) {
  // The same connection handles both sizes: "small" fits in 1024 bytes, 4000 characters do not.
  conn_.SetMaxFrameSize(1024);
  OleObject server = conn_.AppServer();
  EXPECT_EQ(server.Invoke("Echo", {"small"}).AsString(), "small");
  ExpectError([&] { server.Invoke("Echo", {AnsiString(4000, 'x')}); }, "limit");
}

TEST(SocketConnectionErrors, RefusedConnectionNamesTheAddress) {
  // A port that is bound but not listening refuses connections.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);

  TSocketConnection conn(nullptr);
  conn.SetServerName("Fake.Module");
  conn.SetAddress("127.0.0.2");
  conn.SetPort(port);
  try {
    conn.Open();
    FAIL() << "no exception";
  } catch (const ESocketConnectionError& e) {
    EXPECT_NE(e.Message.find("127.0.0.2:" + std::to_string(port)), std::string::npos) << e.Message;
    EXPECT_NE(e.Message.find("refused"), std::string::npos) << e.Message;
  }
  EXPECT_FALSE(conn.Connected());
  ::close(fd);

  // Missing settings are reported by Open, each with its own text, before the port plays a part.
  TSocketConnection noName(nullptr);
  noName.SetAddress("127.0.0.2");
  ExpectError([&] { noName.Open(); }, "No server name");
  TSocketConnection noAddress(nullptr);
  noAddress.SetServerName("Fake.Module");
  ExpectError([&] { noAddress.Open(); }, "no address or host");
}

TEST(SocketConnectionErrors, ServerThatSpeaksAnotherProtocol) {
  // A listener that answers every connection with text and closes it.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // The poll limit of 5 seconds lets the thread end, and the join below return, even if the client
  // does not connect.
  std::thread peer([fd] {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return;
    const int c = ::accept(fd, nullptr, nullptr);
    const char text[] = "220 mail server ready\r\n";
    (void)!::send(c, text, sizeof text - 1, MSG_NOSIGNAL);
    ::close(c);
  });
  TSocketConnection conn(nullptr);
  conn.SetServerName("Fake.Module");
  conn.SetHost("localhost");
  conn.SetPort(ntohs(addr.sin_port));
  // The reply to the open request starts with '2' where a frame starts with "ZRW", so it is
  // refused as soon as it is read.
  ExpectError([&] { conn.Open(); }, "Not a frame");
  EXPECT_FALSE(conn.Connected());
  peer.join();
  ::close(fd);
}

TEST(SocketConnectionIpv6, ConnectsOverIpv6Loopback) {
  LoopbackServer server(true);
  // A machine without IPv6 fails in socket or bind; that skips the test rather than failing it.
  if (!server.Ok()) GTEST_SKIP() << "no IPv6 loopback on this machine";
  TSocketConnection conn(nullptr);
  conn.SetServerName("Fake.Module");
  conn.SetAddress("::1");
  conn.SetPort(server.Port());
  EXPECT_EQ(OleObject(conn.AppServer()).Invoke("Echo", {"v6"}).AsString(), "v6");
}

TEST(SocketConnectionProperties, DefaultsAndSettings) {
  TComponent owner(nullptr);
  // The owner frees the component when it goes out of scope, so there is no delete here.
  auto* conn = new TSocketConnection(&owner);
  EXPECT_EQ(conn->Port(), 211);
  EXPECT_TRUE(conn->SupportCallbacks());
  EXPECT_EQ(conn->ConnectTimeout(), 10000);
  EXPECT_EQ(conn->CallTimeout(), 60000);
  EXPECT_FALSE(conn->Connected());

  conn->SetHost("appserver.local");
  conn->SetAddress("127.0.0.1");
  EXPECT_EQ(conn->Host(), "");  // an address replaces the host
  EXPECT_TRUE(conn->InProcess());
  conn->SetHost("localhost");
  EXPECT_EQ(conn->Address(), "");
  EXPECT_FALSE(conn->InProcess());
  conn->SetAddress("127.0.0.2");
  EXPECT_FALSE(conn->InProcess());

  // Zero and negative time-outs are refused when set, not at the next call.
  EXPECT_THROW(conn->SetCallTimeout(0), EInvalidOperation);
  EXPECT_THROW(conn->SetConnectTimeout(-5), EInvalidOperation);

  // The object broker is a reference that is cleared when the broker goes.
  auto* broker = new TComponent(&owner);
  conn->SetObjectBroker(broker);
  EXPECT_EQ(conn->ObjectBroker(), broker);
  delete broker;
  EXPECT_EQ(conn->ObjectBroker(), nullptr);
}

// ---------------------------------------------------------------------------
// The in-process server: Address 127.0.0.1 creates the object by its ProgID.

#ifdef TEST_SERVER_LIBRARY
TEST(SocketConnectionInProcess, CreatesTheServerThroughTheRegistry) {
  // The process id in the name keeps test runs at the same time out of each other's directory.
  const fs::path root = fs::temp_directory_path() / ("socketconnection_test_" + std::to_string(getpid()));
  fs::create_directories(root);
  {
    // The inner block closes the stream, so the file is complete on disk before anything reads it.
    std::ofstream reg(root / "registry.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\Zarada.TestEcho]\r\n\"InprocServer32\"=\""
        << TEST_SERVER_LIBRARY << "\"\r\n\r\n";
  }
  // Must be set before the connection opens, since the ProgID is looked up in this file.
  setenv("REGISTRY_FILE", (root / "registry.reg").c_str(), 1);

  TSocketConnection conn(nullptr);
  conn.SetAddress("127.0.0.1");
  conn.SetPort(1);  // no socket is opened, so the port does not matter
  conn.SetServerName("Zarada.TestEcho");
  OleObject server = conn.AppServer();
  ASSERT_TRUE(conn.Connected());
  EXPECT_EQ(server.Invoke("Echo", {"in process"}).AsString(), "in process");
  Variant text = "abc";
  // Write-back has to work without the wire too: "abc" is passed by reference and comes back as
  // "abcdef".
  server.Invoke("Append", {VarRef(text), "def"});
  EXPECT_EQ(text.AsString(), "abcdef");
  conn.Close();

  TSocketConnection unknown(nullptr);
  unknown.SetAddress("127.0.0.1");
  unknown.SetServerName("Zarada.NotRegistered");
  EXPECT_THROW(unknown.Open(), EOleSysError);
  EXPECT_FALSE(unknown.Connected());
  unsetenv("REGISTRY_FILE");
  // With an error code, remove_all reports a failed clean-up there instead of throwing, so it
  // cannot fail the test.
  std::error_code ec;
  fs::remove_all(root, ec);
}
#endif

}  // namespace
