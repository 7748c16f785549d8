// The drawing requests as the transport receives them: every header in its order, the body and
// the wait between submit and poll (in-process, with a recording transport and wait).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include "content/ai_drawing.h"
#include "common/wait.h"
#include "support/core_fixture.h"
#include "web/http_transport.h"

namespace razi::test {
namespace {

// Records every exchange and answers 200. The body is the value of the map key found inside the
// URL, with the last match in key order winning; a URL that matches no key gets an empty body.
class RecordingTransport : public web::HttpTransport {
 public:
  web::HttpResult Perform(const web::HttpExchange& exchange) override {
    exchanges.push_back(exchange);
    web::HttpResult result;
    result.status = 200;
    result.status_line = "HTTP/1.1 200 OK";
    for (const auto& [path, body] : bodies)
      if (exchange.url.find(path) != std::string::npos) result.body = body;
    return result;
  }
  std::map<std::string, std::string> bodies;
  std::vector<web::HttpExchange> exchanges;
};

class DrawingRequestsTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    Put("机器设置.ini",
        "[接口地址]\r\n全部=https://draw.example\r\n[AI绘画]\r\n示例描述=cat\r\nlid=42\r\n"
        "Cookie=H_WISE_SIDS=1; B=2\r\n");
    // This query answer has a top-level src, not picArr; its address at img.example is the third
    // exchange.
    transport_.bodies = {
        {"/aigc/generate",
         R"({"status":0,"taskid":7,"descList":[],"timestamp":"9","token":"t","taskStrategyData":1})"},
        {"/aigc/query", R"({"src":"https://img.example/a.jpg","wmkSrc":"w"})"},
        {"img.example", "JPEG"},
    };
    // The previous transport and wait are kept so TearDown can put them back. transport_ is
    // destroyed with the fixture, so leaving it installed would leave a dangling transport.
    previous_transport_ = web::SetTransport(&transport_);
    // Records the wait's milliseconds instead of sleeping.
    previous_wait_ = ReplaceWait([this](std::int64_t ms) { waits_.push_back(ms); });
    context_ = host_.NextContext();
  }
  void TearDown() override {
    web::SetTransport(previous_transport_);
    ReplaceWait(previous_wait_);
    CoreTest::TearDown();
  }
  static std::vector<std::string> Names(const web::HttpExchange& exchange) {
    std::vector<std::string> names;
    for (const auto& header : exchange.headers) names.push_back(header.first);
    return names;
  }
  // Returns <missing> for an absent header, so absence can be asserted like a value.
  static std::string Value(const web::HttpExchange& exchange, const std::string& name) {
    for (const auto& header : exchange.headers)
      if (header.first == name) return header.second;
    return "<missing>";
  }

  RecordingTransport transport_;
  web::HttpTransport* previous_transport_ = nullptr;
  WaitFunction previous_wait_;
  std::vector<std::int64_t> waits_;
  std::string context_;
};

TEST_F(DrawingRequestsTest, HeadersInTheirOrderAndOneWaitBetweenSubmitAndPoll) {
  const std::string group = "g1", user = "123456", text = "绘画a", raw = "绘画 a";
  // The text and the raw message differ only by a space; the body below shows the prompt comes
  // from the raw one, as " a".
  content::DrawPicture({context_, group, user, user, text, raw}, "绘画");
  ASSERT_EQ(transport_.exchanges.size(), 3u);
  EXPECT_EQ(waits_, std::vector<std::int64_t>{5000});

  // Here the Referer is compared as sent, JSON percent-encoded. The other drawing test sees it
  // decoded by the fake service.
  const std::string referer =
      "https://draw.example/sf/vsearch/image/front/wise/aigc?atn=aigc&fr=alawise&imgcontent="
      "%7B%22isGenerate%22%3A1%2C%22aigcQuery%22%3A%22cat%22%7D&isImmersive=1&lid=42"
      "&pd=image_scene&sa=searchpromo_aidraw_topbanner&tn=vsearch&top=%7B%22sfhs%22%3A1%7D"
      "&word=cat";
  const std::string iphone =
      "Mozilla/5.0 (iPhone; CPU iPhone OS 17_3_1 like Mac OS X) AppleWebKit/605.1.15 (KHTML, "
      "like Gecko) Version/17.3.1 Mobile/15E148 Safari/604.1";

  const web::HttpExchange& submit = transport_.exchanges[0];
  EXPECT_EQ(submit.method, "POST");
  EXPECT_EQ(submit.url, "https://draw.example/sf/vsearch/image/aigc/generate");
  EXPECT_FALSE(submit.follow_redirects);
  // Every byte of the prompt but the space is percent-encoded.
  EXPECT_EQ(submit.body,
            "query=+%61&querycate=5&width=512&height=512&modelParameter%5Bquality%5D=0"
            "&modelParameter%5Bid%5D=0");
  const std::vector<std::string> submit_names = {
      "Accept",     "Sec-Fetch-Site", "Accept-Language", "Sec-Fetch-Mode",
      "Origin",     "User-Agent",     "Referer",         "Sec-Fetch-Dest",
      "Content-Type"};
  auto names = Names(submit);
  ASSERT_GE(names.size(), submit_names.size());
  // Only the first nine names are checked in order. Accept-Encoding and Cache-Control follow
  // somewhere after them.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 9), submit_names);
  EXPECT_EQ(Value(submit, "Origin"), "https://draw.example");
  EXPECT_EQ(Value(submit, "Referer"), referer);
  EXPECT_EQ(Value(submit, "User-Agent"), iphone);
  EXPECT_EQ(Value(submit, "Accept-Encoding"), "identity");
  EXPECT_EQ(Value(submit, "Cache-Control"), "no-cache");
  // The submit has no Connection header; the poll does (see below).
  EXPECT_EQ(Value(submit, "Connection"), "<missing>");
  EXPECT_EQ(Value(submit, "Cookie"), "<missing>");

  const web::HttpExchange& poll = transport_.exchanges[1];
  EXPECT_EQ(poll.method, "GET");
  // Unlike the submit, the poll URL names port 443 explicitly.
  EXPECT_EQ(poll.url, "https://draw.example:443/sf/vsearch/image/aigc/query?taskid=7&token=t&timestamp=9");
  EXPECT_FALSE(poll.follow_redirects);
  EXPECT_EQ(Value(poll, "Referer"), referer);
  EXPECT_EQ(Value(poll, "User-Agent"), iphone);
  EXPECT_EQ(Value(poll, "Cookie"), "H_WISE_SIDS=1; B=2");
  names = Names(poll);
  std::vector<std::string> listed;
  // Cookie and User-Agent are left out, so their positions in the poll are free; the rest must
  // keep this order.
  for (const auto& n : names)
    if (n != "Cookie" && n != "User-Agent") listed.push_back(n);
  EXPECT_EQ(listed, (std::vector<std::string>{"Sec-Fetch-Site", "Sec-Fetch-Mode", "Accept",
                                              "Referer", "Sec-Fetch-Dest", "Accept-Language",
                                              "Connection"}));

  EXPECT_EQ(transport_.exchanges[2].url, "https://img.example/a.jpg");
  // The download goes out as HTTP/1.0, matching the HTTP/1.0 seen by the fake service in the other
  // drawing test.
  EXPECT_TRUE(transport_.exchanges[2].http10);
}

}  // namespace
}  // namespace razi::test
