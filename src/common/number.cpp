/*
 * Reads and writes whole numbers held as decimal text, reporting overflow as nullopt instead of
 * wrapping.
 */
#include "common/number.h"

namespace razi {

std::optional<std::int64_t> ParseLeadingInteger(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // A lone sign with no digits after it gives 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  std::int64_t value = 0;
  // Each digit is added with the sign already applied, so the most negative 64-bit value still
  // parses. For example, "-12" goes 0, -1, -12.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    int digit = text[i] - '0';
    if (__builtin_mul_overflow(value, 10, &value) ||
        __builtin_add_overflow(value, negative ? -digit : digit, &value)) {
      return std::nullopt;
    }
  }
  return value;
}

std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

std::string DecimalText(std::int64_t value) { return std::to_string(value); }

}  // namespace razi
