// Whole group messages through the plugin's export, as the host delivers them: the identity gate,
// the handler slots, the statistics writes and the store's commit, with the network clock kept
// from one reading. The data folder is grown by the plugin itself (each user registers and sends
// a message), so its files are the ones a bot with that many users has; the sizes run in order
// 1k, 10k, 100k users on one folder.
//
//   build/dev/razi_pipeline_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_ini_file.h"
#include "platform/platform.h"
#include "sim_host.h"
#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using razi::platform::GbkToUtf8;

// Texts in this file are already GBK (the sources compile to code page 936).
using razi::bench::SetIni;

std::string Sender(int i) {
  // 32-character ids, as the host gives them.
  std::string id = "u" + std::to_string(i);
  return id + std::string(32 - id.size(), 'x');
}
std::string QQ(int i) { return std::to_string(1000000000 + i); }
// More users than the benchmarks ever register.
constexpr int kMostUsers = 200000;

struct Bot {
  Bot() {
    setenv("RAZI_RUN_DIR", run.Path().c_str(), 1);
    std::string error;
    if (!host.Load(RAZI_PLUGIN_PATH, &error)) std::abort();
    host.Initialize();
    const fs::path data = run.Path() / "plugin_data" / "razi";
    razi::test::FakeResponse clock;
    clock.headers = {{"Date", "Tue, 21 Nov 2023 06:05:30 GMT"}};
    web.Answer("/", clock);
    // Only the clock is served; the nickname lookup is unconfigured and fails at once.
    SetIni(data, "机器设置.ini", "接口地址", "网络时间", web.BaseUrl());
    SetIni(data, "用户绑定QQ.ini", "绑定的QQ", "s1", "123456");
    // Every member had the one-time usage tip (its 10-second wait is no part of a message's cost).
    std::string tips = "[提示]\r\n123456=假\r\n";
    for (int i = 0; i < kMostUsers; ++i) tips += QQ(i) + "=假\r\n";
    razi::test::WriteFileBytes(data / GbkToUtf8("用户使用提示.ini"), tips);
    host.Enable();
  }
  // Registers users and lets each send one message until there are `n`.
  void GrowTo(int n) {
    for (; users < n; ++users) {
      host.GroupMessage("g1", Sender(users), "绑定" + QQ(users));
      host.GroupMessage("g1", Sender(users), "今天天气真好啊");
      host.TakeRequests();
    }
  }
  razi::test::TempDir run;
  razi::test::FakeWebService web;
  razi::sim::SimHost host;
  int users = 0;
  int next_gift = 0;
  // Registrations take numbers well above the grown users (and still inside the users who had
  // their tip), each once over all sizes and repetitions, so each one is a first registration.
  int next_registration = kMostUsers * 3 / 4;
};

Bot& TheBot() {
  static Bot* bot = new Bot();
  return *bot;
}

void BM_GroupMessageNoCommand(benchmark::State& state) {
  Bot& bot = TheBot();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bot.host.GroupMessage("g1", "s1", "今天天气真好啊"));
    bot.host.TakeRequests();
  }
}

void BM_GroupMessageUnboundPrompt(benchmark::State& state) {
  Bot& bot = TheBot();
  for (auto _ : state) {
    benchmark::DoNotOptimize(bot.host.GroupMessage("g1", "stranger", "你好"));
    bot.host.TakeRequests();
  }
}

void BM_PlainMessage(benchmark::State& state) {
  Bot& bot = TheBot();
  bot.GrowTo(static_cast<int>(state.range(0)));
  int i = 0;
  for (auto _ : state) {
    bot.host.GroupMessage("g1", Sender(i), "今天天气真好啊");
    state.PauseTiming();
    bot.host.TakeRequests();
    i = (i + 7919) % bot.users;
    state.ResumeTiming();
  }
}

void BM_NewbieGift(benchmark::State& state) {
  Bot& bot = TheBot();
  bot.GrowTo(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Each claim by a user who has not claimed yet (the folder keeps growing if needed).
    if (bot.next_gift >= bot.users) {
      state.PauseTiming();
      bot.GrowTo(bot.users + 1000);
      state.ResumeTiming();
    }
    bot.host.GroupMessage("g1", Sender(bot.next_gift++), "领取新手礼包");
    state.PauseTiming();
    bot.host.TakeRequests();
    state.ResumeTiming();
  }
}

void BM_Registration(benchmark::State& state) {
  Bot& bot = TheBot();
  bot.GrowTo(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    const int i = bot.next_registration++;
    if (i >= kMostUsers) {
      state.SkipWithError("out of unregistered users that had their tip");
      break;
    }
    bot.host.GroupMessage("g1", Sender(i), "绑定" + QQ(i));
    state.PauseTiming();
    bot.host.TakeRequests();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("BM_GroupMessageNoCommand", BM_GroupMessageNoCommand);
  benchmark::RegisterBenchmark("BM_GroupMessageUnboundPrompt", BM_GroupMessageUnboundPrompt);
  for (int users : {1000, 10000, 100000}) {
    benchmark::RegisterBenchmark("BM_PlainMessage", BM_PlainMessage)->Arg(users);
    benchmark::RegisterBenchmark("BM_NewbieGift", BM_NewbieGift)->Arg(users);
    benchmark::RegisterBenchmark("BM_Registration", BM_Registration)->Arg(users);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
