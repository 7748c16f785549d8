/*
 * Builds the full path of a published bottle's picture file from its number, and refuses any
 * number that could escape the picture folder or name an invalid file.
 */
#include "bottles/bottle_store.h"

#include "host/plugin.h"
#include "platform/platform.h"
#include "store/ini_document.h"

namespace razi {

std::string BottlePicturePath(std::string_view number) {
  if (number.empty() || number == "." || number == "..") return {};
  for (std::size_t i = 0; i < number.size();) {
    const std::size_t n = gbk::CharLength(number, i);
    // Only single-byte characters are tested; stepping by gbk::CharLength keeps bytes inside
    // longer characters from being read as separators.
    if (n == 1) {
      const unsigned char c = static_cast<unsigned char>(number[i]);
      if (c < 0x20 || c == 0x7F ||
          std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos) {
        return {};
      }
    }
    i += n;
  }
  const std::string& dir = DataDir();
  if (dir.empty()) return {};
  std::string path = dir;
  // A separator is added only when the data folder lacks one, so no doubled separator appears.
  if (path.back() != '\\' && path.back() != '/') path += platform::kPathSeparator;
  path += kBottlePictureFolder;
  path += platform::kPathSeparator;
  path += "编号";
  path += number;
  path += ".jpg";
  return path;
}

}  // namespace razi
