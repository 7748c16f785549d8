// The day and month rollover: the first handler of every group message deletes the day's files
// when the day of the month changed and the month's files when the month changed.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

void DailyRollover(const GroupMessage& message);

}  // namespace razi
