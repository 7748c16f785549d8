// NetworkNow: China time (UTC+8) read from the "Date" header of the time service.
//
// A reading is kept against the steady clock and the service is asked again only when the
// reading is older than "机器设置.ini" [网络时间] "缓存秒数" seconds (default 60; 0 asks every
// time), so a message does not wait for a web request each time the clock is read. A failed ask
// is not repeated for 10 seconds (or the kept seconds when fewer; with 0, every time): meanwhile
// there is no reading, as if the service had failed again.
#pragma once

#include <optional>

#include "store/date_time_text.h"

namespace razi {

// The current China time, or nullopt when no reading can be had (service unreachable, no
// "Date" header or one that is not an HTTP date).
std::optional<DateTime> NetworkNow();
// The moment to stamp on stored records: NetworkNow, or the local clock taken as UTC and moved
// to UTC+8 when there is no network reading.
DateTime StampNow();

// Forgets the kept reading (tests, and a changed service address is noticed by itself).
void ResetNetworkClock();

}  // namespace razi
