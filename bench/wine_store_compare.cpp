// The store work of one plain group message at 100k users, done by razi's store (kept documents,
// one journal record per message, files written back by the checkpoint thread) and by the
// Windows profile functions on copies of the same files, in one run. Built by the windows preset
// and run under Wine by scripts/wine-store-bench.sh.
//
//   razi-wine-store-bench.exe [users] [store messages] [profile messages] [--no-background]
//   razi-wine-store-bench.exe --memory FOLDER USERS
//
// The data folder is written the way the plugin writes it after every user registered and sent
// a message today: 32-character sender ids, ten-digit QQ numbers, the day's user set beside the
// day's counters. A plain message ("今天天气真好啊") reads the sender's binding twice, the clock
// settings, the day and month of the rollover check, the menu key of the text and the user's
// usage tip, then counts the message in the lifetime and the day's counters and marks the sender
// and the group in the day's sets and the group in the broadcast list. --no-background runs the
// store without its checkpoint thread: every message then writes its files back itself.
#include <windows.h>
// After windows.h.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "store/ini_store.h"
#include "store/usage_stats.h"

namespace {

using razi::IniStore;

// ---- The data folder --------------------------------------------------------------------------

std::string Sender(int i) {
  std::string id = std::to_string(i);
  id.insert(id.begin(), 'u');
  id.resize(32, 'x');
  return id;
}
std::string QQ(int i) { return std::to_string(1000000000 + i); }

std::wstring Wide(const std::string& gbk) {
  const int n = MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(936, 0, gbk.data(), static_cast<int>(gbk.size()), wide.data(), n);
  return wide;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size();
  CloseHandle(h);
  return ok;
}

// The same through the ANSI code page, as the profile functions name files.
bool WriteAnsiBytes(const std::string& path, const std::string& bytes) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  DWORD wrote = 0;
  const bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                  wrote == bytes.size();
  CloseHandle(h);
  return ok;
}

struct DataFile {
  const char* name;
  std::string bytes;
};

// The files a plain message touches, as the plugin leaves them with `users` users.
std::vector<DataFile> MakeFolder(int users) {
  std::string settings =
      "[接口地址]\r\n网络时间=http://127.0.0.1:1\r\n"
      "[服务器人数]\r\n注册人数=" + std::to_string(users) + "\r\n"
      "[总处理消息]\r\n数量=" + std::to_string(users * 3) + "\r\n";
  std::string daily = "[今日注册]\r\n数量=" + std::to_string(users) + "\r\n" +
                      "[今日处理消息]\r\n数量=" + std::to_string(users * 2) + "\r\n" +
                      "[今日使用用户]\r\n";
  std::string bound = "[绑定的QQ]\r\n";
  std::string tips = "[提示]\r\n";
  for (int i = 0; i < users; ++i) {
    daily += Sender(i) + "=真\r\n";
    bound += Sender(i) + "=" + QQ(i) + "\r\n";
    tips += QQ(i) + "=假\r\n";
  }
  daily += "[今日使用群聊]\r\ng1=真\r\n";
  return {{"机器设置.ini", settings},
          {"当天数据删除.ini", daily},
          {"用户绑定QQ.ini", bound},
          {"用户使用提示.ini", tips},
          {"全局时间.ini", "[基础调控]\r\n时间=21\r\n月时间=11\r\n"},
          {"群发列表.ini", "[群聊列表]\r\ng1=真\r\n"}};
}

// ---- One plain message -------------------------------------------------------------------------

enum class Op { kRead, kIncrement, kWrite };
enum class Who { kNone, kSender, kQQ };

struct Step {
  Op op;
  const char* file;
  const char* section;
  const char* key;  // with `who`, the key is the sender's id or QQ instead
  Who who = Who::kNone;
  const char* value = "";
};

// The store calls of one plain group message, in the order the plugin makes them.
const Step kPlainMessage[] = {
    {Op::kRead, "用户绑定QQ.ini", "绑定的QQ", "", Who::kSender, "无"},
    {Op::kRead, "用户绑定QQ.ini", "绑定的QQ", "", Who::kSender, "无"},
    {Op::kRead, "机器设置.ini", "网络时间", "缓存秒数", Who::kNone, "60"},
    {Op::kRead, "机器设置.ini", "接口地址", "全部", Who::kNone, ""},
    {Op::kRead, "机器设置.ini", "接口地址", "网络时间", Who::kNone, ""},
    {Op::kRead, "全局时间.ini", "基础调控", "时间", Who::kNone, ""},
    {Op::kRead, "全局时间.ini", "基础调控", "时间", Who::kNone, ""},
    {Op::kRead, "全局时间.ini", "基础调控", "月时间", Who::kNone, ""},
    {Op::kRead, "全局时间.ini", "基础调控", "月时间", Who::kNone, ""},
    {Op::kRead, "机器设置.ini", "菜单配置", "今天天气真好啊", Who::kNone, ""},
    {Op::kRead, "用户使用提示.ini", "提示", "", Who::kQQ, ""},
    {Op::kIncrement, "机器设置.ini", "总处理消息", "数量"},
    {Op::kIncrement, "当天数据删除.ini", "今日处理消息", "数量"},
    {Op::kWrite, "当天数据删除.ini", "今日使用用户", "", Who::kSender, "真"},
    {Op::kWrite, "当天数据删除.ini", "今日使用群聊", "g1", Who::kNone, "真"},
    {Op::kWrite, "群发列表.ini", "群聊列表", "g1", Who::kNone, "真"},
};

std::string KeyOf(const Step& step, int user) {
  switch (step.who) {
    case Who::kSender:
      return Sender(user);
    case Who::kQQ:
      return QQ(user);
    case Who::kNone:
      break;
  }
  return step.key;
}

// Keeps the compiler from dropping reads whose result is unused.
volatile std::size_t g_sink = 0;

void StoreMessage(int user) {
  for (const Step& step : kPlainMessage) {
    const std::string key = KeyOf(step, user);
    switch (step.op) {
      case Op::kRead:
        g_sink = g_sink + IniStore::ReadValue(step.file, step.section, key, step.value).size();
        break;
      case Op::kIncrement:
        razi::AddToCounter(step.file, step.section, key);
        break;
      case Op::kWrite:
        IniStore::WriteValue(step.file, step.section, key, step.value);
        break;
    }
  }
  IniStore::Commit();  // as every export does before it returns
}

// The profile functions, called with the GBK texts as the plugin has them. They take file,
// section and key names in the ANSI code page and read the file's bytes in it too, so names and
// contents match whatever that code page is; only the file name needs the copies to be made
// through the same code page (WriteAnsiBytes). Under a Chinese locale it is GBK itself.
class Profile {
 public:
  explicit Profile(std::string folder) : folder_(std::move(folder)) {}

  std::string Read(const char* file, const char* section, const std::string& key,
                   const char* fallback) {
    const std::string path = folder_ + file;
    char buffer[10240];
    const DWORD n = GetPrivateProfileStringA(section, key.c_str(), fallback, buffer,
                                             sizeof buffer, path.c_str());
    return std::string(buffer, n);
  }

  void Write(const char* file, const char* section, const std::string& key,
             const std::string& value) {
    const std::string path = folder_ + file;
    WritePrivateProfileStringA(section, key.c_str(), value.c_str(), path.c_str());
  }

  void Message(int user) {
    for (const Step& step : kPlainMessage) {
      const std::string key = KeyOf(step, user);
      switch (step.op) {
        case Op::kRead:
          g_sink = g_sink + Read(step.file, step.section, key, step.value).size();
          break;
        case Op::kIncrement: {
          const long long value = std::atoll(Read(step.file, step.section, key, "0").c_str());
          Write(step.file, step.section, key, std::to_string(value + 1));
          break;
        }
        case Op::kWrite:
          Write(step.file, step.section, key, step.value);
          break;
      }
    }
  }

 private:
  std::string folder_;
};

// ---- Timing ------------------------------------------------------------------------------------

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) /
         static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

// Senders spread over the whole folder, as in the Linux pipeline benchmark.
int NextUser(int user, int users) { return (user + 7919) % users; }

std::string MakeFolderAt(const std::string& base, const char* name) {
  const std::string folder = base + name + "\\";
  CreateDirectoryW(Wide(folder).c_str(), nullptr);
  return folder;
}

}  // namespace

// ---- Memory ------------------------------------------------------------------------------------

// The process's committed memory (Wine reports it as the page file usage; PrivateUsage may stay
// 0 there).
double CommittedBytes() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(),
                          reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters);
  return static_cast<double>(std::max<SIZE_T>(counters.PrivateUsage, counters.PagefileUsage));
}

// The free address space of this process: in all, and the largest free range.
void FreeAddressSpace(double* total, double* largest) {
  *total = *largest = 0;
  MEMORY_BASIC_INFORMATION info{};
  for (const char* at = nullptr;
       VirtualQuery(at, &info, sizeof info) == sizeof info && info.RegionSize > 0;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State != MEM_FREE) continue;
    *total += static_cast<double>(info.RegionSize);
    *largest = std::max(*largest, static_cast<double>(info.RegionSize));
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at) break;
  }
}

// --memory: the memory razi's store takes for a data folder made as the plugin writes it (by
// razi_store_scale_bench, see scripts/wine-store-bench.sh): every data file of the folder read
// once, as the warm start and the first messages do, in a 32-bit process.
int MeasureMemory(const std::string& folder, int users) {
  constexpr double kMiB = 1024.0 * 1024.0;
  double free_total = 0, free_largest = 0;
  FreeAddressSpace(&free_total, &free_largest);
  std::printf("before: free address space %.0f MiB, largest free range %.0f MiB\n",
              free_total / kMiB, free_largest / kMiB);
  const double before = CommittedBytes();
  const DWORD start = GetTickCount();
  IniStore::SetDataFolder(folder);
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW(Wide(folder + "*.ini").c_str(), &found);
  int files = 0;
  if (find != INVALID_HANDLE_VALUE) {
    do {
      char name[MAX_PATH * 2];
      WideCharToMultiByte(936, 0, found.cFileName, -1, name, sizeof name, nullptr, nullptr);
      IniStore::ReadValue(name, "-", "-", "");
      ++files;
    } while (FindNextFileW(find, &found));
    FindClose(find);
  }
  const double after = CommittedBytes();
  FreeAddressSpace(&free_total, &free_largest);
  std::printf("users: %d, %d data files read from %s in %.1f s (emulated)\n", users, files,
              folder.c_str(), (GetTickCount() - start) / 1000.0);
  std::printf("committed memory of the kept files: %.1f MiB, %.0f bytes per user\n",
              (after - before) / kMiB, (after - before) / users);
  std::printf("after: free address space %.0f MiB, largest free range %.0f MiB\n",
              free_total / kMiB, free_largest / kMiB);
  return files > 0 ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--memory") == 0) {
    std::string folder = argv[2];
    if (folder.back() != '\\') folder += '\\';
    return MeasureMemory(folder, std::atoi(argv[3]));
  }
  int users = 100000, store_messages = 2000, profile_messages = 20;
  bool background = true;
  std::vector<int> numbers;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-background") == 0) {
      background = false;
    } else {
      numbers.push_back(std::atoi(argv[i]));
    }
  }
  if (numbers.size() > 0) users = numbers[0];
  if (numbers.size() > 1) store_messages = numbers[1];
  if (numbers.size() > 2) profile_messages = numbers[2];
  if (users < 1 || store_messages < 1 || profile_messages < 1) {
    std::fprintf(stderr, "usage: %s [users] [store messages] [profile messages] [--no-background]\n",
                 argv[0]);
    return 2;
  }

  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  char base[MAX_PATH * 2];
  WideCharToMultiByte(936, 0, temp, -1, base, sizeof base, nullptr, nullptr);
  const std::string root =
      MakeFolderAt(base, ("razi-store-compare-" + std::to_string(GetCurrentProcessId())).c_str());
  const std::string store_folder = MakeFolderAt(root, "store");
  const std::string profile_folder = MakeFolderAt(root, "profile");

  std::size_t bytes = 0;
  for (const DataFile& file : MakeFolder(users)) {
    if (!WriteBytes(store_folder + file.name, file.bytes) ||
        !WriteAnsiBytes(profile_folder + file.name, file.bytes)) {
      std::fprintf(stderr, "cannot write %s under %s (error %lu)\n", file.name, root.c_str(),
                   GetLastError());
      return 1;
    }
    bytes += file.bytes.size();
  }
  std::printf("users: %d, six data files of %.1f MiB (in %s)\n", users,
              static_cast<double>(bytes) / (1024.0 * 1024.0), root.c_str());

  // razi's store, as the running plugin has it: the files parsed by a first message.
  IniStore::SetDataFolder(store_folder);
  if (background) IniStore::StartBackground();
  StoreMessage(0);
  int user = 0;
  const LARGE_INTEGER store_start = Now();
  for (int i = 0; i < store_messages; ++i) StoreMessage(user = NextUser(user, users));
  const LARGE_INTEGER store_end = Now();
  if (background) IniStore::StopBackground();
  IniStore::FlushPendingWrites();
  const LARGE_INTEGER flushed = Now();
  const double store_each = Seconds(store_start, store_end) / store_messages;
  const double store_with_flush = Seconds(store_start, flushed) / store_messages;

  // The profile functions on the copies, also after a first message.
  Profile profile(profile_folder);
  profile.Message(0);
  user = 0;
  const LARGE_INTEGER profile_start = Now();
  for (int i = 0; i < profile_messages; ++i) profile.Message(user = NextUser(user, users));
  const LARGE_INTEGER profile_end = Now();
  const double profile_each = Seconds(profile_start, profile_end) / profile_messages;

  std::printf("store (%s): %d messages, %.4f ms per message on the message path, "
              "%.4f ms including the final write-back\n",
              background ? "journal, checkpoint thread" : "journal, no checkpoint thread",
              store_messages, store_each * 1e3, store_with_flush * 1e3);
  std::printf("profile functions (GetPrivateProfileStringA/WritePrivateProfileStringA, ANSI code "
              "page %u): %d messages, %.4f ms per message\n",
              GetACP(), profile_messages, profile_each * 1e3);
  std::printf("ratio: %.0fx on the message path, %.0fx including the final write-back\n",
              profile_each / store_each, profile_each / store_with_flush);

  // Each copy counted every message it was given (the first one included).
  const std::string counted =
      IniStore::ReadValue("当天数据删除.ini", "今日处理消息", "数量", "");
  std::printf("today's message counter: store %s (+%d), profile %s (+%d)\n", counted.c_str(),
              store_messages + 1,
              profile.Read("当天数据删除.ini", "今日处理消息", "数量", "").c_str(),
              profile_messages + 1);

  for (const DataFile& file : MakeFolder(1)) {
    DeleteFileW(Wide(store_folder + file.name).c_str());
    DeleteFileA((profile_folder + file.name).c_str());
  }
  DeleteFileW(Wide(store_folder + "写入日志.dat").c_str());
  RemoveDirectoryW(Wide(store_folder).c_str());
  RemoveDirectoryW(Wide(profile_folder).c_str());
  RemoveDirectoryW(Wide(root).c_str());
  return 0;
}
