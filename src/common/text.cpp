/*
 * Provides string helpers that take views and return new strings, leaving their input untouched.
 */
#include "common/text.h"

namespace razi {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position, so the text is returned unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes after each match, so matches never overlap and inserted text is never
    // searched again.
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

std::string RemoveEverywhere(std::string_view text, std::string_view what) {
  std::string out(text);
  if (what.empty()) return out;
  while (out.find(what) != std::string::npos) out = ReplaceAll(out, what, "");
  return out;
}

bool Contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

std::string Between(std::string_view text, std::string_view open, std::string_view close) {
  std::size_t start = text.find(open);
  if (start == std::string_view::npos) return {};
  start += open.size();
  // The close is searched for only after the first open, and if either one is missing the result
  // is an empty string.
  std::size_t end = text.find(close, start);
  if (end == std::string_view::npos) return {};
  return std::string(text.substr(start, end - start));
}

std::string DigitsOnly(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9') digits += c;
  }
  return digits;
}

}  // namespace razi
