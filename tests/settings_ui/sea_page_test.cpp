// razi's own settings page "附加设置": every operator setting of "附加设置.ini" [漂流瓶] shown,
// changed and saved, and a number out of the plugin's range refused.
#include <gtest/gtest.h>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

using SeaPageTest = PanelTest;
using V = std::vector<std::string>;

std::string Extra(const std::string& key) {
  return IniStore::ReadValue("附加设置.ini", "漂流瓶", key, "<none>");
}

// The number boxes in page order: the key, the default shown when unset or unreadable, and a
// stored value shown as it is.
struct NumberBox {
  const char* key;
  const char* fallback;
  const char* stored;
};
constexpr NumberBox kBoxes[] = {
    {"本群优先比例", "70", "35"},  {"漂流瓶保留天数", "0", "90"}, {"举报移出次数", "3", "0"},
    {"扔瓶间隔秒数", "0", "600"}, {"图片上限KB", "5120", "2048"}, {"备份保留份数", "7", "30"},
    {"每日回复上限", "20", "5"},
};
std::string Box(const char* key) { return std::string("编辑框_") + key; }

TEST_F(SeaPageTest, OpeningShowsTheSettingsAsTheyAreRead) {
  Click("侧边按钮_游戏设定");
  Click("按钮_附加设置");
  EXPECT_EQ(model_.InnerPage(3), "附加设置");
  EXPECT_TRUE(model_.Get("按钮_附加设置").selected);
  EXPECT_EQ(model_.Get("组合框_大海范围").items, (V{"全部", "本群优先", "仅本群"}));
  EXPECT_EQ(model_.Get("组合框_大海范围").index, 0);
  for (const NumberBox& box : kBoxes) EXPECT_EQ(model_.Text(Box(box.key)), box.fallback) << box.key;
  EXPECT_FALSE(model_.Get("选择框_不重复捡瓶").selected);
  EXPECT_TRUE(model_.Get("选择框_允许回复").selected);
  EXPECT_FALSE(model_.Get("选择框_回复私聊通知").selected);

  // A file an operator wrote: values as stored; an unreadable number reads as its default.
  Put("附加设置.ini",
      "[漂流瓶]\r\n大海范围=仅本群\r\n本群优先比例=35\r\n不重复捡瓶=真\r\n漂流瓶保留天数=90\r\n"
      "举报移出次数=0\r\n扔瓶间隔秒数=600\r\n图片上限KB=2048\r\n备份保留份数=30\r\n"
      "每日回复上限=5\r\n允许回复=0\r\n回复私聊通知=1\r\n");
  Click("按钮_附加设置");
  EXPECT_EQ(model_.Get("组合框_大海范围").index, 2);
  for (const NumberBox& box : kBoxes) EXPECT_EQ(model_.Text(Box(box.key)), box.stored) << box.key;
  EXPECT_TRUE(model_.Get("选择框_不重复捡瓶").selected);
  EXPECT_FALSE(model_.Get("选择框_允许回复").selected);
  EXPECT_TRUE(model_.Get("选择框_回复私聊通知").selected);

  Put("附加设置.ini", "[漂流瓶]\r\n本群优先比例=0\r\n图片上限KB=5MB\r\n备份保留份数=0\r\n"
                      "举报移出次数=-2\r\n扔瓶间隔秒数=999999999999\r\n允许回复=假\r\n");
  Click("按钮_附加设置");
  for (const NumberBox& box : kBoxes) EXPECT_EQ(model_.Text(Box(box.key)), box.fallback) << box.key;
  EXPECT_FALSE(model_.Get("选择框_允许回复").selected);
}

// Saving writes every key of the section as plain decimals and "真"/"假", beside what the file
// already held (the check-in's section stays as it was).
TEST_F(SeaPageTest, SavingWritesEverySetting) {
  Put("附加设置.ini", "[签到]\r\n补签天数=5\r\n[漂流瓶]\r\n举报移出次数=4\r\n");
  Click("按钮_附加设置");
  Select("组合框_大海范围", 1);
  Click("选择框_不重复捡瓶");
  Click("选择框_允许回复");
  Click("选择框_回复私聊通知");
  EXPECT_EQ(Extra("大海范围"), "<none>");  // nothing is written before "保存"
  Click("按钮_保存附加设置", {{"编辑框_本群优先比例", " 060 "},
                              {"编辑框_漂流瓶保留天数", "30"},
                              {"编辑框_举报移出次数", "5"},
                              {"编辑框_扔瓶间隔秒数", "316224000"},
                              {"编辑框_图片上限KB", "4294967296"},
                              {"编辑框_备份保留份数", "10000"},
                              {"编辑框_每日回复上限", "0"}});
  EXPECT_EQ(TakeMessages(), V{"附加设置|保存成功！"});
  EXPECT_EQ(Disk("附加设置.ini"),
            "[签到]\r\n补签天数=5\r\n[漂流瓶]\r\n举报移出次数=5\r\n大海范围=本群优先\r\n"
            "本群优先比例=60\r\n不重复捡瓶=真\r\n漂流瓶保留天数=30\r\n扔瓶间隔秒数=316224000\r\n"
            "图片上限KB=4294967296\r\n备份保留份数=10000\r\n允许回复=假\r\n每日回复上限=0\r\n"
            "回复私聊通知=真\r\n");
  EXPECT_EQ(model_.Text("编辑框_本群优先比例"), "60");

  Click("选择框_允许回复");
  Select("组合框_大海范围", 7);  // no such item: the choice stays
  Click("按钮_保存附加设置", {{"编辑框_本群优先比例", "60"}, {"编辑框_漂流瓶保留天数", "0"},
                              {"编辑框_举报移出次数", "0"}, {"编辑框_扔瓶间隔秒数", "0"},
                              {"编辑框_图片上限KB", "1"}, {"编辑框_备份保留份数", "1"},
                              {"编辑框_每日回复上限", "20"}});
  TakeMessages();
  EXPECT_EQ(Extra("大海范围"), "本群优先");
  EXPECT_EQ(Extra("允许回复"), "真");
  EXPECT_EQ(Extra("举报移出次数"), "0");
  EXPECT_EQ(Extra("图片上限KB"), "1");
}

// Each box just outside its range, and texts that are no whole number: the first wrong box in
// page order is named with its range, and nothing at all is written.
TEST_F(SeaPageTest, AWrongNumberIsNamedAndNothingIsSaved) {
  const std::pair<const char*, const char*> good[] = {
      {"编辑框_本群优先比例", "50"}, {"编辑框_漂流瓶保留天数", "0"}, {"编辑框_举报移出次数", "3"},
      {"编辑框_扔瓶间隔秒数", "0"},  {"编辑框_图片上限KB", "5120"}, {"编辑框_备份保留份数", "7"},
      {"编辑框_每日回复上限", "20"},
  };
  struct Case {
    const char* box;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"编辑框_本群优先比例", "0", "本群优先比例必须是1到100的整数！"},
      {"编辑框_本群优先比例", "101", "本群优先比例必须是1到100的整数！"},
      {"编辑框_本群优先比例", "", "本群优先比例必须是1到100的整数！"},
      {"编辑框_本群优先比例", "50%", "本群优先比例必须是1到100的整数！"},
      {"编辑框_漂流瓶保留天数", "36601", "漂流瓶保留天数必须是0到36600的整数！"},
      {"编辑框_漂流瓶保留天数", "99999999999999999999", "漂流瓶保留天数必须是0到36600的整数！"},
      {"编辑框_举报移出次数", "-1", "举报移出次数必须是0到1000000000的整数！"},
      {"编辑框_举报移出次数", "1000000001", "举报移出次数必须是0到1000000000的整数！"},
      {"编辑框_扔瓶间隔秒数", "316224001", "扔瓶间隔秒数必须是0到316224000的整数！"},
      {"编辑框_扔瓶间隔秒数", "1.5", "扔瓶间隔秒数必须是0到316224000的整数！"},
      {"编辑框_图片上限KB", "0", "图片上限KB必须是1到4294967296的整数！"},
      {"编辑框_图片上限KB", "4294967297", "图片上限KB必须是1到4294967296的整数！"},
      {"编辑框_备份保留份数", "0", "备份保留份数必须是1到10000的整数！"},
      {"编辑框_备份保留份数", "10001", "备份保留份数必须是1到10000的整数！"},
      {"编辑框_每日回复上限", "-5", "每日回复上限必须是0到1000000000的整数！"},
      {"编辑框_每日回复上限", "二十", "每日回复上限必须是0到1000000000的整数！"},
  };
  Put("附加设置.ini", "[漂流瓶]\r\n举报移出次数=4\r\n");
  Click("按钮_附加设置");
  for (const Case& c : cases) {
    std::vector<std::pair<std::string, std::string>> fields;
    for (const auto& [box, text] : good) fields.emplace_back(box, box == std::string(c.box) ? c.text : text);
    fields.emplace_back("编辑框_每日回复上限", "也不对");  // a later wrong box is not named
    if (std::string(c.box) == "编辑框_每日回复上限") fields.pop_back();
    Click("按钮_保存附加设置", fields);
    EXPECT_EQ(TakeMessages(), V{std::string("附加设置|保存失败：") + c.message}) << c.box << c.text;
    EXPECT_EQ(Disk("附加设置.ini"), "[漂流瓶]\r\n举报移出次数=4\r\n") << c.box << c.text;
  }
}

}  // namespace
}  // namespace razi::test
