#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>

#include "platform/platform.h"

namespace razi::test {

TempDir::TempDir() {
  std::random_device seed;
  std::mt19937_64 rng(seed());
  for (;;) {
    std::ostringstream name;
    name << "razi-test-" << std::hex << rng();
    path_ = std::filesystem::temp_directory_path() / name.str();
    if (std::filesystem::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::GbkPath() const {
  return platform::Utf8ToGbk(path_.string()) + platform::kPathSeparator;
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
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

}  // namespace razi::test
