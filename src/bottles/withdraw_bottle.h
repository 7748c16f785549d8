// Withdrawing one's own bottle ("撤回漂流瓶" + number): the author takes it out of the review
// queue, the sea and the recommended store, with its reports, its picture file and the author's
// latest published bottle kept in step. Another member's bottle is refused.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Does nothing unless the cleaned text is the command word, alone or followed by a number
// (ASCII letters and digits).
void WithdrawBottle(const GroupMessage& message);

}  // namespace razi
