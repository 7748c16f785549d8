// One group message through the plugin's export, as the host delivers it: the identity gate, the
// sixteen handler slots and the statistics writes, with the network clock kept from one reading.
//
//   build/dev/razi_pipeline_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "sim_host.h"
#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using razi::platform::GbkToUtf8;
using razi::platform::Utf8ToGbk;

void SetIni(const fs::path& data, const char* utf8_file, const char* section, const char* key,
            const std::string& value) {
  const fs::path path = data / utf8_file;
  razi::IniDocument doc = razi::IniDocument::Parse(razi::test::ReadFileBytes(path));
  doc.SetValue(Utf8ToGbk(section), Utf8ToGbk(key), value);
  razi::test::WriteFileBytes(path, doc.Serialize());
}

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
    SetIni(data, "机器设置.ini", "接口地址", "全部", web.BaseUrl());
    SetIni(data, "用户绑定QQ.ini", "绑定的QQ", "s1", "123456");
    // The member had the one-time usage tip (its 10-second wait is no part of a message's cost).
    SetIni(data, "用户使用提示.ini", "提示", "123456", "假");
  }
  razi::test::TempDir run;
  razi::test::FakeWebService web;
  razi::sim::SimHost host;
};

Bot& TheBot() {
  static Bot* bot = new Bot();
  return *bot;
}

void BM_GroupMessageNoCommand(benchmark::State& state) {
  Bot& bot = TheBot();
  const std::string text = Utf8ToGbk("今天天气真好啊");
  for (auto _ : state) {
    benchmark::DoNotOptimize(bot.host.GroupMessage("g1", "s1", text));
    bot.host.TakeRequests();
  }
}
BENCHMARK(BM_GroupMessageNoCommand);

void BM_GroupMessageUnboundPrompt(benchmark::State& state) {
  Bot& bot = TheBot();
  const std::string text = Utf8ToGbk("你好");
  for (auto _ : state) {
    benchmark::DoNotOptimize(bot.host.GroupMessage("g1", "stranger", text));
    bot.host.TakeRequests();
  }
}
BENCHMARK(BM_GroupMessageUnboundPrompt);

}  // namespace

BENCHMARK_MAIN();
