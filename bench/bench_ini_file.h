// Sets one key of an INI file in a data folder on disk, for benchmarks that prepare a folder
// before the plugin starts. Texts are GBK, as the plugin names files, sections and keys.
#pragma once

#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/temp_dir.h"

namespace razi::bench {

inline void SetIni(const std::filesystem::path& data, const std::string& file,
                   const std::string& section, const std::string& key, const std::string& value) {
  const std::filesystem::path path = data / platform::GbkToUtf8(file);
  IniDocument doc = IniDocument::Parse(test::ReadFileBytes(path));
  doc.SetValue(section, key, value);
  test::WriteFileBytes(path, doc.Serialize());
}

}  // namespace razi::bench
