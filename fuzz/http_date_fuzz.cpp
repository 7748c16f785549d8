// The HTTP date parser and the calendar arithmetic: a parsed instant is a real date that comes
// back to the same instant, and any 64-bit second count gives a time of day.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "store/http_date.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto instant = razi::ParseHttpDate(text)) {
    const razi::CivilTime civil = razi::CivilFromEpoch(*instant);
    if (razi::EpochFromCivil(civil) != *instant) std::abort();
    if (civil.month < 1 || civil.month > 12 || civil.day < 1 || civil.day > 31) std::abort();
  }
  if (size >= sizeof(std::int64_t)) {
    std::int64_t seconds = 0;
    std::memcpy(&seconds, data, sizeof seconds);
    const razi::CivilTime civil = razi::CivilFromEpoch(seconds);
    if (civil.hour < 0 || civil.hour > 23 || civil.minute < 0 || civil.minute > 59 ||
        civil.second < 0 || civil.second > 59 || civil.weekday < 0 || civil.weekday > 6)
      std::abort();
    // Within the years an int holds, the arithmetic goes both ways.
    if (civil.year > std::numeric_limits<int>::min() &&
        civil.year < std::numeric_limits<int>::max() &&
        razi::EpochFromCivil(civil) != seconds)
      std::abort();
  }
  return 0;
}
