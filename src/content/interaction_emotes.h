// Emotes aimed at another user: "吃", "捣", "咬", "摸", "冰淇淋", "亲" and "牵".
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

void SendInteractionEmote(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
