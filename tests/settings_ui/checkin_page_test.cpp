// The check-in settings page.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

// Drives the check-in settings page through the shared panel fixture: Click and Select feed the
// page, and results are read from the model, the files on disk and the queued messages, each
// message coming back as title|text. The reply template is stored on one line with [换行] for each
// \r\n and turned back on loading, while the reward bounds are stored as typed. A chosen send mode
// is written at once. The extras, kept in their own file, are all checked before any of them is
// written.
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
  // Loading turns each [换行] back into \r\n: 你好[换行][积分] shows as 你好, a line break and [积分], with
  // other variables left as they are.
  EXPECT_EQ(model_.Text("编辑框_签到回复"), "你好\r\n[积分]");
  EXPECT_EQ(model_.Text("编辑框_奖励积分"), "5");
  EXPECT_EQ(model_.Text("编辑框_奖励积分1"), "");
  EXPECT_EQ(model_.Get("签到发送模式").index, 2);
  EXPECT_EQ(model_.Get("签到发送模式").items,
            (std::vector<std::string>{"文字发送", "图片发送", "卡片发送", "代码发送"}));
}

TEST_F(CheckinPageTest, AnUnknownModeSelectsTheFirstItem) {
  // Neither the full item text nor an empty value matches a stored word. The index is set to 3
  // first so that a reset to 0 can be seen.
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
  // stored[i] is the word kept for item i. The order 3, 1, 0, 2 makes each choice differ from the
  // one before, so every write shows.
  for (int i : {3, 1, 0, 2}) {
    Select("签到发送模式", i);
    EXPECT_EQ(Setting("签到发送模式", "模式"), stored[i]);
    EXPECT_EQ(model_.Get("签到发送模式").index, i);
  }
  // An index past the four items writes nothing, so 卡片 from index 2 stays.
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

// razi's own check-in settings beside the template ("附加设置.ini" [签到]).
TEST_F(CheckinPageTest, TheExtrasShowTheirDefaultsOrTheStoredValues) {
  Click("按钮_签到设置");
  const std::pair<const char*, const char*> defaults[] = {{"编辑框_签到日开始小时", "0"},
                                                          {"编辑框_补签消耗积分", "0"},
                                                          {"编辑框_补签每月次数", "3"},
                                                          {"编辑框_补签天数", "7"},
                                                          {"编辑框_连续签到奖励", ""}};
  for (const auto& [box, shown] : defaults) EXPECT_EQ(model_.Text(box), shown) << box;
  Put("附加设置.ini", "[签到]\r\n补签消耗积分=40\r\n连续签到奖励=7=20\r\n");
  Click("按钮_签到设置");
  EXPECT_EQ(model_.Text("编辑框_补签消耗积分"), "40");
  EXPECT_EQ(model_.Text("编辑框_连续签到奖励"), "7=20");
  EXPECT_EQ(model_.Text("编辑框_补签天数"), "7");
}

TEST_F(CheckinPageTest, SavingTheExtrasChecksEachValueFirst) {
  Click("按钮_签到设置");
  const std::vector<std::pair<std::string, std::string>> good = {
      {"编辑框_签到日开始小时", " 4 "},
      {"编辑框_补签消耗积分", "050"},
      {"编辑框_补签每月次数", "2"},
      {"编辑框_补签天数", "10"},
      {"编辑框_连续签到奖励", "7=20#30=100"}};
  struct Case {
    const char* box;
    const char* typed;
    const char* message;
  };
  // Each case puts one bad value into the good set, so the message names that box. A milestone
  // list needs day=points pairs separated by #, with no day given twice.
  const Case wrong[] = {
      {"编辑框_签到日开始小时", "24", "保存失败：签到日开始小时必须是0到23的整数！"},
      {"编辑框_签到日开始小时", "-1", "保存失败：签到日开始小时必须是0到23的整数！"},
      {"编辑框_补签消耗积分", "1.5", "保存失败：补签消耗积分必须是0到1000000000000000的整数！"},
      {"编辑框_补签每月次数", "32", "保存失败：补签每月次数必须是0到31的整数！"},
      {"编辑框_补签天数", "0", "保存失败：补签天数必须是1到366的整数！"},
      {"编辑框_补签天数", "", "保存失败：补签天数必须是1到366的整数！"},
      {"编辑框_连续签到奖励", "7=20#30",
       "保存失败：连续签到奖励要写成“天数=积分”，多个用#分隔，例如 7=20#30=100！"},
      {"编辑框_连续签到奖励", "7=20#7=30",
       "保存失败：连续签到奖励要写成“天数=积分”，多个用#分隔，例如 7=20#30=100！"},
  };
  for (const Case& c : wrong) {
    auto fields = good;
    for (auto& [box, value] : fields)
      if (box == c.box) value = c.typed;
    Click("按钮_保存签到扩展", fields);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("签到设置|") + c.message})
        << c.box << " " << c.typed;
    // The file is still absent after every refusal, so all boxes are checked before anything is
    // written.
    EXPECT_FALSE(std::filesystem::exists(File("附加设置.ini"))) << c.box << " " << c.typed;
  }
  Click("按钮_保存签到扩展", good);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"签到设置|扩展设置已保存！"});
  // The extras write may be held back, and flushing it lets the raw file be compared. ' 4 ' is
  // saved as 4 and 050 as 50, and the box shows 50 too.
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk("附加设置.ini"),
            "[签到]\r\n签到日开始小时=4\r\n补签消耗积分=50\r\n补签每月次数=2\r\n补签天数=10\r\n"
            "连续签到奖励=7=20#30=100\r\n");
  EXPECT_EQ(model_.Text("编辑框_补签消耗积分"), "50");
  // An empty milestone list is saved empty: no bonus.
  auto none = good;
  none.back().second = "  ";
  Click("按钮_保存签到扩展", none);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"签到设置|扩展设置已保存！"});
  EXPECT_EQ(IniStore::ReadValue("附加设置.ini", "签到", "连续签到奖励", "<none>"), "");
}

}  // namespace
}  // namespace razi::test
