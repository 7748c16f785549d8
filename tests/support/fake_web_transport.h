// The connections of FakeWebService: a server on 127.0.0.1 at a free port that parses each
// request into a RecordedRequest (headers sorted by name without regard to case, as sent
// otherwise), asks `respond` for the answer and sends it (404 "not found" for nullopt). HTTP/1.1
// keep-alive, bodies by Content-Length or chunked, chunked answers (to an HTTP/1.0 client the body
// runs to the end of the connection). POSIX serves over cpp-httplib, and can speak TLS with a
// self-signed certificate; Windows serves over Winsock, plain HTTP only.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "support/fake_web_service.h"

namespace razi::test {

using FakeResponder = std::function<std::optional<FakeResponse>(const RecordedRequest&)>;

class FakeWebTransport {
 public:
  // Listens and serves on threads of its own; throws std::runtime_error when it cannot start.
  FakeWebTransport(bool tls, FakeResponder respond);
  // Stops listening and waits for every connection to end (no answer may be stalled then).
  ~FakeWebTransport();
  FakeWebTransport(const FakeWebTransport&) = delete;
  FakeWebTransport& operator=(const FakeWebTransport&) = delete;

  int Port() const { return port_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace razi::test
