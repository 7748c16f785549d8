// What the pick and view replies show of a bottle: its record read from a store, its throw time
// in the short form, its heat stars and its picture file.
#pragma once

#include <string>
#include <string_view>

#include "store/ini_document.h"

namespace razi {

// A record's values as read, each "错误1002" when missing; the content with its line breaks.
struct BottleRecord {
  std::string author;
  std::string content;
  std::string thrown_at;  // the stored time text
};
BottleRecord ReadBottleRecord(const IniDocument& store, std::string_view number);

// The stored throw time in the short form (2024/9/21 14:05); a text that is no date-time (a
// missing value reads "错误1002") is shown as it stands.
std::string ShownThrowTime(std::string_view stored);

// The monthly pick count as a rating of five stars; empty below 0.
std::string HeatStars(std::string_view monthly_picks);

// The full path of the bottle's picture file when it exists, else empty.
std::string ExistingBottlePicture(std::string_view number);

// A stored number text as shown: the value as stored, "0" when missing.
std::string CountText(std::string_view file, std::string_view section, std::string_view key);

}  // namespace razi
