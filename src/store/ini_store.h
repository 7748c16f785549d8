// IniStore: the plugin's INI files, read and written as the Windows private-profile functions
// do, kept parsed in memory and written back atomically.
//
// "file" is a name relative to the data folder ("机器设置.ini"; a leading "\" is accepted).
// Names and values are GBK texts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace razi {

class IniStore {
 public:
  static std::string ReadValue(std::string_view file, std::string_view section,
                               std::string_view key, std::string_view default_value);
  static bool WriteValue(std::string_view file, std::string_view section, std::string_view key,
                         std::string_view value);
  static bool DeleteKey(std::string_view file, std::string_view section, std::string_view key);
  static bool DeleteSection(std::string_view file, std::string_view section);
  static void DeleteFile(std::string_view file);
  static int CountEntries(std::string_view file, std::string_view section);
  static std::vector<std::string> ListKeyNames(std::string_view file, std::string_view section);

  // Writes every changed file back to disk. Called before each export returns to the host.
  static void FlushPendingWrites();
};

}  // namespace razi
