// Picking bottles in a group: "捡漂流瓶" with its storm, its recommended branch, its counters and
// its reply; and the withdrawn wish-bottle commands.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "pipeline/group_pipeline.h"
#include "store/ini_document.h"

namespace razi {

// "捡漂流瓶" (the cleaned text exactly).
void PickBottle(const GroupMessage& message);
// "扔许愿瓶" and "捡许愿瓶" (leading words): the feature is withdrawn.
void WishBottles(const GroupMessage& message);

// The number of a bottle drawn uniformly from the store's sections at 1-based positions
// `first` to the last; nullopt when there is none. One random draw; the cost does not grow with
// the number of sections.
std::optional<std::string> DrawBottleNumber(const IniDocument& store, std::size_t first);

// The bottle a pick shows from the sea `published` for `user` in `group` (empty: none known):
// with the sea settings at their defaults DrawBottleNumber from position 2 (one draw), otherwise
// DrawFromSea (sea_index.h). nullopt when there is no bottle to pick.
std::optional<std::string> DrawSeaBottle(const IniDocument& published, const std::string& user,
                                         const std::string& group);

// The published store has its counter section first; its bottles start at position 2.
inline constexpr std::size_t kFirstPublishedBottle = 2;

inline constexpr const char* kNoBottlesReply = "当前大海上还没有漂流瓶哦！";

}  // namespace razi
