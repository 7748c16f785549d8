// A plain blocking wait of the handler thread, replaceable so that no test waits for real.
#pragma once

#include <cstdint>
#include <functional>

namespace razi {

// Blocks the calling thread for the given milliseconds. When the environment variable
// RAZI_WAIT_LOG names a file, the wait is only written to that file (one line of decimal
// milliseconds), for checks that drive the built plugin from outside.
void WaitMilliseconds(std::int64_t milliseconds);

// Installs a wait that replaces the real one (tests inside the program); an empty function
// restores it. Returns the one installed before.
using WaitFunction = std::function<void(std::int64_t milliseconds)>;
WaitFunction ReplaceWait(WaitFunction wait);

}  // namespace razi
