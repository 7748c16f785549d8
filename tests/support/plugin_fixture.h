// Drives the real plugin library through its exports on the substitute host. Each test gets a
// fresh run folder (RAZI_RUN_DIR) and an initialised, enabled plugin.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_host.h"
#include "support/temp_dir.h"

namespace razi::test {

class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The substitute host with the plugin loaded (one per test program).
  static sim::SimHost& Host();
  // The plugin's data folder of this test (UTF-8 path).
  std::filesystem::path DataDir() const;
  // The requests made since the last call, and only those.
  std::vector<sim::Request> TakeRequests() { return Host().TakeRequests(); }
  // The texts of the send requests (code 34) among `requests`, in order.
  static std::vector<std::string> SentTexts(const std::vector<sim::Request>& requests);

  // A value of a data file as the plugin left it on disk ("<none>" when missing).
  std::string Ini(const std::string& file, const std::string& section,
                  const std::string& key) const;
  // Edits a data file on disk, as an operator would while the bot runs.
  void SetIni(const std::string& file, const std::string& section, const std::string& key,
              const std::string& value) const;
  bool DataFileExists(const std::string& file) const;
  // Sets "全部" of the service addresses: every web service at that base address.
  void PointServicesAt(const std::string& base_url) const;
  // Binds a sender to a QQ number as a finished binding leaves it, for a member who already had
  // the one-time usage tip (which the chain sends after a 10-second wait).
  void Bind(const std::string& sender, const std::string& qq) const;
  // A GBK text (a literal in a test) as a UTF-8 path component.
  static std::string Utf8(const std::string& gbk);
  // Starts the plugin again on a run folder with nothing in it, as a new install is started;
  // DataDir() and the file helpers follow it. The end of the test flushes its files.
  void StartOnEmptyRunFolder();

  TempDir run_dir_;
  std::optional<TempDir> empty_run_dir_;
  std::string plugin_info_;
};

}  // namespace razi::test
