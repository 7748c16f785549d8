// Command menus through the exports, and the default menu set.
#include <gtest/gtest.h>

#include "menus/menus.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using Texts = std::vector<std::string>;

class MenusTest : public InProcessPluginTest {
 protected:
  // Each test starts with a fake web service that answers the one-liner path with UTF-8 text,
  // points the services at it, binds s1 to 123456 and sets that user's hint flag to 假.
  void SetUp() override {
    InProcessPluginTest::SetUp();
    web_.AnswerText("/api/za/yiyan.php", platform::GbkToUtf8("人生如逆旅"));
    PointServicesAt(web_.BaseUrl());
    Bind("s1", "123456");
    SetIni("用户使用提示.ini", "提示", "123456", "假");
  }
  // Counts only requests to the one-liner path, so other traffic through the fake service does not
  // change the count.
  int OneLinerFetches() const {
    int n = 0;
    for (const auto& r : web_.Requests())
      if (r.Path() == "/api/za/yiyan.php") ++n;
    return n;
  }
  FakeWebService web_;
};

TEST_F(MenusTest, TheWholeMessageFindsTheEntryInAnyCaseAndTheOneLinerIsFilledIn) {
  // The raw text holds backslash-n sequences, which become CR LF in the answer; both bracket
  // styles of the one-liner variable are filled from a single fetch.
  SetIni("机器设置.ini", "菜单配置", "QQ菜单", R"(第一行\n[随机一言]\n【随机一言】)");
  // A message that differs in letter case and ends in a space and a slash still finds the entry.
  EXPECT_EQ(Say("s1", "qQ菜单 /"), Texts{"第一行\r\n人生如逆旅\r\n人生如逆旅"});
  EXPECT_EQ(OneLinerFetches(), 1);
}

TEST_F(MenusTest, OnlyAnExactEntryWithTextAnswers) {
  SetIni("机器设置.ini", "菜单配置", "图片功能", R"(图片\n功能)");
  SetIni("机器设置.ini", "菜单配置", "空菜单", "无");
  // Extra text before or after the name, an entry whose value is 无, a partial name, and empty or
  // blank messages get no answer and fetch nothing.
  for (const char* text : {"图片功能x", "看图片功能", "空菜单", "菜单", "", "   "})
    EXPECT_TRUE(Say("s1", text).empty()) << text;
  EXPECT_EQ(OneLinerFetches(), 0);
  EXPECT_EQ(Say("s1", "图片功能"), Texts{"图片\r\n功能"});
  EXPECT_EQ(OneLinerFetches(), 1);  // fetched for every answer, used or not
}

TEST_F(MenusTest, AFailedOneLinerLeavesTheVariableEmpty) {
  // Nothing listens on this port, so the fetch fails and the variable is replaced by nothing.
  PointServicesAt("http://127.0.0.1:1");
  SetIni("机器设置.ini", "菜单配置", "一言", "今日：[随机一言]!");
  EXPECT_EQ(Say("s1", "一言"), Texts{"今日：!"});
}

TEST_F(MenusTest, TheDefaultSetReplacesItsOwnEntriesAndKeepsTheOthers) {
  SetIni("机器设置.ini", "菜单配置", "指令大全", "旧的");
  SetIni("机器设置.ini", "菜单配置", "我的菜单", "留着");
  // The default menus are written as pending writes, so they are flushed before the key names are
  // read; existing keys keep their place at the front and the other defaults follow in order.
  WriteDefaultMenus();
  IniStore::FlushPendingWrites();
  EXPECT_EQ(IniStore::ListKeyNames("机器设置.ini", "菜单配置"),
            (std::vector<std::string>{"指令大全", "我的菜单", "互动表情", "图片功能", "视频功能",
                                      "语音功能", "头像功能", "便民功能", "娱乐功能", "问题反馈",
                                      "主人指令", "光遇助手"}));
  EXPECT_EQ(Ini("机器设置.ini", "菜单配置", "我的菜单"), "留着");
  EXPECT_EQ(Ini("机器设置.ini", "菜单配置", "娱乐功能"),
            R"(娱乐功能\n—\n打坐\n敲木鱼\n猜数字\n今日运势\n情侣宇宙＋对方名字)");
  EXPECT_EQ(Say("s1", "指令大全"),
            Texts{">>>指令大全<<<\r\n\r\n打卡签到 我的信息 \r\n捡漂流瓶 扔漂流瓶 \r\n设置性别 "
                  "设置介绍\r\n我的通知 互动表情 \r\n图片功能 视频功能\r\n语音功能 "
                  "头像功能\r\n便民功能 娱乐功能\r\n光遇助手 排行功能\r\n问题反馈 主人指令"});
  EXPECT_EQ(
      Say("s1", "图片功能"),
      Texts{"图片功能\r\n—\r\n动漫图片 美女图片 \r\n帅哥图片 jk图片\r\n风景图片 黑丝图片 "
            "\r\n白丝图片  电脑壁纸 \r\n原神壁纸  三坑图片\r\nai壁纸   买家秀\r\ncos图片 搜图 "
            "搜表情 \r\n个性资料卡 绘画"});
}

}  // namespace
}  // namespace razi::test
