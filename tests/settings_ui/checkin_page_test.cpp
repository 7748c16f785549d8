// The check-in settings page.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

constexpr const char* kDefaultTemplateShown =
    "恭喜你签到成功！\r\n你是全服第[签到总人数]个签到的\r\n你是本群第[群签到总人数]个签到的\r\n"
    "你已经连续签到[连续签到次数]天\r\n你已经坚持签到[签到总天数]天\r\n本次签到奖励积分：[奖励积分]"
    "\r\n[时间]";

using CheckinPageTest = PanelTest;

TEST_F(CheckinPageTest, OpeningLoadsTheStoredValues) {
  Put(std::string(kSettingsFile), "[接口地址]\r\n全部=" + web_.BaseUrl() +
                                      "\r\n[签到回复]\r\n内容=你好[换行][积分]\r\n[签到奖励]\r\n"
                                      "积分=5\r\n[签到发送模式]\r\n模式=卡片\r\n");
  Click("侧边按钮_基本设置");
  Click("按钮_签到设置");
  EXPECT_EQ(model_.InnerPage(2), "签到设置");
  EXPECT_TRUE(model_.Get("按钮_签到设置").selected);
  for (const char* other : {"按钮_基本设置", "按钮_菜单配置", "按钮_API配置"})
    EXPECT_FALSE(model_.Get(other).selected) << other;
  EXPECT_EQ(model_.Text("编辑框_签到回复"), "你好\r\n[积分]");
  EXPECT_EQ(model_.Text("编辑框_奖励积分"), "5");
  EXPECT_EQ(model_.Text("编辑框_奖励积分1"), "");
  EXPECT_EQ(model_.Get("签到发送模式").index, 2);
  EXPECT_EQ(model_.Get("签到发送模式").items,
            (std::vector<std::string>{"文字发送", "图片发送", "卡片发送", "代码发送"}));
}

TEST_F(CheckinPageTest, AnUnknownModeSelectsTheFirstItem) {
  for (const char* mode : {"图片发送", ""}) {
    IniStore::WriteValue(kSettingsFile, "签到发送模式", "模式", mode);
    model_.SetIndex("签到发送模式", 3);
    Click("按钮_签到设置");
    EXPECT_EQ(model_.Get("签到发送模式").index, 0) << mode;
  }
}

TEST_F(CheckinPageTest, SavingWritesTemplateAndBoundsAsTypedWithoutAMessage) {
  Click("按钮_签到设置");
  Click("按钮_保存签到设置", {{"编辑框_签到回复", "签到啦\r\n[奖励积分]"},
                              {"编辑框_奖励积分", "abc"},
                              {"编辑框_奖励积分1", "100"}});
  EXPECT_EQ(SettingsOnDisk(),
            "[签到回复]\r\n内容=签到啦[换行][奖励积分]\r\n[签到奖励]\r\n积分=abc\r\n积分1=100\r\n");
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(CheckinPageTest, DefaultsFillTheBoxesAndSaveNothing) {
  Click("按钮_签到设置");
  const std::string before = Disk(std::string(kSettingsFile));
  Click("按钮_签到默认");
  EXPECT_EQ(model_.Text("编辑框_签到回复"), kDefaultTemplateShown);
  EXPECT_EQ(model_.Text("编辑框_奖励积分"), "20");
  EXPECT_EQ(model_.Text("编辑框_奖励积分1"), "100");
  EXPECT_EQ(Disk(std::string(kSettingsFile)), before);
}

TEST_F(CheckinPageTest, ChoosingAModeStoresItAtOnce) {
  Click("按钮_签到设置");
  const char* stored[] = {"文字", "图片", "卡片", "代码"};
  for (int i : {3, 1, 0, 2}) {
    Select("签到发送模式", i);
    EXPECT_EQ(Setting("签到发送模式", "模式"), stored[i]);
    EXPECT_EQ(model_.Get("签到发送模式").index, i);
  }
  Select("签到发送模式", 7);
  EXPECT_EQ(Setting("签到发送模式", "模式"), "卡片");
}

TEST_F(CheckinPageTest, TheVariableList) {
  Click("按钮_签到变量");
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{
                "签到变量|[换行] [时间] [头像] [艾特] [昵称] [积分] [用户号] [奖励积分] [随机一言] "
                "[签到总人数] [群签到总人数] [上次签到时间] [连续签到次数] [签到总天数]"});
}

}  // namespace
}  // namespace razi::test
