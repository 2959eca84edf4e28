#include "standins/appserver/Http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <ctime>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace appserver {

namespace {

const char* StatusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 303:
      return "See Other";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Payload Too Large";
    default:
      return "Internal Server Error";
  }
}

// Waits until the socket can be read; false on a timeout or an error.
bool WaitReadable(int fd, int timeoutMs) {
  pollfd p{fd, POLLIN, 0};
  // A hang-up counts as readable, so that the recv that follows can fetch what is left or report
  // the end of the stream.
  return poll(&p, 1, timeoutMs) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

void SendAll(int fd, const std::string& data) {
  for (size_t sent = 0; sent < data.size();) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a peer that has
    // closed into an error return; without it SIGPIPE could end the process.
    const ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += size_t(n);
  }
}

std::string Lower(std::string s) {
  // The cast matters: tolower is undefined for negative values other than EOF, which a plain char
  // above 127 can be.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The monotonic clock keeps the deadline in ReadMessage right when the system time is changed.
long long MonotonicMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// Reads the head (up to the blank line) and then the body of Content-Length
// bytes; false when the peer breaks off, the limits are passed or the whole
// message takes longer than timeoutMs (so that a trickling peer cannot hold
// the service). tooLarge tells the limits apart.
bool ReadMessage(int fd, std::string& head, std::string& body, bool& tooLarge, int timeoutMs, size_t maxBody,
                 bool readToEnd) {
  // One deadline covers head and body together; each wait gets only the time that is left, so
  // single bytes arriving slowly do not extend it.
  const long long deadline = MonotonicMs() + timeoutMs;
  auto wait = [&] {
    const long long left = deadline - MonotonicMs();
    return left > 0 && WaitReadable(fd, int(left));
  };
  std::string data;
  char buf[4096];
  size_t headEnd = std::string::npos;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    // Tested before each read, so data can pass kMaxHeader by at most one buffer before the
    // message is refused.
    if (data.size() > HttpServer::kMaxHeader) return tooLarge = true, false;
    if (!wait()) return false;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, size_t(n));
  }
  head = data.substr(0, headEnd);
  // The last read may have run past the blank line; those bytes already belong to the body and
  // must not be lost.
  body = data.substr(headEnd + 4);
  size_t length = 0;
  bool hasLength = false;
  // The search starts at the first line break, which skips the request or status line. On the last
  // header line find returns npos, and substr then cuts at the end of head.
  for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
    const std::string line = head.substr(at + 2, head.find("\r\n", at + 2) - at - 2);
    const size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != "content-length") continue;
    const std::string value = vcl::Trim(line.substr(colon + 1));
    // Digits only, so signs and blanks within the number are refused, and at most 12 of them, so
    // stoull below can neither throw nor overflow.
    if (value.empty() || value.size() > 12 || value.find_first_not_of("0123456789") != std::string::npos)
      return false;
    length = std::stoull(value);
    hasLength = true;
  }
  if (!hasLength) {
    // A request without a length has no body; an answer runs to the end of
    // the connection.
    if (!readToEnd) return true;
    while (wait()) {
      const ssize_t n = recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      body.append(buf, size_t(n));
      if (body.size() > maxBody) return tooLarge = true, false;
    }
    return true;
  }
  // The announced length is checked before the body is read, so an oversized message is refused
  // without waiting for it.
  if (length > maxBody) return tooLarge = true, false;
  while (body.size() < length) {
    if (!wait()) return false;
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    body.append(buf, size_t(n));
  }
  // Cuts off bytes received beyond the announced length.
  body.resize(length);
  return true;
}

std::string Serialize(const HttpResponse& r) {
  std::string out = "HTTP/1.0 " + std::to_string(r.status) + " " + StatusText(r.status) + "\r\n";
  // The length is counted in bytes of the body as it is sent, not in characters.
  out += "Content-Type: " + r.contentType + "\r\nContent-Length: " + std::to_string(r.body.size()) + "\r\n";
  if (!r.location.empty()) out += "Location: " + r.location + "\r\n";
  out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
  return out + r.body;
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string out;
  // Works byte by byte, so a UTF-8 "é" becomes "%C3%A9". The unsigned type keeps bytes above 127
  // from being sign-extended into more than two hex digits.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

std::string UrlDecode(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "a%20b+c" gives "a b c". A percent sign without two hex digits behind it is kept as it
    // stands, so "100%" comes back unchanged.
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() &&
               std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
      out += char(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::map<std::string, std::string> ParseUrlFields(std::string_view text) {
  std::map<std::string, std::string> fields;
  size_t start = 0;
  // The text is split at '&' and '=' before it is decoded, so an encoded %26 or %3D stays part of
  // its value. "a=1&b&a=2" gives a = "2" and b = "": a repeated name keeps its last value, and a
  // name without '=' gets an empty one.
  while (start <= text.size()) {
    size_t end = text.find('&', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view pair = text.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      fields[UrlDecode(pair.substr(0, eq))] =
          eq == std::string_view::npos ? "" : UrlDecode(pair.substr(eq + 1));
    }
    start = end + 1;
  }
  return fields;
}

std::string UrlHost(std::string_view url) {
  if (url.substr(0, 7) != "http://") return "";
  std::string_view rest = url.substr(7);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.find('@') != std::string_view::npos) return "";  // no user part
  if (!rest.empty() && rest[0] == '[') return std::string(rest.substr(0, rest.find(']') + 1));
  return std::string(rest.substr(0, rest.find(':')));
}

bool IsLoopbackHost(std::string_view host) {
  if (vcl::SameText(std::string(host), "localhost") || host == "[::1]") return true;
  in_addr addr{};
  return inet_pton(AF_INET, std::string(host).c_str(), &addr) == 1 && (ntohl(addr.s_addr) >> 24) == 127;
}

HttpServer::HttpServer(int port, Handler handler) : handler_(std::move(handler)) {
  listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener_ < 0) throw vcl::EInOutError("approval service: cannot create a socket");
  int yes = 1;
  // Lets a restarted service bind its port again while connections of the previous run are still
  // in TIME_WAIT.
  setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(uint16_t(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    // The destructor does not run for a constructor that throws, so the socket is closed here.
    close(listener_);
    throw vcl::EInOutError("approval service: cannot listen on 127.0.0.1:" + std::to_string(port) + " (" +
                           std::strerror(errno) + ")");
  }
  socklen_t len = sizeof a;
  // With port 0 the system picks the port; reading the address back lets Port() return the real
  // one.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
}

HttpServer::~HttpServer() {
  // The thread must have ended before the listener is closed, since it polls and accepts on that
  // descriptor.
  Stop();
  if (listener_ >= 0) close(listener_);
}

void HttpServer::Start() {
  if (thread_.joinable()) return;
  if (listen(listener_, 16) != 0)
    throw vcl::EInOutError("approval service: cannot listen on 127.0.0.1:" + std::to_string(port_) + " (" +
                           std::strerror(errno) + ")");
  // Cleared before the thread starts, or a Start after a Stop would leave the loop at once.
  stop_ = false;
  thread_ = std::thread([this] {
    while (!stop_) {
      // The timeout of 100 ms bounds how long an idle loop takes to notice stop_.
      if (!WaitReadable(listener_, 100)) continue;
      const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      Serve(client);
      close(client);
    }
  });
}

void HttpServer::Stop() {
  stop_ = true;
  // Waits for a request in progress too, so a handler must not call Stop: the thread would join
  // itself.
  if (thread_.joinable()) thread_.join();
}

void HttpServer::Serve(int client) {
  std::string head, body;
  bool tooLarge = false;
  HttpResponse response;
  if (!ReadMessage(client, head, body, tooLarge, 2000, kMaxBody, false)) {
    // A peer that broke off or ran out of time gets no answer, only the close in the accept loop.
    if (!tooLarge) return;
    response.status = 413;
    response.contentType = "text/plain; charset=utf-8";
    response.body = "request too large";
    SendAll(client, Serialize(response));
    return;
  }
  HttpRequest request;
  const std::string line = head.substr(0, head.find("\r\n"));
  // For "GET /a?x=1 HTTP/1.0" the method is "GET" and the target "/a?x=1". Without any space sp1 +
  // 1 wraps to 0 and sp2 is npos as well, so the test below catches it.
  const size_t sp1 = line.find(' '), sp2 = line.find(' ', sp1 + 1);
  if (sp1 == std::string::npos || sp2 == std::string::npos) {
    response.status = 400;
    response.body = "bad request line";
  } else {
    request.method = line.substr(0, sp1);
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    // The target is split at '?' before decoding, so an encoded %3F stays in the path.
    const size_t q = target.find('?');
    request.path = UrlDecode(target.substr(0, q));
    if (q != std::string::npos) request.query = ParseUrlFields(target.substr(q + 1));
    request.body = std::move(body);
    if (Lower(head).find("content-type: application/x-www-form-urlencoded") != std::string::npos)
      request.form = ParseUrlFields(request.body);
    try {
      response = handler_(request);
    } catch (const std::exception& e) {
      response = {};
      response.status = 500;
      response.contentType = "text/plain; charset=utf-8";
      response.body = e.what();
    }
  }
  SendAll(client, Serialize(response));
}

HttpResponse HttpCall(const std::string& method, const std::string& url, const std::string& contentType,
                      const std::string& body, int timeoutMs) {
  const std::string host = UrlHost(url);
  if (host.empty() || !IsLoopbackHost(host))
    throw vcl::EInOutError("'" + url.substr(0, 80) + "' is not an http address on this machine");
  std::string rest = url.substr(7);
  const size_t slash = rest.find('/');
  const std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
  const std::string authority = rest.substr(0, slash);
  int port = 80;
  // The last colon starts the port unless the authority ends in ']': "[::1]:8080" gives 8080,
  // while the colons of a bare "[::1]" belong to the address.
  if (const size_t colon = authority.rfind(':'); colon != std::string::npos && authority.back() != ']') {
    const std::string digits = authority.substr(colon + 1);
    if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
      throw vcl::EInOutError("'" + url.substr(0, 80) + "' names no valid port");
    port = std::stoi(digits);
  }
  const bool v6 = host == "[::1]";
  const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw vcl::EInOutError("cannot create a socket");
  int rc;
  if (v6) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(uint16_t(port));
    a.sin6_addr = in6addr_loopback;
    rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  } else {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    if (vcl::SameText(host, "localhost"))
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    else
      inet_pton(AF_INET, host.c_str(), &a.sin_addr);
    rc = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  if (rc != 0) {
    // Taken before close, which may change errno.
    const std::string reason = std::strerror(errno);
    close(fd);
    throw vcl::EInOutError("cannot reach " + url.substr(0, 80) + " (" + reason + ")");
  }
  std::string request = method + " " + target + " HTTP/1.0\r\nHost: " + authority + "\r\n";
  if (!contentType.empty()) request += "Content-Type: " + contentType + "\r\n";
  // HTTP/1.0 with "Connection: close" makes the server end the connection after its answer, which
  // ReadMessage relies on when the answer carries no length.
  request += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  SendAll(fd, request);
  std::string head, answer;
  bool tooLarge = false;
  const bool ok = ReadMessage(fd, head, answer, tooLarge, timeoutMs, 16 * 1024 * 1024, true);
  close(fd);
  if (!ok) throw vcl::EInOutError("no answer from " + url.substr(0, 80));
  HttpResponse response;
  const size_t sp = head.find(' ');
  // The status follows the first space: "HTTP/1.0 200 OK" gives 200. A line without a space gives
  // 0.
  response.status = sp == std::string::npos ? 0 : std::atoi(head.c_str() + sp + 1);
  response.body = std::move(answer);
  // Lowering keeps every byte in its place, so positions found in the lowered copy also hold in
  // head, from which the value is cut with its case kept. 15 and 11 are the lengths of the
  // searched texts, line break included. An answer without a content type keeps HttpResponse's
  // default.
  const std::string lower = Lower(head);
  if (const size_t at = lower.find("\r\ncontent-type:"); at != std::string::npos)
    response.contentType = vcl::Trim(head.substr(at + 15, head.find("\r\n", at + 2) - at - 15));
  if (const size_t at = lower.find("\r\nlocation:"); at != std::string::npos)
    response.location = vcl::Trim(head.substr(at + 11, head.find("\r\n", at + 2) - at - 11));
  return response;
}

}  // namespace appserver
