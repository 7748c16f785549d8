/*
 * Creates a uniquely named folder under the system's temporary folder and removes it with its
 * contents on destruction. The helpers read and write whole files byte for byte and turn UTF-8 or
 * GBK texts into paths. FolderTree takes a snapshot of a folder as a map from relative path to
 * file bytes.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/platform.h"

namespace razi::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  // Draws random names until create_directory reports a new folder, so an existing folder with the
  // same name is never reused.
  for (;;) {
    std::ostringstream name;
    name << "razi-test-" << std::hex << rng();
    path_ = std::filesystem::temp_directory_path() / name.str();
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Removal errors, such as a file still held open, are ignored so that the destructor never
  // throws.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::GbkPath() const {
  return platform::Utf8ToGbk(path_.string()) + platform::kPathSeparator;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // Building from a u8string makes the bytes read as UTF-8 on every platform.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::filesystem::path PathFromGbk(std::string_view gbk) {
  return PathFromUtf8(platform::GbkToUtf8(gbk));
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::map<std::string, std::string> FolderTree(const std::filesystem::path& root,
                                              std::string_view skip) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  const fs::path skipped = skip.empty() ? fs::path() : PathFromUtf8(skip);
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    // Only a folder of the skipped name directly under root is pruned; deeper folders of that name
    // are kept.
    if (it.depth() == 0 && it->is_directory() && !skip.empty() &&
        it->path().filename() == skipped) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) {
      // Keys use "/" between folders whatever the platform, for example "sub/a.ini".
      const std::u8string name = fs::relative(it->path(), root).generic_u8string();
      files[std::string(name.begin(), name.end())] = ReadFileBytes(it->path());
    }
  }
  return files;
}

}  // namespace razi::test
