// The backups page: the list of "数据备份", making a backup, deleting one after its confirmation
// box, and restoring one after its confirmation box (the restore itself is checked in
// tests/store/data_restore_test.cpp), as the browser's events reach the model.
#include <filesystem>

#include <gtest/gtest.h>

#include "settings_ui/backup_page.h"
#include "settings_ui/panel_fixture.h"
#include "settings_ui/panel_front.h"
#include "store/data_backup.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;
using settings_ui::kBackupList;

class BackupPageTest : public PanelTest {
 protected:
  // The score 45 is flushed to disk before the backups, so both backups contain it. The hand-made
  // folder inside 数据备份 does not have a backup's name, and the list must leave it out.
  void SetUp() override {
    PanelTest::SetUp();
    IniStore::WriteValue("积分数据.ini", "积分数量", "123456", "45");
    IniStore::FlushPendingWrites();
    // Two backups of this folder and one folder of the operator's own.
    ASSERT_TRUE(BackupDataFolder({2024, 9, 21, 14, 5, 30}).ok);
    ASSERT_TRUE(BackupDataFolder({2024, 9, 22, 8, 0, 0}).ok);
    fs::create_directories(File("数据备份/手工备份"));
  }
  // The rows of the backup list: name, size text and file count.
  Rows ListRows() { return model_.Get(kBackupList).rows; }
  // The shown box as "title|text", left open.
  std::string Box() {
    const auto boxes = model_.Messages();
    return boxes.empty() ? "" : boxes.front().title + "|" + boxes.front().text;
  }
  settings_ui::EventResult BoxButton(const std::string& action) {
    // Sends a box button press to the message-box control with no row index (-1).
    return settings_ui::HandleEvent(model_, {settings_ui::kMessageBoxControl, action, -1, {}});
  }
};

TEST_F(BackupPageTest, ThePageListsTheBackupsNewestFirst) {
  Click("侧边按钮_其他设置");
  Click("按钮_备份恢复");
  EXPECT_EQ(model_.InnerPage(6), "备份恢复");
  const std::vector<BackupEntry> backups = ListBackups();
  ASSERT_EQ(backups.size(), 2u);
  // Names are shown as the backup's time, newest first. Size and count come from ListBackups in
  // the same order, and the hand-made folder is not listed.
  EXPECT_EQ(ListRows(), (Rows{{"2024-09-22_08-00-00", ByteSizeText(backups[0].bytes),
                               std::to_string(backups[0].files)},
                              {"2024-09-21_14-05-30", ByteSizeText(backups[1].bytes),
                               std::to_string(backups[1].files)}}));
  EXPECT_EQ(model_.Text("标签_备份列表"), "备份（数据备份文件夹）：共2份");
  // No row is selected when the page opens.
  EXPECT_EQ(model_.Get(kBackupList).index, -1);
}

TEST_F(BackupPageTest, WithoutASelectedRowNothingIsDeletedOrRestored) {
  Click("按钮_备份恢复");
  // Both buttons need a selected row. Without one they show a notice and act on nothing.
  for (const auto& [button, title] : {std::pair{"按钮_删除备份", "删除备份"},
                                      std::pair{"按钮_恢复备份", "恢复备份"}}) {
    Click(button);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string(title) + "|请先在列表中选择一个备份！"});
  }
  EXPECT_EQ(ListBackups().size(), 2u);
}

TEST_F(BackupPageTest, DeletingAsksFirstAndCancelKeepsTheBackup) {
  Click("按钮_备份恢复");
  Select(kBackupList, 1);
  Click("按钮_删除备份");
  // The box names the backup in row 1, the older one.
  EXPECT_EQ(Box(), "删除备份|确定删除备份2024-09-21_14-05-30吗？删除后无法找回。");
  // The page is told this box asks, so it shows "取消" beside "确定".
  EXPECT_NE(settings_ui::PanelFront::StateJson(model_).find(R"("confirm":true)"), std::string::npos);
  // While it is open no other button acts.
  Click("按钮_新建备份");
  EXPECT_EQ(ListBackups().size(), 2u);

  // Closing the box without confirming keeps the backup.
  BoxButton("dismiss");  // "取消"
  EXPECT_TRUE(model_.Messages().empty());
  EXPECT_TRUE(fs::is_directory(File("数据备份/2024-09-21_14-05-30")));

  Click("按钮_删除备份");
  // Confirming deletes the backup and refreshes the list. The hand-made folder is untouched.
  BoxButton("confirm");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"删除备份|已删除备份2024-09-21_14-05-30"});
  EXPECT_FALSE(fs::exists(File("数据备份/2024-09-21_14-05-30")));
  EXPECT_TRUE(fs::is_directory(File("数据备份/手工备份")));
  EXPECT_EQ(ListRows().size(), 1u);
  EXPECT_EQ(ListRows()[0][0], "2024-09-22_08-00-00");
}

TEST_F(BackupPageTest, ConfirmingAPlainBoxOnlyClosesIt) {
  model_.ShowMessage("提示", "普通消息");
  EXPECT_EQ(settings_ui::PanelFront::StateJson(model_).find(R"("confirm":true)"), std::string::npos);
  BoxButton("confirm");
  EXPECT_TRUE(model_.Messages().empty());
}

TEST_F(BackupPageTest, ABackupDeletedMeanwhileIsReported) {
  Click("按钮_备份恢复");
  Select(kBackupList, 0);
  Click("按钮_删除备份");
  // The folder vanishes while the box is open. The confirm then reports the failure, and the list
  // is refreshed to the one backup left.
  fs::remove_all(File("数据备份/2024-09-22_08-00-00"));
  BoxButton("confirm");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"删除备份|删除备份失败：备份不存在"});
  EXPECT_EQ(ListRows().size(), 1u);
}

TEST_F(BackupPageTest, MakingABackupAddsItToTheList) {
  Click("按钮_备份恢复");
  Click("按钮_新建备份");
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  // The report begins with the completion text and the location, and the new backup joins the
  // list.
  EXPECT_EQ(shown[0].rfind("数据备份|数据备份完成！\r\n位置：", 0), 0u) << shown[0];
  EXPECT_EQ(ListRows().size(), 3u);
  // The page is not busy anymore once the backup has been made.
  EXPECT_FALSE(model_.Busy());
}

TEST_F(BackupPageTest, RestoringAsksFirstThenReportsAndListsTheSafetyBackup) {
  Click("按钮_备份恢复");
  Select(kBackupList, 1);
  // The current data is changed to 9999 and flushed, so a restore can be told apart from doing
  // nothing.
  IniStore::WriteValue("积分数据.ini", "积分数量", "123456", "9999");
  IniStore::FlushPendingWrites();
  Click("按钮_恢复备份");
  EXPECT_EQ(Box(),
            "恢复备份|确定恢复备份2024-09-21_14-05-30吗？\r\n"
            "当前数据会先另做一份备份，然后整个数据文件夹换成这个备份的内容。");
  BoxButton("dismiss");
  // Dismissing the box leaves the current data as it is.
  EXPECT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "123456", ""), "9999");

  Click("按钮_恢复备份");
  BoxButton("confirm");
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("恢复备份|已恢复备份2024-09-21_14-05-30（", 0), 0u) << shown[0];
  // After the confirm, the backup's 45 is back.
  EXPECT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "123456", ""), "45");
  // The safety backup taken before the restore is listed, so there are 3 rows.
  EXPECT_EQ(ListRows().size(), 3u);  // the state before the restore is a backup now
  // A successful restore sets the glow's blue to 255, and a failed one (next test) sets its red to
  // 255.
  EXPECT_EQ(model_.GetGlow().blue, 255);
}

TEST_F(BackupPageTest, AFailedRestoreSaysTheDataFolderIsUnchanged) {
  Click("按钮_备份恢复");
  Select(kBackupList, 0);
  // The backup loses a file, so the restore must stop before the data folder is replaced.
  fs::remove(File("数据备份/2024-09-22_08-00-00/积分数据.ini"));
  Click("按钮_恢复备份");
  BoxButton("confirm");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{
                                "恢复备份|恢复备份失败：备份缺少文件积分数据.ini\r\n数据文件夹没有改变。"});
  EXPECT_EQ(model_.GetGlow().red, 255);
}

}  // namespace
}  // namespace razi::test
