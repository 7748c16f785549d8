// The window frame: side bar, inner rows, selection states, modal message boxes.
#include <gtest/gtest.h>

#include "settings_ui/frame.h"
#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using settings_ui::EventResult;

// Builds on PanelTest's model_ and adds one helper, so each test can check the whole side bar with
// a single comparison.
class FrameTest : public PanelTest {
 protected:
  // Walks kSideButtons in table order and collects the caption of every button whose control is
  // selected, so a frame that selects exactly one button yields a one-element vector.
  std::vector<std::string> SelectedSideButtons() {
    std::vector<std::string> selected;
    for (const auto& button : settings_ui::kSideButtons)
      if (model_.Get(button.control).selected) selected.push_back(button.caption);
    return selected;
  }
};

TEST_F(FrameTest, ANewWindowShowsTheHomePageWithItsStartTexts) {
  EXPECT_EQ(model_.MainPage(), 1);
  EXPECT_EQ(SelectedSideButtons(), std::vector<std::string>{"插件首页"});
  EXPECT_EQ(model_.Text("标题"), "razi-免费/安全/稳定");
  EXPECT_EQ(model_.Text("今日注册"), "-");
  EXPECT_EQ(model_.Text("最新版本"), "●正在获取...");
  EXPECT_EQ(model_.Text("连接状态"), "●正在连接...");
  EXPECT_EQ(model_.Text("插件公告"), "正在获取...");
  EXPECT_TRUE(model_.Get("转圈圈").visible);
  EXPECT_FALSE(model_.GetGlow().shown);
  EXPECT_EQ(model_.InnerPage(2), "基本设置");
  EXPECT_TRUE(model_.Get("按钮_基本设置").selected);
  EXPECT_FALSE(model_.Get("按钮_签到设置").selected);
}

TEST_F(FrameTest, EachSideButtonSelectsItselfAndShowsItsPage) {
  const char* captions[] = {"插件首页", "基本设置", "游戏设定", "娱乐设置", "数据查询", "其他设置"};
  // Counting down starts on page 6, away from the home page the window opens on, and ends by
  // clicking back to page 1, so every click is a real change of page; captions[n - 1] must follow
  // kSideButtons' order.
  for (int n = 6; n >= 1; --n) {
    EXPECT_EQ(Click(settings_ui::kSideButtons[n - 1].control), EventResult::kHandled);
    EXPECT_EQ(model_.MainPage(), n);
    EXPECT_EQ(SelectedSideButtons(), std::vector<std::string>{captions[n - 1]});
  }
}

TEST_F(FrameTest, RowButtonsSwitchInnerPagesAndComingSoonDoesNothing) {
  Click("侧边按钮_游戏设定");
  Click("按钮_审核漂流瓶");
  EXPECT_EQ(model_.InnerPage(3), "审核漂流瓶");
  EXPECT_TRUE(model_.Get("按钮_审核漂流瓶").selected);
  EXPECT_FALSE(model_.Get("按钮_游戏设定").selected);

  // The version snapshot shows that the coming-soon button is reported as handled yet changes
  // nothing in the model.
  const auto before = model_.Version();
  EXPECT_EQ(Click("按钮_敬请期待_游戏"), EventResult::kHandled);
  EXPECT_EQ(model_.Version(), before);
  EXPECT_EQ(model_.InnerPage(3), "审核漂流瓶");
}

TEST_F(FrameTest, TheHomePageIsShownAgainWithoutReloading) {
  model_.SetText("插件公告", "公告内容");
  Click("侧边按钮_其他设置");
  Click("侧边按钮_插件首页");
  EXPECT_EQ(model_.MainPage(), 1);
  EXPECT_EQ(model_.Text("插件公告"), "公告内容");
  // An empty request log shows that returning to the home page issues no new web request, and the
  // notice set earlier is still shown.
  EXPECT_TRUE(web_.Requests().empty());
}

TEST_F(FrameTest, AMessageBoxBlocksTheWindowUntilDismissed) {
  model_.ShowMessage("提示", "一");
  // While the box is up, both the click and its edit-box value are dropped: the page stays 1 and
  // the box text stays empty.
  Click("侧边按钮_其他设置", {{"编辑框_主人QQ", "123"}});
  EXPECT_EQ(model_.MainPage(), 1);
  EXPECT_EQ(model_.Text("编辑框_主人QQ"), "");
  settings_ui::HandleEvent(model_, {"消息框", "dismiss", -1, {}});
  Click("侧边按钮_其他设置");
  EXPECT_EQ(model_.MainPage(), 6);
}

TEST_F(FrameTest, CloseAndUnknownControlsAreReported) {
  EXPECT_EQ(Click("按钮_关闭"), EventResult::kClose);
  EXPECT_EQ(Click("按钮_不存在"), EventResult::kUnknown);
  // A selection event on a button kind that takes only clicks counts as unknown.
  EXPECT_EQ(Select("侧边按钮_插件首页", 0), EventResult::kUnknown);
}

// A picture is whole where it is served (Get) and only its head in the page's state (Controls),
// which is built several times a second.
TEST(PanelModelTest, ThePageStateCarriesOnlyAPicturesHead) {
  settings_ui::PanelModel model;
  // The six-byte GIF head plus 1 << 20 (1048576) filler bytes is far past kPictureHeadBytes, so
  // the cut in Controls is visible.
  const std::string gif = "GIF89a" + std::string(1 << 20, 'x');
  model.SetPicture("图片_漂流瓶", gif);
  model.SetText("图片_漂流瓶", "caption");
  EXPECT_EQ(model.Get("图片_漂流瓶").picture, gif);
  EXPECT_EQ(model.Get("图片_漂流瓶").text, "caption");
  const auto controls = model.Controls();
  EXPECT_EQ(controls.at("图片_漂流瓶").picture, gif.substr(0, settings_ui::kPictureHeadBytes));
  EXPECT_EQ(controls.at("图片_漂流瓶").picture_version, model.Get("图片_漂流瓶").picture_version);
  model.SetPicture("图片_漂流瓶", "");
  EXPECT_EQ(model.Controls().at("图片_漂流瓶").picture, "");
}

}  // namespace
}  // namespace razi::test
