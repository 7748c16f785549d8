// Checks the Windows plugin as a host would see it: loads razi.dll by its GBK export names,
// initialises it, delivers a group message and checks the requests it made. Exit code 0 when
// every check passed.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/platform.h"
#include "sim_host.h"

namespace {

int failures = 0;
int checks = 0;

void Check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  ++checks;
  if (!ok) ++failures;
}

void WriteGbkFile(const std::filesystem::path& path, const std::string& utf8) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << razi::platform::Utf8ToGbk(utf8);
}

// A run folder of its own: every web service at a closed local port (no check reaches the
// internet) and one bound member.
void PrepareRunFolder() {
  namespace fs = std::filesystem;
  const fs::path run = fs::current_path() / "wine-run";
  std::error_code ignored;
  fs::remove_all(run, ignored);
  const fs::path data = run / "plugin_data" / "razi";
  fs::create_directories(data);
  WriteGbkFile(data / L"机器设置.ini", "[接口地址]\r\n全部=http://127.0.0.1:1\r\n");
  WriteGbkFile(data / L"用户绑定QQ.ini", "[绑定的QQ]\r\nu1=123456\r\n");
  _putenv_s("RAZI_RUN_DIR", run.string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string dll = argc > 1 ? argv[1] : "razi.dll";
  PrepareRunFolder();
  razi::sim::SimHost host;
  std::string error;
  if (!host.Load(dll, &error)) {
    std::printf("FAILED: %s\n", error.c_str());
    return 1;
  }
  using razi::platform::Utf8ToGbk;
  const std::string info = Utf8ToGbk(
      R"({"name":"razi","author":"vu","ver":"1.0.4","text":"这是一个漂流瓶以及综合娱乐插件！"})");
  Check(host.Initialize(true) == info, "init with a null argument returns the plugin record");
  Check(host.Initialize(false) == info, "init again returns the same record");
  host.Enable();

  int result = host.GroupMessage("g1", "u1", Utf8ToGbk("你好 /世界"));
  Check(result == 0, "a group message from a bound member runs the handlers");
  Check(host.GroupMessage("g1", "u2", "hi") == 1, "an unbound member is stopped at the gate");
  bool logged = false;
  for (const auto& request : host.Requests()) {
    if (request.code == 1 && request.fields.size() == 4 && request.fields[1] == "razi" &&
        request.fields[2].rfind(Utf8ToGbk("消息处理耗时>"), 0) == 0 && request.fields[3].empty()) {
      logged = true;
    }
  }
  Check(logged, "the processing time is logged through the host entry");

  host.OverrideContext(std::string(R"({"plugin_id":"razi","msg_id":"m","event_id":"e"})"));
  host.TakeRequests();
  host.GroupMessage("g1", "u1", "hi");
  Check(host.Requests().empty(), "a context without api makes no request");

  Check(host.ChannelEvent("x") == 0 && host.ChannelMessage() == 0 && host.ChannelDirect() == 0,
        "channel exports return 0");
  host.Disable();
  std::printf("%d passed, %d failed\n", checks - failures, failures);
  return failures == 0 ? 0 : 1;
}
