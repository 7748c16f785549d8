// The drift-bottle slot of the group handler chain.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Offers the message to every bottle command in turn; each acts only on its own command word.
void DriftBottles(const GroupMessage& message);

}  // namespace razi
