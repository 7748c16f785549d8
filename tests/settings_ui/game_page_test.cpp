// The game settings page: the four bottle settings loaded with their defaults and saved as typed.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

class GamePageTest : public PanelTest {};

TEST_F(GamePageTest, TheSideButtonLoadsTheSettingsOrTheirDefaults) {
  Click("侧边按钮_游戏设定");
  EXPECT_EQ(model_.MainPage(), 3);
  EXPECT_EQ(model_.Text("编辑框_扔瓶子消耗积分"), "0");
  EXPECT_EQ(model_.Text("编辑框_捡瓶子消耗积分"), "0");
  EXPECT_EQ(model_.Text("编辑框_限制次数"), "3");
  EXPECT_EQ(model_.Text("编辑框_漂流瓶违禁词"), "未设置");

  IniStore::WriteValue(kSettingsFile, "瓶子配置", "扔瓶子消耗积分", "15");
  IniStore::WriteValue(kSettingsFile, "瓶子配置", "限制扔瓶子次数", "8");
  IniStore::WriteValue(kSettingsFile, "瓶子配置", "违禁词", "广告#加群");
  Click("侧边按钮_基本设置");
  Click("侧边按钮_游戏设定");
  EXPECT_EQ(model_.Text("编辑框_扔瓶子消耗积分"), "15");
  EXPECT_EQ(model_.Text("编辑框_捡瓶子消耗积分"), "0");
  EXPECT_EQ(model_.Text("编辑框_限制次数"), "8");
  EXPECT_EQ(model_.Text("编辑框_漂流瓶违禁词"), "广告#加群");
}

TEST_F(GamePageTest, SavingWritesTheFourKeysInOrderAsTypedWithoutAMessage) {
  Click("侧边按钮_游戏设定");
  Click("按钮_保存游戏设定", {{"编辑框_扔瓶子消耗积分", "5"},
                              {"编辑框_捡瓶子消耗积分", "abc"},
                              {"编辑框_限制次数", "10"},
                              {"编辑框_漂流瓶违禁词", "未设置"}});
  EXPECT_EQ(SettingsOnDisk(),
            "[瓶子配置]\r\n扔瓶子消耗积分=5\r\n捡瓶子消耗积分=abc\r\n限制扔瓶子次数=10\r\n"
            "违禁词=未设置\r\n");
  EXPECT_TRUE(TakeMessages().empty());
}

// A stored value is one line: one word a line becomes "#"-separated words, not one long word
// that would never match.
TEST_F(GamePageTest, ForbiddenWordsOnSeparateLinesAreSavedAsSeparateWords) {
  Click("按钮_保存游戏设定", {{"编辑框_漂流瓶违禁词", "广告\r\n加群#赌\r\n"}});
  EXPECT_EQ(Setting("瓶子配置", "违禁词"), "广告#加群#赌#");
}

TEST_F(GamePageTest, TheUnusedCheckBoxTicksAndStoresNothing) {
  Click("选择框1");
  EXPECT_TRUE(model_.Get("选择框1").selected);
  EXPECT_EQ(model_.Text("选择框1"), "评论检测违规词");
  EXPECT_EQ(SettingsOnDisk(), "");
}

}  // namespace
}  // namespace razi::test
