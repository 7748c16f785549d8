// Picking in private chat: "捡漂流瓶" (the private pick) and the owner's "循环漂流瓶" task.
#pragma once

#include <string>

namespace razi {

// Both reply to `sender` with private messages; true when the text was their command.
// "捡漂流瓶" exactly: a random published bottle, its pick counts raised by a random 1 to 20.
bool PrivatePick(const std::string& context, const std::string& sender, const std::string& text);
// "循环漂流瓶" + count: the owner's task of count picks (at most kMaxLoopRepetitions), each
// adding 2 to the pick counts of the bottle it shows.
bool BottleLoopTask(const std::string& context, const std::string& sender, const std::string& text);

inline constexpr int kMaxLoopRepetitions = 100;

}  // namespace razi
