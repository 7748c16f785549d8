// Whole numbers stored as decimal texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razi {

// The number a stored text starts with: optional blanks, an optional sign, digits; a fractional
// part is cut off (toward zero), so "12abc" is 12 and "3.7" is 3. A text that does not start with
// a number is 0. nullopt when the number does not fit 64 bits.
std::optional<std::int64_t> ParseLeadingInteger(std::string_view text);

// a + b, or nullopt when the sum does not fit in 64 bits.
std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b);

std::string DecimalText(std::int64_t value);

}  // namespace razi
