// The leaderboards: "漂流瓶排行" (bottles by all-time picks) and "签到排行" (users by total
// check-in days).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pipeline/group_pipeline.h"

namespace razi {

// Answers the two board commands (the cleaned text exactly); writes nothing.
void Leaderboards(const GroupMessage& message);

std::string BottleBoardText();
std::string CheckinBoardText();

// The section's keys with their values as whole numbers (missing or not a number: 0), largest
// first; equal values keep their order in the file. At most `rows` entries.
std::vector<std::pair<std::string, std::int64_t>> RankEntries(std::string_view file,
                                                              std::string_view section,
                                                              std::size_t rows);

}  // namespace razi
