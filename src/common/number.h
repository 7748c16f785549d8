// Whole numbers stored as decimal texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razi {

// The number a stored text starts with: optional blanks, an optional sign, digits; a fractional
// part is cut off (toward zero). A text that does not start with a number is 0; a number beyond
// the 64-bit range is held at the nearest end of it.
std::int64_t ParseLeadingInteger(std::string_view text);

// a + b, or nullopt when the sum does not fit in 64 bits.
std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b);

std::string DecimalText(std::int64_t value);

}  // namespace razi
