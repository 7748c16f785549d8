// A small HTTP/1.1 server on the loopback interface, for the settings panel. One portable server
// over the system's sockets (BSD sockets on POSIX, Winsock on Windows), so both builds behave
// alike: one listening socket on 127.0.0.1 at a free port, requests handed whole to one handler,
// every answer with Content-Length and "Connection: close".
//
// Another program of the same machine may connect too, so no connection can hold the server:
// one thread reads every connection as its bytes arrive, a request head must be whole within a
// deadline and a body within another, at most a set number of connections are held (when one
// more comes, the one idle longest is dropped first), a body announced larger than the limit is
// refused at once, and a head with two Host or two Content-Length headers, or with
// Transfer-Encoding, is refused. The handler runs on a few threads of their own.
#pragma once

#include <cstddef>
#include <cstdint>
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
// Milliseconds on a clock that only moves forward; tests give one of their own.
using MillisecondClock = std::function<std::int64_t()>;
std::int64_t SteadyMilliseconds();

// What one connection may take. Deadlines run on `clock` (empty: SteadyMilliseconds), so tests
// can move time on without waiting.
struct LocalHttpLimits {
  std::size_t max_head_bytes = 64 * 1024;
  std::size_t max_body_bytes = 4u << 20;
  std::int64_t head_ms = 10000;      // from the connection's start to its head's end
  std::int64_t body_ms = 30000;      // from the head's end to the body's end
  std::int64_t send_ms = 10000;      // for the whole answer
  std::size_t max_connections = 64;  // held open at once, read or being answered
  int handler_threads = 4;
  MillisecondClock clock;
};

// Parses one request head (request line and headers, without the blank line). 0 and the request
// filled in, or the status to refuse it with (400, 501). `content_length` gets the announced
// body length (0 without one).
int ParseRequestHead(std::string_view head, HttpRequest& request, std::uint64_t& content_length);

class LocalHttpServer {
 public:
  virtual ~LocalHttpServer() = default;
  // Binds 127.0.0.1 at the given port (0: a free one) and serves on threads of its own. The
  // port, or 0 when the server could not start. Called once.
  virtual int Start(HttpHandler handler, int port) = 0;
  // Stops listening, closes every connection, waits for the serving threads and returns. Never
  // call it from inside the handler. Stopping twice is harmless.
  virtual void Stop() = 0;
};

std::unique_ptr<LocalHttpServer> CreateLocalHttpServer(LocalHttpLimits limits = {});

// Opens an address in the user's default web browser without waiting for it.
bool OpenInBrowser(const std::string& url);

}  // namespace razi::platform
