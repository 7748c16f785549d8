/*
 * Recognises a bottle command: the text must start with the command word, and every byte after it
 * must be an ASCII letter or digit, which then becomes the argument.
 */
#include "bottles/command_argument.h"

#include <algorithm>

namespace razi {

bool BottleCommandArgument(std::string_view text, std::string_view word, std::string& argument) {
  if (!text.starts_with(word)) return false;
  const std::string_view rest = text.substr(word.size());
  const bool plain = std::all_of(rest.begin(), rest.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  if (!plain) return false;
  argument = std::string(rest);
  return true;
}

}  // namespace razi
