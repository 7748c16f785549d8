// DelayPumping: the wait of the meditation game and the usage tip. The thread keeps dispatching
// its window messages while it waits (see platform::WaitPumpingMessages).
#pragma once

#include <cstdint>
#include <functional>

namespace razi {

// Units of DelayPumping.
enum DelayUnit : int { kMilliseconds = 0, kSeconds = 1, kMinutes = 2, kHours = 3 };

// Waits `amount` units (an unknown unit counts as milliseconds); always true.
bool DelayPumping(std::int64_t amount, int unit);

// The wait itself, in milliseconds. Tests install one that records the wait instead of waiting;
// an empty function restores the real wait. Returns the wait that was installed before.
using DelayWait = std::function<void(std::int64_t milliseconds)>;
DelayWait ReplaceDelayWait(DelayWait wait);

}  // namespace razi
