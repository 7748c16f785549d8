// A small HTTP/1.1 client for servers on 127.0.0.1 (the settings panel): one request per
// connection ("Connection: close"), the answer read to the end of the connection. Alike on POSIX
// and Windows.
//
//   LoopbackClient client(port);
//   auto page = client.Get("/api/state", {{"X-Razi-Session", session}});
//   ASSERT_TRUE(page);
//   EXPECT_EQ(page->status, 200);
//
// LoopbackConnection is one raw connection, for what a client would never send whole.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace razi::test {

using LoopbackHeaders = std::vector<std::pair<std::string, std::string>>;

struct LoopbackResponse {
  int status = 0;
  LoopbackHeaders headers;
  std::string body;  // Content-Length or chunked framing undone
};

class LoopbackClient {
 public:
  explicit LoopbackClient(int port) : port_(port) {}

  // nullopt when no answer came: nothing listens, or the connection ended before an answer.
  std::optional<LoopbackResponse> Get(const std::string& target,
                                      const LoopbackHeaders& headers = {}) const;
  std::optional<LoopbackResponse> Post(const std::string& target, const LoopbackHeaders& headers,
                                       const std::string& body,
                                       const std::string& content_type) const;
  // A Host header among `headers` replaces the one the client sends by itself.
  std::optional<LoopbackResponse> Send(const std::string& method, const std::string& target,
                                       const LoopbackHeaders& headers,
                                       const std::string& body) const;

 private:
  int port_;
};

// The settings panel's session: the opening's address (with its one-time token) visited, and
// the secret its page carries. "" when the visit was refused.
std::string RedeemPanelToken(const LoopbackClient& client, const std::string& token);

class LoopbackConnection {
 public:
  explicit LoopbackConnection(int port);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  bool Connected() const;
  bool Send(const std::string& bytes);
  // Everything the server sends until it closes the connection (at most 30 s of waiting).
  std::string ReadToEnd();
  // The status of the answer read to the end; 0 when the server closed without one.
  int StatusAtEnd();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace razi::test
