// The plugin as the host sees it: the exports, through the substitute host.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPluginInfo =
    R"({"name":"razi","author":"vu","ver":"1.0.4","text":"这是一个漂流瓶以及综合娱乐插件！"})";

using ExportsTest = PluginTest;

TEST_F(ExportsTest, InitReturnsThePluginRecordWhateverTheArgument) {
  EXPECT_EQ(plugin_info_, kPluginInfo);
  const auto& exports = Host().Library().Exports();
  const char* first = exports.initialize(nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, kPluginInfo);
  EXPECT_STREQ(exports.initialize("anything"), kPluginInfo);
}

TEST_F(ExportsTest, InitCreatesTheDataFolderTree) {
  const fs::path data = DataDir();
  EXPECT_TRUE(fs::is_directory(data));
  for (const char* folder : {"语音处理发送", "图片处理发送", "视频处理发送", "漂流瓶内容图片"}) {
    EXPECT_TRUE(fs::is_directory(data / PathFromGbk(folder))) << Utf8(folder);
  }
  // "图片素材" receives the pictures shipped with the plugin (the operator may replace them).
  EXPECT_TRUE(fs::is_regular_file(data / PathFromGbk("图片素材") / PathFromGbk("好运头像1.png")));
}

TEST_F(ExportsTest, InitLeavesPresentFoldersAlone) {
  const fs::path marker = DataDir() / PathFromGbk("图片处理发送") / "keep.jpg";
  WriteFileBytes(marker, "picture");
  WriteFileBytes(DataDir() / "note.ini", "[a]\r\nb=c\r\n");
  EXPECT_EQ(Host().Initialize(), kPluginInfo);
  EXPECT_EQ(ReadFileBytes(marker), "picture");
  EXPECT_EQ(ReadFileBytes(DataDir() / "note.ini"), "[a]\r\nb=c\r\n");
}

TEST_F(ExportsTest, GroupMessageLogsItsProcessingTime) {
  Bind("u1", "123456");
  EXPECT_EQ(Host().GroupMessage("g1", "u1", "你好"), 0);
  auto requests = TakeRequests();
  ASSERT_FALSE(requests.empty());
  const auto& log = requests.back();
  EXPECT_EQ(log.code, 1);
  ASSERT_EQ(log.fields.size(), 4u);
  EXPECT_EQ(log.fields[1], "razi");
  EXPECT_EQ(log.fields[2].rfind("消息处理耗时>", 0), 0u) << log.text;
  EXPECT_EQ(log.fields[3], "");
}

TEST_F(ExportsTest, ContextWithoutApiMakesEveryRequestANoOp) {
  Bind("u1", "123456");
  Host().OverrideContext(std::string(R"({"plugin_id":"razi","msg_id":"m","event_id":"e"})"));
  EXPECT_EQ(Host().GroupMessage("g1", "u1", "签到"), 0);
  EXPECT_EQ(Host().GroupMessage("g1", "unbound", "签到"), 1);
  Host().PrivateMessage("u1", "签到");
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(ExportsTest, NullArgumentsAreEmptyTexts) {
  const auto& exports = Host().Library().Exports();
  // A null context has no request entry: the message is handled without a word to the host.
  exports.group_message(nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(exports.private_message(nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(exports.normal_event(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(exports.channel_message(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(exports.channel_direct(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(exports.channel_event(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            0);
  EXPECT_EQ(Host().ChannelEvent("GROUP_ADD_ROBOT"), 0);
  EXPECT_TRUE(TakeRequests().empty());
}

TEST_F(ExportsTest, DisableAndUnloadWithoutSettingsDoNothing) {
  Host().Disable();
  Host().Unload();
  Host().Disable();
  EXPECT_TRUE(TakeRequests().empty());
  EXPECT_EQ(Host().Initialize(), kPluginInfo);
}

// With the store's default checkpoint delay a message's changes are in the journal when the
// export returns, and disable writes them into the files before the thread stops.
TEST_F(ExportsTest, MessageChangesGoToTheJournalAndDisableWritesThemBack) {
  SetIni("机器设置.ini", "存储设置", "写回延迟毫秒", "60000");
  Host().Enable();  // reads the store's settings again
  const fs::path journal = DataDir() / PathFromGbk("写入日志.dat");
  Host().GroupMessage("g1", "stranger", "你好");  // counted, answered by the binding prompt
  TakeRequests();
  EXPECT_TRUE(fs::exists(journal));
  EXPECT_EQ(Ini("机器设置.ini", "总处理消息", "数量"), "<none>");
  Host().Disable();
  EXPECT_FALSE(fs::exists(journal));
  EXPECT_EQ(Ini("机器设置.ini", "总处理消息", "数量"), "1");
  Host().Enable();
}

}  // namespace
}  // namespace razi::test
