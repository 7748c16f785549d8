// Throwing and approving a bottle in a sea of 1k / 10k / 100k published bottles with 100k users,
// beside the same operations done the way the Windows profile functions do them (every read
// re-reads and scans the file, every write rewrites it).
//
//   build/dev/razi_bottle_bench
//
// "Store" runs the real command and writes the changed files back, as every message does before
// its export returns; "StoreInMemory" is the command alone, before that write-back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bottles/bottle_store.h"
#include "bottles/moderation.h"
#include "bottles/throw_bottle.h"
#include "host/plugin.h"
#include "clocked_data_folder.h"
#include "naive_profile.h"
#include "pipeline/group_pipeline.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace razi::bench;

constexpr int kUsers = 100000;
constexpr int kIterations = 100;

std::string UserQQ(int i) { return std::to_string(1000000 + i % kUsers); }

// A data folder with `bottles` published bottles and kUsers users in every per-user file.
class Sea {
 public:
  explicit Sea(int bottles) {
    Write("机器设置.ini", folder_.ServiceAddresses() +
                              "[主人QQ]\r\nQQ=900001\r\n[瓶子配置]\r\n扔瓶子消耗积分=1\r\n"
                              "限制扔瓶子次数=1000000000\r\n违禁词=坏词#广告\r\n"
                              "[审核通过通知类型]\r\n发送通知=真\r\n发送邮件=假\r\n");
    std::string sea = "[漂流瓶数量]\r\n数量=" + std::to_string(bottles) + "\r\n";
    for (int i = 0; i < bottles; ++i) {
      sea += "[100" + std::to_string(i) + "]\r\n用户QQ=" + UserQQ(i) +
             "\r\n瓶子内容=今天的海风很温柔【换行】愿你也一切都好\r\n扔出时间="
             "2024年9月21日14时5分30秒\r\n";
    }
    Write(std::string(razi::kPublishedFile), sea);
    Write(std::string(razi::kReviewQueueFile), "");
    Write("积分数据.ini", PerUser({"积分数量"}, "1000000"));
    Write(std::string(razi::kUserBottleCountsFile), PerUser({"扔瓶子", "通过审核"}, "3"));
    Write(std::string(razi::kDailyGameLimitFile), PerUser({"扔瓶子"}, "1"));
    Write(std::string(razi::kLatestPublishedFile), PerUser({"最新发布编号"}, "1000"));
    Write("用户通知.ini", PerUser({"通知内容"},
                                  "#2024/9/21 14:05->漂流瓶ID：1007审核已通过！#2024/9/20 "
                                  "09:12->漂流瓶ID：1007正在审核中..."));
    razi::StampNow();  // the first clock reading
    // The store parses each file once, at its first use after the start; the timings are those
    // of the running bot.
    for (std::string_view file :
         {razi::kSettingsFile, razi::kPublishedFile, razi::kReviewQueueFile,
          std::string_view("积分数据.ini"), razi::kUserBottleCountsFile, razi::kDailyGameLimitFile,
          razi::kLatestPublishedFile, std::string_view("用户通知.ini")}) {
      razi::IniStore::Document(file);
    }
  }
  fs::path File(std::string_view gbk_name) const { return folder_.File(gbk_name); }

 private:
  static std::string PerUser(std::initializer_list<const char*> sections,
                             const std::string& value) {
    std::string text;
    for (const char* section : sections) {
      text += "[" + std::string(section) + "]\r\n";
      for (int i = 0; i < kUsers; ++i) text += UserQQ(i) + "=" + value + "\r\n";
    }
    return text;
  }
  void Write(const std::string& gbk_name, const std::string& text) const {
    folder_.Write(gbk_name, text);
  }

  ClockedDataFolder folder_;
};

void Throw(int i) {
  static const std::string context, group = "g1", text = "扔漂流瓶今天的海风很温柔";
  const std::string user = UserQQ(i * 7919);
  razi::GroupMessage message{context, group, user, user, text, text};
  razi::ThrowBottle(message);
}

void BM_ThrowStore(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  int i = 0;
  razi::IniStore::StartBackground();  // files are rewritten off the message path, as when enabled
  for (auto _ : state) {
    Throw(i++);
    razi::IniStore::Commit();  // what the export does before it returns
  }
  razi::IniStore::StopBackground();
}

void BM_ThrowStoreInMemory(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) Throw(i++);
  razi::IniStore::FlushPendingWrites();
}

// The throw's profile calls, in the throw's order.
void NaiveThrow(const Sea& sea, int i, int& count) {
  const std::string user = UserQQ(i * 7919);
  const fs::path settings = sea.File("机器设置.ini"), published = sea.File(razi::kPublishedFile),
                 queue = sea.File(razi::kReviewQueueFile),
                 daily = sea.File(razi::kDailyGameLimitFile), points = sea.File("积分数据.ini"),
                 notices = sea.File("用户通知.ini");
  benchmark::DoNotOptimize(NaiveRead(settings, "瓶子配置", "扔瓶子消耗积分", "0"));
  benchmark::DoNotOptimize(NaiveRead(settings, "瓶子配置", "限制扔瓶子次数", "3"));
  benchmark::DoNotOptimize(NaiveRead(settings, "瓶子配置", "违禁词", ""));
  const std::string balance = NaiveRead(points, "积分数量", user, "");
  benchmark::DoNotOptimize(NaiveRead(daily, "扔瓶子", user, "0"));
  const std::string number = "100" + NaiveRead(published, "漂流瓶数量", "数量", "0");
  benchmark::DoNotOptimize(NaiveRead(published, number, "瓶子内容", "无"));
  benchmark::DoNotOptimize(NaiveSectionExists(queue, number));
  NaiveWrite(queue, number, "用户QQ", user);
  NaiveWrite(queue, number, "瓶子内容", "今天的海风很温柔");
  NaiveWrite(queue, number, "扔出时间", "2023年11月21日14时5分30秒");
  NaiveIncrement(sea.File(razi::kUserBottleCountsFile), "扔瓶子", user);
  NaiveIncrement(daily, "扔瓶子", user);
  NaiveIncrement(published, "漂流瓶数量", "数量");
  NaiveWrite(points, "积分数量", user, std::to_string(std::stoll(balance) - 1));
  const std::string old = NaiveRead(notices, "通知内容", user, "");
  NaiveWrite(notices, "通知内容", user,
             "#2023/11/21 14:05->漂流瓶ID：" + number + "正在审核中..." + old);
  ++count;
}

void BM_ThrowNaive(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  int i = 0, count = 0;
  for (auto _ : state) NaiveThrow(sea, i++, count);
}

// A bottle waiting for review, written back before the timing resumes.
std::string QueueOne(int i) {
  const std::string number = "q" + std::to_string(i);
  razi::IniStore::WriteValue(razi::kReviewQueueFile, number, razi::kBottleAuthorKey,
                             UserQQ(i * 7919));
  razi::IniStore::WriteValue(razi::kReviewQueueFile, number, razi::kBottleContentKey,
                             "今天的海风很温柔");
  razi::IniStore::WriteValue(razi::kReviewQueueFile, number, razi::kBottleThrownAtKey,
                             "2023年11月21日14时5分30秒");
  razi::IniStore::FlushPendingWrites();
  return number;
}

// The sea keeps its size: the approved bottle leaves it again while the timing is paused.
void Unpublish(const std::string& number) {
  razi::IniStore::DeleteSection(razi::kPublishedFile, number);
  razi::IniStore::FlushPendingWrites();
}

void BM_ApproveStore(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  int i = 0;
  razi::IniStore::StartBackground();  // files are rewritten off the message path, as when enabled
  for (auto _ : state) {
    state.PauseTiming();
    const std::string number = QueueOne(i++);
    state.ResumeTiming();
    razi::ApproveBottle(number, razi::ModerationEntry::kChat);
    razi::IniStore::Commit();  // what the export does before it returns
    state.PauseTiming();
    Unpublish(number);
    state.ResumeTiming();
  }
  razi::IniStore::StopBackground();
}

void BM_ApproveStoreInMemory(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    razi::IniStore::FlushPendingWrites();
    const std::string number = QueueOne(i++);
    state.ResumeTiming();
    razi::ApproveBottle(number, razi::ModerationEntry::kChat);
  }
}

// The approval's profile calls, in the approval's order.
void NaiveApprove(const Sea& sea, const std::string& number) {
  const fs::path settings = sea.File("机器设置.ini"), published = sea.File(razi::kPublishedFile),
                 queue = sea.File(razi::kReviewQueueFile), notices = sea.File("用户通知.ini");
  benchmark::DoNotOptimize(NaiveRead(settings, "主人QQ", "QQ", "2000000002"));
  const std::string author = NaiveRead(queue, number, "用户QQ", "404");
  benchmark::DoNotOptimize(NaiveRead(published, number, "瓶子内容", "无"));
  const std::string content = NaiveRead(queue, number, "瓶子内容", "错误1002");
  const std::string thrown_at = NaiveRead(queue, number, "扔出时间", "错误1002");
  benchmark::DoNotOptimize(NaiveRead(queue, number, "图片地址", "暂无"));
  NaiveWrite(published, number, "用户QQ", author);
  NaiveWrite(published, number, "瓶子内容", content);
  NaiveWrite(published, number, "扔出时间", thrown_at);
  NaiveIncrement(sea.File(razi::kUserBottleCountsFile), "通过审核", author);
  NaiveWrite(sea.File(razi::kLatestPublishedFile), "最新发布编号", author, number);
  NaiveDeleteSection(queue, number);
  if (NaiveRead(settings, "审核通过通知类型", "发送通知", "假") == "真") {
    const std::string old = NaiveRead(notices, "通知内容", author, "");
    NaiveWrite(notices, "通知内容", author,
               "#2023/11/21 14:05->漂流瓶ID：" + number + "审核已通过！" + old);
  }
  benchmark::DoNotOptimize(NaiveRead(settings, "审核通过通知类型", "发送邮件", "假"));
}

void BM_ApproveNaive(benchmark::State& state) {
  Sea sea(static_cast<int>(state.range(0)));
  const fs::path queue = sea.File(razi::kReviewQueueFile),
                 published = sea.File(razi::kPublishedFile);
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string number = "q" + std::to_string(i);
    NaiveWrite(queue, number, "用户QQ", UserQQ(i++ * 7919));
    NaiveWrite(queue, number, "瓶子内容", "今天的海风很温柔");
    NaiveWrite(queue, number, "扔出时间", "2023年11月21日14时5分30秒");
    state.ResumeTiming();
    NaiveApprove(sea, number);
    state.PauseTiming();
    NaiveDeleteSection(published, number);
    state.ResumeTiming();
  }
}

}  // namespace

#define SEA_SIZES \
  ->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(kIterations)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_ThrowStore) SEA_SIZES;
BENCHMARK(BM_ThrowStoreInMemory) SEA_SIZES;
BENCHMARK(BM_ThrowNaive) SEA_SIZES;
BENCHMARK(BM_ApproveStore) SEA_SIZES;
BENCHMARK(BM_ApproveStoreInMemory) SEA_SIZES;
BENCHMARK(BM_ApproveNaive) SEA_SIZES;

BENCHMARK_MAIN();
