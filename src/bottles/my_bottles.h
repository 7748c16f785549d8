// "我的漂流瓶" (+ page): the member's own bottles, newest first, ten to a page, each with its
// number, its state (waiting for review, in the sea, recommended), its picks and its likes.
#pragma once

#include <cstddef>
#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

inline constexpr std::size_t kMyBottlesPerPage = 10;

// The reply for that page (counting from 1) of the user's bottles.
std::string MyBottlesText(const std::string& user, std::size_t page);

// Does nothing unless the cleaned text is the command word, alone or followed by a page number.
void MyBottles(const GroupMessage& message);

}  // namespace razi
