// HTTP date texts ("Date" response headers) and calendar arithmetic on epoch seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace razi {

struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int weekday = 0;  // 0 = Sunday
  bool operator==(const CivilTime&) const = default;
};

// Parses the three HTTP date forms into seconds since 1970-01-01 UTC:
//   RFC 1123  "Sun, 06 Nov 1994 08:49:37 GMT"
//   RFC 850   "Sunday, 06-Nov-94 08:49:37 GMT"
//   asctime   "Sun Nov  6 08:49:37 1994"
// Leading and trailing blanks are ignored; anything else malformed gives nullopt.
std::optional<std::int64_t> ParseHttpDate(std::string_view text);

// Any 64-bit count of seconds; a year beyond the range of int is held at the nearest end.
CivilTime CivilFromEpoch(std::int64_t seconds);
std::int64_t EpochFromCivil(const CivilTime& time);

}  // namespace razi
