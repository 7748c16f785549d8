// Text procedures for bottle texts that respect GBK character boundaries: a pattern is only found
// where a character starts, so the second byte of a Chinese character ("[" and "]" can be one)
// is never taken for an ASCII character or for the start of another word.
#pragma once

#include <string>
#include <string_view>

namespace razi {

// The position of the first occurrence of `what` that starts on a character boundary at or after
// `from` (itself a boundary); npos when there is none. An empty `what` is never found.
std::size_t FindOnBoundary(std::string_view text, std::string_view what, std::size_t from = 0);
bool ContainsOnBoundary(std::string_view text, std::string_view what);
// Every such occurrence replaced, left to right, replaced parts not rescanned.
std::string ReplaceOnBoundary(std::string_view text, std::string_view from, std::string_view to);

}  // namespace razi
