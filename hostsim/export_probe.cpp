// Calls each of the plugin's eleven exports the way a 32-bit host does and checks the calling
// convention of each call: an export must remove its own arguments from the stack (stdcall), and
// the plugin must call the host's request entry correctly whether that entry removes its argument
// (stdcall) or leaves it to the caller (cdecl). Prints one table row per call and exits 0 when
// every row is "ok".
//
//   razi-export-probe.exe razi.dll
//
// The run folder is "probe-run" in the current folder; every web service points at a closed local
// port, so nothing leaves the machine.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace {

using Text = const char*;

// The requests each entry received, as the plugin made them.
std::vector<std::string> g_stdcall_requests;
std::vector<std::string> g_cdecl_requests;

#if defined(__i386__)
#define RAZI_PROBE_STDCALL __attribute__((stdcall))
#define RAZI_PROBE_CDECL __attribute__((cdecl))
#else
#define RAZI_PROBE_STDCALL
#define RAZI_PROBE_CDECL
#endif

RAZI_PROBE_STDCALL const char* StdcallEntry(const char* request) {
  g_stdcall_requests.emplace_back(request == nullptr ? "" : request);
  return "";
}

RAZI_PROBE_CDECL const char* CdeclEntry(const char* request) {
  g_cdecl_requests.emplace_back(request == nullptr ? "" : request);
  return "";
}

struct CallResult {
  std::uintptr_t value = 0;
  // Bytes the stack pointer is off after the call: 0 when the function removed its arguments.
  long stack_left = 0;
};

#if defined(__i386__)
// Pushes the arguments (the last first), calls the function and measures how far the stack
// pointer is from where it was before the pushes; then puts it back. ebx, esi and edi are
// callee-saved in both conventions.
extern "C" std::uintptr_t RaziProbeCall(void* function, const std::uintptr_t* args, int count,
                                        long* stack_left);
__asm__(
    ".text\n"
    ".globl _RaziProbeCall\n"
    "_RaziProbeCall:\n"
    "  pushl %ebp\n"
    "  movl %esp, %ebp\n"
    "  pushl %ebx\n"
    "  pushl %esi\n"
    "  pushl %edi\n"
    "  movl 8(%ebp), %eax\n"
    "  movl 12(%ebp), %esi\n"
    "  movl 16(%ebp), %ecx\n"
    "  movl %esp, %edi\n"
    "1:\n"
    "  testl %ecx, %ecx\n"
    "  jz 2f\n"
    "  decl %ecx\n"
    "  pushl (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  call *%eax\n"
    "  movl %edi, %ebx\n"
    "  subl %esp, %ebx\n"
    "  movl 20(%ebp), %ecx\n"
    "  movl %ebx, (%ecx)\n"
    "  movl %edi, %esp\n"
    "  popl %edi\n"
    "  popl %esi\n"
    "  popl %ebx\n"
    "  popl %ebp\n"
    "  ret\n");

CallResult Call(FARPROC function, const std::vector<std::uintptr_t>& args) {
  CallResult result;
  result.value = RaziProbeCall(reinterpret_cast<void*>(function), args.data(),
                               static_cast<int>(args.size()), &result.stack_left);
  return result;
}
#else
// x86-64 has one calling convention; the stack is the compiler's business.
CallResult Call(FARPROC function, const std::vector<std::uintptr_t>& args) {
  using T = std::uintptr_t;
  CallResult result;
  void* f = reinterpret_cast<void*>(function);
  switch (args.size()) {
    case 1:
      result.value = reinterpret_cast<T (*)(T)>(f)(args[0]);
      break;
    case 4:
      result.value = reinterpret_cast<T (*)(T, T, T, T)>(f)(args[0], args[1], args[2], args[3]);
      break;
    case 5:
      result.value =
          reinterpret_cast<T (*)(T, T, T, T, T)>(f)(args[0], args[1], args[2], args[3], args[4]);
      break;
    case 6:
      result.value = reinterpret_cast<T (*)(T, T, T, T, T, T)>(f)(args[0], args[1], args[2],
                                                                  args[3], args[4], args[5]);
      break;
    case 7:
      result.value = reinterpret_cast<T (*)(T, T, T, T, T, T, T)>(f)(
          args[0], args[1], args[2], args[3], args[4], args[5], args[6]);
      break;
    default:
      std::abort();
  }
  return result;
}
#endif

std::uintptr_t Arg(const std::string& text) {
  return reinterpret_cast<std::uintptr_t>(text.c_str());
}

void WriteGbkFile(const std::filesystem::path& path, const std::string& utf8) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << razi::platform::Utf8ToGbk(utf8);
}

int g_failures = 0;

void Row(const char* what, const char* convention, const CallResult& call, bool requests_ok,
         const char* detail) {
  const bool ok = call.stack_left == 0 && requests_ok;
  if (!ok) ++g_failures;
  std::printf("%-4s | %-24s | %-7s | stack left %3ld bytes | %s\n", ok ? "ok" : "FAIL", what,
              convention, call.stack_left, detail);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: razi-export-probe.exe razi.dll\n");
    return 2;
  }
  namespace fs = std::filesystem;
  const fs::path run = fs::current_path() / "probe-run";
  const fs::path data = run / "plugin_data" / "razi";
  std::error_code ignored;
  fs::remove_all(run, ignored);
  fs::create_directories(data);
  WriteGbkFile(data / L"机器设置.ini",
               "[接口地址]\r\n全部=http://127.0.0.1:1\r\n[存储设置]\r\n写回延迟毫秒=0\r\n");
  WriteGbkFile(data / L"用户绑定QQ.ini", "[绑定的QQ]\r\nu1=123456\r\n");
  WriteGbkFile(data / L"用户使用提示.ini", "[提示]\r\n123456=假\r\n");
  _putenv_s("RAZI_RUN_DIR", run.string().c_str());
  _putenv_s("RAZI_PANEL_BROWSER", "off");

  HMODULE plugin = LoadLibraryA(argv[1]);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load %s (error %lu)\n", argv[1], GetLastError());
    return 1;
  }
  auto resolve = [&](const char* utf8_name) {
    const std::string gbk = razi::platform::Utf8ToGbk(utf8_name);
    FARPROC function = GetProcAddress(plugin, gbk.c_str());
    if (function == nullptr) {
      std::printf("FAIL | %s is not exported\n", utf8_name);
      ++g_failures;
    }
    return function;
  };
  FARPROC initialize = resolve("Bee_初始化");
  FARPROC enable = resolve("Bee_插件被启用");
  FARPROC disable = resolve("Bee_插件被禁用");
  FARPROC unload = resolve("Bee_插件被卸载");
  FARPROC settings = resolve("Bee_插件设置");
  FARPROC group = resolve("Bee_收到群聊消息");
  FARPROC private_message = resolve("Bee_收到私聊消息");
  FARPROC normal_event = resolve("Bee_收到通常事件");
  FARPROC channel_message = resolve("Bee_收到频道消息");
  FARPROC channel_direct = resolve("Bee_收到频道私信");
  FARPROC channel_event = resolve("Bee_收到频道事件");
  if (g_failures > 0) return 1;

  std::printf("%-4s | %-24s | %-7s | %-21s | %s\n", "", "export", "entry", "stack", "detail");
  const std::string empty;
  auto context = [](const void* entry, int id) {
    return "{\"api\":" + std::to_string(reinterpret_cast<std::uintptr_t>(entry)) +
           ",\"plugin_id\":\"razi\",\"msg_id\":\"m" + std::to_string(id) + "\",\"event_id\":\"e" +
           std::to_string(id) + "\"}";
  };

  const CallResult init = Call(initialize, {Arg(empty)});
  const std::string info = init.value == 0 ? "" : reinterpret_cast<const char*>(init.value);
  Row("Bee_初始化", "-", init, info.find("razi") != std::string::npos, "returns the plugin record");
  Row("Bee_插件被启用", "-", Call(enable, {Arg(empty)}), true, "returns");

  // The same group message through each kind of host entry: the plugin must reach both, and
  // leave the stack as it found it either way.
  const std::string group_id = "10001";
  for (int round = 0; round < 2; ++round) {
    const bool use_stdcall = round == 0;
    auto& received = use_stdcall ? g_stdcall_requests : g_cdecl_requests;
    const std::size_t before = received.size();
    const void* entry = use_stdcall ? reinterpret_cast<const void*>(&StdcallEntry)
                                    : reinterpret_cast<const void*>(&CdeclEntry);
    const std::string ctx = context(entry, 10 + round);
    // An unbound member binding a number: the plugin answers with a text message.
    const std::string sender = use_stdcall ? "u5" : "u6";
    const std::string text = razi::platform::Utf8ToGbk(use_stdcall ? "绑定654321" : "绑定765432");
    // Several calls in a row: a host entry called with the wrong convention would move the
    // stack a little further each time.
    CallResult worst;
    for (int i = 0; i < 3; ++i) {
      CallResult call = Call(group, {Arg(ctx), Arg(group_id), Arg(sender), Arg(text), Arg(empty)});
      if (call.stack_left != 0) worst = call;
    }
    Row("Bee_收到群聊消息", use_stdcall ? "stdcall" : "cdecl", worst, received.size() > before,
        (std::to_string(received.size() - before) + " requests reached the entry").c_str());
    const std::string private_ctx = context(entry, 20 + round);
    const std::size_t before_private = received.size();
    const std::string private_text = razi::platform::Utf8ToGbk("菜单");
    CallResult call =
        Call(private_message, {Arg(private_ctx), Arg(sender), Arg(private_text), Arg(empty)});
    Row("Bee_收到私聊消息", use_stdcall ? "stdcall" : "cdecl", call,
        received.size() >= before_private, "returns");
    const std::string event_ctx = context(entry, 30 + round);
    const std::string type = "FRIEND_ADD";
    call = Call(normal_event,
                {Arg(event_ctx), Arg(sender), Arg(empty), Arg(empty), Arg(type), Arg(empty)});
    Row("Bee_收到通常事件", use_stdcall ? "stdcall" : "cdecl", call, true, "returns");
  }
  Row("Bee_收到频道消息", "-", Call(channel_message, {0, 0, 0, 0, 0, 0}), true, "returns");
  Row("Bee_收到频道私信", "-", Call(channel_direct, {0, 0, 0, 0, 0, 0}), true, "returns");
  Row("Bee_收到频道事件", "-", Call(channel_event, {0, 0, 0, 0, 0, 0, 0}), true, "returns");
  Row("Bee_插件设置", "-", Call(settings, {Arg(empty)}), true, "opens the panel");
  Row("Bee_插件被禁用", "-", Call(disable, {Arg(empty)}), true, "returns");
  Row("Bee_插件被卸载", "-", Call(unload, {Arg(empty)}), true, "returns");
  FreeLibrary(plugin);
  std::printf("%s: %d calls failed\n", g_failures == 0 ? "ok" : "FAILED", g_failures);
  return g_failures == 0 ? 0 : 1;
}
