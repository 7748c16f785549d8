// Restoring a backup: the data folder becomes the backup byte for byte, the store reads it
// afresh, and every failure (a copy failing half-way, a backup that lost or changed files, a
// rename failing during the swap, messages that do not pause) leaves the data folder byte for
// byte as it was.
#include "store/data_restore.h"

#include <filesystem>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "store/data_backup.h"
#include "store/ini_store.h"
#include "store/message_hold.h"
#include "support/store_fixture.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

constexpr DateTime kFirst{2024, 9, 21, 14, 5, 30};
constexpr DateTime kLater{2024, 9, 22, 8, 0, 0};

std::string U(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

class RestoreTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    IniStore::WriteValue(kSettingsFile, "主人QQ", "QQ", "900001");
    IniStore::WriteValue("积分数据.ini", "积分数量", "123456", "45");
    IniStore::FlushPendingWrites();
    fs::create_directories(File("漂流瓶内容图片"));
    Put("漂流瓶内容图片/编号1000.jpg", std::string("\xFF\xD8\xFF\xE0\0\r\n\x1A picture", 16));
    Put("数据文件夹锁.lock", "");
    backup_ = BackupDataFolder(kFirst).name;
    ASSERT_EQ(backup_, "2024-09-21_14-05-30");
    at_backup_ = Data();
  }
  // Changes after the backup: a changed value, a new file, a removed picture.
  void ChangeData() {
    IniStore::WriteValue("积分数据.ini", "积分数量", "123456", "9999");
    IniStore::WriteValue("新文件.ini", "a", "b", "c");
    IniStore::FlushPendingWrites();
    fs::remove(File("漂流瓶内容图片/编号1000.jpg"));
  }
  // The data folder without its backups.
  Tree Data() const { return FolderTree(dir_.Path(), U("数据备份")); }
  Tree Backups() const { return FolderTree(File("数据备份")); }
  fs::path BackupPath() const { return File("数据备份/" + backup_); }

  std::string backup_;
  Tree at_backup_;
};

TEST_F(RestoreTest, TheDataFolderBecomesTheBackupAndTheStoreReadsIt) {
  ChangeData();
  const Tree before = Data();
  // The store holds the changed value; a journal written after the backup must not come back.
  ASSERT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "123456", ""), "9999");
  Put("写入日志.dat", "stale");

  const RestoreResult result = RestoreBackup(backup_, kLater);
  ASSERT_TRUE(result.ok) << platform::GbkToUtf8(result.failure);
  EXPECT_EQ(Data(), at_backup_);
  EXPECT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "123456", ""), "45");
  EXPECT_EQ(IniStore::ReadValue("新文件.ini", "a", "b", "none"), "none");
  EXPECT_FALSE(fs::exists(File("写入日志.dat")));

  // The state before the restore is a backup of its own (the stale journal left out), and the
  // restored backup is still there; no helper folder stays.
  EXPECT_EQ(result.safety_backup, "2024-09-22_08-00-00");
  Tree safety = FolderTree(File("数据备份/" + result.safety_backup));
  safety.erase(U("备份清单.txt"));
  Tree expected = before;
  expected.erase(U("写入日志.dat"));
  EXPECT_EQ(safety, expected);
  std::vector<std::string> names;
  for (const BackupEntry& entry : ListBackups()) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"2024-09-22_08-00-00", "2024-09-21_14-05-30"}));
  EXPECT_EQ(platform::ListFolders(dir_.GbkPath() + "数据备份").size(), 2u);
  EXPECT_EQ(result.files, at_backup_.size() - 1);  // the lock file stays the folder's own
  EXPECT_EQ(RestoreReportText(backup_, result),
            "已恢复备份2024-09-21_14-05-30（" + std::to_string(result.files) + "个文件，" +
                ByteSizeText(result.bytes) + "）\r\n恢复前的数据已备份为2024-09-22_08-00-00");
}

TEST_F(RestoreTest, TheBackupRestoredIsNeverPrunedByTheSafetyBackup) {
  IniStore::WriteValue("附加设置.ini", "漂流瓶", "备份保留份数", "1");
  IniStore::FlushPendingWrites();
  ASSERT_TRUE(RestoreBackup(backup_, kLater).ok);
  EXPECT_TRUE(fs::is_directory(BackupPath()));
  EXPECT_EQ(ListBackups().size(), 2u);
}

TEST_F(RestoreTest, AnOlderBackupWithoutManifestNeedsItsSettingsFile) {
  fs::remove(BackupPath() / PathFromGbk("备份清单.txt"));
  ChangeData();
  ASSERT_TRUE(RestoreBackup(backup_, kLater).ok);
  EXPECT_EQ(Data(), at_backup_);
}

// A stand-in for the file operations that fails at one chosen call.
struct Faults {
  int copies_before_failure = -1;  // -1: never
  int renames_before_failure = -1;
  bool renames_stay_failing = false;  // every rename from the failing one on fails
  int copies = 0, renames = 0;
  RestoreSteps Steps() {
    RestoreSteps steps = PlatformRestoreSteps();
    const RestoreSteps real = PlatformRestoreSteps();
    steps.copy_file = [this, real](const std::string& from, const std::string& to) {
      if (copies++ == copies_before_failure) {
        // Half a file written, then the failure: the copy leaves what it wrote behind.
        platform::WriteFileAtomic(to, "half");
        return false;
      }
      return real.copy_file(from, to);
    };
    steps.rename = [this, real](const std::string& from, const std::string& to, bool folder) {
      const int n = renames++;
      if (n == renames_before_failure ||
          (renames_stay_failing && renames_before_failure >= 0 && n > renames_before_failure))
        return false;
      return real.rename(from, to, folder);
    };
    return steps;
  }
};

TEST_F(RestoreTest, EveryFailureLeavesTheDataFolderAsItWas) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> damage;  // done to the backup before the restore
    Faults faults;
    std::string failure;    // the report's reason
    bool safety_backup;     // a backup of the current state was made before the failure
  };
  const auto remove = [](const std::string& file) {
    return [file](const fs::path& backup) { fs::remove(backup / PathFromGbk(file)); };
  };
  std::vector<Case> cases = {
      {"a copy failing half-way", {}, {.copies_before_failure = 1}, "无法复制文件", false},
      {"a picture missing", remove("漂流瓶内容图片/编号1000.jpg"), {},
       "备份缺少文件漂流瓶内容图片" + std::string(1, platform::kPathSeparator) + "编号1000.jpg",
       false},
      {"the settings file missing", remove("机器设置.ini"), {}, "备份缺少文件机器设置.ini", false},
      {"a file changed",
       [](const fs::path& backup) { WriteFileBytes(backup / PathFromGbk("积分数据.ini"), "[x]\r\n"); },
       {}, "备份文件已改变：积分数据.ini", false},
      {"an older backup without its settings file",
       [](const fs::path& backup) {
         fs::remove(backup / PathFromGbk("备份清单.txt"));
         fs::remove(backup / PathFromGbk("机器设置.ini"));
       },
       {}, "备份缺少文件机器设置.ini", false},
      {"a torn manifest",
       [](const fs::path& backup) { WriteFileBytes(backup / PathFromGbk("备份清单.txt"), "12 ab"); },
       {}, "备份清单无法读取", false},
      {"moving the current files aside", {}, {.renames_before_failure = 2}, "无法移动", true},
      {"moving the backup's files in", {}, {.renames_before_failure = 5}, "无法移动", true},
  };
  // The backup kept whole for the next case (a folder of "数据备份" that is no backup).
  const fs::path backup_copy = File("数据备份") / "backup-copy";
  fs::copy(BackupPath(), backup_copy, fs::copy_options::recursive);
  ChangeData();
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Tree data = Data();
    if (c.damage) c.damage(BackupPath());
    const Tree backups_damaged = Backups();

    const RestoreResult result = RestoreBackup(backup_, kLater, c.faults.Steps());
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.data_changed);
    EXPECT_EQ(result.failure.rfind(c.failure, 0), 0u) << U(result.failure);
    EXPECT_EQ(Data(), data);
    // The store reads the files as they are.
    EXPECT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "123456", ""), "9999");
    // Nothing but the safety backup was added to the backups.
    Tree backups_after = Backups();
    EXPECT_EQ(!result.safety_backup.empty(), c.safety_backup);
    if (!result.safety_backup.empty()) {
      std::erase_if(backups_after, [&](const auto& file) {
        return file.first.rfind(result.safety_backup + "/", 0) == 0;
      });
      EXPECT_NE(RestoreReportText(backup_, result).find("恢复前的备份" + result.safety_backup + "已保留"),
                std::string::npos);
      fs::remove_all(File("数据备份/" + result.safety_backup));
    }
    EXPECT_EQ(backups_after, backups_damaged);
    EXPECT_NE(RestoreReportText(backup_, result).find("数据文件夹没有改变。"), std::string::npos);

    // The backup as it was, for the next case.
    fs::remove_all(BackupPath());
    fs::copy(backup_copy, BackupPath(), fs::copy_options::recursive);
  }
}

TEST_F(RestoreTest, WhenTheSwapCannotBeUndoneTheReportNamesTheSafetyBackup) {
  ChangeData();
  const Tree data = Data();
  // The disk refuses every rename from the second of the backup's entries on.
  Faults faults{.renames_before_failure = 5, .renames_stay_failing = true};
  const RestoreResult result = RestoreBackup(backup_, kLater, faults.Steps());
  EXPECT_FALSE(result.ok);
  EXPECT_TRUE(result.data_changed);
  EXPECT_EQ(RestoreReportText(backup_, result),
            "恢复备份失败：无法移动" + std::string(result.failure.substr(std::string("无法移动").size())) +
                "\r\n数据文件夹未能还原，请停止机器人后按说明手动恢复备份2024-09-22_08-00-00。");
  // The safety backup holds the data as it was, and the helper folders stay for inspection.
  Tree safety = FolderTree(File("数据备份/2024-09-22_08-00-00"));
  safety.erase(U("备份清单.txt"));
  EXPECT_EQ(safety, data);
  EXPECT_TRUE(fs::is_directory(File("数据备份/恢复前数据.恢复中")));
  // The next restore clears them away and, with the disk working again, restores.
  const RestoreResult again = RestoreBackup(backup_, {2024, 9, 22, 9, 0, 0});
  ASSERT_TRUE(again.ok) << U(again.failure);
  EXPECT_EQ(Data(), at_backup_);
  EXPECT_FALSE(fs::exists(File("数据备份/恢复前数据.恢复中")));
}

TEST_F(RestoreTest, RunningMessagesThatDoNotEndInTimeStopTheRestore) {
  ChangeData();
  const Tree data = Data();
  RestoreSteps steps = PlatformRestoreSteps();
  steps.hold_patience_milliseconds = 0;
  {
    MessageTurn message;  // a message still being handled
    const RestoreResult result = RestoreBackup(backup_, kLater, steps);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.failure, "消息处理未能暂停（有消息仍在处理）");
  }
  EXPECT_EQ(Data(), data);
  EXPECT_EQ(platform::ListFolders(dir_.GbkPath() + "数据备份"),
            std::vector<std::string>{backup_});
}

TEST_F(RestoreTest, OnlyABackupOfTheListIsRestoredOrDeleted) {
  fs::create_directories(File("数据备份/手工备份"));
  const Tree data = Data();
  for (const char* name : {"手工备份", "../数据备份/2024-09-21_14-05-30", "2024-01-01_00-00-00", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(RestoreBackup(name, kLater).failure, "备份不存在");
    std::string failure;
    EXPECT_FALSE(DeleteBackup(name, failure));
  }
  EXPECT_EQ(Data(), data);
  EXPECT_TRUE(fs::is_directory(File("数据备份/手工备份")));
  std::string failure;
  EXPECT_TRUE(DeleteBackup(backup_, failure));
  EXPECT_FALSE(fs::exists(BackupPath()));
  EXPECT_TRUE(ListBackups().empty());
}

TEST_F(RestoreTest, TheListShowsEachBackupsSizeAndFilesNewestFirst) {
  ASSERT_TRUE(BackupDataFolder(kLater).ok);
  fs::create_directories(File("数据备份/手工备份"));
  fs::create_directories(File("数据备份/2024-09-23_00-00-00.未完成"));
  const std::vector<BackupEntry> list = ListBackups();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "2024-09-22_08-00-00");
  EXPECT_EQ(list[1].name, backup_);
  std::uint64_t bytes = 0;
  for (const auto& [name, content] : at_backup_) bytes += content.size();
  EXPECT_EQ(list[1].files, at_backup_.size());
  EXPECT_EQ(list[1].bytes, bytes);
  EXPECT_TRUE(list[1].has_manifest);
  // An older backup without a manifest: its files as they are.
  fs::remove(BackupPath() / PathFromGbk("备份清单.txt"));
  EXPECT_EQ(ListBackups()[1].files, at_backup_.size());
  EXPECT_FALSE(ListBackups()[1].has_manifest);
}

}  // namespace
}  // namespace razi::test
