// Checks the Windows plugin as a host would see it: loads razi.dll by its GBK export names,
// initialises it, delivers a group message and checks the requests it made. Exit code 0 when
// every check passed.
#include <cstdio>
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

}  // namespace

int main(int argc, char** argv) {
  std::string dll = argc > 1 ? argv[1] : "razi.dll";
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
  Check(result == 0, "a group message runs the handlers");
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
