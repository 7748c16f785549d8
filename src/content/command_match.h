// How the picture commands recognise their words and choose whose picture they show.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

// The whole message equals the word.
inline bool IsExactly(const GroupMessage& msg, std::string_view word) { return msg.text == word; }
// The message begins with the word's bytes.
inline bool BeginsWith(const GroupMessage& msg, std::string_view word) {
  return msg.text.compare(0, word.size(), word) == 0;
}

// The QQ number an emote aims at by the digits of the whole message: those digits when there are
// at least five, else the sender.
std::string TargetByDigits(const GroupMessage& msg);
// The QQ number named after the command word: the sender for a message shorter than 10 bytes;
// else the user a mention tag names, or the digits left after removing the word; the sender when
// neither gives a number of at least five digits.
std::string TargetByRest(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
