// The last handler of the chain: counts every handled message for the usage statistics and sends
// each user's one-time usage tip.
#pragma once

#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

void UsageTips(const GroupMessage& message);

// One of the 22 usage tips, drawn at random.
std::string RandomTip();

}  // namespace razi
