// The wire under the request facilities: one exchange of a request and its response.
//
// The facilities (http_client.h) decide every header, time-out and redirect rule; a transport
// only carries out what it is given. Linux uses libcurl; the Windows build plugs its own in.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace razi::web {

struct HttpExchange {
  std::string method = "GET";  // GET, POST, HEAD, PUT, OPTIONS, DELETE, TRACE, CONNECT, PATCH
  std::string url;             // absolute http or https address, ASCII (already percent-encoded)
  // Request headers in the order they are sent. The transport adds only what the protocol
  // needs (Host, Content-Length) and nothing of its own (no Accept, no User-Agent). A header
  // whose name or value holds a line break is not sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool send_body = false;  // also for GET; POST always sends its (possibly empty) body
  bool http10 = false;     // request line "HTTP/1.0" instead of "HTTP/1.1"
  bool follow_redirects = true;
  // Connect and receive time-out in milliseconds: how long connecting may take and how long the
  // server may stay silent. 0 means the platform defaults (60 s connect, 30 s receive).
  long timeout_ms = 0;
  std::string proxy;                           // "host:port" of an HTTP proxy, empty for none
  std::string proxy_user, proxy_password;      // Basic, sent to the proxy only
  std::string server_user, server_password;    // sent to the server when it asks for them
  std::uint64_t max_body_bytes = 64ull << 20;  // a longer body fails the exchange
};

enum class HttpFailure {
  kNone,
  kUnsupported,  // no transport on this platform
  kBadUrl,       // not an http or https address, or not one the transport can parse
  kSession,      // the transport's session could not be created
  kTimeouts,     // the time-outs could not be set
  kConnect,      // the connection object for host and port could not be created
  kOpenRequest,  // the request object could not be created
  kSend,         // name resolution, connection, TLS or sending failed
  kReceive,      // no (complete) answer: time-out or connection lost before the headers
  kRead,         // the body could not be read whole
  kTooLarge,     // the body is longer than max_body_bytes
};

struct HttpResult {
  HttpFailure failure = HttpFailure::kNone;
  int status = 0;           // HTTP status code of the final response
  std::string status_line;  // e.g. "HTTP/1.1 200 OK" (no line break)
  // Header lines of the final response (after redirects), without the status line, each
  // ended by "\r\n".
  std::string headers;
  std::string body;

  bool ok() const { return failure == HttpFailure::kNone; }
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  virtual HttpResult Perform(const HttpExchange& exchange) = 0;
};

// The transport every facility uses: the platform's own unless one was set.
HttpTransport& CurrentTransport();
// Replaces the transport (tests); nullptr restores the platform's. Returns the previous one set.
HttpTransport* SetTransport(HttpTransport* transport);
// The platform's own transport.
HttpTransport& PlatformTransport();

}  // namespace razi::web
