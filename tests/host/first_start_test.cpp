// A new install answers at once: the starter configuration written on an empty data folder, and
// never on an existing one.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/first_start.h"
#include "platform/platform.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;

using FirstStartTest = PluginTest;

bool Begins(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

TEST_F(FirstStartTest, ANewInstallChecksInAndShowsItsMenusAtOnce) {
  StartOnEmptyRunFolder();
  // The files are on disk once the plugin is disabled; only then does the test point the web
  // services at a closed port (no test reaches the internet).
  Host().Disable();
  EXPECT_EQ(Ini("机器设置.ini", "签到发送模式", "模式"), "文字");
  EXPECT_EQ(Ini("机器设置.ini", "签到奖励", "积分"), "20");
  EXPECT_EQ(Ini("机器设置.ini", "签到奖励", "积分1"), "100");
  PointServicesAt("http://127.0.0.1:1");
  Host().Enable();
  Bind("u1", "123456");

  EXPECT_EQ(Host().GroupMessage("g1", "u1", "签到"), 0);
  const auto requests = TakeRequests();
  // The start's log line goes out with the first message's context.
  bool logged = false;
  for (const auto& request : requests) {
    if (request.code == 1 && request.fields.size() > 2 && Begins(request.fields[2], "首次启动>"))
      logged = true;
  }
  EXPECT_TRUE(logged);
  const auto sent = SentTexts(requests);
  ASSERT_EQ(sent.size(), 1u);
  // GBK, like the pattern.
  const std::string& filled = sent[0];
  std::smatch reward;
  ASSERT_TRUE(std::regex_search(
      filled, reward,
      std::regex("^恭喜你签到成功！\r\n你是全服第1个签到的\r\n你是本群第1个签到的\r\n"
                 "你已经连续签到1天\r\n你已经坚持签到1天\r\n本次签到奖励积分：([0-9]+)\r\n.+$")))
      << Utf8(filled);
  EXPECT_GE(std::stoi(reward[1]), 20);
  EXPECT_LE(std::stoi(reward[1]), 100);

  EXPECT_EQ(Host().GroupMessage("g1", "u1", "指令大全"), 0);
  const auto menu = SentTexts(TakeRequests());
  ASSERT_EQ(menu.size(), 1u);
  const std::string stored = Ini("机器设置.ini", "菜单配置", "指令大全");
  ASSERT_NE(stored, "<none>");
  std::string expected = stored;
  for (std::size_t at; (at = expected.find("\\n")) != std::string::npos;)
    expected.replace(at, 2, "\r\n");
  EXPECT_EQ(menu[0], expected);
}

TEST_F(FirstStartTest, AnExistingInstallGetsNothingWritten) {
  // The fixture's data folder has a settings file without any of those keys.
  const fs::path settings = DataDir() / PathFromGbk("机器设置.ini");
  const std::string before = ReadFileBytes(settings);
  EXPECT_EQ(Host().Initialize(), plugin_info_);
  Host().Disable();
  EXPECT_EQ(ReadFileBytes(settings), before);
  Host().Enable();
  Bind("u1", "123456");
  Host().GroupMessage("g1", "u1", "指令大全");
  EXPECT_TRUE(SentTexts(TakeRequests()).empty());
}

TEST(IsNewInstallTest, OnlyAFolderWithNothingStoredIsNew) {
  struct Case {
    const char* what;
    std::vector<const char*> files;  // GBK names, relative to the data folder
    bool is_new;
  };
  const std::vector<Case> cases = {
      {"empty", {}, true},
      {"pictures only", {"图片素材/好运头像1.png"}, true},
      {"a file that is no data file", {"readme.txt"}, true},
      {"the settings file", {"机器设置.ini"}, false},
      {"another data file, no settings", {"用户绑定QQ.ini"}, false},
      {"a data file in capitals", {"DATA.INI"}, false},
      {"only the journal", {"写入日志.dat"}, false},
      {"only the old journal", {"写入日志.dat.old"}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : c.files) {
      const fs::path path = dir.Path() / PathFromGbk(name);
      fs::create_directories(path.parent_path());
      WriteFileBytes(path, "x");
    }
    EXPECT_EQ(IsNewInstall(dir.GbkPath()), c.is_new) << c.what;
  }
  EXPECT_TRUE(IsNewInstall(TempDir().GbkPath() + "missing")) << "a missing folder";
}

}  // namespace
}  // namespace razi::test
