// The mini-game slot of the handler chain: hands every message to the games in turn.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

void GameDispatcher(const GroupMessage& message);

}  // namespace razi
