// The application server's classes on a loopback port that keeps every
// request it is sent, and a bare client that replays the requests of one
// timed piece of work over sockets of its own: the same server work, rows,
// columns and bytes as the program's, without the host or the program.
#pragma once

#include <poll.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "bench/LoopbackWireServer.h"
#include "platform/db/Wire.h"
#include "standins/appserver/ServerClasses.h"

namespace bench {

inline constexpr int kWireWaitMs = 60 * 1000;

// One request a connection sent, with the kind of the answer it got.
struct TRequest {
  int Connection = 0;
  vcl::Variant Message;
  int Answer = 0;      // the answer's message kind; 0 for none (Close)
  bool Timed = false;  // sent during the timed work
};

// One thread per connection; each request is kept (in arrival order) before
// it is served.
class TRecordingServer {
 public:
  explicit TRecordingServer(const appserver::Storage& storage)
      : factory_(appserver::ServedClasses(storage)),
        server_([this](vcl::wire::WireSocket socket, int id) { Serve(std::move(socket), id); }) {}
  ~TRecordingServer() { server_.Stop(); }
  int Port() const { return server_.Port(); }
  // Requests from now on are marked as the timed work's.
  void SetTimed(bool on) { timed_ = on; }
  std::vector<TRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }
  // Forgets the requests of the last timed work. Those before it, the
  // host's login among them, stay for the replay to log in with, and so do
  // the sessions the timed work opened: later work may call on them.
  void Forget() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(requests_, [](const TRequest& r) {
      return r.Timed && vcl::wire::KindOf(r.Message) != vcl::wire::MessageKind::Open;
    });
    for (TRequest& r : requests_) r.Timed = false;
  }

 private:
  void Serve(vcl::wire::WireSocket socket, int id) {
    vcl::wire::WireSession session(
        [this](const vcl::wire::OpenMessage& open) { return factory_(open, "127.0.0.1"); });
    try {
      while (!server_.Stopping()) {
        pollfd p{socket.Handle(), POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) continue;
        std::optional<vcl::Variant> request = socket.Receive(kWireWaitMs);
        if (!request) break;
        TRequest kept{id, *request, 0, timed_};
        std::optional<vcl::Variant> answer = session.Handle(*request);
        if (answer) kept.Answer = int(vcl::wire::KindOf(*answer));
        {
          std::lock_guard<std::mutex> lock(mutex_);
          requests_.push_back(std::move(kept));
        }
        if (answer) socket.Send(*answer, kWireWaitMs);
        if (session.Closed()) break;
      }
    } catch (const std::exception&) {
      // the client went away
    }
  }

  appserver::ServedClassFactory factory_;
  std::atomic<bool> timed_{false};
  std::mutex mutex_;
  std::vector<TRequest> requests_;
  LoopbackWireServer server_;  // last: its threads use the members above
};

// The bare client: one socket per recorded connection. The requests a
// connection sent before the timed work (its login) are sent when the replay
// is prepared; Run sends the timed requests in their order, each waiting for
// its answer, as the program did.
class TReplay {
 public:
  TReplay(const std::vector<TRequest>& all, int port) : port_(port) {
    for (const TRequest& r : all)
      if (r.Timed) timed_.push_back(r);
    // What came after the timed work (a program's closing) is not sent.
    for (const TRequest& r : all) {
      if (r.Timed) break;
      if (Used(r.Connection)) Send(r);
    }
  }
  // False when an answer's kind differs from the program's.
  bool Run() {
    bool same = true;
    for (const TRequest& r : timed_) same = Send(r) && same;
    return same;
  }
  size_t Count() const { return timed_.size(); }

 private:
  bool Used(int connection) const {
    for (const TRequest& r : timed_)
      if (r.Connection == connection) return true;
    return false;
  }
  bool Send(const TRequest& r) {
    vcl::wire::WireSocket& s = sockets_[r.Connection];
    if (!s.IsOpen()) s = vcl::wire::WireSocket::Connect("localhost", port_, kWireWaitMs);
    s.Send(r.Message, kWireWaitMs);
    if (r.Answer == 0) {
      s.Close();
      return true;
    }
    std::optional<vcl::Variant> answer = s.Receive(kWireWaitMs);
    const bool same = answer && int(vcl::wire::KindOf(*answer)) == r.Answer;
    if (!same && vcl::wire::KindOf(r.Message) == vcl::wire::MessageKind::Call)
      std::fprintf(stderr, "the replay of %s was answered otherwise: %s\n",
                   vcl::wire::ParseCall(r.Message).Name.c_str(),
                   answer && vcl::wire::KindOf(*answer) == vcl::wire::MessageKind::Error
                       ? vcl::wire::ParseError(*answer).Message.c_str()
                       : "");
    return same;
  }

  int port_;
  std::vector<TRequest> timed_;
  std::map<int, vcl::wire::WireSocket> sockets_;
};

}  // namespace bench
