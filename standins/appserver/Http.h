// A small HTTP/1.0 server on the loopback interface and its client: enough
// for the workflow's approval service and the calls made to it. One
// request per connection; headers and bodies are size-limited.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>

namespace appserver {

struct HttpRequest {
  std::string method;  // upper case
  std::string path;    // without the query, percent-decoded
  std::map<std::string, std::string> query;
  std::string body;
  // The body's fields when it is a form (application/x-www-form-urlencoded).
  std::map<std::string, std::string> form;
};

struct HttpResponse {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::string location;  // for 303
};

class HttpServer {
 public:
  static constexpr size_t kMaxHeader = 16 * 1024;
  static constexpr size_t kMaxBody = 256 * 1024;
  using Handler = std::function<HttpResponse(const HttpRequest&)>;
  // Binds 127.0.0.1:port (0 takes a free port); EInOutError when it cannot.
  // Connections are taken from Start on.
  HttpServer(int port, Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;
  int Port() const { return port_; }
  void Start();
  void Stop();

 private:
  void Serve(int client);
  int listener_ = -1;
  int port_ = 0;
  Handler handler_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The host of an http URL ("" when it is not one).
std::string UrlHost(std::string_view url);
// The host names the machine itself: localhost, 127.0.0.0/8 or [::1].
bool IsLoopbackHost(std::string_view host);
// A request to an http URL on a loopback host; EInOutError when the host is
// another, the connection fails or no answer comes within timeoutMs.
HttpResponse HttpCall(const std::string& method, const std::string& url, const std::string& contentType,
                      const std::string& body, int timeoutMs = 5000);

std::string UrlEncode(std::string_view text);
std::string UrlDecode(std::string_view text);
std::map<std::string, std::string> ParseUrlFields(std::string_view text);

}  // namespace appserver
