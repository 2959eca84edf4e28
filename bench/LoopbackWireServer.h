// A wire-protocol server on a loopback port for the benchmarks' lifetime:
// one thread per connection, each session's objects made by the factory.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <list>
#include <thread>

#include "platform/db/Wire.h"

class LoopbackWireServer {
 public:
  explicit LoopbackWireServer(vcl::wire::WireSession::Factory factory) : factory_(std::move(factory)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd_, 64) != 0) return;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    acceptor_ = std::thread([this] {
      while (!stop_) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        sessions_.emplace_back([this, c] {
          vcl::wire::WireSession session(factory_);
          vcl::wire::ServeConnection(vcl::wire::WireSocket(c), session, 60 * 1000);
        });
      }
    });
  }
  ~LoopbackWireServer() {
    stop_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (auto& t : sessions_) t.join();
    ::close(fd_);
  }
  // 0 when the server could not listen.
  int Port() const { return port_; }

 private:
  vcl::wire::WireSession::Factory factory_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread acceptor_;
  std::list<std::thread> sessions_;
};
