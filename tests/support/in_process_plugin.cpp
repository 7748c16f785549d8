#include "support/in_process_plugin.h"
#include "common/wait.h"

#include <cstdlib>

#include "common/random.h"
#include "games/delay_pumping.h"
#include "host/plugin.h"
#include "pipeline/current_context.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "store/ini_document.h"
#include "store/ini_store.h"
#include "support/environment.h"
#include "web/network_clock.h"

namespace razi::test {

namespace {
// No test of this program waits for real: every test that runs the plugin's core in this process
// (the handler chain included) gets a wait that returns at once, unless it installs its own.
class NoRealWaits : public ::testing::Environment {
 public:
  void SetUp() override {
    ReplaceWait([](std::int64_t) {});
  }
};
[[maybe_unused]] ::testing::Environment* const kNoRealWaits =
    ::testing::AddGlobalTestEnvironment(new NoRealWaits);

// The host context of the message handled last, and the lines the plugin keeps for the host's
// log until it has a context, are process-wide: a test that handled a message leaves its context
// to the next test's log lines, and a test that starts the plugin and sends no message leaves its
// start-up lines for whichever test sets a context next. Every test starts as a fresh process
// does, with neither.
class FreshLogState : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    SetCurrentContext("");
    DiscardKeptLogLines();
  }
};
[[maybe_unused]] const bool kFreshLogState = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogState);
  return true;
}();
}  // namespace

sim::SimHost& InProcessPluginTest::Host() {
  static sim::SimHost* host = [] {
    auto* loaded = new sim::SimHost();
    std::string error;
    if (!loaded->Load("", &error)) ADD_FAILURE() << error;
    return loaded;
  }();
  return *host;
}

void InProcessPluginTest::SetUp() {
  IniStore::ResetCache();
  ResetNetworkClock();
  SetEnv("RAZI_RUN_DIR", run_dir_.Path());
  previous_wait_ = ReplaceWait([this](std::int64_t ms) { waits_.push_back(ms); });
  Host().OverrideContext(std::nullopt);
  Host().ResetAnswers();
  // Files are written back at the end of every export (after its journal record), so a test
  // reads on disk what the export left.
  std::filesystem::create_directories(DataDir());
  WriteFileBytes(DataDir() / PathFromGbk("机器设置.ini"), "[存储设置]\r\n写回延迟毫秒=0\r\n");
  Host().Initialize();
  Host().Enable();
  // Every web service at a closed local port unless the test points them elsewhere.
  PointServicesAt("http://127.0.0.1:1");
  Host().TakeRequests();
}

void InProcessPluginTest::TearDown() {
  Host().OverrideContext(std::nullopt);
  Host().TakeRequests();
  Host().Disable();
  ScriptRandomDraws({});
  ReplaceWait(previous_wait_);
  SetCurrentContext("");
  IniStore::ResetCache();
  ResetNetworkClock();
  SetDataDir("");
  UnsetEnv("RAZI_RUN_DIR");
}

std::string InProcessPluginTest::Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

std::vector<std::string> InProcessPluginTest::Say(const std::string& sender,
                                                  const std::string& text) {
  Host().GroupMessage("g1", sender, text);
  return SentTexts(TakeRequests());
}

std::vector<std::string> InProcessPluginTest::SentTexts(const std::vector<sim::Request>& requests) {
  std::vector<std::string> texts;
  for (const auto& request : requests)
    if (request.code == 34 && request.fields.size() > 3) texts.push_back(request.fields[3]);
  return texts;
}

std::string InProcessPluginTest::Ini(const std::string& file, const std::string& section,
                                     const std::string& key) const {
  return IniDocument::Parse(ReadFileBytes(DataDir() / PathFromGbk(file)))
      .Value(section, key, "<none>");
}

void InProcessPluginTest::SetIni(const std::string& file, const std::string& section,
                                 const std::string& key, const std::string& value) const {
  const auto path = DataDir() / PathFromGbk(file);
  IniDocument doc = IniDocument::Parse(ReadFileBytes(path));
  doc.SetValue(section, key, value);
  WriteFileBytes(path, doc.Serialize());
}

void InProcessPluginTest::PointServicesAt(const std::string& base_url) const {
  SetIni("机器设置.ini", "接口地址", "全部", base_url);
}

void InProcessPluginTest::Bind(const std::string& sender, const std::string& qq) const {
  SetIni("用户绑定QQ.ini", "绑定的QQ", sender, qq);
  SetIni("用户是否绑定.ini", "绑定QQ", qq, "已绑定");
}

}  // namespace razi::test
