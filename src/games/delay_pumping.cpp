#include "games/delay_pumping.h"

#include <limits>

#include "common/wait.h"

namespace razi {
namespace {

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
  WaitMilliseconds((amount > limit ? limit : amount) * length);
  return true;
}

}  // namespace razi
