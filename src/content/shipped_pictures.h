// The pictures the plugin carries inside its binary: the avatar frames, the emote backgrounds
// and the game pictures of the picture-material folder "图片素材". They are drawn by
// tools/pictures (scripts/make-pictures.sh) and kept in assets/pictures/.
#pragma once

#include <span>
#include <string_view>

namespace razi::content {

struct ShippedPicture {
  std::string_view name;   // file name in the picture-material folder (GBK)
  std::string_view bytes;  // the file's contents
};

// Every shipped picture (generated at build time from assets/pictures/).
std::span<const ShippedPicture> ShippedPictures();

// Creates the picture-material folder when missing and writes every shipped picture that is not
// there. A file already present is never touched: the operator may have replaced it. Returns the
// number of files written.
int WriteMissingShippedPictures();

}  // namespace razi::content
