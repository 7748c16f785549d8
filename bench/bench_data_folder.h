// A fresh data folder for one benchmark: the plugin's data folder points at it while it lives,
// with the store's cache emptied on the way in and out, and it is removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"

namespace razi::bench {

class DataFolder {
 public:
  DataFolder() {
    std::mt19937_64 rng(std::random_device{}());
    path_ = std::filesystem::temp_directory_path() / ("razi-bench-" + std::to_string(rng()));
    std::filesystem::create_directories(path_);
    SetDataDir(platform::Utf8ToGbk(path_.string()) + platform::kPathSeparator);
    IniStore::ResetCache();
  }
  ~DataFolder() {
    IniStore::ResetCache();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  DataFolder(const DataFolder&) = delete;
  DataFolder& operator=(const DataFolder&) = delete;

  // A file or folder of the data folder, named in GBK as the plugin names it.
  std::filesystem::path File(const std::string& gbk) const {
    return path_ / platform::GbkToUtf8(gbk);
  }
  void Write(const std::string& gbk, const std::string& bytes) const {
    std::ofstream(File(gbk), std::ios::binary) << bytes;
  }
  void MakeFolder(const std::string& gbk) const { std::filesystem::create_directories(File(gbk)); }

 private:
  std::filesystem::path path_;
};

}  // namespace razi::bench
