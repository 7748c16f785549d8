// The store at the size of a large bot: whole group messages through the plugin's export on data
// folders of 1k, 10k, 100k and 1M users.
//
// The folders are made as the plugin writes them: a few users register and send a message
// through the plugin, then every line and section that belongs to one of them is repeated for
// the other users (their sender id and QQ number put in), in the place the plugin would have put
// it. Per size:
// - BM_EnableToFirstReply: a fresh process loads the plugin on the folder, and the time from
//   enable to the answer of the first message (a newbie gift claim) is taken. The same process
//   reports the resident memory the loaded data costs per user ("rss_bytes_per_user", measured
//   once every large file is parsed).
// - BM_PlainMessage, BM_NewbieGift, BM_Registration: one message each, as the pipeline
//   benchmark times them.
// - BM_MessagesDuringCheckpoints: plain messages back to back for a few seconds while the
//   background checkpoints write the changed files; each message is timed ("p50_us",
//   "p999_us", "max_us"; the same of the message thread's processor time, "p999_cpu_us" and
//   "max_cpu_us", which a busy machine's waits for the processor do not inflate), and the
//   largest size the journal reached ("journal_max_kb"), which shows checkpoints keeping up.
// - BM_MachineDuringWrites: the control for the stream's worst messages. A fixed computation of
//   about a message's length is timed back to back as long, while a second thread writes and
//   flushes a large file again and again as checkpoints do; no store is involved. Its "max_us"
//   is what the machine alone adds to a message's worst case (on a shared virtual machine a
//   thread can stand still for milliseconds while the other core writes).
//
// Environment: RAZI_SCALE_MAX_USERS (default 1000000) leaves out the larger sizes;
// RAZI_SCALE_STREAM_SECONDS (default 5) sets the length of the checkpoint stream;
// RAZI_SCALE_PLUGIN names another build of the plugin library to measure (a saved copy, to
// compare against while the tree is rebuilt); RAZI_SCALE_FOLDERS names a folder where the data
// folders are made once and kept ("users-N"), each run working on a copy.
//
//   RAZI_SCALE_MAX_USERS=100000 build/dev/razi_store_scale_bench --benchmark_repetitions=3
//       --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>  // with the clocks (<chrono> itself does not build as GBK)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_ini_file.h"
#include "platform/platform.h"
#include "sim_host.h"
#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using razi::platform::GbkToUtf8;
using Clock = std::chrono::steady_clock;

// ---- Users ---------------------------------------------------------------------------------

std::string Sender(int i) {
  // 32-character ids, as the host gives them.
  std::string id = "u" + std::to_string(i);
  return id + std::string(32 - id.size(), 'x');
}
std::string QQ(int i) { return std::to_string(1000000000 + i); }

// Users the plugin itself registers; the one whose lines are repeated for the others.
constexpr int kGrownUsers = 20;
constexpr int kPatternUser = 7;
// Users beyond a folder's size that had their usage tip, for registrations.
constexpr int kRegistrationReserve = 30000;

int MaxUsers() {
  const char* text = std::getenv("RAZI_SCALE_MAX_USERS");
  int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : 1000000;
}

double StreamSeconds() {
  const char* text = std::getenv("RAZI_SCALE_STREAM_SECONDS");
  double value = text != nullptr ? std::atof(text) : 0;
  return value > 0 ? value : 5.0;
}

std::string PluginPath() {
  const char* path = std::getenv("RAZI_SCALE_PLUGIN");
  return path != nullptr && *path != '\0' ? path : RAZI_PLUGIN_PATH;
}

std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Texts in this file are already GBK (the sources compile to code page 936).
using razi::bench::SetIni;

fs::path DataFolderOf(const fs::path& run) { return run / "plugin_data" / "razi"; }

void WriteTips(const fs::path& data, int users) {
  std::ofstream out(data / GbkToUtf8("用户使用提示.ini"), std::ios::binary | std::ios::trunc);
  out << "[提示]\r\n123456=假\r\n";
  for (int i = 0; i < users; ++i) out << QQ(i) << "=假\r\n";
}

// ---- Making a folder of any size -----------------------------------------------------------

std::string ForUser(std::string text, int user) {
  const std::string names[2][2] = {{Sender(kPatternUser), Sender(user)},
                                   {QQ(kPatternUser), QQ(user)}};
  for (const auto& [from, to] : names) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return text;
}

bool OfPatternUser(std::string_view line) {
  return line.find(Sender(kPatternUser)) != std::string_view::npos ||
         line.find(QQ(kPatternUser)) != std::string_view::npos;
}

// The file with the pattern user's lines repeated for users [kGrownUsers, users): a key line
// in a shared section after the section's last line, a section of its own at the end.
void ExpandFile(const std::string& text, std::ofstream& out, int users) {
  std::vector<std::string> lines_of_section;
  std::vector<std::string> own_sections;
  bool in_own_section = false;
  auto end_section = [&] {
    for (int j = kGrownUsers; j < users && !lines_of_section.empty(); ++j) {
      for (const std::string& line : lines_of_section) out << ForUser(line, j);
    }
    lines_of_section.clear();
  };
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    end = end == std::string::npos ? text.size() : text.find_first_not_of("\r\n", end);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == '[') {
      end_section();
      in_own_section = OfPatternUser(line);
      if (in_own_section) own_sections.push_back(line);
    } else if (in_own_section) {
      own_sections.back() += line;
    } else if (OfPatternUser(line)) {
      lines_of_section.push_back(line);
    }
    out << line;
  }
  end_section();
  for (int j = kGrownUsers; j < users; ++j) {
    for (const std::string& section : own_sections) out << ForUser(section, j);
  }
}

void ExpandFolder(const fs::path& from, const fs::path& to, int users) {
  fs::create_directories(to);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from)) {
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) {
      fs::create_directories(target);
      continue;
    }
    const std::string ext = entry.path().extension().string();
    if (ext != ".ini") {
      fs::copy_file(entry.path(), target);
      continue;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    ExpandFile(razi::test::ReadFileBytes(entry.path()), out, users);
  }
  WriteTips(to, users + kRegistrationReserve);
}

// ---- The plugin and the folders ------------------------------------------------------------

struct Scale {
  Scale() {
    razi::test::FakeResponse clock;
    clock.headers = {{"Date", "Tue, 21 Nov 2023 06:05:30 GMT"}};
    web.Answer("/", clock);
    // A few users registered by the plugin itself.
    setenv("RAZI_RUN_DIR", pattern.Path().c_str(), 1);
    std::string error;
    if (!host.Load(PluginPath(), &error)) std::abort();
    host.Initialize();
    const fs::path data = DataFolderOf(pattern.Path());
    // Only the clock is served; the nickname lookup is unconfigured and fails at once.
    SetIni(data, "机器设置.ini", "接口地址", "网络时间", web.BaseUrl());
    SetIni(data, "用户绑定QQ.ini", "绑定的QQ", "s1", "123456");
    WriteTips(data, kGrownUsers);
    host.Enable();
    for (int i = 0; i < kGrownUsers; ++i) {
      host.GroupMessage("g1", Sender(i), "绑定" + QQ(i));
      host.GroupMessage("g1", Sender(i), "今天天气真好啊");
      host.TakeRequests();
    }
    host.Disable();
  }

  // The folder of that size, made on first use (the one before it is removed).
  const fs::path& RunFolder(int n) {
    if (n == users) return run->Path();
    if (enabled) host.Disable();
    enabled = false;
    run.reset();
    run = std::make_unique<razi::test::TempDir>();
    if (const char* kept = std::getenv("RAZI_SCALE_FOLDERS"); kept != nullptr && *kept != '\0') {
      // Made once and kept there; each run works on a copy.
      const fs::path original = fs::path(kept) / ("users-" + std::to_string(n));
      if (!fs::exists(original)) {
        const fs::path partial = original.string() + ".partial";
        fs::remove_all(partial);
        ExpandFolder(DataFolderOf(pattern.Path()), DataFolderOf(partial), n);
        fs::rename(partial, original);
      }
      fs::copy(original, run->Path(), fs::copy_options::recursive);
      // The clock service of this process, not of the one that made the folder.
      SetIni(DataFolderOf(run->Path()), "机器设置.ini", "接口地址", "网络时间", web.BaseUrl());
    } else {
      ExpandFolder(DataFolderOf(pattern.Path()), DataFolderOf(run->Path()), n);
    }
    // The new files reach the disk now, not while the start is measured.
    ::sync();
    users = n;
    next_gift = 0;
    next_registration = n;
    return run->Path();
  }

  // The plugin of this process, enabled on the folder of that size.
  razi::sim::SimHost& Enabled(int n) {
    const fs::path& folder = RunFolder(n);
    if (!enabled) {
      setenv("RAZI_RUN_DIR", folder.c_str(), 1);
      host.Initialize();
      host.Enable();
      // The first message waits for the files it needs; later ones are what is measured.
      host.GroupMessage("g1", Sender(0), "今天天气真好啊");
      host.TakeRequests();
      enabled = true;
    }
    return host;
  }

  razi::test::FakeWebService web;
  razi::test::TempDir pattern;
  razi::sim::SimHost host;
  std::unique_ptr<razi::test::TempDir> run;
  bool enabled = false;
  int users = 0;
  int next_gift = 0;
  int next_registration = 0;
};

Scale& TheScale() {
  static Scale* scale = new Scale();
  return *scale;
}

// ---- The start in a process of its own -----------------------------------------------------

struct StartFigures {
  double enable_to_reply_s = 0;
  double resident_bytes = 0;
  bool ok = false;
};

// Run in the child: loads the plugin on the folder, enables it and answers one message; then
// sends the other kinds of message and waits for the resident size to settle.
int StartProbe(const char* run_folder, int users) {
  setenv("RAZI_RUN_DIR", run_folder, 1);
  razi::sim::SimHost host;
  std::string error;
  if (!host.Load(PluginPath(), &error)) return 1;
  host.Initialize();
  malloc_trim(0);
  const std::size_t before = ResidentBytes();
  const Clock::time_point start = Clock::now();
  host.Enable();
  host.GroupMessage("g1", Sender(users - 1), "领取新手礼包");
  const double reply = std::chrono::duration<double>(Clock::now() - start).count();
  if (host.TakeRequests().empty()) return 1;
  host.GroupMessage("g1", Sender(users / 3), "今天天气真好啊");
  host.GroupMessage("g1", Sender(users + kRegistrationReserve - 1),
                    "绑定" + QQ(users + kRegistrationReserve - 1));
  host.TakeRequests();
  // The background start parses the large files: wait until the size holds still.
  std::size_t last = ResidentBytes();
  for (int still = 0, rounds = 0; still < 20 && rounds < 1200; ++rounds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::size_t now = ResidentBytes();
    still = now == last ? still + 1 : 0;
    last = now;
  }
  malloc_trim(0);
  const std::size_t after = ResidentBytes();
  std::printf("start %.6f %zu\n", reply, after > before ? after - before : 0);
  std::fflush(stdout);
  host.Disable();
  return 0;
}

StartFigures RunStartProbe(const fs::path& run_folder, int users) {
  StartFigures figures;
  std::string command = fs::read_symlink("/proc/self/exe").string() + " --start-probe '" +
                        run_folder.string() + "' " + std::to_string(users);
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return figures;
  std::size_t bytes = 0;
  figures.ok = std::fscanf(pipe, "start %lf %zu", &figures.enable_to_reply_s, &bytes) == 2;
  figures.resident_bytes = static_cast<double>(bytes);
  figures.ok = pclose(pipe) == 0 && figures.ok;
  return figures;
}

// ---- Benchmarks ----------------------------------------------------------------------------

void BM_EnableToFirstReply(benchmark::State& state) {
  Scale& scale = TheScale();
  const int users = static_cast<int>(state.range(0));
  // Nothing else may have the folder open while the probe runs.
  if (scale.enabled) scale.host.Disable();
  scale.enabled = false;
  const fs::path folder = scale.RunFolder(users);
  double memory = 0;
  for (auto _ : state) {
    StartFigures figures = RunStartProbe(folder, users);
    if (!figures.ok) {
      state.SkipWithError("the start probe failed");
      break;
    }
    state.SetIterationTime(figures.enable_to_reply_s);
    memory = figures.resident_bytes;
  }
  state.counters["rss_bytes_per_user"] = memory / users;
}

void BM_PlainMessage(benchmark::State& state) {
  Scale& scale = TheScale();
  const int users = static_cast<int>(state.range(0));
  razi::sim::SimHost& host = scale.Enabled(users);
  int i = 0;
  for (auto _ : state) {
    host.GroupMessage("g1", Sender(i), "今天天气真好啊");
    state.PauseTiming();
    host.TakeRequests();
    i = (i + 7919) % users;
    state.ResumeTiming();
  }
}

void BM_NewbieGift(benchmark::State& state) {
  Scale& scale = TheScale();
  const int users = static_cast<int>(state.range(0));
  razi::sim::SimHost& host = scale.Enabled(users);
  for (auto _ : state) {
    if (scale.next_gift >= users) {
      state.SkipWithError("every user has claimed the gift");
      break;
    }
    host.GroupMessage("g1", Sender(scale.next_gift++), "领取新手礼包");
    state.PauseTiming();
    host.TakeRequests();
    state.ResumeTiming();
  }
}

void BM_Registration(benchmark::State& state) {
  Scale& scale = TheScale();
  const int users = static_cast<int>(state.range(0));
  razi::sim::SimHost& host = scale.Enabled(users);
  for (auto _ : state) {
    const int i = scale.next_registration++;
    if (i >= users + kRegistrationReserve) {
      state.SkipWithError("out of unregistered users that had their tip");
      break;
    }
    host.GroupMessage("g1", Sender(i), "绑定" + QQ(i));
    state.PauseTiming();
    host.TakeRequests();
    state.ResumeTiming();
  }
}

// The message thread's own processor time, in seconds: a message that waited (for the
// processor on a busy machine, or for a lock) takes more wall time but no more of this.
double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The counters of a stream of timed steps: their number, p50, p99.9 and maximum of the wall
// time, how many took over 2 ms, p99.9 and maximum of the thread's processor time.
void ReportStream(benchmark::State& state, std::vector<double>& times,
                  std::vector<double>& cpu_times) {
  if (times.empty()) return;
  auto at = [](std::vector<double>& v, double q) {
    std::sort(v.begin(), v.end());
    std::size_t k = static_cast<std::size_t>(q * static_cast<double>(v.size()));
    return v[std::min(k, v.size() - 1)] * 1e6;
  };
  state.counters["messages"] = static_cast<double>(times.size());
  state.counters["over_2ms"] = static_cast<double>(
      std::count_if(times.begin(), times.end(), [](double t) { return t > 2e-3; }));
  state.counters["p50_us"] = at(times, 0.5);
  state.counters["p999_us"] = at(times, 0.999);
  state.counters["max_us"] = times.back() * 1e6;
  state.counters["p999_cpu_us"] = at(cpu_times, 0.999);
  state.counters["max_cpu_us"] = cpu_times.back() * 1e6;
}

void BM_MessagesDuringCheckpoints(benchmark::State& state) {
  Scale& scale = TheScale();
  const int users = static_cast<int>(state.range(0));
  razi::sim::SimHost& host = scale.Enabled(users);
  std::vector<double> times, cpu_times;
  // The journal stays small when checkpoints keep up with the stream.
  const fs::path journal = DataFolderOf(scale.RunFolder(users)) / GbkToUtf8("写入日志.dat");
  std::uintmax_t journal_most = 0;
  for (auto _ : state) {
    times.clear();
    cpu_times.clear();
    const Clock::time_point end =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(StreamSeconds()));
    int i = 0;
    double total = 0;
    while (Clock::now() < end) {
      const double cpu_start = ThreadSeconds();
      const Clock::time_point start = Clock::now();
      host.GroupMessage("g1", Sender(i), "今天天气真好啊");
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      cpu_times.push_back(ThreadSeconds() - cpu_start);
      host.TakeRequests();
      times.push_back(took);
      total += took;
      if (times.size() % 64 == 0) {
        std::error_code error;
        const std::uintmax_t size = fs::file_size(journal, error);
        if (!error) journal_most = std::max(journal_most, size);
      }
      i = (i + 7919) % users;
    }
    state.SetIterationTime(total / static_cast<double>(times.size()));
  }
  ReportStream(state, times, cpu_times);
  state.counters["journal_max_kb"] = static_cast<double>(journal_most) / 1024.0;
}

// A computation of about a plain message's length (some 20 µs here), which no compiler folds.
std::uint64_t FixedWork(std::uint64_t seed) {
  std::uint64_t x = seed | 1;
  for (int i = 0; i < 20000; ++i) x = x * 6364136223846793005ULL + static_cast<std::uint64_t>(i);
  return x;
}

void BM_MachineDuringWrites(benchmark::State& state) {
  razi::test::TempDir dir;
  const std::string file = dir.GbkPath() + "checkpoint-like.ini";
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    const std::string bytes(48u << 20, 'x');  // about one large file of a 1M-user folder
    while (!stop) razi::platform::WriteFileAtomic(file, bytes);
  });
  std::vector<double> times, cpu_times;
  std::uint64_t sink = 0;
  for (auto _ : state) {
    const Clock::time_point end =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(StreamSeconds()));
    double total = 0;
    while (Clock::now() < end) {
      const double cpu_start = ThreadSeconds();
      const Clock::time_point start = Clock::now();
      sink += FixedWork(sink + times.size());
      const double took = std::chrono::duration<double>(Clock::now() - start).count();
      cpu_times.push_back(ThreadSeconds() - cpu_start);
      times.push_back(took);
      total += took;
    }
    state.SetIterationTime(total / static_cast<double>(times.size()));
  }
  stop = true;
  writer.join();
  benchmark::DoNotOptimize(sink);
  ReportStream(state, times, cpu_times);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--start-probe") {
    return StartProbe(argv[2], std::atoi(argv[3]));
  }
  const int most = MaxUsers();
  std::vector<int> sizes;
  for (int users : {1000, 10000, 100000, 1000000}) {
    if (users <= most) sizes.push_back(users);
  }
  if (sizes.empty()) sizes.push_back(std::max(most, kGrownUsers));
  // Registered size by size, in order: each size's folder is made once.
  for (int users : sizes) {
    benchmark::RegisterBenchmark("BM_EnableToFirstReply", BM_EnableToFirstReply)
        ->Arg(users)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlainMessage", BM_PlainMessage)
        ->Arg(users)
        ->Unit(benchmark::kMicrosecond);
    // Each claim by a user who has not claimed yet, each registration a first one.
    benchmark::RegisterBenchmark("BM_NewbieGift", BM_NewbieGift)
        ->Arg(users)
        ->Iterations(std::min(users / 5, 2000))
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_Registration", BM_Registration)
        ->Arg(users)
        ->Iterations(2000)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_MessagesDuringCheckpoints", BM_MessagesDuringCheckpoints)
        ->Arg(users)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("BM_MachineDuringWrites", BM_MachineDuringWrites)
      ->Iterations(1)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
