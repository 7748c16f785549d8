// The drift-bottle slot of the group chain.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Throwing and picking, moderation, then likes, views and comments; each command checks its
// own words.
void DriftBottles(const GroupMessage& message);

}  // namespace razi
