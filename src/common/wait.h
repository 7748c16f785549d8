// The one wait of the plugin: every pause of the handler thread (the meditation game, the usage
// tip, the processor sample of the run status, the drawing service's working time) goes through
// WaitMilliseconds, and tests replace it so that none of them waits for real.
#pragma once

#include <cstdint>
#include <functional>

namespace razi {

// Waits the given milliseconds on the calling thread (nothing for 0 or less). On Windows the
// thread's window messages keep being dispatched meanwhile (platform::WaitPumpingMessages).
void WaitMilliseconds(std::int64_t milliseconds);

// Installs a wait that replaces the real one; an empty function restores it. Returns the one
// installed before.
using WaitFunction = std::function<void(std::int64_t milliseconds)>;
WaitFunction ReplaceWait(WaitFunction wait);

}  // namespace razi
