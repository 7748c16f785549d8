#include "games/delay_pumping.h"

#include <limits>
#include <mutex>

#include "platform/platform.h"

namespace razi {
namespace {

std::mutex& WaitLock() {
  static std::mutex lock;
  return lock;
}

DelayWait& InstalledWait() {
  static DelayWait wait;
  return wait;
}

std::int64_t UnitLength(int unit) {
  switch (unit) {
    case kSeconds:
      return 1000;
    case kMinutes:
      return 60000;
    case kHours:
      return 3600000;
    default:
      return 1;
  }
}

}  // namespace

bool DelayPumping(std::int64_t amount, int unit) {
  const std::int64_t length = UnitLength(unit);
  // A wait too long to express is as good as forever; keep it within range instead.
  const std::int64_t limit = std::numeric_limits<std::int64_t>::max() / 10000 / length;
  const std::int64_t milliseconds = (amount > limit ? limit : amount) * length;
  DelayWait wait;
  {
    std::lock_guard guard(WaitLock());
    wait = InstalledWait();
  }
  if (wait) {
    wait(milliseconds);
  } else {
    platform::WaitPumpingMessages(milliseconds);
  }
  return true;
}

DelayWait ReplaceDelayWait(DelayWait wait) {
  std::lock_guard guard(WaitLock());
  DelayWait previous = std::move(InstalledWait());
  InstalledWait() = std::move(wait);
  return previous;
}

}  // namespace razi
