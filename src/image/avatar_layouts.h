// The composed avatar pictures: a user's avatar combined with a template picture in one of six
// fixed layouts, and the history text picture.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "image/picture.h"

namespace razi::image {

enum class AvatarLayout { kLucky, kNationalDay, kNewYear, kLike, kSingleDog, kSaltedFish };

struct LayoutLayer {
  enum Kind { kTemplate, kAvatar, kCircleAvatar, kSecondCircleAvatar } kind;
  double x, y, width, height;
};

struct LayoutSpec {
  int width;
  int height;
  std::vector<std::string_view> templates;  // file names in the picture-material folder (GBK)
  std::vector<LayoutLayer> layers;          // bottom first
};

const LayoutSpec& Layout(AvatarLayout layout);

// Draws a layout on white: the template picture's bytes and the avatar bytes (the second
// avatar is used by layouts with two avatar places). Parts that cannot be decoded stay empty.
Picture ComposeAvatar(AvatarLayout layout, std::string_view template_bytes,
                      std::string_view avatar_bytes, std::string_view second_avatar_bytes = {});

// The history text picture: 600 x 700 white, "微软雅黑" 21 points, the text at (20, 30).
Picture HistoryTextPicture(std::string_view gbk_text);

}  // namespace razi::image
