// "备份数据" and the panel's backup button through the exports: every file of the data folder
// copied byte for byte into a dated folder, the newest backups kept, a failed copy leaving
// nothing that looks like a backup.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/platform.h"
#include "store/data_backup.h"
#include "store/ini_document.h"
#include "support/environment.h"
#include "support/fake_web_service.h"
#include "support/loopback_client.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;
using Replies = std::vector<std::string>;

// The files of a folder (a backup without its manifest).
std::map<std::string, std::string> Tree(const fs::path& root, const std::string& skip = "") {
  std::map<std::string, std::string> files = FolderTree(root, skip);
  files.erase(platform::GbkToUtf8(std::string(kBackupManifest)));
  return files;
}

std::uint64_t TotalBytes(const std::map<std::string, std::string>& files) {
  std::uint64_t total = 0;
  for (const auto& [name, bytes] : files) total += bytes.size();
  return total;
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_directory())
      names.push_back(platform::Utf8ToGbk(entry.path().filename().string()));
  std::sort(names.begin(), names.end());
  return names;
}

class BackupTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");  // 2023年11月21日14时5分30秒 in China
    Bind("boss", "900001");
    Bind("author", "123456");
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
  }
  void TearDown() override {
    Host().Disable();  // closes the panel when a test opened it
    Host().Enable();
    UnsetEnv("RAZI_PANEL_BROWSER");
    PluginTest::TearDown();
  }
  std::vector<std::string> Say(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    return SentTexts(TakeRequests());
  }
  fs::path Backups() const { return DataDir() / PathFromGbk("数据备份"); }
  // A few files of every kind: settings, a binary picture, a nested folder.
  void FillDataFolder() const {
    SetIni("积分数据.ini", "积分数量", "123456", "45");
    fs::create_directories(DataDir() / PathFromGbk("漂流瓶内容图片"));
    WriteFileBytes(DataDir() / PathFromGbk("漂流瓶内容图片") / PathFromGbk("编号1000.jpg"),
                   std::string("\xFF\xD8\xFF\xE0\0\r\n\x1A picture", 16));
    fs::create_directories(DataDir() / PathFromGbk("图片素材") / PathFromGbk("头像框"));
    WriteFileBytes(
        DataDir() / PathFromGbk("图片素材") / PathFromGbk("头像框") / PathFromGbk("框1.png"),
        std::string("\x89PNG\r\n\x1A\n\0\0", 10));
  }
  static std::string Report(const std::string& name, std::uint64_t bytes, std::size_t files,
                            const std::string& tail = "\r\n现有备份1份") {
    return "数据备份完成！\r\n位置：数据备份" + std::string(1, platform::kPathSeparator) + name +
           "\r\n大小：" + ByteSizeText(bytes) + "（" + std::to_string(files) + "个文件）" + tail;
  }

  FakeWebService web_;
};

TEST_F(BackupTest, TheOwnerBacksUpEveryFileAsTheStoreHasIt) {
  FillDataFolder();
  // Changes wait in the journal instead of their files: the backup must write them back first.
  SetIni("机器设置.ini", "存储设置", "写回延迟毫秒", "600000");
  Host().Disable();
  Host().Enable();
  SetIni("机器设置.ini", "瓶子配置", "限制扔瓶子次数", "5");
  EXPECT_EQ(Say("author", "扔漂流瓶 等待审核的瓶子").size(), 1u);
  EXPECT_FALSE(DataFileExists("漂流瓶审核数据.ini"));

  const Replies replies = Say("boss", "备份数据");
  const fs::path backup = Backups() / "2023-11-21_14-05-30";
  ASSERT_TRUE(fs::is_directory(backup));
  const auto copied = Tree(backup);
  ASSERT_EQ(replies, Replies{Report("2023-11-21_14-05-30", TotalBytes(copied), copied.size())});

  // The waiting bottle is in the copy, and so is every other file, byte for byte; only the
  // files that counted the backup message itself after the copy was made may differ.
  EXPECT_EQ(IniDocument::Parse(copied.at(Utf8("漂流瓶审核数据.ini"))).Value("1000", "瓶子内容", ""),
            "等待审核的瓶子");
  Host().Disable();  // every change on disk
  const auto now = Tree(DataDir(), Utf8("数据备份"));
  std::vector<std::string> names_now, names_copied;
  for (const auto& [name, bytes] : now) names_now.push_back(name);
  for (const auto& [name, bytes] : copied) names_copied.push_back(name);
  EXPECT_EQ(names_copied, names_now);
  for (const auto& [name, bytes] : copied) {
    if (name == Utf8("机器设置.ini") || name == Utf8("当天数据删除.ini")) continue;
    EXPECT_EQ(bytes, now.at(name)) << name;
  }
  Host().Enable();
}

TEST_F(BackupTest, OnlyTheNewestBackupsStay) {
  FillDataFolder();
  for (const char* folder : {"2023-11-20_10-00-00", "2023-11-21_09-00-00", "2023-11-21_14-05-30",
                             "手工备份", "2023-11-19_08-00-00.未完成"}) {
    fs::create_directories(Backups() / PathFromGbk(folder));
    WriteFileBytes(Backups() / PathFromGbk(folder) / "a.ini", "[a]\r\nb=c\r\n");
  }
  SetIni("附加设置.ini", "漂流瓶", "备份保留份数", "2");
  const Replies replies = Say("boss", "备份数据");
  // A second backup in the same second gets "_2"; the newest two stay.
  const auto copied = Tree(Backups() / "2023-11-21_14-05-30_2");
  EXPECT_EQ(replies, Replies{Report("2023-11-21_14-05-30_2", TotalBytes(copied), copied.size(),
                                    "\r\n已删除较早的备份2份\r\n现有备份2份")});
  EXPECT_EQ(FolderNames(Backups()),
            (Replies{"2023-11-21_14-05-30", "2023-11-21_14-05-30_2", "手工备份"}));
  // Backups are never copied into backups.
  for (const auto& [name, bytes] : copied)
    EXPECT_EQ(name.find(Utf8("数据备份")), std::string::npos) << name;

  // The default keeps seven.
  SetIni("附加设置.ini", "漂流瓶", "备份保留份数", "");
  for (int i = 0; i < 7; ++i) Say("boss", "备份数据");
  EXPECT_EQ(FolderNames(Backups()).size(), 8u);  // seven backups and the operator's folder
  EXPECT_EQ(FolderNames(Backups()).back(), "手工备份");
}

TEST_F(BackupTest, AFailedCopyLeavesNoBackup) {
  FillDataFolder();
  fs::create_directories(Backups() / "2023-11-20_10-00-00");
  // A file that cannot be read: the copy stops half way.
#if defined(_WIN32)
  // Held open by another program that shares it with nobody.
  const HANDLE held = CreateFileW((DataDir() / PathFromGbk("坏文件")).wstring().c_str(),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
#else
  fs::create_symlink("/proc/self/mem", DataDir() / PathFromGbk("坏文件"));
#endif
  EXPECT_EQ(
      Say("boss", "备份数据"),
      Replies{"数据备份失败：无法复制文件坏文件\r\n没有留下不完整的备份，请检查磁盘后重试。"});
  EXPECT_EQ(FolderNames(Backups()), Replies{"2023-11-20_10-00-00"});
#if defined(_WIN32)
  CloseHandle(held);
#endif
}

TEST_F(BackupTest, OnlyAConfiguredOwnerBacksUp) {
  EXPECT_EQ(Say("author", "备份数据"), Replies{"你无权限操作！"});
  SetIni("机器设置.ini", "主人QQ", "QQ", "");
  Bind("fallback", "2000000002");  // the fallback owner number of other owner commands
  EXPECT_EQ(Say("fallback", "备份数据"), Replies{"你无权限操作！"});
  EXPECT_FALSE(fs::exists(Backups()));
}

TEST_F(BackupTest, ThePanelButtonBacksUpAndSaysWhere) {
  FillDataFolder();
  // A good announcement: no message box of the home page's loader stands in the way.
  web_.AnswerText("/231897.json", R"({"code":"200","zxbb":"1.0.4"})");
  SetEnv("RAZI_PANEL_BROWSER", std::string("print"));
  testing::internal::CaptureStderr();
  Host().OpenSettings();
  const std::string out = testing::internal::GetCapturedStderr();
  std::smatch match;
  ASSERT_TRUE(std::regex_search(out, match,
                                std::regex(R"(http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+))")));
  const int port = std::stoi(match[1]);
  const std::string token = match[2];
  const auto before = Tree(DataDir());
  LoopbackClient client(port);
  const LoopbackHeaders headers = {{"X-Razi-Session", RedeemPanelToken(client, token)},
                                   {"Origin", "http://127.0.0.1:" + std::to_string(port)}};
  auto answer = client.Post("/api/event", headers,
                            R"({"control":")" + Utf8("按钮_备份数据") + R"(","action":"click"})",
                            "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  // Nothing but the panel touched the files: the copy is the folder as it was, byte for byte.
  const fs::path backup = Backups() / "2023-11-21_14-05-30";
  ASSERT_TRUE(fs::is_directory(backup)) << answer->body;
  const auto copied = Tree(backup);
  EXPECT_EQ(copied, before);
  const std::string shown = "数据备份完成！\r\n位置：" + platform::Utf8ToGbk(backup.string()) +
                            "\r\n大小：" + ByteSizeText(TotalBytes(copied)) + "（" +
                            std::to_string(copied.size()) + "个文件）" + "\r\n现有备份1份";
  // The panel shows it in a message box; the state answer carries the text as UTF-8 JSON.
  std::string expected = Utf8(shown);
  std::string escaped;
  for (char c : expected)
    escaped += c == '\r'   ? std::string("\\r")
               : c == '\n' ? "\\n"
               : c == '\\' ? "\\\\"
                           : std::string(1, c);
  EXPECT_NE(answer->body.find(escaped), std::string::npos) << answer->body;
}

TEST(ByteSizeTextTest, SizesForPeople) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0B"},         {1023, "1023B"},    {1024, "1.0KB"},    {1126, "1.1KB"},
      {12595, "12.3KB"}, {1048575, "1.0MB"}, {4194304, "4.0MB"}, {1288490189, "1.2GB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(ByteSizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace razi::test
