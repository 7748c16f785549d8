// Picture and emote search: "搜图" and "搜表情" followed by a keyword.
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

void SearchPicture(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
