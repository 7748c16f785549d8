// The home page's two loaders against a fake announcement server.
#include <gtest/gtest.h>

#include "settings_ui/home_page.h"
#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using settings_ui::PressAdvertisement;
using settings_ui::RunAdvertisementLoader;
using settings_ui::RunHomeLoader;

// Tests the home page loaders against a fake server that serves the announcement document, whose
// body Announce passes through platform::GbkToUtf8. RunHomeLoader fills the figure tiles from the
// day file, then fetches the document. On success it fills the notice, changelog and latest
// version and shows a blue glow; on failure it shows the failure texts, a red glow and one
// message. RunAdvertisementLoader reads picture addresses and links from the same document for
// PressAdvertisement to use.
constexpr const char* kPng = "\x89PNG\r\n\x1a\n-picture-";

// Builds a document with the given code and latest version. Code 200 succeeds and 404 fails, and
// the current version shown is 1.0.4.
std::string Document(const std::string& code, const std::string& latest) {
  return R"({"code":")" + code + R"(","cjgg":"今天维护","gxrz":"1.0.4 修复","zxbb":")" + latest +
         R"("})";
}

class HomePageTest : public PanelTest {
 protected:
  void Announce(const std::string& body) {
    web_.Answer("/231897.json", Reply(platform::GbkToUtf8(body)));
  }
};

TEST_F(HomePageTest, FiguresComeFromTheDayFile) {
  Put("当天数据删除.ini",
      "[今日注册]\r\n数量=3\r\n[今日使用用户]\r\na=真\r\nb=真\r\n[今日使用群聊]\r\ng=真\r\n"
      "[数据统计]\r\n加入群聊=4\r\n退出群聊=1\r\n[今日处理消息]\r\n数量=99\r\n");
  RunHomeLoader(model_);
  EXPECT_EQ(model_.Text("今日注册"), "3");
  // The user and group figures count the keys of their sections, two and one, while the other
  // figures show a stored number.
  EXPECT_EQ(model_.Text("今日用户"), "2");
  EXPECT_EQ(model_.Text("今日群聊"), "1");
  EXPECT_EQ(model_.Text("今日进群"), "4");
  EXPECT_EQ(model_.Text("今日退群"), "1");
  EXPECT_EQ(model_.Text("今日消息"), "99");
  EXPECT_EQ(model_.Text("当前版本"), "1.0.4");
}

TEST_F(HomePageTest, WithoutADayFileEveryFigureIsZero) {
  RunHomeLoader(model_);
  for (const char* tile : settings_ui::kFigureTiles) EXPECT_EQ(model_.Text(tile), "0") << tile;
}

TEST_F(HomePageTest, AGoodDocumentFillsThePageAndGlowsBlue) {
  Announce(Document("200", "1.0.4"));
  RunHomeLoader(model_);
  EXPECT_EQ(model_.Text("连接状态"), "●连接成功！");
  EXPECT_EQ(model_.Get("连接状态").color, "#00e080");
  EXPECT_EQ(model_.Text("插件公告"), "今天维护");
  EXPECT_EQ(model_.Text("更新日志"), "1.0.4 修复");
  EXPECT_EQ(model_.Text("最新版本"), "1.0.4");
  EXPECT_FALSE(model_.Get("转圈圈").visible);
  EXPECT_EQ(model_.Text("标签_正在连接"), "● 公告已更新");
  const auto glow = model_.GetGlow();
  EXPECT_TRUE(glow.shown);
  EXPECT_EQ(std::vector<int>({glow.red, glow.green, glow.blue, glow.width}),
            std::vector<int>({0, 136, 255, 5}));
  EXPECT_TRUE(TakeMessages().empty());
  ASSERT_EQ(web_.Requests().size(), 1u);
  EXPECT_EQ(web_.Requests()[0].method, "GET");
}

TEST_F(HomePageTest, AnyOtherLatestVersionAsksForTheUpdate) {
  // An older and a newer version both prompt, so any latest version other than 1.0.4 asks for the
  // update.
  for (const char* latest : {"1.0.3", "1.0.5"}) {
    Announce(Document("200", latest));
    RunHomeLoader(model_);
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"提示|检测到有新版本可以更新了！请加群：700000007"});
  }
}

TEST_F(HomePageTest, FailuresShowTheFailureStateAndGlowRed) {
  struct Case {
    const char* name;
    bool configured;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"no server configured", false, 200, Document("200", "1.0.4")},
      {"server error", true, 500, "oops"},
      {"not JSON", true, 200, "<html>"},
      {"another code", true, 200, Document("404", "1.0.4")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh model for each case keeps messages from earlier cases out. With an empty server
    // address the failure comes without any request, as the last check counts.
    settings_ui::PanelModel model;
    settings_ui::InitialiseFrame(model);
    IniStore::WriteValue(kSettingsFile, "接口地址", "全部", c.configured ? web_.BaseUrl() : "");
    web_.Answer("/231897.json", Reply(platform::GbkToUtf8(c.body), c.status));
    const auto requests_before = web_.Requests().size();
    RunHomeLoader(model);
    EXPECT_EQ(model.Text("连接状态"), "●连接失败！");
    EXPECT_EQ(model.Get("连接状态").color, "#ff0000");
    EXPECT_EQ(model.Text("插件公告"), "●获取失败！");
    EXPECT_EQ(model.Text("更新日志"), "●获取失败！");
    EXPECT_EQ(model.Text("最新版本"), "●获取失败！");
    EXPECT_FALSE(model.Get("转圈圈").visible);
    EXPECT_EQ(model.Text("标签_正在连接"), "● 公告获取失败");
    EXPECT_EQ(model.Get("标签_正在连接").color, "#ff0000");
    const auto glow = model.GetGlow();
    EXPECT_EQ(std::vector<int>({glow.red, glow.green, glow.blue, glow.width}),
              std::vector<int>({255, 0, 0, 5}));
    ASSERT_EQ(model.Messages().size(), 1u);
    EXPECT_EQ(model.Messages()[0].title, "提示");
    EXPECT_EQ(model.Messages()[0].text, "服务器连接失败，请加群：700000007");
    EXPECT_EQ(web_.Requests().size() - requests_before, c.configured ? 1u : 0u);
  }
}

TEST_F(HomePageTest, AdvertisementPicturesAndLinks) {
  web_.Answer("/ad1.png", Reply(kPng));
  // Code 500 does not stop the advertisements from being read. Picture 2 is only http: and is not
  // fetched. Links 2 and 3, one missing and one only http, both fall back to the notice.
  Announce(R"({"code":"500","gg1tp":")" + web_.Url("/ad1.png") +
           R"(","gg2tp":"http:","gg1lj":"https://example.com/one","gg3lj":"http"})");
  RunAdvertisementLoader(model_);
  EXPECT_EQ(model_.Get("广告1").picture, kPng);
  EXPECT_TRUE(model_.Get("广告2").picture.empty());
  // The document and one picture: the five-byte address was not fetched.
  EXPECT_EQ(web_.Requests().size(), 2u);

  PressAdvertisement(model_, 1);
  EXPECT_EQ(model_.TakeAddresses(), std::vector<std::string>{"https://example.com/one"});
  for (int n : {2, 3}) {
    PressAdvertisement(model_, n);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"投放广告|投放广告联系QQ: 1000000001"});
  }
  EXPECT_TRUE(model_.TakeAddresses().empty());
}

TEST_F(HomePageTest, BeforeTheLinksAreReadEveryAdvertisementShowsTheNotice) {
  Click("广告4");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"投放广告|投放广告联系QQ: 1000000001"});
}

TEST_F(HomePageTest, OnlyWebAddressesAreOpened) {
  // A file: link is not opened, and the press shows the notice instead.
  Announce(R"({"gg5lj":"file:///etc/passwd"})");
  RunAdvertisementLoader(model_);
  PressAdvertisement(model_, 5);
  EXPECT_TRUE(model_.TakeAddresses().empty());
  EXPECT_EQ(TakeMessages().size(), 1u);
}

TEST_F(HomePageTest, AClosedWindowIsLeftAlone) {
  web_.Answer("/231897.json", Reply(Document("200", "1.0.3"), 200, true));
  // The loop waits until the fake server holds the loader's request, so Close comes mid-fetch.
  // After release, the status keeps its connecting text and 1.0.3 raises no prompt.
  std::thread loader([&] { RunHomeLoader(model_); });
  while (web_.StalledCount() == 0) std::this_thread::yield();
  model_.Close();
  web_.ReleaseStalls();
  loader.join();
  EXPECT_EQ(model_.Text("连接状态"), "●正在连接...");
  EXPECT_TRUE(model_.Messages().empty());
}

}  // namespace
}  // namespace razi::test
