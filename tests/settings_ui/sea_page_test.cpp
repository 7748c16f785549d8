// razi's own settings page "附加设置": the sea's settings shown, changed and saved.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using SeaPageTest = PanelTest;

std::string Extra(const std::string& key) {
  return IniStore::ReadValue("附加设置.ini", "漂流瓶", key, "<none>");
}

TEST_F(SeaPageTest, OpeningShowsTheStoredSettingsOrTheDefaults) {
  Click("侧边按钮_游戏设定");
  Click("按钮_附加设置");
  EXPECT_EQ(model_.InnerPage(3), "附加设置");
  EXPECT_TRUE(model_.Get("按钮_附加设置").selected);
  EXPECT_EQ(model_.Get("组合框_大海范围").items,
            (std::vector<std::string>{"全部", "本群优先", "仅本群"}));
  EXPECT_EQ(model_.Get("组合框_大海范围").index, 0);
  EXPECT_EQ(model_.Text("编辑框_本群优先比例"), "70");
  EXPECT_FALSE(model_.Get("选择框_不重复捡瓶").selected);
  EXPECT_EQ(model_.Text("编辑框_漂流瓶保留天数"), "0");

  IniStore::WriteValue("附加设置.ini", "漂流瓶", "大海范围", "仅本群");
  IniStore::WriteValue("附加设置.ini", "漂流瓶", "本群优先比例", "35");
  IniStore::WriteValue("附加设置.ini", "漂流瓶", "不重复捡瓶", "真");
  IniStore::WriteValue("附加设置.ini", "漂流瓶", "漂流瓶保留天数", "90");
  Click("按钮_附加设置");
  EXPECT_EQ(model_.Get("组合框_大海范围").index, 2);
  EXPECT_EQ(model_.Text("编辑框_本群优先比例"), "35");
  EXPECT_TRUE(model_.Get("选择框_不重复捡瓶").selected);
  EXPECT_EQ(model_.Text("编辑框_漂流瓶保留天数"), "90");
}

TEST_F(SeaPageTest, SavingWritesTheFourSettings) {
  Click("按钮_附加设置");
  Select("组合框_大海范围", 1);
  Click("选择框_不重复捡瓶");
  // Nothing is written before "保存".
  EXPECT_EQ(Extra("大海范围"), "<none>");
  Click("按钮_保存附加设置", {{"编辑框_本群优先比例", " 060 "}, {"编辑框_漂流瓶保留天数", "30"}});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"附加设置|保存成功！"});
  EXPECT_EQ(Extra("大海范围"), "本群优先");
  EXPECT_EQ(Extra("本群优先比例"), "60");
  EXPECT_EQ(Extra("不重复捡瓶"), "真");
  EXPECT_EQ(Extra("漂流瓶保留天数"), "30");
  Click("选择框_不重复捡瓶");
  Select("组合框_大海范围", 7);  // no such item: the choice stays
  Click("按钮_保存附加设置", {{"编辑框_本群优先比例", "60"}, {"编辑框_漂流瓶保留天数", "0"}});
  TakeMessages();
  EXPECT_EQ(Extra("大海范围"), "本群优先");
  EXPECT_EQ(Extra("不重复捡瓶"), "假");
  EXPECT_EQ(Extra("漂流瓶保留天数"), "0");
}

TEST_F(SeaPageTest, AWrongNumberIsNamedAndNothingIsSaved) {
  struct Case {
    const char* share;
    const char* days;
    const char* message;
  };
  const Case cases[] = {
      {"0", "0", "保存失败：本群优先比例必须是1到100的整数！"},
      {"101", "0", "保存失败：本群优先比例必须是1到100的整数！"},
      {"", "0", "保存失败：本群优先比例必须是1到100的整数！"},
      {"50%", "0", "保存失败：本群优先比例必须是1到100的整数！"},
      {"50", "-1", "保存失败：漂流瓶保留天数必须是0到36600的整数！"},
      {"50", "36601", "保存失败：漂流瓶保留天数必须是0到36600的整数！"},
      {"50", "99999999999999999999", "保存失败：漂流瓶保留天数必须是0到36600的整数！"},
  };
  Click("按钮_附加设置");
  for (const Case& c : cases) {
    Click("按钮_保存附加设置",
          {{"编辑框_本群优先比例", c.share}, {"编辑框_漂流瓶保留天数", c.days}});
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("附加设置|") + c.message})
        << c.share << " / " << c.days;
    EXPECT_EQ(Extra("大海范围"), "<none>");
    EXPECT_EQ(Extra("本群优先比例"), "<none>");
  }
}

}  // namespace
}  // namespace razi::test
