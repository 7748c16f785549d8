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

class PanelFrontTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // The no-op deleter lets the front share model_ without ever deleting the fixture's own
    // member.
    front_ = std::make_unique<settings_ui::PanelFront>(
        std::shared_ptr<settings_ui::PanelModel>(&model_, [](settings_ui::PanelModel*) {}),
        [this] { ++closes_; }, [this] { return now_; });
    front_->SetPort(4242);
    session_ = Open();
    // A session of any other length, or an empty one from a failed visit, stops the test here.
    ASSERT_EQ(session_.size(), 64u);
  }

  // The opening's address visited (a fresh token); the session the page carries, or "".
  std::string Open() { return Visit(front_->NewToken()); }
  // The session header is dropped so that only the token in the address can open the page. Visit
  // returns "" on any non-200 answer or when the meta tag is absent.
  std::string Visit(const std::string& token) {
    HttpRequest visit = Good("GET", "/?token=" + token);
    DropHeader(visit, settings_ui::kSessionHeader);
    const HttpResponse page = front_->Handle(visit);
    for (const auto& header : page.headers) EXPECT_NE(header.first, "Set-Cookie");
    const std::string slot = R"(<meta name="razi-session" content=")";
    const auto at = page.body.find(slot);
    if (page.status != 200 || at == std::string::npos) return {};
    // The length is the distance from the end of the slot to the next double quote, so a session
    // of any length is cut out whole.
    return page.body.substr(at + slot.size(),
                            page.body.find('"', at + slot.size()) - at - slot.size());
  }

  // A request as the panel's own page sends it.
  HttpRequest Good(const std::string& method, const std::string& path,
                   const std::string& body = "") const {
    HttpRequest request;
    request.method = method;
    // The path is split at the first '?'. Without one, substr with npos keeps the whole path and
    // the query stays empty.
    auto question = path.find('?');
    request.path = path.substr(0, question);
    if (question != std::string::npos) request.query = path.substr(question + 1);
    // A POST also gets Origin and a JSON content type, because the front refuses a POST that lacks
    // either (see "POST without Origin" and "form-style POST").
    request.headers = {{"Host", "127.0.0.1:4242"}, {settings_ui::kSessionHeader, session_}};
    if (method == "POST") {
      request.headers.emplace_back("Origin", "http://127.0.0.1:4242");
      request.headers.emplace_back("Content-Type", "application/json");
    }
    request.body = body;
    return request;
  }
  // SetHeader replaces the first header with that name, or appends one if none exists.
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
  // The JSON text is converted from GBK to UTF-8 as the browser would send it. The JSON escape \n
  // reaches the handler as a bare LF, which later shows up as CR LF in the box.
  static std::string Event(const std::string& control) {
    return platform::GbkToUtf8(R"({"control":")" + control +
                               R"(","action":"click","fields":{"编辑框_主人QQ":"10001\n2"}})");
  }

  std::unique_ptr<settings_ui::PanelFront> front_;
  int closes_ = 0;
  // The time is in milliseconds, matching wait_ms below.
  std::int64_t now_ = 5000000;
  std::string session_;
};

TEST_F(PanelFrontTest, TheOpeningsTokenIsGoodOnceWithinItsMinute) {
  EXPECT_EQ(front_->Handle(Good("GET", "/api/state")).status, 200);

  // The address again (the browser's history, another program that read it): refused, and the
  // session it started goes on.
  const std::string token = front_->NewToken();
  EXPECT_FALSE(Visit(token).empty());
  // Redeeming a token a second time gives 403 and no session tag, while the session it opened
  // first still works.
  HttpRequest again = Good("GET", "/?token=" + token);
  const HttpResponse refused = front_->Handle(again);
  EXPECT_EQ(refused.status, 403);
  EXPECT_FALSE(Contains(refused.body, "razi-session"));

  // A minute is the most a token waits; a try with a wrong one uses nothing up.
  const struct {
    const char* name;
    std::int64_t wait_ms;
    bool good;
  } waits[] = {{"at once", 0, true},
               {"after a minute", 60000, true},
               {"a moment later", 60001, false},
               {"an hour later", 3600000, false}};
  for (const auto& w : waits) {
    const std::string fresh = front_->NewToken();
    EXPECT_TRUE(Visit(std::string(64, 'a')).empty()) << w.name;
    now_ += w.wait_ms;
    EXPECT_EQ(!Visit(fresh).empty(), w.good) << w.name;
    EXPECT_TRUE(Visit(fresh).empty()) << w.name;
  }

  // A token only counts in the opening's address: in a POST, in a header or as a session it
  // opens nothing.
  const std::string fresh = front_->NewToken();
  HttpRequest post = Good("POST", "/?token=" + fresh, "{}");
  EXPECT_EQ(front_->Handle(post).status, 405);
  HttpRequest as_session = Good("GET", "/api/state");
  as_session.headers = {{"Host", "127.0.0.1:4242"}, {settings_ui::kSessionHeader, fresh}};
  EXPECT_EQ(front_->Handle(as_session).status, 403);
  EXPECT_FALSE(Visit(fresh).empty());
}

// Handing out a new token does not end the open session; only redeeming it does. After that the
// old session gets 403.
TEST_F(PanelFrontTest, ANewOpeningEndsTheSessionBeforeIt) {
  const std::string first = session_;
  const std::string token = front_->NewToken();
  // Until the new address is used the open page goes on.
  EXPECT_EQ(front_->Handle(Good("GET", "/api/state")).status, 200);
  session_ = Visit(token);
  ASSERT_FALSE(session_.empty());
  EXPECT_NE(session_, first);
  EXPECT_NE(session_, token);
  EXPECT_EQ(front_->Handle(Good("GET", "/api/state")).status, 200);
  session_ = first;
  EXPECT_EQ(front_->Handle(Good("GET", "/api/state")).status, 403);
}

// The page and its static files need no session and must not embed it. The favicon is served as
// SVG.
TEST_F(PanelFrontTest, ThePagesFilesComeWithoutASessionAndCarryNone) {
  for (const char* path : {"/", "/panel.js", "/panel.css", "/logo.svg", "/favicon.ico"}) {
    HttpRequest request = Good("GET", path);
    DropHeader(request, settings_ui::kSessionHeader);
    const HttpResponse file = front_->Handle(request);
    EXPECT_EQ(file.status, 200) << path;
    EXPECT_FALSE(Contains(file.body, session_)) << path;
    if (std::string(path) == "/favicon.ico") {
      EXPECT_EQ(file.content_type, "image/svg+xml");
    }
  }
  HttpRequest state = Good("GET", "/api/state");
  DropHeader(state, settings_ui::kSessionHeader);
  EXPECT_EQ(front_->Handle(state).status, 403);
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
    DropHeader(r, settings_ui::kSessionHeader);
    add("no session", r, 403);
    // r is changed step by step and copied into each case, so later cases keep earlier changes.
    // The cookie case therefore carries a wrong header plus the right session in a cookie, which
    // shows that a cookie opens nothing.
    SetHeader(r, settings_ui::kSessionHeader, "0123");
    add("wrong session", r, 403);
    SetHeader(r, settings_ui::kSessionHeader, session_ + "0");
    add("longer session", r, 403);
    SetHeader(r, "Cookie", "razi_panel=" + session_);
    add("the session in a cookie", r, 403);
  }
  {
    HttpRequest r = Good("POST", "/api/event?token=" + session_, event);
    DropHeader(r, settings_ui::kSessionHeader);
    add("the session in the address of a POST", r, 403);
  }
  // Host must match exactly: a missing port, another port or a look-alike name is refused.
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
  // Origin must match the scheme, host and port exactly; "null" and https are refused as well.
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

  // Every refusal must leave the model version unchanged and must not echo the session in its
  // body.
  for (const Case& c : cases) {
    const auto version = model_.Version();
    HttpResponse answer = front_->Handle(c.request);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(model_.Version(), version) << c.name;
    EXPECT_FALSE(Contains(answer.body, session_)) << c.name;
  }
  // After all the refused saves, the settings file is either absent or holds no owner QQ section.
  EXPECT_FALSE(platform::StatFile(File(std::string(kSettingsFile)).string()).exists &&
               Contains(Disk(std::string(kSettingsFile)), "主人QQ"));
}

TEST_F(PanelFrontTest, AnEventFromThePageChangesTheSettings) {
  // An accepted event answers with the state JSON, here including the message box that the save
  // opened.
  HttpResponse answer = front_->Handle(Good("POST", "/api/event", Event("按钮_保存基本设置")));
  ASSERT_EQ(answer.status, 200);
  EXPECT_EQ(model_.Text("编辑框_主人QQ"), "10001\r\n2");  // the browser's LF made CR LF
  EXPECT_EQ(Setting("主人QQ", "QQ").rfind("10001", 0), 0u);
  auto state = nlohmann::json::parse(answer.body);
  EXPECT_EQ(state["box"]["title"], platform::GbkToUtf8("保存主页"));
  // A control that no handler knows gives 404.
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("按钮_没有"))).status, 404);
}

TEST_F(PanelFrontTest, EveryAnswerForbidsFramingAndCaching) {
  // Both a served page and a 404 carry the anti-framing and no-store headers.
  for (const HttpRequest& request : {Good("GET", "/"), Good("GET", "/nothing")}) {
    HttpResponse answer = front_->Handle(request);
    std::map<std::string, std::string> headers(answer.headers.begin(), answer.headers.end());
    EXPECT_EQ(headers["X-Frame-Options"], "DENY");
    EXPECT_EQ(headers["Cache-Control"], "no-store");
    EXPECT_TRUE(Contains(headers["Content-Security-Policy"], "frame-ancestors 'none'"));
  }
}

// The first close reports once through the callback. Events after it get 410 and do not report the
// close again.
TEST_F(PanelFrontTest, CloseIsReportedOnceAndLaterEventsAreRefused) {
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("按钮_关闭"))).status, 200);
  EXPECT_EQ(closes_, 1);
  EXPECT_TRUE(model_.Closed());
  EXPECT_EQ(front_->Handle(Good("POST", "/api/event", Event("侧边按钮_基本设置"))).status, 410);
  EXPECT_EQ(closes_, 1);
}

TEST_F(PanelFrontTest, PicturesAreServedOnlyWhenTheyArePictures) {
  // Pictures are judged by their bytes. The PNG signature is served as image/png, while markup
  // stored under a picture name gives 404.
  model_.SetPicture("广告1", "\x89PNG\r\n\x1a\nabc");
  model_.SetPicture("广告2", "<script>alert(1)</script>");
  HttpResponse png = front_->Handle(Good("GET", "/api/picture?name=%E5%B9%BF%E5%91%8A1"));
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.content_type, "image/png");
  EXPECT_EQ(front_->Handle(Good("GET", "/api/picture?name=%E5%B9%BF%E5%91%8A2")).status, 404);
}

}  // namespace
}  // namespace razi::test
