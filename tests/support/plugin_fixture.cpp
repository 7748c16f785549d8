#include "support/plugin_fixture.h"

#include <cstdlib>

#include "platform/platform.h"
#include "store/ini_document.h"

namespace razi::test {

namespace fs = std::filesystem;

sim::SimHost& PluginTest::Host() {
  static sim::SimHost* host = [] {
    auto* loaded = new sim::SimHost();
    std::string error;
    if (!loaded->Load(RAZI_PLUGIN_PATH, &error)) {
      ADD_FAILURE() << error;
    }
    return loaded;
  }();
  return *host;
}

void PluginTest::SetUp() {
  setenv("RAZI_RUN_DIR", run_dir_.Path().c_str(), 1);
  Host().OverrideContext(std::nullopt);
  Host().ResetAnswers();
  // Tests read the data files right after an export returns, so the store writes its files back
  // at the end of every export (after appending the export's journal record) instead of a
  // moment later on its own thread.
  fs::create_directories(DataDir());
  WriteFileBytes(DataDir() / Utf8("机器设置.ini"), "[存储设置]\r\n写回延迟毫秒=0\r\n");
  plugin_info_ = Host().Initialize();
  Host().Enable();
  // No test reaches the internet: every web service points at a closed local port unless the
  // test starts a fake service and points the services at it.
  PointServicesAt("http://127.0.0.1:1");
  Host().TakeRequests();
}

void PluginTest::TearDown() {
  Host().OverrideContext(std::nullopt);
  Host().TakeRequests();
  unsetenv("RAZI_RUN_DIR");
}

std::filesystem::path PluginTest::DataDir() const {
  return run_dir_.Path() / "plugin_data" / "razi";
}

std::string PluginTest::Ini(const std::string& file, const std::string& section,
                            const std::string& key) const {
  return IniDocument::Parse(ReadFileBytes(DataDir() / Utf8(file))).Value(section, key, "<none>");
}

void PluginTest::SetIni(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) const {
  const fs::path path = DataDir() / Utf8(file);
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
  return fs::exists(DataDir() / Utf8(file));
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
