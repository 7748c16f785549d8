// The panel opened and closed through the plugin's exports, over a real loopback connection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "support/environment.h"
#include "support/fake_web_service.h"
#include "support/loopback_client.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

class PanelExportTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    SetEnv("RAZI_PANEL_BROWSER", std::string("print"));
    PointServicesAt(web_.BaseUrl());
    web_.AnswerText("/231897.json", R"({"code":"200","zxbb":"1.0.4"})");
    SetIni("机器设置.ini", "邮箱配置", "邮箱授权码", "AUTHCODE-7d1e");
    Host().GroupMessage("g1", "s1", "你好");  // a message first, so log lines have a context
    TakeRequests();
  }
  void TearDown() override {
    Host().Disable();
    UnsetEnv("RAZI_PANEL_BROWSER");
    PluginTest::TearDown();
  }

  // Opens the settings and returns the printed address.
  std::string Open() {
    testing::internal::CaptureStderr();
    Host().OpenSettings();
    const std::string out = testing::internal::GetCapturedStderr();
    std::smatch match;
    if (!std::regex_search(out, match,
                           std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))")))
      return {};
    port_ = std::stoi(match[1]);
    token_ = match[2];
    return match[0];
  }
  // The opening's address visited, as the browser does first.
  bool Redeem() {
    session_ = RedeemPanelToken(LoopbackClient(port_), token_);
    return !session_.empty();
  }
  LoopbackHeaders PageHeaders() const {
    return {{"X-Razi-Session", session_},
            {"Origin", "http://127.0.0.1:" + std::to_string(port_)}};
  }
  std::optional<LoopbackResponse> Post(const LoopbackClient& client, const std::string& control) {
    return client.Post("/api/event", PageHeaders(),
                       R"({"control":")" + Utf8(control) + R"(","action":"click"})",
                       "application/json");
  }

  FakeWebService web_;
  int port_ = 0;
  std::string token_;
  std::string session_;
};

TEST_F(PanelExportTest, OpeningServesThePanelAndLogsTheAddressWithoutTheToken) {
  ASSERT_FALSE(Open().empty());
  LoopbackClient client(port_);
  auto page = client.Get("/?token=" + token_);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("data-control=\"" + Utf8("按钮_保存基本设置") + "\""),
            std::string::npos);
  for (const auto& header : page->headers) EXPECT_NE(header.first, "Set-Cookie");
  // The address is good once: whoever reads it afterwards (from a command line, the history)
  // gets nothing.
  EXPECT_EQ(client.Get("/?token=" + token_)->status, 403);
  EXPECT_EQ(client.Get("/api/state")->status, 403);
  const std::string slot = "<meta name=\"razi-session\" content=\"";
  session_ = page->body.substr(page->body.find(slot) + slot.size(), 64);
  EXPECT_EQ(client.Get("/api/state", PageHeaders())->status, 200);

  // Every main page visited; nothing the page receives holds the mailbox authorisation code.
  for (const char* side : {"侧边按钮_基本设置", "侧边按钮_游戏设定", "侧边按钮_娱乐设置",
                           "侧边按钮_数据查询", "侧边按钮_其他设置", "侧边按钮_插件首页"}) {
    auto answer = Post(client, side);
    ASSERT_TRUE(answer) << side;
    EXPECT_EQ(answer->status, 200) << side;
    EXPECT_EQ(answer->body.find("AUTHCODE"), std::string::npos);
  }

  bool logged = false;
  for (const auto& request : TakeRequests()) {
    EXPECT_EQ(request.text.find(token_), std::string::npos);
    EXPECT_EQ(request.text.find("AUTHCODE"), std::string::npos);
    if (request.code == 1 &&
        request.fields.at(2) == "设置面板>http://127.0.0.1:" + std::to_string(port_) + "/")
      logged = true;
  }
  EXPECT_TRUE(logged);
}

TEST_F(PanelExportTest, CloseButtonDisableAndReopening) {
  ASSERT_FALSE(Open().empty());
  ASSERT_TRUE(Redeem());
  const int first_port = port_;
  const std::string first_session = session_;
  {
    LoopbackClient client(port_);
    auto closed = Post(client, "按钮_关闭");
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->status, 200);
  }
  Host().Disable();  // waits for the close started by "×"
  {
    LoopbackClient client(first_port);
    EXPECT_FALSE(client.Get("/api/state", PageHeaders()));
  }

  ASSERT_FALSE(Open().empty());
  ASSERT_TRUE(Redeem());
  EXPECT_NE(session_, first_session);
  LoopbackClient client(port_);
  auto state = client.Get("/api/state", PageHeaders());
  ASSERT_TRUE(state);
  EXPECT_EQ(state->status, 200);
  LoopbackHeaders old_session = {{"X-Razi-Session", first_session}};
  EXPECT_EQ(client.Get("/api/state", old_session)->status, 403);

  Host().Disable();
  EXPECT_FALSE(client.Get("/api/state", PageHeaders()));
  Host().Disable();  // twice: nothing happens
}

// Opening again brings the same window forward with an address of its own; once that is used,
// the page opened before is out.
TEST_F(PanelExportTest, OpeningTwiceBringsTheSameWindowForwardInANewSession) {
  ASSERT_FALSE(Open().empty());
  ASSERT_TRUE(Redeem());
  const int first_port = port_;
  const std::string first_token = token_, first_session = session_;
  LoopbackClient client(port_);
  ASSERT_EQ(Post(client, "侧边按钮_基本设置")->status, 200);

  ASSERT_FALSE(Open().empty());
  EXPECT_EQ(port_, first_port);
  EXPECT_NE(token_, first_token);
  EXPECT_EQ(client.Get("/api/state", PageHeaders())->status, 200);  // not used yet
  EXPECT_EQ(client.Get("/?token=" + first_token)->status, 403);
  ASSERT_TRUE(Redeem());
  auto state = client.Get("/api/state", PageHeaders());
  ASSERT_TRUE(state);
  EXPECT_NE(state->body.find("\"main\":2"), std::string::npos);  // the same window
  EXPECT_EQ(client.Get("/api/state", {{"X-Razi-Session", first_session}})->status, 403);
}

}  // namespace
}  // namespace razi::test
