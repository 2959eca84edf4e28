// A wire-protocol server on a loopback port for the benchmarks' lifetime:
// one thread per connection, each session's objects made by the factory.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <list>
#include <thread>

#include "platform/db/Wire.h"

class LoopbackWireServer {
 public:
  // Each accepted connection is served by serve (its socket and a number
  // counting the connections from 1) on a thread of its own.
  using Handler = std::function<void(vcl::wire::WireSocket socket, int id)>;
  explicit LoopbackWireServer(Handler serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 64) != 0) return;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] {
      int connections = 0;
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        const int id = ++connections;
        sessions_.emplace_back([this, c, id] { serve_(vcl::wire::WireSocket(c), id); });
      }
    });
  }
  // The wire protocol's own sessions, their objects made by the factory.
  explicit LoopbackWireServer(vcl::wire::WireSession::Factory factory)
      : LoopbackWireServer(Handler([factory = std::move(factory)](vcl::wire::WireSocket socket, int) {
          vcl::wire::WireSession session(factory);
          vcl::wire::ServeConnection(std::move(socket), session, 60 * 1000);
        })) {}
  ~LoopbackWireServer() { Stop(); }
  // Stops accepting and waits for the connections' threads.
  void Stop() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : sessions_)
      if (t.joinable()) t.join();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool Stopping() const { return stop_; }
  // 0 when the server could not listen.
  int Port() const { return port_; }

 private:
  Handler serve_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::list<std::thread> sessions_;
};
