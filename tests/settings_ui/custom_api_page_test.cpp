// The custom API page: its row button, the variable help, and that nothing on it is stored.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using CustomApiPageTest = PanelTest;

// Checks the custom API page: its row button shows the page and selects only itself among the row
// buttons. The variable help opens with a literal [\n]. No button and no method choice on the page
// writes the settings file or queues a message.
TEST_F(CustomApiPageTest, TheRowButtonShowsThePageAndSelectsOnlyItself) {
  Click("侧边按钮_基本设置");
  Click("按钮_签到设置");
  EXPECT_EQ(Click("按钮_API配置"), settings_ui::EventResult::kHandled);
  EXPECT_EQ(model_.InnerPage(2), "自定API");
  EXPECT_TRUE(model_.Get("按钮_API配置").selected);
  EXPECT_EQ(model_.Text("按钮_API配置"), "自定API");
  for (const char* other : {"按钮_基本设置", "按钮_签到设置", "按钮_菜单配置"})
    EXPECT_FALSE(model_.Get(other).selected) << other;
  EXPECT_EQ(model_.Get("组合框_提交方式").items, (std::vector<std::string>{"GET", "POST"}));
}

TEST_F(CustomApiPageTest, TheVariableHelpBeginsWithABackslashN) {
  Click("按钮_API配置");
  Click("按钮_API变量");
  const auto boxes = model_.Messages();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "[\\n] 换行符号\r\n[返回内容] 获取访问网页返回的全部内容 \r\n其他变量以后看着更新");
  // The help begins with a backslash followed by n, not a line break, so the first four characters
  // are compared one by one.
  EXPECT_EQ(boxes[0].text.substr(0, 4), std::string({'[', '\\', 'n', ']'}));
}

TEST_F(CustomApiPageTest, TheOtherButtonsAndTheMethodStoreNothing) {
  Click("按钮_API配置");
  const std::string before = Disk(std::string(kSettingsFile));
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"编辑框_API触发词", "天气"}, {"编辑框_API地址", "http://example.invalid/x"}};
  for (const char* button : {"按钮_API示例", "按钮_刷新API", "按钮_添加修改API", "按钮_删除API"})
    EXPECT_EQ(Click(button, typed), settings_ui::EventResult::kHandled) << button;
  EXPECT_EQ(Select("组合框_提交方式", 1), settings_ui::EventResult::kHandled);
  EXPECT_EQ(model_.Get("组合框_提交方式").index, 1);
  // An index beyond the two methods is ignored, and the method stays at 1.
  Select("组合框_提交方式", 5);
  EXPECT_EQ(model_.Get("组合框_提交方式").index, 1);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Disk(std::string(kSettingsFile)), before);
  EXPECT_EQ(IniStore::ListSectionNames(kSettingsFile), std::vector<std::string>{"接口地址"});
}

}  // namespace
}  // namespace razi::test
