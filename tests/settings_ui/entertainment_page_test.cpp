// The entertainment settings page: the three stored costs.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using EntertainmentPageTest = PanelTest;

// Tests the entertainment page's three point costs, stored under one section of the settings file
// and listed in kBoxes in page order. Opening shows each stored value as text, or 0 when it is
// absent. Saving accepts only whole numbers of zero or more, trims and normalizes them, and writes
// all three with no message. A value that fails refuses the whole save, names its box, and leaves
// the file and the boxes as they were.
constexpr const char* kBoxes[] = {"编辑框_图片消耗积分", "编辑框_视频消耗积分",
                                  "编辑框_语音消耗积分"};

TEST_F(EntertainmentPageTest, OpeningShowsTheStoredCostsOrZero) {
  Click("侧边按钮_娱乐设置");
  EXPECT_EQ(model_.MainPage(), 4);
  EXPECT_EQ(model_.InnerPage(4), "娱乐设置");
  for (const char* box : kBoxes) EXPECT_EQ(model_.Text(box), "0") << box;

  IniStore::WriteValue(kSettingsFile, "消耗积分配置", "视频消耗积分", "15");
  IniStore::WriteValue(kSettingsFile, "消耗积分配置", "语音消耗积分", "abc");
  // Leaving and returning through another side button reloads the page from the file.
  Click("侧边按钮_数据查询");
  Click("侧边按钮_娱乐设置");
  EXPECT_EQ(model_.Text(kBoxes[0]), "0");
  EXPECT_EQ(model_.Text(kBoxes[1]), "15");
  EXPECT_EQ(model_.Text(kBoxes[2]), "abc");  // shown as stored, so it can be corrected
}

TEST_F(EntertainmentPageTest, SavingWritesTheWholeNumbersInPageOrderWithoutAMessage) {
  Click("侧边按钮_娱乐设置");
  // " 007 " is saved as 7, and 9223372036854775807, the largest signed 64-bit value, still passes.
  Click("按钮_保存娱乐设置",
        {{kBoxes[0], "5"}, {kBoxes[1], " 007 "}, {kBoxes[2], "9223372036854775807"}});
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(SettingsOnDisk(),
            "[消耗积分配置]\r\n图片消耗积分=5\r\n视频消耗积分=7\r\n"
            "语音消耗积分=9223372036854775807\r\n");
  EXPECT_EQ(model_.Text(kBoxes[1]), "7");
  Click("侧边按钮_插件首页");
  Click("侧边按钮_娱乐设置");
  EXPECT_EQ(model_.Text(kBoxes[1]), "7");
}

TEST_F(EntertainmentPageTest, ACostThatIsNoWholeNumberIsRefusedAndNothingIsWritten) {
  IniStore::WriteValue(kSettingsFile, "消耗积分配置", "图片消耗积分", "3");
  IniStore::FlushPendingWrites();
  const std::string before = Disk(std::string(kSettingsFile));
  struct Case {
    const char* picture;
    const char* video;
    const char* voice;
    const char* named;
  };
  // Each case has exactly one bad field, the one named in the expected message.
  // 99999999999999999999 is beyond 64 bits and is refused like the sign, fraction, space and empty
  // cases.
  const Case cases[] = {
      {"abc", "0", "0", "图片消耗积分"},   {"10", "-1", "0", "视频消耗积分"},
      {"10", "1", "", "语音消耗积分"},     {"10", "1.5", "0", "视频消耗积分"},
      {"10", "+3", "0", "视频消耗积分"},   {"10", "0", "99999999999999999999", "语音消耗积分"},
      {"10", "１２", "0", "视频消耗积分"},  // full-width digits
      {"1 2", "0", "0", "图片消耗积分"},
  };
  Click("侧边按钮_娱乐设置");
  for (const Case& c : cases) {
    Click("按钮_保存娱乐设置",
          {{kBoxes[0], c.picture}, {kBoxes[1], c.video}, {kBoxes[2], c.voice}});
    EXPECT_EQ(TakeMessages(),
              std::vector<std::string>{"娱乐设置|保存失败：" + std::string(c.named) +
                                       "必须是0或更大的整数！"})
        << c.picture << " / " << c.video << " / " << c.voice;
    EXPECT_EQ(Disk(std::string(kSettingsFile)), before);
    EXPECT_EQ(model_.Text(kBoxes[0]), c.picture);  // the typed text stays to be corrected
  }
}

}  // namespace
}  // namespace razi::test
