#include "support/plugin_fixture.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/environment.h"

namespace razi::test {

namespace fs = std::filesystem;

namespace {
// The plugin library (UTF-8 path): on Windows razi.dll beside the test program, wherever the
// build folder is seen from (Wine sees the build machine's folders under a drive letter).
std::string PluginPath() {
#if defined(_WIN32)
  std::wstring exe(32768, L'\0');
  exe.resize(GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size())));
  return Utf8Path(fs::path(exe).parent_path() / "razi.dll");
#else
  return RAZI_PLUGIN_PATH;
#endif
}
}  // namespace

sim::SimHost& PluginTest::Host() {
  static sim::SimHost* host = [] {
    auto* loaded = new sim::SimHost();
    std::string error;
    if (!loaded->Load(PluginPath(), &error)) {
      ADD_FAILURE() << error;
    }
    return loaded;
  }();
  return *host;
}

void PluginTest::SetUp() {
  SetEnv("RAZI_RUN_DIR", run_dir_.Path());
  Host().OverrideContext(std::nullopt);
  Host().ResetAnswers();
  // Tests read the data files right after an export returns, so the store writes its files back
  // at the end of every export (after appending the export's journal record) instead of a
  // moment later on its own thread.
  fs::create_directories(DataDir());
  WriteFileBytes(DataDir() / PathFromGbk("机器设置.ini"), "[存储设置]\r\n写回延迟毫秒=0\r\n");
  plugin_info_ = Host().Initialize();
  Host().Enable();
  // No test reaches the internet: every web service points at a closed local port unless the
  // test starts a fake service and points the services at it.
  PointServicesAt("http://127.0.0.1:1");
  Host().TakeRequests();
}

void PluginTest::StartOnEmptyRunFolder() {
  empty_run_dir_.emplace();
  SetEnv("RAZI_RUN_DIR", empty_run_dir_->Path());
  plugin_info_ = Host().Initialize();
}

void PluginTest::TearDown() {
  Host().OverrideContext(std::nullopt);
  Host().TakeRequests();
  // The plugin writes its files back and lets go of the data folder's lock file before the
  // folder is removed: Windows removes no file that is still open, nor the folder holding it.
  Host().Disable();
  UnsetEnv("RAZI_RUN_DIR");
}

std::filesystem::path PluginTest::DataDir() const {
  return (empty_run_dir_ ? empty_run_dir_->Path() : run_dir_.Path()) / "plugin_data" / "razi";
}

std::string PluginTest::Ini(const std::string& file, const std::string& section,
                            const std::string& key) const {
  return IniDocument::Parse(ReadFileBytes(DataDir() / PathFromGbk(file)))
      .Value(section, key, "<none>");
}

void PluginTest::SetIni(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) const {
  const fs::path path = DataDir() / PathFromGbk(file);
  IniDocument doc = IniDocument::Parse(ReadFileBytes(path));
  doc.SetValue(section, key, value);
  WriteFileBytes(path, doc.Serialize());
}

void PluginTest::PointServicesAt(const std::string& base_url) const {
  SetIni("机器设置.ini", "接口地址", "全部", base_url);
}

void PluginTest::Bind(const std::string& sender, const std::string& qq) const {
  SetIni("用户绑定QQ.ini", "绑定的QQ", sender, qq);
  SetIni("用户是否绑定.ini", "绑定QQ", qq, "已绑定");
  SetIni("用户使用提示.ini", "提示", qq, "假");
}

bool PluginTest::DataFileExists(const std::string& file) const {
  return fs::exists(DataDir() / PathFromGbk(file));
}

std::string PluginTest::Utf8(const std::string& gbk) { return platform::GbkToUtf8(gbk); }

std::vector<std::string> PluginTest::SentTexts(const std::vector<sim::Request>& requests) {
  std::vector<std::string> texts;
  for (const auto& request : requests) {
    if (request.code == 34 && request.fields.size() > 3) texts.push_back(request.fields[3]);
  }
  return texts;
}

}  // namespace razi::test
