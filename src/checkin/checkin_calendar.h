// "月历" (+ an optional month): the member's check-in calendar of the month as a picture.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// True when the message was the calendar command (answered); false for any other message.
bool CheckInCalendar(const GroupMessage& message);

}  // namespace razi
