/*
 * Parses the three HTTP date forms into epoch seconds and converts between epoch seconds and
 * calendar fields. ParseHttpDate splits the text into blank-separated words and picks a form by
 * the word count and the shape of the first word. It reads the fields with Number, Month and
 * ParseClock, and Finish checks the day against its month before EpochFromCivil counts the
 * seconds. CivilFromEpoch is the inverse and also derives the weekday.
 */
#include "store/http_date.h"

#include <array>
#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "store/date_time_text.h"

namespace razi {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // Counting years from March puts February last, so a leap day only ever ends a year; January and
  // February are counted in the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
}

std::optional<int> Number(std::string_view text, std::size_t min_digits, std::size_t max_digits) {
  if (text.size() < min_digits || text.size() > max_digits) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int> Month(std::string_view name) {
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    // The first letters are compared with both sides folded, the other two with the input folded
    // against the table's lower-case letters, so "nov", "NOV" and "Nov" all give 11.
    if (name.size() == 3 &&
        std::tolower(static_cast<unsigned char>(name[0])) ==
            std::tolower(static_cast<unsigned char>(kMonths[i][0])) &&
        std::tolower(static_cast<unsigned char>(name[1])) == kMonths[i][1] &&
        std::tolower(static_cast<unsigned char>(name[2])) == kMonths[i][2]) {
      return static_cast<int>(i) + 1;
    }
  }
  return std::nullopt;
}

std::vector<std::string_view> Words(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    // A run of separators counts as one, and leading or trailing separators give no empty word.
    std::size_t start = text.find_first_not_of(separators, pos);
    if (start == std::string_view::npos) break;
    std::size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    pos = end;
  }
  return words;
}

bool ParseClock(std::string_view text, CivilTime& t) {
  auto parts = Words(text, ":");
  // Three two-digit parts in eight characters rule out extra or doubled colons. A second of 60 is
  // accepted, and EpochFromCivil then counts it as the first second of the next minute.
  if (parts.size() != 3 || text.size() != 8) return false;
  auto h = Number(parts[0], 2, 2), m = Number(parts[1], 2, 2), s = Number(parts[2], 2, 2);
  if (!h || !m || !s || *h > 23 || *m > 59 || *s > 60) return false;
  t.hour = *h;
  t.minute = *m;
  t.second = *s;
  return true;
}

std::optional<std::int64_t> Finish(CivilTime t) {
  // A 29th of February passes only in leap years, and a 31st only in months that have one.
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month)) {
    return std::nullopt;
  }
  return EpochFromCivil(t);
}

}  // namespace

std::optional<std::int64_t> ParseHttpDate(std::string_view text) {
  auto words = Words(text, " \t");
  CivilTime t;
  // The weekday word is checked only for its shape, never against the date.
  if (words.size() == 6 && words[0].size() == 4 && words[0].back() == ',' && words[5] == "GMT") {
    // RFC 1123: Sun, 06 Nov 1994 08:49:37 GMT
    auto day = Number(words[1], 1, 2);
    auto month = Month(words[2]);
    auto year = Number(words[3], 4, 4);
    if (!day || !month || !year || !ParseClock(words[4], t)) return std::nullopt;
    t.year = *year;
    t.month = *month;
    t.day = *day;
    return Finish(t);
  }
  if (words.size() == 4 && words[0].size() > 4 && words[0].back() == ',' && words[3] == "GMT") {
    // RFC 850: Sunday, 06-Nov-94 08:49:37 GMT
    auto date = Words(words[1], "-");
    if (date.size() != 3) return std::nullopt;
    auto day = Number(date[0], 1, 2);
    auto month = Month(date[1]);
    auto year = Number(date[2], 2, 4);
    if (!day || !month || !year || !ParseClock(words[2], t)) return std::nullopt;
    // A two-digit year below 70 is taken as 20xx and any other as 19xx, so 69 gives 2069 and 70
    // gives 1970; three or four digits are used as written.
    t.year = date[2].size() == 2 ? (*year < 70 ? 2000 + *year : 1900 + *year) : *year;
    t.month = *month;
    t.day = *day;
    return Finish(t);
  }
  if (words.size() == 5 && words[0].size() == 3) {
    // asctime: Sun Nov  6 08:49:37 1994
    auto month = Month(words[1]);
    auto day = Number(words[2], 1, 2);
    auto year = Number(words[4], 4, 4);
    if (!day || !month || !year || !ParseClock(words[3], t)) return std::nullopt;
    t.year = *year;
    t.month = *month;
    t.day = *day;
    return Finish(t);
  }
  return std::nullopt;
}

std::int64_t EpochFromCivil(const CivilTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

CivilTime CivilFromEpoch(std::int64_t seconds) {
  // Floor division without an intermediate that could leave the 64-bit range.
  std::int64_t days = seconds / 86400;
  std::int64_t rest = seconds % 86400;
  // Division truncates toward zero, so -1 second gives days 0 and rest -1; this step turns that
  // into day -1 at 23:59:59.
  if (rest < 0) {
    --days;
    rest += 86400;
  }
  CivilTime t;
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  // days % 7 lies between -6 and 6, so adding 11 keeps the sum positive: day 0 gives 4 (Thursday)
  // and day -1 gives 3.
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  // Inverse of DaysFromCivil.
  std::int64_t z = days + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const std::int64_t year = yoe + era * 400 + (t.month <= 2);
  t.year = year > std::numeric_limits<int>::max()   ? std::numeric_limits<int>::max()
           : year < std::numeric_limits<int>::min() ? std::numeric_limits<int>::min()
                                                    : static_cast<int>(year);
  return t;
}

}  // namespace razi
