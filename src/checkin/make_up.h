// "补签" (+ an optional date): a make-up check-in for a missed day of the last days, bought with
// points ("附加设置.ini" [签到], checkin_settings.h). It counts the day in the history and in
// "签到总天数", restores the streak when it closes the gap before the current run, and pays no
// reward. With "补签消耗积分" at 0 (the default) the command does not exist.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// True when the message was a make-up command (answered); false for any other message.
bool MakeUpCheckIn(const GroupMessage& message);

}  // namespace razi
