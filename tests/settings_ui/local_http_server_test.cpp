// The panel's loopback server against another program of the same machine: slow, idle and
// malformed connections never keep the operator's requests from their answers. Alike on Linux
// and (under Wine) on Windows. Time moves on a clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_http_server.h"
#include "support/loopback_client.h"

namespace razi::test {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;

class LocalHttpServerTest : public testing::Test {
 protected:
  void SetUp() override { Start({}); }
  void TearDown() override {
    if (server_) server_->Stop();
  }

  void Start(platform::LocalHttpLimits limits) {
    if (server_) server_->Stop();
    limits.clock = [this] { return now_.load(); };
    server_ = platform::CreateLocalHttpServer(limits);
    port_ = server_->Start(
        [this](const HttpRequest& request) {
          ++handled_;
          HttpResponse response;
          response.body = request.method + " " + request.path + " " + request.body;
          return response;
        },
        0);
    ASSERT_NE(port_, 0);
  }

  // The operator's request: answered, and answered by the handler.
  ::testing::AssertionResult OperatorGetsAnswers(int rounds = 3) {
    LoopbackClient client(port_);
    for (int i = 0; i < rounds; ++i) {
      const auto answer = client.Get("/api/state");
      if (!answer) return ::testing::AssertionFailure() << "no answer in round " << i;
      if (answer->status != 200 || answer->body != "GET /api/state ")
        return ::testing::AssertionFailure() << answer->status << " " << answer->body;
    }
    return ::testing::AssertionSuccess();
  }

  std::unique_ptr<platform::LocalHttpServer> server_;
  int port_ = 0;
  std::atomic<std::int64_t> now_{1000000};
  std::atomic<int> handled_{0};
};

TEST_F(LocalHttpServerTest, ServesWholeRequestsWithTheirBodies) {
  LoopbackClient client(port_);
  const auto answer = client.Post("/api/event?x=1", {}, std::string(100000, 'b'), "text/plain");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, "POST /api/event " + std::string(100000, 'b'));
}

// Heads no parser should guess at are refused at once, before the handler sees anything.
TEST_F(LocalHttpServerTest, MalformedOrAmbiguousHeadsAreRefusedAtOnce) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port_) + "\r\n";
  const struct {
    const char* name;
    std::string head;
    int status;
  } cases[] = {
      {"two Host headers, the good one first",
       "GET / HTTP/1.1\r\n" + host + "Host: evil.example\r\n\r\n", 400},
      {"two Host headers of another case", "GET / HTTP/1.1\r\n" + host + "host: x\r\n\r\n", 400},
      {"two Content-Length headers",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 1\r\n\r\nx", 400},
      {"a Content-Length list", "POST / HTTP/1.1\r\n" + host + "Content-Length: 1, 1\r\n\r\nx",
       400},
      {"a signed Content-Length", "POST / HTTP/1.1\r\n" + host + "Content-Length: +1\r\n\r\nx",
       400},
      {"2 GB announced", "POST / HTTP/1.1\r\n" + host + "Content-Length: 2147483648\r\n\r\n", 413},
      {"a length that wraps a 32-bit size to 1",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 4294967297\r\n\r\nx", 413},
      {"a length beyond 64 bits",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n", 400},
      {"one byte beyond the body limit",
       "POST / HTTP/1.1\r\n" + host + "Content-Length: " + std::to_string((4u << 20) + 1) +
           "\r\n\r\n",
       413},
      {"a chunk of 0x7fffffff",
       "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n7fffffff\r\n", 501},
      {"a folded header line", "GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n", 400},
      {"a header without a colon", "GET / HTTP/1.1\r\n" + host + "Nothing\r\n\r\n", 400},
      {"a target that is no path", "GET http://evil.example/ HTTP/1.1\r\n" + host + "\r\n", 400},
      {"no HTTP version", "GET /\r\n" + host + "\r\n", 400},
  };
  for (const auto& c : cases) {
    LoopbackConnection connection(port_);
    ASSERT_TRUE(connection.Send(c.head)) << c.name;
    // The clock does not move: a refusal here came from the head alone, not from a deadline.
    EXPECT_EQ(connection.StatusAtEnd(), c.status) << c.name;
  }
  const std::string long_head = "GET / HTTP/1.1\r\n" + host + "X-Long: " + std::string(70000, 'a');
  LoopbackConnection connection(port_);
  connection.Send(long_head);
  EXPECT_EQ(connection.StatusAtEnd(), 431);
  EXPECT_EQ(handled_, 0);
  EXPECT_TRUE(OperatorGetsAnswers(1));
}

TEST_F(LocalHttpServerTest, TricklingHeadsHoldNothingAndEndAtTheirDeadline) {
  std::vector<std::unique_ptr<LoopbackConnection>> tricklers;
  for (int i = 0; i < 8; ++i) {
    tricklers.push_back(std::make_unique<LoopbackConnection>(port_));
    ASSERT_TRUE(tricklers.back()->Send("GET /slow HTTP/1.1\r\n"));
  }
  EXPECT_TRUE(OperatorGetsAnswers(1));  // the tricklers were taken in before time moves
  // Each sends one more header line between the operator's requests, and time passes, but
  // less than the head's deadline from their start.
  for (int round = 0; round < 4; ++round) {
    for (auto& trickler : tricklers)
      ASSERT_TRUE(trickler->Send("X-Line-" + std::to_string(round) + ": a\r\n"));
    now_ += 2000;
    EXPECT_TRUE(OperatorGetsAnswers()) << "round " << round;
  }
  now_ += 3000;  // past the 10 s a head may take
  for (auto& trickler : tricklers) EXPECT_EQ(trickler->StatusAtEnd(), 408);
  EXPECT_EQ(handled_, 1 + 4 * 3);
}

TEST_F(LocalHttpServerTest, ASlowBodyEndsAtItsDeadline) {
  LoopbackConnection connection(port_);
  ASSERT_TRUE(
      connection.Send("POST /api/event HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\nabc"));
  EXPECT_TRUE(OperatorGetsAnswers(1));  // the head was read before time moves
  now_ += 20000;
  ASSERT_TRUE(connection.Send("def"));
  EXPECT_TRUE(OperatorGetsAnswers(1));
  now_ += 11000;
  EXPECT_EQ(connection.StatusAtEnd(), 408);
}

TEST_F(LocalHttpServerTest, IdleConnectionsAreDroppedOldestFirstForTheOperator) {
  std::vector<std::unique_ptr<LoopbackConnection>> idle;
  for (int i = 0; i < 200; ++i) {
    idle.push_back(std::make_unique<LoopbackConnection>(port_));
    ASSERT_TRUE(idle.back()->Connected()) << i;
  }
  EXPECT_TRUE(OperatorGetsAnswers(5));
  // The oldest went first, without an answer; the newest is still held and can still ask.
  EXPECT_EQ(idle.front()->ReadToEnd(), "");
  ASSERT_TRUE(idle.back()->Send("GET /late HTTP/1.1\r\nHost: x\r\n\r\n"));
  const std::string answer = idle.back()->ReadToEnd();
  EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
  EXPECT_NE(answer.find("GET /late "), std::string::npos);
}

// Idle connections that keep coming while the operator's request trickles in: each time the
// request has sent bytes since the idle ones before it came, so they go before it.
TEST_F(LocalHttpServerTest, ARequestStillArrivingOutlastsIdleConnectionsBehindIt) {
  LoopbackConnection operator_request(port_);
  ASSERT_TRUE(operator_request.Send("GET /own HTTP/1.1\r\n"));
  std::vector<std::unique_ptr<LoopbackConnection>> idle;
  for (int round = 0; round < 4; ++round) {
    now_ += 100;
    for (int i = 0; i < 50; ++i) idle.push_back(std::make_unique<LoopbackConnection>(port_));
    EXPECT_TRUE(OperatorGetsAnswers(1));  // all of them taken in before time moves
    now_ += 100;
    ASSERT_TRUE(operator_request.Send("X-Round: " + std::to_string(round) + "\r\n")) << round;
    EXPECT_TRUE(OperatorGetsAnswers(1));
  }
  ASSERT_TRUE(operator_request.Send("Host: x\r\n\r\n"));
  EXPECT_EQ(operator_request.StatusAtEnd(), 200);
}

TEST_F(LocalHttpServerTest, StoppingClosesHeldConnectionsAndTheListener) {
  LoopbackConnection held(port_);
  ASSERT_TRUE(held.Send("GET / HTTP/1.1\r\n"));
  EXPECT_TRUE(OperatorGetsAnswers(1));
  server_->Stop();
  EXPECT_EQ(held.ReadToEnd(), "");
  EXPECT_FALSE(LoopbackClient(port_).Get("/"));
  server_->Stop();  // twice: nothing happens
  server_.reset();
}

}  // namespace
}  // namespace razi::test
