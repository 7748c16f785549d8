// A fresh data folder per test, with the store's cache emptied before and after.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/temp_dir.h"

namespace razi::test {

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IniStore::ResetCache();
    SetDataDir(dir_.GbkPath());
  }
  void TearDown() override {
    IniStore::ResetCache();
    SetDataDir("");
  }
  // Path of a data file named in GBK.
  std::filesystem::path File(const std::string& gbk_name) const {
    return dir_.Path() / PathFromGbk(gbk_name);
  }
  std::string Disk(const std::string& gbk_name) const { return ReadFileBytes(File(gbk_name)); }
  void Put(const std::string& gbk_name, const std::string& bytes) const {
    WriteFileBytes(File(gbk_name), bytes);
  }

  TempDir dir_;
};

}  // namespace razi::test
