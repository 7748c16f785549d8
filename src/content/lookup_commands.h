// The lookup commands (slot "查询命令" of the group chain): translation, weather, horoscope,
// hero ranking, fuel prices, name statistics, recipes, daily texts, a few picture lookups, and
// the chat answer for messages that begin with "*".
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi::content {

// Tests every lookup command in order. A matching command runs to its end and the tests go on,
// except that a prompt for a missing argument ends the handler.
void LookupCommands(const GroupMessage& msg);

}  // namespace razi::content
