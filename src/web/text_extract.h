// Cutting texts out of loose web answers. Texts are GBK.
#pragma once

#include <string>
#include <string_view>

namespace razi::web {

// In marker texts (and in regex patterns with the quote option) these four characters stand for
// one double quote.
// "#引号" in GBK, spelt in bytes so that this header reads the same in every build (the fuzzing
// build compiles without the GBK code page).
inline constexpr std::string_view kQuoteMarker = "#\xD2\xFD\xBA\xC5";

// The text between the first `left` marker and the first `right` marker after it (markers
// case-sensitive, "#引号" read as a double quote). Empty when either marker is missing. Markers
// are only found on whole characters, never across the two bytes of a Chinese character.
std::string TextBetween(std::string_view text, std::string_view left, std::string_view right);

// Only the Chinese characters of the GBK text, in order.
std::string ChineseOnly(std::string_view text);

// Length in bytes of the GBK character starting at `pos` (1 or 2).
std::size_t GbkCharLength(std::string_view text, std::size_t pos);
// First occurrence of `what` in `text` at or after `from` that starts on a character boundary;
// npos when there is none.
std::size_t GbkFind(std::string_view text, std::string_view what, std::size_t from = 0);

}  // namespace razi::web
