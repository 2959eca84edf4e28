/*
 * Runs one thread that accepts and one thread per connection. Start binds the socket and makes a
 * wake pipe; AcceptLoop waits on both, applies the limits and hands a new connection to Serve,
 * which reports its end through the done flag. The session list is guarded by mutex_, and finished
 * entries are joined and erased when the next connection arrives or at Stop. Stop joins the accept
 * thread first, then ends reading on the open sessions and joins them without holding mutex_,
 * because Serve needs that mutex to finish.
 */
#include "standins/appserver/SocketServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/automation/Automation.h"
#include "platform/rtl/Exceptions.h"

namespace appserver {

using vcl::ESocketConnectionError;
using vcl::Variant;
using vcl::wire::WireSession;
using vcl::wire::WireSocket;

namespace {

// The numeric address of a peer, without its port.
std::string PeerAddress(const sockaddr_storage& addr) {
  char host[INET6_ADDRSTRLEN] = {};
  if (addr.ss_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&addr)->sin_addr, host, sizeof host);
  else if (addr.ss_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&addr)->sin6_addr, host, sizeof host);
  // Stays empty for any family other than IPv4 and IPv6.
  return host;
}

std::string PeerName(const sockaddr_storage& addr) {
  char host[INET6_ADDRSTRLEN] = {};
  int port = 0;
  if (addr.ss_family == AF_INET) {
    auto* a = reinterpret_cast<const sockaddr_in*>(&addr);
    inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    port = ntohs(a->sin_port);
  } else if (addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<const sockaddr_in6*>(&addr);
    inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    port = ntohs(a->sin6_port);
  } else {
    return "?";
  }
  return std::string(host) + ":" + std::to_string(port);
}

}  // namespace

// The two narrower factory types are wrapped into the widest one, so Serve has one form to call.
// This one drops the peer address and passes on just the name from the Open message.
SocketServer::SocketServer(WireSession::Factory factory, ServerOptions options, Log log)
    : factory_([f = std::move(factory)](const vcl::wire::OpenMessage& open, const std::string&) {
        return f(open.ServerName);
      }),
      options_(std::move(options)),
      log_(std::move(log)) {}

SocketServer::SocketServer(PeerFactory factory, ServerOptions options, Log log)
    : factory_([f = std::move(factory)](const vcl::wire::OpenMessage& open, const std::string& peer) {
        return f(open.ServerName, peer);
      }),
      options_(std::move(options)),
      log_(std::move(log)) {}

SocketServer::SocketServer(SessionFactory factory, ServerOptions options, Log log)
    : factory_(std::move(factory)), options_(std::move(options)), log_(std::move(log)) {}

SocketServer::~SocketServer() { Stop(); }

void SocketServer::Write(const std::string& line) {
  // A mutex apart from mutex_, because AcceptLoop logs refusals while it holds mutex_. The
  // callback runs under this lock, so it must not call anything that logs through the same server,
  // and calling ActiveSessions from it would block on a refusal.
  std::lock_guard lock(logMutex_);
  if (log_) {
    log_(line);
  } else {
    std::fprintf(stderr, "appserver: %s\n", line.c_str());
    std::fflush(stderr);
  }
}

void SocketServer::Start() {
  if (listenFd_ >= 0) throw vcl::EInvalidOperation("The server is already listening");
  if (options_.port < 0 || options_.port > 65535)
    throw ESocketConnectionError("Invalid port " + std::to_string(options_.port));
  const std::string where = options_.listen + " port " + std::to_string(options_.port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE;
  addrinfo* list = nullptr;
  const std::string service = std::to_string(options_.port);
  int rc = getaddrinfo(options_.listen.c_str(), service.c_str(), &hints, &list);
  if (rc != 0) throw ESocketConnectionError("Cannot listen on " + where + ": " + gai_strerror(rc));
  std::string reason = "no address";
  // Tries the resolved addresses in turn until one can be bound and listened on. The reason of the
  // last failure is kept for the exception.
  for (addrinfo* ai = list; ai && listenFd_ < 0; ai = ai->ai_next) {
    int fd = socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0) {
      reason = std::strerror(errno);
      continue;
    }
    int one = 1;
    // Lets the server bind again soon after a restart, while old connections of the port are still
    // in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(fd, ai->ai_addr, ai->ai_addrlen) != 0 || listen(fd, 64) != 0) {
      reason = std::strerror(errno);
      close(fd);
      continue;
    }
    listenFd_ = fd;
  }
  freeaddrinfo(list);
  if (listenFd_ < 0) throw ESocketConnectionError("Cannot listen on " + where + ": " + reason);
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  // Asks the system for the bound port, which differs from the option when that is 0.
  getsockname(listenFd_, reinterpret_cast<sockaddr*>(&bound), &len);
  port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                      : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
  // The accept thread polls without a timeout, so Stop needs this pipe to wake it. The listening
  // socket is given up again if the pipe cannot be made.
  if (pipe2(wakePipe_, O_CLOEXEC) != 0) {
    close(listenFd_);
    listenFd_ = -1;
    throw ESocketConnectionError(std::string("Cannot listen: ") + std::strerror(errno));
  }
  Write("listening on " + options_.listen + " port " + std::to_string(port_));
  acceptThread_ = std::thread([this] { AcceptLoop(); });
}

void SocketServer::AcceptLoop() {
  while (!stopping_) {
    pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      Write(std::string("accept loop failed: ") + std::strerror(errno));
      return;
    }
    if (fds[1].revents || stopping_) return;
    if (!(fds[0].revents & POLLIN)) continue;
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    int fd = accept4(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len, SOCK_CLOEXEC);
    if (fd < 0) {
      // A client that gave up before being accepted, or out of descriptors:
      // neither stops the server.
      if (errno != EINTR && errno != ECONNABORTED && errno != EAGAIN)
        Write(std::string("accept failed: ") + std::strerror(errno));
      // The waiting connection stays in the queue when descriptors run out, so the next poll would
      // return at once. A pause of 100 ms keeps the loop from spinning until a descriptor is
      // freed.
      if (errno == EMFILE || errno == ENFILE) poll(nullptr, 0, 100);
      continue;
    }
    // The name with its port is for the log. The bare address is what the pending count compares
    // and what the factory receives, since the port differs between connections of one client.
    const std::string peer = PeerName(addr);
    const std::string address = PeerAddress(addr);
    std::lock_guard lock(mutex_);
    // Runs before the count, so that ended sessions do not use up places under maxSessions.
    ReapFinished();
    if (static_cast<int>(sessions_.size()) >= options_.maxSessions) {
      Write("connection from " + peer + " refused: too many sessions");
      close(fd);
      continue;
    }
    // Counts the live connections of this address that have not logged in. With a limit of 64 and
    // 64 such connections the next one is refused, while sessions already logged in do not count.
    int pending = 0;
    for (const Session& s : sessions_)
      if (s.address == address && !s.done && !s.loggedIn) ++pending;
    if (pending >= options_.maxPendingPerAddress) {
      Write("connection from " + peer + " refused: too many connections of " + address + " not logged in");
      close(fd);
      continue;
    }
    // The duplicate refers to the same connection, so a shutdown through it also ends reading on
    // the original. It stays open until Serve closes it, even if the wire socket has closed its
    // own descriptor by then.
    int dupFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) {
      Write("connection from " + peer + " refused: " + std::strerror(errno));
      close(fd);
      continue;
    }
    Session& session = sessions_.emplace_back();
    session.id = ++nextId_;
    session.address = address;
    session.shutdownFd = dupFd;
    WireSocket socket(fd);
    // The lambda holds copies of peer and address, as the loop's strings end with the iteration.
    // The session may be captured by reference because the elements of a std::list do not move
    // when others are added or erased.
    session.thread = std::thread(
        [this, &session, peer, address](WireSocket s) { Serve(session, std::move(s), peer, address); },
        std::move(socket));
  }
}

void SocketServer::Serve(Session& session, WireSocket socket, const std::string& peer,
                         const std::string& address) {
  const std::string name = "session " + std::to_string(session.id);
  Write(name + " started (" + peer + ")");
  vcl::wire::ServeOptions limits;
  limits.idleTimeoutMs = options_.idleTimeoutMs;
  limits.sendTimeoutMs = options_.sendTimeoutMs;
  limits.maxFrameSize = options_.maxFrameSize;
  limits.preLoginMaxFrameSize = options_.preLoginMaxFrameSize;
  limits.firstFrameTimeoutMs = options_.firstFrameTimeoutMs;
  std::string failure;
  {
    // The session's object is freed with the connection, before its end is logged.
    WireSession wire(WireSession::OpenFactory(
        [this, &address](const vcl::wire::OpenMessage& open) { return factory_(open, address); }));
    // The callback sets loggedIn from this thread, after which AcceptLoop no longer counts the
    // connection as pending. The flag is atomic because that reader runs on another thread. An
    // empty result means an ordinary end.
    failure =
        vcl::wire::ServeConnection(std::move(socket), wire, limits, [&session] { session.loggedIn = true; });
  }
  if (failure.empty()) {
    Write(name + " ended");
  } else {
    Write(name + " failed: " + failure);
  }
  {
    // Stop reads shutdownFd under the same mutex, so it sees either an open descriptor or -1, not
    // a number that has been closed and given to something else.
    std::lock_guard lock(mutex_);
    close(session.shutdownFd);
    session.shutdownFd = -1;
  }
  // Must come last and after the mutex is released. ReapFinished joins while mutex_ is held, so a
  // thread that still had to take the mutex after setting done would deadlock with it.
  session.done = true;
}

void SocketServer::ReapFinished() {
  for (auto it = sessions_.begin(); it != sessions_.end();) {
    if (it->done) {
      it->thread.join();
      it = sessions_.erase(it);
    } else {
      ++it;
    }
  }
}

void SocketServer::Stop() {
  // The first call does the work; a later one, such as the destructor's after an explicit Stop,
  // returns at once.
  if (stopping_.exchange(true)) return;
  if (acceptThread_.joinable()) {
    // The byte makes the pipe readable and ends the poll; the flag alone would leave the thread
    // waiting. After the join no new session can appear and nothing polls the listening socket, so
    // it can be closed.
    char c = 0;
    [[maybe_unused]] ssize_t n = write(wakePipe_[1], &c, 1);
    acceptThread_.join();
  }
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  std::list<Session> sessions;
  {
    std::lock_guard lock(mutex_);
    // Ending the reading side lets a running call finish and send its reply;
    // the session then sees the end of the stream and closes.
    for (Session& s : sessions_)
      if (s.shutdownFd >= 0) shutdown(s.shutdownFd, SHUT_RD);
    // Splicing moves the list nodes without copying them, so the references held by the session
    // threads stay valid. The joins below can then run without mutex_, which Serve takes on its
    // way out.
    sessions.splice(sessions.end(), sessions_);
  }
  for (Session& s : sessions)
    if (s.thread.joinable()) s.thread.join();
  for (int& fd : wakePipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // The port is still 0 if Start never got as far as listening, and then no line is written.
  if (port_) Write("stopped");
}

int SocketServer::ActiveSessions() const {
  std::lock_guard lock(mutex_);
  int n = 0;
  // Ended sessions can stay in the list until they are reaped, so the list's size would be too
  // high.
  for (const Session& s : sessions_)
    if (!s.done) ++n;
  return n;
}

}  // namespace appserver
