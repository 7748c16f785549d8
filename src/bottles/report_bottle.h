// Reporting a bottle ("举报漂流瓶" + number, or alone for the bottle picked last): one report per
// member and bottle, never one's own; at the threshold of "附加设置.ini" [漂流瓶] "举报移出次数"
// the bottle leaves the sea for the review queue and the owner and the author get a notice.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Does nothing unless the cleaned text is the command word, alone or followed by a number
// (ASCII letters and digits).
void ReportBottle(const GroupMessage& message);

}  // namespace razi
