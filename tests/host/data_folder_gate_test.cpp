// One data folder, one writer, inside the test program: a lock held on the folder by "another
// plugin" (the test itself) before the plugin starts keeps it waiting: no reply, nothing written,
// one log line, the settings window's first page saying so; a retry (a timer the test fires) or a
// message after the holder let go takes the folder over with the files read afresh.
// Two razi-host processes on one folder, and a killed holder: data_folder_lock_test.py.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/data_folder_gate.h"
#include "platform/platform.h"
#include "settings_ui/home_page.h"
#include "settings_ui/panel_model.h"
#include "store/data_folder_lock.h"
#include "support/in_process_plugin.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

class ManualTimer final : public RetryTimer {
 public:
  void Start(std::function<bool()> tick) override { tick_ = std::move(tick); }
  void Stop() override { tick_ = nullptr; }
  bool Running() const { return tick_ != nullptr; }
  // One retry, as the timer's period passing would run it.
  void Fire() {
    if (tick_ && !tick_()) tick_ = nullptr;
  }

 private:
  std::function<bool()> tick_;
};

class DataFolderGateTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    auto timer = std::make_unique<ManualTimer>();
    timer_ = timer.get();
    previous_timer_ = ReplaceRetryTimer(std::move(timer));
    std::filesystem::create_directories(DataDir());
    other_plugin_ = TryLockDataFolder(platform::Utf8ToGbk(DataDir().string()));
    ASSERT_TRUE(other_plugin_);
    Bind("20001", "20001");
    SetIni("积分数据.ini", "积分数量", "20001", "100");
    InProcessPluginTest::SetUp();
    SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
  }

  void TearDown() override {
    InProcessPluginTest::TearDown();
    other_plugin_.reset();
    ReplaceRetryTimer(std::move(previous_timer_));
  }

  // A throw by member 20001; every request it made.
  std::vector<sim::Request> Throw() {
    Host().GroupMessage("g1", "20001", "扔漂流瓶 今天天气真好啊");
    return TakeRequests();
  }

  // Whether one of the replies is the acknowledged throw (a usage tip may follow it).
  static bool Thrown(const std::vector<sim::Request>& requests) {
    for (const std::string& text : SentTexts(requests))
      if (text.rfind("瓶子编号：【", 0) == 0) return true;
    return false;
  }

  // The host-log lines among the requests.
  static std::vector<std::string> Logs(const std::vector<sim::Request>& requests) {
    std::vector<std::string> lines;
    for (const sim::Request& r : requests)
      if (r.code == 1 && r.fields.size() > 2) lines.push_back(r.fields[2]);
    return lines;
  }

  static std::string HomePageState() {
    settings_ui::PanelModel model;
    settings_ui::InitialiseHomePage(model);
    return model.Text("数据文件夹状态");
  }

  ManualTimer* timer_ = nullptr;
  std::unique_ptr<RetryTimer> previous_timer_;
  std::unique_ptr<platform::FileLock> other_plugin_;
};

TEST_F(DataFolderGateTest, WaitsWithoutAnsweringOrWritingUntilTheOtherPluginLetsGo) {
  EXPECT_EQ(DataFolderState(), FolderState::kWaiting);
  EXPECT_EQ(HomePageState(), "●被另一实例占用：等待中，不回复、不写入");
  EXPECT_TRUE(timer_->Running());
  // What a throw would write: the review queue, and the journal before it.
  const auto written = [&] {
    return std::filesystem::exists(DataDir() / PathFromGbk("漂流瓶审核数据.ini")) ||
           std::filesystem::exists(DataDir() / PathFromGbk("写入日志.dat"));
  };

  // Two throws while waiting: no reply, one log line that says why, nothing written.
  std::vector<sim::Request> requests = Throw();
  EXPECT_TRUE(SentTexts(requests).empty());
  std::vector<std::string> logs = Logs(requests);
  ASSERT_EQ(logs.size(), 1u);
  EXPECT_EQ(logs[0].rfind("[警告]数据文件夹正被另一个插件实例使用", 0), 0u) << Utf8(logs[0]);
  requests = Throw();
  EXPECT_TRUE(requests.empty());
  EXPECT_FALSE(written());
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "20001"), "100");

  // A retry while the other plugin still holds the folder changes nothing.
  timer_->Fire();
  EXPECT_EQ(DataFolderState(), FolderState::kWaiting);
  EXPECT_TRUE(timer_->Running());

  // The other plugin writes, then lets go; the next retry takes the folder and reads it afresh.
  SetIni("积分数据.ini", "积分数量", "20001", "500");
  other_plugin_.reset();
  timer_->Fire();
  EXPECT_EQ(DataFolderState(), FolderState::kServing);
  EXPECT_FALSE(timer_->Running());
  EXPECT_EQ(HomePageState(), "●本插件正在使用（独占写入）");

  requests = Throw();
  EXPECT_TRUE(Thrown(requests));
  logs = Logs(requests);
  ASSERT_FALSE(logs.empty());
  EXPECT_EQ(logs[0], "数据文件夹已可用：已重新读取数据文件与写入日志，开始回复指令");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "20001"), "490");
}

TEST_F(DataFolderGateTest, AMessageAfterTheHolderLetGoIsServedAtOnce) {
  other_plugin_.reset();
  EXPECT_TRUE(Thrown(Throw()));
  EXPECT_EQ(DataFolderState(), FolderState::kServing);
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "20001"), "90");
  // A second holder cannot take the folder from the serving plugin.
  EXPECT_FALSE(TryLockDataFolder(platform::Utf8ToGbk(DataDir().string())));
}

TEST_F(DataFolderGateTest, DisablingReleasesTheFolderAndEnablingWaitsAgain) {
  Host().Disable();
  EXPECT_EQ(DataFolderState(), FolderState::kNone);
  EXPECT_FALSE(timer_->Running());
  Host().Enable();
  EXPECT_EQ(DataFolderState(), FolderState::kWaiting);
  EXPECT_TRUE(timer_->Running());
  other_plugin_.reset();
  timer_->Fire();
  EXPECT_EQ(DataFolderState(), FolderState::kServing);
  Host().Disable();
  // Released: another plugin may take it now.
  EXPECT_TRUE(TryLockDataFolder(platform::Utf8ToGbk(DataDir().string())));
  Host().Enable();
}

}  // namespace
}  // namespace razi::test
