// The store's cost as files grow, beside the same operation done the way the Windows profile
// functions do it: the file read and scanned again on every call, and rewritten whole on every
// write.
//
//   build/store/razi_bench --benchmark_filter=. --benchmark_min_time=0.2
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench_data_folder.h"
#include "host/plugin.h"
#include "naive_profile.h"
#include "platform/platform.h"
#include "common/number.h"
#include "store/ini_document.h"
#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace {

namespace fs = std::filesystem;

// ---- The baseline: every call goes to the file -------------------------------------------------

using razi::bench::ForEachLine;
using razi::bench::ReadAll;
using razi::bench::Trim;

// Names compare without regard to ASCII case (the baseline keeps GBK names to ASCII-safe use).
bool NamesEqual(std::string_view a, std::string_view b) {
  return razi::gbk::EqualsIgnoringCase(a, b);
}

struct Found {
  std::size_t line_start = std::string::npos, line_end = 0;
  std::string value;
};

// Finds the key's line in the first section of that name.
Found NaiveFind(std::string_view text, std::string_view section, std::string_view key) {
  Found found;
  bool in_section = false, seen_section = false;
  ForEachLine(text, [&](std::string_view raw, std::size_t offset) {
    std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      if (seen_section) return false;
      std::size_t close = line.find(']');
      in_section =
          NamesEqual(Trim(line.substr(
                         1, close == std::string_view::npos ? std::string_view::npos : close - 1)),
                     section);
      seen_section = in_section;
      return true;
    }
    if (!in_section || line.empty() || line.front() == ';') return true;
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos || !NamesEqual(Trim(line.substr(0, eq)), key)) return true;
    found.line_start = offset;
    found.line_end = offset + raw.size();
    found.value = std::string(Trim(line.substr(eq + 1)));
    return false;
  });
  return found;
}

std::string NaiveRead(const fs::path& path, std::string_view section, std::string_view key) {
  return NaiveFind(ReadAll(path), section, key).value;
}

void NaiveIncrement(const fs::path& path, std::string_view section, std::string_view key) {
  std::string text = ReadAll(path);
  Found found = NaiveFind(text, section, key);
  std::int64_t value = razi::ParseLeadingInteger(found.value).value_or(0) + 1;
  std::string line = std::string(key) + "=" + std::to_string(value);
  if (found.line_start != std::string::npos) {
    text.replace(found.line_start, found.line_end - found.line_start, line);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> NaiveSectionNames(const fs::path& path) {
  std::vector<std::string> names;
  std::string text = ReadAll(path);
  ForEachLine(text, [&](std::string_view raw, std::size_t) {
    std::string_view line = Trim(raw);
    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      names.emplace_back(Trim(
          line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
    }
    return true;
  });
  return names;
}

// ---- Fixtures ---------------------------------------------------------------------------------

using razi::bench::DataFolder;

// One section "S" of `keys` user counters, like the per-user files.
void WriteKeysFile(const fs::path& path, int keys) {
  std::string text = "[S]\r\n";
  for (int i = 0; i < keys; ++i)
    text += std::to_string(1000000 + i) + "=" + std::to_string(i) + "\r\n";
  std::ofstream(path, std::ios::binary) << text;
}

// `sections` bottle-like sections of three keys each.
void WriteSectionsFile(const fs::path& path, int sections) {
  std::string text;
  for (int i = 0; i < sections; ++i) {
    text +=
        "[" + std::to_string(i) +
        "]\r\n用户QQ=12345678\r\n瓶子内容=今天天气不错\r\n扔出时间=2024年9月21日14时5分30秒\r\n";
  }
  std::ofstream(path, std::ios::binary) << text;
}

std::string MiddleKey(int keys) { return std::to_string(1000000 + keys / 2); }

void BM_ReadCached(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  const std::string key = MiddleKey(keys);
  razi::IniStore::ReadValue("k.ini", "S", key, "0");  // first read parses
  for (auto _ : state) benchmark::DoNotOptimize(razi::IniStore::ReadValue("k.ini", "S", key, "0"));
}

void BM_ReadNaive(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  const std::string key = MiddleKey(keys);
  for (auto _ : state) benchmark::DoNotOptimize(NaiveRead(folder.File("k.ini"), "S", key));
}

// One counter increment written back to disk, as at the end of an export.
void BM_IncrementCachedAndFlush(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  const std::string key = MiddleKey(keys);
  for (auto _ : state) {
    razi::AddToCounter("k.ini", "S", key);
    razi::IniStore::FlushPendingWrites();
  }
}

// One counter increment committed as at the end of an export: a journal record, the file left to
// the checkpoint thread. The second argument 1 flushes each record to disk (power-loss
// durability).
void BM_IncrementAndCommit(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  std::ofstream(folder.File("机器设置.ini"), std::ios::binary)
      << "[存储设置]\r\n日志每次落盘=" << state.range(1) << "\r\n";
  razi::IniStore::StartBackground();
  const std::string key = MiddleKey(keys);
  for (auto _ : state) {
    razi::AddToCounter("k.ini", "S", key);
    razi::IniStore::Commit();
  }
  razi::IniStore::StopBackground();
}

// Increments inside one export, before the write-back.
void BM_IncrementCachedInMemory(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  const std::string key = MiddleKey(keys);
  for (auto _ : state) razi::AddToCounter("k.ini", "S", key);
  razi::IniStore::FlushPendingWrites();
}

void BM_IncrementNaive(benchmark::State& state) {
  DataFolder folder;
  const int keys = static_cast<int>(state.range(0));
  WriteKeysFile(folder.File("k.ini"), keys);
  const std::string key = MiddleKey(keys);
  for (auto _ : state) NaiveIncrement(folder.File("k.ini"), "S", key);
}

void BM_ListSectionsCached(benchmark::State& state) {
  DataFolder folder;
  WriteSectionsFile(folder.File("b.ini"), static_cast<int>(state.range(0)));
  razi::IniStore::ListSectionNames("b.ini");
  for (auto _ : state) benchmark::DoNotOptimize(razi::IniStore::ListSectionNames("b.ini"));
}

// Walking the sections through the kept document, without copying the names.
void BM_ListSectionsCachedDocument(benchmark::State& state) {
  DataFolder folder;
  WriteSectionsFile(folder.File("b.ini"), static_cast<int>(state.range(0)));
  razi::IniStore::Document("b.ini");
  for (auto _ : state) {
    auto doc = razi::IniStore::Document("b.ini");
    benchmark::DoNotOptimize(doc->Sections().size());
  }
}

void BM_ListSectionsNaive(benchmark::State& state) {
  DataFolder folder;
  WriteSectionsFile(folder.File("b.ini"), static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(NaiveSectionNames(folder.File("b.ini")));
}

// Parsing once, the price of the first access and of every outside edit.
void BM_ParseOnce(benchmark::State& state) {
  DataFolder folder;
  WriteKeysFile(folder.File("k.ini"), static_cast<int>(state.range(0)));
  std::string bytes = ReadAll(folder.File("k.ini"));
  for (auto _ : state) benchmark::DoNotOptimize(razi::IniDocument::Parse(bytes));
}

}  // namespace

BENCHMARK(BM_ReadCached)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ReadNaive)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_IncrementCachedAndFlush)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_IncrementAndCommit)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({100000, 0})
    ->Args({100000, 1});
BENCHMARK(BM_IncrementCachedInMemory)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_IncrementNaive)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_ListSectionsCached)->Arg(100000);
BENCHMARK(BM_ListSectionsCachedDocument)->Arg(100000);
BENCHMARK(BM_ListSectionsNaive)->Arg(100000);
BENCHMARK(BM_ParseOnce)->Arg(1000)->Arg(10000)->Arg(100000);

BENCHMARK_MAIN();
