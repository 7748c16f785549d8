// Drives the plugin through its exports inside the test program: the exports are linked into the
// test program and the substitute host loads them from it. Unlike PluginTest, the test shares the
// plugin's state, so it can script the random draws (ScriptRandomDraws) and record the plugin's
// waits (common/wait.h); no test waits for real. Each test gets a fresh run folder.
//
// Linking this fixture also makes the plugin's wait return at once in every other test of the
// program (a global test environment), so in-process tests of the handler chain never sleep.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_host.h"
#include "support/temp_dir.h"

namespace razi::test {

class InProcessPluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The substitute host with the test program's own exports loaded.
  static sim::SimHost& Host();
  std::vector<sim::Request> TakeRequests() { return Host().TakeRequests(); }
  // A group message in group "g1"; the texts of the send requests it made.
  std::vector<std::string> Say(const std::string& sender, const std::string& text);
  static std::vector<std::string> SentTexts(const std::vector<sim::Request>& requests);

  std::filesystem::path DataDir() const { return run_dir_.Path() / "plugin_data" / "razi"; }
  std::string Ini(const std::string& file, const std::string& section,
                  const std::string& key) const;
  void SetIni(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) const;
  void PointServicesAt(const std::string& base_url) const;
  void Bind(const std::string& sender, const std::string& qq) const;

  // A GBK text (a literal in a test) as a UTF-8 path component.
  static std::string Utf8(const std::string& gbk);

  // Every wait of the plugin since the test began, in milliseconds.
  std::vector<std::int64_t> waits_;
  std::function<void(std::int64_t)> previous_wait_;
  TempDir run_dir_;
};

}  // namespace razi::test
