// One group pick ("捡漂流瓶") among N published bottles with 100k users, beside the same pick
// done the way the Windows profile functions do it: the section names listed from the file, every
// value read by scanning the file again, every counter written back by rewriting the file; and the
// pick with every sea filter on ("本群优先", "不重复捡瓶", "漂流瓶保留天数") with the bottles in
// 1k groups.
//
//   build/dev/razi_bottle_pick_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bottles/pick_bottle.h"
#include "common/number.h"
#include "common/random.h"
#include "bench_data_folder.h"
#include "host/plugin.h"
#include "naive_profile.h"
#include "platform/platform.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kUsers = 100000;
constexpr int kGroups = 1000;

std::string UserQQ(int i) { return std::to_string(10000000 + i); }
std::string BottleNumber(int i) { return "100" + std::to_string(i); }

using razi::bench::DataFolder;

// The stores as a sea of `bottles` published bottles and 100k users leave them.
void FillStores(const DataFolder& folder, int bottles) {
  folder.MakeFolder("漂流瓶内容图片");
  std::string sea = "[漂流瓶数量]\r\n数量=" + std::to_string(bottles) + "\r\n";
  std::string picks = "[被捡次数]\r\n", likes = "[点赞数量]\r\n", comments = "[评论内容]\r\n";
  for (int i = 0; i < bottles; ++i) {
    const std::string n = BottleNumber(i);
    // Thrown over the twelve months of 2024.
    sea += "[" + n + "]\r\n用户QQ=" + UserQQ(i % kUsers) +
           "\r\n瓶子内容=今天天气不错【换行】出去走走\r\n扔出时间=2024年" +
           std::to_string(1 + i % 12) + "月" + std::to_string(1 + i % 28) + "日14时5分30秒\r\n";
    picks += n + "=" + std::to_string(i % 200) + "\r\n";
    likes += n + "=" + std::to_string(i % 7) + "\r\n";
    if (i % 10 == 0) {
      comments += n + "=2024/9/21 14:05*" + UserQQ(i % kUsers) + "*真不错呀#2024/9/20 10:00*" +
                  UserQQ((i + 1) % kUsers) + "*好看#\r\n";
    }
  }
  folder.Write("漂流瓶数据.ini", sea);
  folder.Write("漂流瓶被捡次数.ini", picks);
  folder.Write("本月漂流瓶被捡次数.ini", picks);
  folder.Write("漂流瓶点赞数量.ini", likes);
  folder.Write("漂流瓶评论.ini", comments);

  std::string nicknames = "[QQ取昵称]\r\n", profiles, latest = "[瓶子编号]\r\n";
  std::string usage = "[捡瓶子]\r\n", picked = "[瓶子被捡]\r\n";
  for (int u = 0; u < kUsers; ++u) {
    const std::string qq = UserQQ(u);
    nicknames += qq + "=用户" + std::to_string(u) + "\r\n";
    profiles += "[" + qq + "]\r\n性别=" + (u % 2 ? "男" : "女") + "\r\n";
    latest += qq + "=" + BottleNumber(u % std::max(bottles, 1)) + "\r\n";
    usage += qq + "=" + std::to_string(u % 50) + "\r\n";
    picked += qq + "=" + std::to_string(u % 30) + "\r\n";
  }
  folder.Write("用户QQ取昵称.ini", nicknames);
  folder.Write("用户设置信息.ini", profiles);
  folder.Write("用户最新捡到.ini", latest);
  folder.Write("用户使用次数.ini", usage + picked);
}

// ---- The pick through the store ---------------------------------------------------------------

// Every sea filter on: the sender's group first (its share 70 %), no bottle twice (the picker's
// history full after the first picks) and bottles older than mid-2024 left in the sea. Each
// bottle was thrown in one of 1k groups.
void FilterTheSea(const DataFolder& folder, int bottles) {
  std::string groups = "[群号]\r\n";
  for (int i = 0; i < bottles; ++i) {
    groups += BottleNumber(i) + "=g" + std::to_string(i % kGroups) + "\r\n";
  }
  folder.Write("漂流瓶所在群.ini", groups);
  // Days from 2024-07-01 to today: about half the sea is older.
  constexpr std::time_t kJuly2024 = 1719792000;  // 2024-07-01 00:00 UTC
  const long long since = (std::time(nullptr) - kJuly2024) / 86400;
  folder.Write("附加设置.ini",
               "[漂流瓶]\r\n大海范围=本群优先\r\n本群优先比例=70\r\n"
               "不重复捡瓶=真\r\n漂流瓶保留天数=" +
                   std::to_string(since) + "\r\n");
}

// Group picks by one member in group g42 among range(0) bottles, range(1) = 1 with every filter
// on. With `in_message` each pick runs in a message's batch, as the export runs it (each file
// compared with the disk once), and the batch's journal record is appended apart from the timing.
// The network clock has no server (a closed local port): the local clock dates the picks.
void RunPicks(benchmark::State& state, bool in_message) {
  DataFolder folder;
  const int bottles = static_cast<int>(state.range(0));
  FillStores(folder, bottles);
  if (state.range(1) != 0) FilterTheSea(folder, bottles);
  // Files are written back by the loop below (every 4096 picks), not by a timer.
  folder.Write(
      "机器设置.ini",
      "[接口地址]\r\n网络时间=http://127.0.0.1:1\r\n[存储设置]\r\n写回延迟毫秒=86400000\r\n");
  const std::string context, group = "g42", user = UserQQ(4242), sender = "s1";
  const std::string text = "捡漂流瓶";
  const razi::GroupMessage message{context, group, user, sender, text, text};
  razi::SeedRandom(1);
  // The first pick parses the files (and builds the index); the history fills up; steady state
  // follows.
  for (int i = 0; i < 300; ++i) razi::PickBottle(message);
  razi::IniStore::FlushPendingWrites();
  if (in_message) razi::IniStore::StartBackground();  // a commit appends to the journal only
  std::int64_t picks = 0;
  for (auto _ : state) {
    if (in_message) razi::IniStore::BeginBatch();
    razi::PickBottle(message);
    if (in_message) {
      state.PauseTiming();
      razi::IniStore::Commit();
      state.ResumeTiming();
    }
    if (++picks % 4096 == 0) {
      // The write-back happens once per message after the handlers; it is measured apart.
      state.PauseTiming();
      razi::IniStore::FlushPendingWrites();
      state.ResumeTiming();
    }
  }
  if (in_message) razi::IniStore::StopBackground();
  razi::IniStore::FlushPendingWrites();
}

void BM_GroupPick(benchmark::State& state) { RunPicks(state, false); }
void BM_GroupPickInMessage(benchmark::State& state) { RunPicks(state, true); }

// The pick followed by the write-back of the changed files, as one message costs today.
void BM_GroupPickAndWriteBack(benchmark::State& state) {
  DataFolder folder;
  FillStores(folder, static_cast<int>(state.range(0)));
  const std::string context, group = "g1", user = UserQQ(4242), sender = "s1";
  const std::string text = "捡漂流瓶";
  const razi::GroupMessage message{context, group, user, sender, text, text};
  razi::SeedRandom(1);
  razi::PickBottle(message);
  razi::IniStore::FlushPendingWrites();
  razi::IniStore::StartBackground();  // files are rewritten off the message path, as when enabled
  for (auto _ : state) {
    razi::PickBottle(message);
    razi::IniStore::Commit();  // what the export does before it returns
  }
  razi::IniStore::StopBackground();
}

// ---- The baseline: every call goes to the file ----------------------------------------------

using razi::bench::ForEachLine;
using razi::bench::ReadAll;
using razi::bench::Trim;

// Reads, writes and increments as the profile functions do: the whole file at every call.
constexpr auto ProfileRead = razi::bench::NaiveRead;
constexpr auto ProfileWrite = razi::bench::NaiveWrite;
constexpr auto ProfileIncrement = razi::bench::NaiveIncrement;

std::vector<std::string> ProfileSectionNames(const fs::path& path) {
  std::vector<std::string> names;
  ForEachLine(ReadAll(path), [&](std::string_view raw, std::size_t) {
    std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      names.emplace_back(Trim(line.substr(1, close == std::string_view::npos ? close : close - 1)));
    }
    return true;
  });
  return names;
}

// The steps of a group pick (the reply is built, not sent).
std::string ProfilePick(const DataFolder& f, const std::string& picker) {
  if (razi::RandomInt(1, 50) == 50) return "storm";
  razi::RandomInt(1, 10);
  std::vector<std::string> sea = ProfileSectionNames(f.File("漂流瓶数据.ini"));
  if (sea.size() < 2) return "empty";
  ProfileSectionNames(f.File("推荐漂流瓶数据.ini"));
  const std::string& b =
      sea[static_cast<std::size_t>(razi::RandomInt(2, static_cast<std::int64_t>(sea.size())) - 1)];
  ProfileIncrement(f.File("漂流瓶被捡次数.ini"), "被捡次数", b);
  std::string author = ProfileRead(f.File("漂流瓶数据.ini"), b, "用户QQ", "错误1002");
  std::string content = ProfileRead(f.File("漂流瓶数据.ini"), b, "瓶子内容", "错误1002");
  std::string time = ProfileRead(f.File("漂流瓶数据.ini"), b, "扔出时间", "错误1002");
  std::string likes = ProfileRead(f.File("漂流瓶点赞数量.ini"), "点赞数量", b, "0");
  ProfileIncrement(f.File("用户使用次数.ini"), "捡瓶子", picker);
  ProfileIncrement(f.File("用户使用次数.ini"), "瓶子被捡", author);
  std::string picks = ProfileRead(f.File("漂流瓶被捡次数.ini"), "被捡次数", b, "0");
  ProfileIncrement(f.File("本月漂流瓶被捡次数.ini"), "被捡次数", b);
  std::string monthly = ProfileRead(f.File("本月漂流瓶被捡次数.ini"), "被捡次数", b, "0");
  ProfileWrite(f.File("用户最新捡到.ini"), "瓶子编号", picker, b);
  std::string nickname = ProfileRead(f.File("用户QQ取昵称.ini"), "QQ取昵称", author, "无");
  std::string gender = ProfileRead(f.File("用户设置信息.ini"), author, "性别", "无");
  std::string comments = ProfileRead(f.File("漂流瓶评论.ini"), "评论内容", b, "无");
  return b + picks + likes + monthly + author + nickname + gender + content + time + comments;
}

void BM_GroupPickProfileFunctions(benchmark::State& state) {
  DataFolder folder;
  FillStores(folder, static_cast<int>(state.range(0)));
  razi::SeedRandom(1);
  for (auto _ : state) benchmark::DoNotOptimize(ProfilePick(folder, UserQQ(4242)));
}

}  // namespace

// Today's pick and the pick with every filter of the sea on, side by side (second argument 0 and
// 1), at 1k to 1M bottles.
void SeaSizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bottles", "filtered"});
  for (int bottles : {1000, 10000, 100000, 1000000}) {
    for (int filtered : {0, 1}) b->Args({bottles, filtered});
  }
  b->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_GroupPick)->Apply(SeaSizes);
BENCHMARK(BM_GroupPickInMessage)->Apply(SeaSizes);
BENCHMARK(BM_GroupPickAndWriteBack)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupPickProfileFunctions)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
