// A fresh folder under the system's temporary folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace razi::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The folder as the plugin names paths: GBK, with a trailing separator.
  std::string GbkPath() const;

 private:
  std::filesystem::path path_;
};

// A path from a UTF-8 text. (On Windows std::filesystem takes a narrow text in the C runtime's
// code page, not as UTF-8, and the plugin's files have Chinese names.)
std::filesystem::path PathFromUtf8(std::string_view utf8);
// A path from a GBK text, such as a file name written in a test.
std::filesystem::path PathFromGbk(std::string_view gbk);

// Reads a whole file (empty when missing).
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, const std::string& bytes);
// Every file under a folder by its path relative to it ("/" between folders, UTF-8), with its
// bytes; `skip` names a top-level folder (UTF-8) left out.
std::map<std::string, std::string> FolderTree(const std::filesystem::path& root,
                                              std::string_view skip = {});

}  // namespace razi::test
