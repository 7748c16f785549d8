// A small HTTP/1.1 server on the loopback interface, for the settings panel. The POSIX build
// carries it over cpp-httplib, the Windows build over Winsock; both behave alike: one listening
// socket on 127.0.0.1 at a free port, requests handed whole to one handler, answered with
// Content-Length and closed or kept alive as the client asks.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace razi::platform {

struct HttpRequest {
  std::string method;  // "GET", "POST", ...
  std::string path;    // before "?", still percent-encoded
  std::string query;   // after "?", empty without one
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Value of the first header of that name (case-insensitive); empty when missing.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string content_type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;

// Bounds of a request the server reads itself (the Windows build): a longer head or a body that
// claims more is answered 413.
inline constexpr std::size_t kMaxRequestHeadBytes = 64 * 1024;
inline constexpr std::size_t kMaxRequestBodyBytes = 4u << 20;

// Reads one request from a connection, the bytes coming from `receive` (which fills up to `size`
// bytes and returns how many, 0 or less when the connection ended). False when the connection
// ended before the request was whole, or the request is malformed; then `error_status` is the
// status to answer with (400 or 413), or stays as it was when nothing can be answered. A request
// with "Transfer-Encoding" is refused (the panel's page never sends chunked bodies).
bool ReadHttpRequest(const std::function<int(char* buffer, int size)>& receive,
                     HttpRequest& request, int& error_status);

class LocalHttpServer {
 public:
  virtual ~LocalHttpServer() = default;
  // Binds 127.0.0.1 at the given port (0: a free one) and serves on threads of its own. The
  // port, or 0 when the server could not start. Called once.
  virtual int Start(HttpHandler handler, int port) = 0;
  // Stops listening, waits for the serving threads and returns. Never call it from inside the
  // handler. Stopping twice is harmless.
  virtual void Stop() = 0;
};

std::unique_ptr<LocalHttpServer> CreateLocalHttpServer();

// Opens an address in the user's default web browser without waiting for it.
bool OpenInBrowser(const std::string& url);

}  // namespace razi::platform
