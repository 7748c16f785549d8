// Small text procedures shared by every subsystem. Texts are GBK bytes.
#pragma once

#include <string>
#include <string_view>

namespace razi {

// Every occurrence of `from` replaced by `to`, left to right, replaced parts not rescanned.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
// Every occurrence of `what` removed, repeatedly, until none is left.
std::string RemoveEverywhere(std::string_view text, std::string_view what);
bool Contains(std::string_view text, std::string_view what);
// The text between the first `open` and the following `close`; empty when either is missing.
std::string Between(std::string_view text, std::string_view open, std::string_view close);

// The ASCII digits of a text, in order; everything else dropped.
std::string DigitsOnly(std::string_view text);

}  // namespace razi
