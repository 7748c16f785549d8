// The last handler of the chain: counts every handled message for the usage statistics.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

void UsageTips(const GroupMessage& message);

}  // namespace razi
