// A small HTTP/1.1 client for servers on 127.0.0.1 (the settings panel): one request per
// connection ("Connection: close"), the answer read to the end of the connection. Alike on POSIX
// and Windows.
//
//   LoopbackClient client(port);
//   auto page = client.Get("/", {{"Cookie", "razi_panel=..."}});
//   ASSERT_TRUE(page);
//   EXPECT_EQ(page->status, 200);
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
  std::optional<LoopbackResponse> Send(const std::string& method, const std::string& target,
                                       const LoopbackHeaders& headers,
                                       const std::string& body) const;

 private:
  int port_;
};

}  // namespace razi::test
