// "我的漂流瓶": one member's list (page 1) read from a review queue, a sea and a recommended store
// of N bottles by 1000 authors, the stores already parsed as they are after the first message.
//
//   build/dev/razi_my_bottles_bench --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bottles/my_bottles.h"
#include "bench_data_folder.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAuthors = 1000;

std::string UserQQ(int i) { return std::to_string(10000000 + i); }

using razi::bench::DataFolder;

std::string Record(int i) {
  return "[100" + std::to_string(i) + "]\r\n用户QQ=" + UserQQ(i % kAuthors) +
         "\r\n瓶子内容=今天天气不错【换行】出去走走\r\n扔出时间=2024年9月" +
         std::to_string(1 + i % 28) + "日14时5分30秒\r\n";
}

void BM_MyBottles(benchmark::State& state) {
  const int bottles = static_cast<int>(state.range(0));
  DataFolder folder;
  std::string queue, sea = "[漂流瓶数量]\r\n数量=" + std::to_string(bottles) + "\r\n", recommended;
  for (int i = 0; i < bottles; ++i) {
    if (i % 20 == 0) {
      queue += Record(i);
    } else {
      sea += Record(i);
      if (i % 50 == 1) recommended += Record(i);
    }
  }
  folder.Write("漂流瓶审核数据.ini", queue);
  folder.Write("漂流瓶数据.ini", sea);
  folder.Write("推荐漂流瓶数据.ini", recommended);
  const std::string user = UserQQ(1);
  benchmark::DoNotOptimize(razi::MyBottlesText(user, 1));  // parse the stores once
  for (auto _ : state) benchmark::DoNotOptimize(razi::MyBottlesText(user, 1));
  state.SetLabel(std::to_string(bottles / kAuthors) + " bottles of the member");
}
BENCHMARK(BM_MyBottles)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
