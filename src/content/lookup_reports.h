// The lookups whose answers are turned into reports of several lines: horoscope, weather, hero
// ranking, fuel prices and the history picture. Each takes the command's argument and sends its
// reply to the group.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

void ReplyHoroscope(const GroupMessage& msg, const std::string& sign);
void ReplyWeather(const GroupMessage& msg, const std::string& city);
void ReplyHeroRanking(const GroupMessage& msg, const std::string& hero);
// Asks for the prices first; true when the message was the bare command word and got the prompt.
bool ReplyFuelPrices(const GroupMessage& msg, const std::string& area);
void ReplyHistoryPicture(const GroupMessage& msg);

// Web-text clean-up: "<br>" to line breaks, "," to "，" and "." to "。".
std::string CleanWebText(std::string_view text);
// Every line feed byte becomes "\r\n" (a carriage return already before it stays).
std::string LfToCrLf(std::string_view text);

}  // namespace razi::content
