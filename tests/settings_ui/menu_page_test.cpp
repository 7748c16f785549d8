// The menu configuration page.
#include <gtest/gtest.h>

#include "common/text.h"
#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

// Each test starts from the fixture's settings file, which holds only the service address section,
// and drives the menu page through clicks and selections on the shared model.
class MenuPageTest : public PanelTest {
 protected:
  // Replaces the whole settings file. The address section is written first, exactly as the fixture
  // writes it, so that SettingsOnDisk can still cut it off the front. Line breaks inside a menu
  // value are stored as a literal backslash followed by n.
  void WriteMenus(const std::string& entries) {
    Put(std::string(kSettingsFile),
        "[接口地址]\r\n全部=" + web_.BaseUrl() + "\r\n[菜单配置]\r\n" + entries);
  }
  // Each row is {command word, shown content}.
  std::vector<std::vector<std::string>> Rows() { return model_.Get("菜单列表框").rows; }
};

TEST_F(MenuPageTest, OpeningListsEntriesWithBracketsAsStored) {
  // In the list, each stored backslash-n becomes a space. So "图片功能\\n—\\n【随机一言】" shows as "图片功能 —
  // 【随机一言】", and "\\n\\n" shows as two spaces.
  WriteMenus("图片功能=图片功能\\n—\\n【随机一言】\r\n指令大全=>>>指令大全<<<\\n\\n打卡签到\r\n");
  Click("侧边按钮_基本设置");
  Click("按钮_菜单配置");
  EXPECT_EQ(model_.InnerPage(2), "菜单配置");
  EXPECT_TRUE(model_.Get("按钮_菜单配置").selected);
  EXPECT_EQ(Rows(),
            (std::vector<std::vector<std::string>>{{"图片功能", "图片功能 — 【随机一言】"},
                                                   {"指令大全", ">>>指令大全<<<  打卡签到"}}));
  // Opening shows the full-width brackets as stored. Refreshing reloads the list with ASCII
  // brackets instead.
  Click("按钮_刷新菜单");
  EXPECT_EQ(Rows()[0][1], "图片功能 — [随机一言]");
}

// With no WriteMenus call the file has no menu section, so the list is empty and a single error
// box points to the default set.
TEST_F(MenuPageTest, AnEmptyTableAsksForTheDefaultSet) {
  Click("按钮_菜单配置");
  EXPECT_TRUE(Rows().empty());
  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{"错误|你还没有配置菜单，请点击下方的[设置默认菜单]"});
}

TEST_F(MenuPageTest, SelectingARowFillsTheBoxes) {
  WriteMenus("a=x\r\n娱乐功能=第一行\\n【随机一言】\r\n");
  Click("按钮_菜单配置");
  // Index 1 is the second entry. The content box gets CR LF for each stored backslash-n and ASCII
  // brackets in place of full-width ones.
  Select("菜单列表框", 1);
  EXPECT_EQ(model_.Text("编辑框_菜单指令"), "娱乐功能");
  EXPECT_EQ(model_.Text("编辑框_菜单内容"), "第一行\r\n[随机一言]");
  EXPECT_EQ(model_.Get("菜单列表框").index, 1);
}

TEST_F(MenuPageTest, AddingStoresFullWidthBracketsAndBackslashN) {
  Click("按钮_菜单配置");
  TakeMessages();
  // Saving reverses the display form. ASCII brackets become full-width and CR LF becomes
  // backslash-n. A space inside the command word is kept.
  Click("按钮_添加修改菜单",
        {{"编辑框_菜单指令", "新 菜单"}, {"编辑框_菜单内容", "[随机一言]\r\n第二行"}});
  EXPECT_EQ(SettingsOnDisk(), "[菜单配置]\r\n新 菜单=【随机一言】\\n第二行\r\n");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|修改成功，请刷新查看！"});
  EXPECT_EQ(model_.Text("编辑框_菜单指令"), "");
  EXPECT_EQ(model_.Text("编辑框_菜单内容"), "");
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"新 菜单", "[随机一言] 第二行"}}));

  Select("菜单列表框", 0);
  EXPECT_EQ(model_.Text("编辑框_菜单内容"), "[随机一言]\r\n第二行");
  // Saving an existing word overwrites its value in place rather than adding a second key.
  Click("按钮_添加修改菜单", {{"编辑框_菜单指令", "新 菜单"}, {"编辑框_菜单内容", "换了"}});
  EXPECT_EQ(SettingsOnDisk(), "[菜单配置]\r\n新 菜单=换了\r\n");
}

TEST_F(MenuPageTest, EmptyCommandWordsAreRefused) {
  // With the command word box empty, both adding and deleting are refused with a prompt. Nothing
  // about the menu section reaches the disk.
  Click("按钮_添加修改菜单", {{"编辑框_菜单内容", "x"}});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|请选择你要修改的指令！"});
  Click("按钮_删除菜单");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|请选择你要修改的菜单指令！"});
  EXPECT_FALSE(platform::StatFile(File("机器设置.ini").string()).exists &&
               Contains(Disk(std::string(kSettingsFile)), "菜单配置"));
}

TEST_F(MenuPageTest, AWordTheFileCannotHoldIsNotReportedAsSaved) {
  WriteMenus("a=x\r\n");
  const std::string before = Disk(std::string(kSettingsFile));
  // Each word would be misread in an ini file: one holds the key separator, one starts like a
  // section header and one starts like a comment. Each must give exactly one failure message, and
  // the file must stay byte for byte as before.
  for (const char* word : {"a=b", "[x", ";x"}) {
    Click("按钮_添加修改菜单", {{"编辑框_菜单指令", word}, {"编辑框_菜单内容", "y"}});
    const auto shown = TakeMessages();
    ASSERT_EQ(shown.size(), 1u) << word;
    EXPECT_TRUE(Contains(shown[0], "修改失败")) << word;
  }
  EXPECT_EQ(Disk(std::string(kSettingsFile)), before);
}

TEST_F(MenuPageTest, DeletingRemovesTheEntryAndAMissingOneStillSucceeds) {
  WriteMenus("a=x\r\nb=y\r\n");
  // Deleting a word that is not stored reports the same success as deleting one that is.
  for (const char* word : {"a", "不存在"}) {
    Click("按钮_删除菜单", {{"编辑框_菜单指令", word}});
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|删除成功，请刷新查看！"}) << word;
  }
  EXPECT_EQ(SettingsOnDisk(), "[菜单配置]\r\nb=y\r\n");
  EXPECT_EQ(Rows(), (std::vector<std::vector<std::string>>{{"b", "y"}}));
}

TEST_F(MenuPageTest, TheDefaultSetKeepsOtherEntriesAndConfirms) {
  WriteMenus("自定=保留\r\n");
  // The default set is merged into the section, so an existing custom entry keeps its value and
  // stays first in file order.
  Click("按钮_默认菜单");
  const auto shown = TakeMessages();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.back(), "菜单配置|已经成功设置[默认菜单]请点击刷新查看！");
  EXPECT_EQ(Setting("菜单配置", "自定"), "保留");
  // The list shows whatever the table now holds, in file order.
  const auto rows = Rows();
  // The row count is compared with the keys actually stored, so the test does not depend on how
  // many default entries exist.
  ASSERT_EQ(rows.size(), IniStore::ListKeyNames(kSettingsFile, "菜单配置").size());
  EXPECT_EQ(rows[0][0], "自定");
}

TEST_F(MenuPageTest, TheVariableList) {
  Click("按钮_菜单变量");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|[随机一言]"});
}

}  // namespace
}  // namespace razi::test
