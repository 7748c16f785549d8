// DelayPumping: the wait of the meditation game, the usage tip and the run status, in units.
// The wait itself is the plugin's one replaceable wait (common/wait.h).
#pragma once

#include <cstdint>

namespace razi {

// Units of DelayPumping.
enum DelayUnit : int { kMilliseconds = 0, kSeconds = 1, kMinutes = 2, kHours = 3 };

// Waits `amount` units (an unknown unit counts as milliseconds) through WaitMilliseconds; always
// true.
bool DelayPumping(std::int64_t amount, int unit);

}  // namespace razi
