// The application server's socket loop: accepts TCP connections and serves
// each on its own thread through a wire session (platform/db/Wire.h,
// ServeConnection).
//
// Every session start, end and failure is one log line. A bad frame (wrong
// magic or version, over the size limit, a payload that does not parse)
// ends that session only. Until its client logs in, a connection must send
// its first frame soon and only small frames, and one address may hold only
// a few such connections at once. Stop stops accepting, lets the calls that are
// running finish and send their replies, then closes every connection.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "platform/db/Wire.h"

namespace appserver {

struct ServerOptions {
  std::string listen = "127.0.0.1";  // a numeric address or a host name
  int port = 211;                    // 0 picks a free port (see SocketServer::Port)
  int idleTimeoutMs = 30 * 60 * 1000;
  int sendTimeoutMs = 60 * 1000;
  std::size_t maxFrameSize = vcl::wire::kDefaultMaxFrameSize;
  std::size_t preLoginMaxFrameSize = vcl::wire::kPreLoginMaxFrameSize;
  int firstFrameTimeoutMs = vcl::wire::kPreLoginTimeoutMs;
  int maxSessions = 256;          // connections over this are refused with a log line
  int maxPendingPerAddress = 64;  // connections of one address not logged in yet
};

class SocketServer {
 public:
  using Log = std::function<void(const std::string& line)>;

  // Makes the object a client opens by name, knowing the client's numeric
  // address ("127.0.0.1", "::1"), so that a module can tie a login to it.
  using PeerFactory =
      std::function<vcl::IDispatchPtr(const vcl::AnsiString& serverName, const std::string& peerAddress)>;
  // The same, seeing the whole Open message (the login ticket presented).
  using SessionFactory =
      std::function<vcl::IDispatchPtr(const vcl::wire::OpenMessage& open, const std::string& peerAddress)>;

  // factory makes the object a client opens by name; log receives the lines
  // (stderr when empty).
  SocketServer(vcl::wire::WireSession::Factory factory, ServerOptions options, Log log = {});
  SocketServer(PeerFactory factory, ServerOptions options, Log log = {});
  SocketServer(SessionFactory factory, ServerOptions options, Log log = {});
  ~SocketServer();
  SocketServer(const SocketServer&) = delete;
  SocketServer& operator=(const SocketServer&) = delete;

  // Binds and listens, then accepts on a thread of its own. Raises
  // ESocketConnectionError naming the address and port when it cannot bind.
  void Start();
  // The port listened on (after Start).
  int Port() const { return port_; }
  // Stops accepting, waits for the running calls, closes all sessions.
  // Idempotent; the destructor calls it.
  void Stop();
  // Sessions connected now.
  int ActiveSessions() const;

 private:
  struct Session {
    int id = 0;
    std::string address;
    int shutdownFd = -1;  // a duplicate of the socket, to end reading from another thread
    std::atomic<bool> loggedIn{false};
    std::atomic<bool> done{false};
    std::thread thread;
  };

  void AcceptLoop();
  void Serve(Session& session, vcl::wire::WireSocket socket, const std::string& peer,
             const std::string& address);
  void ReapFinished();  // under mutex_
  void Write(const std::string& line);

  SessionFactory factory_;
  ServerOptions options_;
  Log log_;
  int listenFd_ = -1;
  int wakePipe_[2] = {-1, -1};
  int port_ = 0;
  std::thread acceptThread_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::list<Session> sessions_;
  int nextId_ = 0;
  std::mutex logMutex_;
};

}  // namespace appserver
