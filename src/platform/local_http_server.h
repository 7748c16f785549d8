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
