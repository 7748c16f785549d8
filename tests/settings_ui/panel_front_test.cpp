// The panel's HTTP front: what it refuses and what it serves.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/text.h"
#include "settings_ui/panel_fixture.h"
#include "settings_ui/panel_front.h"
#include "settings_ui/panel_model.h"

namespace razi::test {
namespace {

using platform::HttpRequest;
using platform::HttpResponse;

constexpr const char* kToken = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

class PanelFrontTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    front_ = std::make_unique<settings_ui::PanelFront>(
        std::shared_ptr<settings_ui::PanelModel>(&model_, [](settings_ui::PanelModel*) {}), kToken,
        [this] { ++closes_; });
    front_->SetPort(4242);
  }

  // A request as the panel's own page sends it.
  static HttpRequest Good(const std::string& method, const std::string& path,
                          const std::string& body = "") {
    HttpRequest request;
    request.method = method;
    auto question = path.find('?');
    request.path = path.substr(0, question);
    if (question != std::string::npos) request.query = path.substr(question + 1);
    request.headers = {{"Host", "127.0.0.1:4242"},
                       {"Cookie", std::string("other=1; razi_panel=") + kToken}};
    if (method == "POST") {
      request.headers.emplace_back("Origin", "http://127.0.0.1:4242");
      request.headers.emplace_back("Content-Type", "application/json");
    }
    request.body = body;
    return request;
  }
  static void SetHeader(HttpRequest& request, const std::string& name, const std::string& value) {
    for (auto& header : request.headers) {
      if (header.first == name) {
        header.second = value;
        return;
      }
    }
    request.headers.emplace_back(name, value);
  }
  static void DropHeader(HttpRequest& request, const std::string& name) {
    std::erase_if(request.headers, [&](const auto& header) { return header.first == name; });
  }
  static std::string Event(const std::string& control) {
    return platform::GbkToUtf8(R"({"control":")" + control +
                               R"(","action":"click","fields":{"编辑框_主人QQ":"10001\n2"}})");
  }

  std::unique_ptr<settings_ui::PanelFront> front_;
  int closes_ = 0;
};

TEST_F(PanelFrontTest, TheFirstVisitTurnsTheTokenIntoAnHttpOnlyCookie) {
  HttpRequest visit = Good("GET", std::string("/?token=") + kToken);
  DropHeader(visit, "Cookie");
  HttpResponse answer = front_->Handle(visit);
  EXPECT_EQ(answer.status, 303);
  std::string cookie, location;
  for (const auto& [name, value] : answer.headers) {
    if (name == "Set-Cookie") cookie = value;
    if (name == "Location") location = value;
  }
  EXPECT_EQ(location, "/");
  EXPECT_EQ(cookie, std::string("razi_panel=") + kToken + "; Path=/; HttpOnly; SameSite=Strict");

  EXPECT_EQ(front_->Handle(Good("GET", "/")).status, 200);
  EXPECT_EQ(front_->Handle(Good("GET", "/panel.js")).status, 200);
  HttpResponse state = front_->Handle(Good("GET", "/api/state"));
  EXPECT_EQ(state.status, 200);
  EXPECT_EQ(nlohmann::json::parse(state.body)["main"], 1);
}

TEST_F(PanelFrontTest, ForeignOrUnauthenticatedRequestsAreRefusedAndChangeNothing) {
  struct Case {
    const char* name;
    HttpRequest request;
    int status;
  };
  std::vector<Case> cases;
  auto add = [&](const char* name, HttpRequest request, int status) {
    cases.push_back({name, std::move(request), status});
  };
  const std::string event = Event("按钮_保存基本设置");
  {
    HttpRequest r = Good("POST", "/api/event", event);
    DropHeader(r, "Cookie");
    add("no token", r, 403);
    SetHeader(r, "Cookie", "razi_panel=0123");
    add("wrong token", r, 403);
    SetHeader(r, "Cookie", std::string("razi_panel=") + kToken + "0");
    add("longer token", r, 403);
  }
  {
    HttpRequest r = Good("POST", std::string("/api/event?token=") + kToken, event);
    DropHeader(r, "Cookie");
    add("token in the address of a POST", r, 403);
  }
  for (const char* host :
       {"evil.example:4242", "127.0.0.1:80", "127.0.0.1", "localhost.evil:4242"}) {
    HttpRequest r = Good("POST", "/api/event", event);
    SetHeader(r, "Host", host);
    add("wrong Host", r, 403);
  }
  {
    HttpRequest r = Good("GET", "/api/state");
    SetHeader(r, "Host", "rebound.example:4242");
    add("DNS rebinding read", r, 403);
  }
  for (const char* origin :
       {"http://evil.example", "http://127.0.0.1:4243", "null", "https://127.0.0.1:4242"}) {
    HttpRequest r = Good("POST", "/api/event", event);
    SetHeader(r, "Origin", origin);
    add("foreign Origin", r, 403);
  }
  {
    HttpRequest r = Good("POST", "/api/event", event);
    DropHeader(r, "Origin");
    add("POST without Origin", r, 403);
    HttpRequest form = Good("POST", "/api/event", event);
    SetHeader(form, "Content-Type", "text/plain");
    add("form-style POST", form, 415);
  }
  add("GET that would change state", Good("GET", "/api/event?control=按钮_保存基本设置"), 405);
  add("PUT", Good("PUT", "/api/event", event), 405);
  add("POST to a page", Good("POST", "/", event), 405);
  add("bad JSON", Good("POST", "/api/event", "{"), 400);

  for (const Case& c : cases) {
    const auto version = model_.Version();
    HttpResponse answer = front_->Handle(c.request);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(model_.Version(), version) << c.name;
    EXPECT_FALSE(Contains(answer.body, kToken)) << c.name;
  }
  EXPECT_FALSE(platform::StatFile(File(std::string(kSettingsFile)).string()).exists &&
               Contains(Disk(std::string(kSettingsFile)), "主人QQ"));
}

TEST_F(PanelFrontTest, AnEventFromThePageChangesTheSettings) {
  HttpResponse answer = front_->Handle(Good("POST", "/api/event", Event("按钮_保存基本设置")));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(model_.Text("编辑框_主人QQ"), "10001\r\n2");  // the browser's LF made CR LF
  EXPECT_EQ(Setting("主人QQ", "QQ").rfind("10001", 0), 0u);
  auto state = nlohmann::json::parse(answer.body);
  EXPECT_EQ(state["box"]["title"], platform::GbkToUtf8("保存主页"));
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("按钮_没有"))).status, 404);
}

TEST_F(PanelFrontTest, EveryAnswerForbidsFramingAndCaching) {
  for (const HttpRequest& request : {Good("GET", "/"), Good("GET", "/nothing")}) {
    HttpResponse answer = front_->Handle(request);
    std::map<std::string, std::string> headers(answer.headers.begin(), answer.headers.end());
    EXPECT_EQ(headers["X-Frame-Options"], "DENY");
    EXPECT_EQ(headers["Cache-Control"], "no-store");
    EXPECT_TRUE(Contains(headers["Content-Security-Policy"], "frame-ancestors 'none'"));
  }
}

TEST_F(PanelFrontTest, CloseIsReportedOnceAndLaterEventsAreRefused) {
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("按钮_关闭"))).status, 200);
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(model_.Closed());
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("侧边按钮_基本设置"))).status, 410);
  EXPECT_EQ(closes_, 1);
}

TEST_F(PanelFrontTest, PicturesAreServedOnlyWhenTheyArePictures) {
  model_.SetPicture("广告1", "\x89PNG\r\n\x1a\nabc");
  model_.SetPicture("广告2", "<script>alert(1)</script>");
  HttpResponse png = front_->Handle(Good("GET", "/api/picture?name=%E5%B9%BF%E5%91%8A1"));
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.content_type, "image/png");
  EXPECT_EQ(front_->Handle(Good("GET", "/api/picture?name=%E5%B9%BF%E5%91%8A2")).status, 404);
}

}  // namespace
}  // namespace razi::test
