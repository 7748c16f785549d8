// Stopwatch: the process-wide table of named timers used to log processing times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace razi {

// Starts (or restarts) the named timer; an empty name means "耗时".
void StopwatchStart(std::string_view name);
// Elapsed time of the named timer as text, for example "1分1秒500.25毫秒"; empty when the
// name was never started.
std::string StopwatchElapsed(std::string_view name);
// Elapsed milliseconds of the named timer; nullopt when the name was never started.
std::optional<double> StopwatchMilliseconds(std::string_view name);
// The text form of an elapsed time in milliseconds (whole days are dropped).
std::string FormatElapsed(double ms);

}  // namespace razi
