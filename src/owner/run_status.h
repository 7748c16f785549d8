// The run status report of the owner command "运行状态": running time, processor, memory and
// disk figures of the machine, today's and all-time usage counters, the time and a one-liner.
#pragma once

#include <cstdint>
#include <string>

namespace razi {

// The report text; reads the store and the machine each time.
std::string RunStatusText();

// "1天2时5秒": days, hours, minutes and seconds, each left out when 0 (empty for 0 seconds).
std::string RunningTimeText(std::int64_t seconds);

// The machine's processor load in percent since the last reading; the first reading of the
// process waits 800 ms (through DelayPumping) for its second sample. -1 when it cannot be read.
int ProcessorLoadPercent();
// Physical memory in use, in percent; -1 when it cannot be read.
int MemoryLoadPercent();
// Free space of the system drive in whole gigabytes (rounded); 0 when it cannot be read.
std::int64_t FreeDiskGigabytes();
// Seconds since the plugin was enabled, by the local clock.
std::int64_t RunningSeconds();

// Forgets the kept processor sample (tests).
void ResetProcessorSample();

}  // namespace razi
