// Where a bottle is (review queue, sea, recommended store) and taking one out of the sea with
// everything that points at it kept in step. Shared by reporting and withdrawing bottles.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razi {

// The files of the reports on bottles: one section per bottle number, one key per reporter
// (UserQQ). "真" is a report that counts toward the threshold; "已审" one that already sent the
// bottle to review (its reporter cannot report the bottle again).
inline constexpr std::string_view kReportFile = "漂流瓶举报记录.ini";
inline constexpr std::string_view kPendingReport = "真";
inline constexpr std::string_view kReviewedReport = "已审";
// razi's record of a bottle the reports sent back to review: one section per bottle number with
// the reports that did it ("举报次数") and the moment ("移回时间", written as "扔出时间" is). It
// is removed when the bottle is approved, rejected or withdrawn.
inline constexpr std::string_view kReportReturnFile = "漂流瓶举报移回.ini";
inline constexpr std::string_view kReportReturnCountKey = "举报次数";
inline constexpr std::string_view kReportReturnTimeKey = "移回时间";

// A section name that can be a bottle: not empty and not the sea's counter section.
bool IsBottleNumber(std::string_view number);

// The author of the bottle in each store; nullopt where the bottle is not.
struct BottlePlaces {
  std::string name;  // the section name as the first store holding it spells it
  std::optional<std::string> queued;
  std::optional<std::string> published;
  std::optional<std::string> recommended;
  bool Anywhere() const { return queued || published || recommended; }
};
BottlePlaces FindBottle(std::string_view number);
// The author of a bottle in the sea, or failing that in the recommended store, looking no
// further; `name` receives the number as that store spells it.
std::optional<std::string> SeaOrRecommendedAuthor(std::string_view number, std::string& name);
// The author of a bottle in the review queue; `name` receives the number as the queue spells it
// when it is still empty.
std::optional<std::string> QueuedAuthor(std::string_view number, std::string& name);

// The stored throw time as seconds (China time taken as UTC); nullopt when it is no date-time.
std::optional<std::int64_t> ThrowSeconds(std::string_view stored);

// Removes the bottle from the sea and from the recommended store. When it was the author's
// latest published bottle, the latest becomes the author's newest bottle still in the sea (by
// throw time), or none.
void TakeOutOfSea(std::string_view number, const std::string& author);

}  // namespace razi
