// A fresh data folder whose network clock reads one fixed "Date" from a local fake web service
// (every service points at it), for benchmarks that run bottle commands. The plugin's data folder
// points at it while it lives; the store's cache and the clock are reset on the way in and out.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"
#include "web/network_clock.h"

namespace razi::bench {

class ClockedDataFolder {
 public:
  ClockedDataFolder() {
    IniStore::ResetCache();
    ResetNetworkClock();
    test::FakeResponse clock;
    clock.headers = {{"Date", "Tue, 21 Nov 2023 06:05:30 GMT"}};
    web_.Answer("/", clock);
    SetDataDir(dir_.GbkPath() + platform::kPathSeparator);
  }
  ~ClockedDataFolder() {
    IniStore::ResetCache();
    ResetNetworkClock();
    SetDataDir("");
  }
  ClockedDataFolder(const ClockedDataFolder&) = delete;
  ClockedDataFolder& operator=(const ClockedDataFolder&) = delete;

  // The "[接口地址]" line that points every service (the clock included) at the fake.
  std::string ServiceAddresses() const { return "[接口地址]\r\n全部=" + web_.BaseUrl() + "\r\n"; }
  std::filesystem::path File(std::string_view gbk_name) const {
    return dir_.Path() / platform::GbkToUtf8(gbk_name);
  }
  void Write(std::string_view gbk_name, const std::string& text) const {
    test::WriteFileBytes(File(gbk_name), text);
  }

 private:
  test::TempDir dir_;
  test::FakeWebService web_;
};

}  // namespace razi::bench
