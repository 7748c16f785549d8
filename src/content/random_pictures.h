// Random pictures from the picture services: "动漫图片", "jk图片", "美女图片", "买家秀" and the
// rest.
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

// Runs the random-picture command `word` (one of the words of random_pictures.cpp).
void SendRandomPicture(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
