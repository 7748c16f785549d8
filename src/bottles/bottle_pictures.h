// The pictures of thrown bottles, kept from the moment of the throw.
//
// A picture that comes with a bottle is fetched while the bottle is thrown (the chat's picture
// links expire) and kept in the folder "漂流瓶待审图片" of the data folder as "编号" + bottle
// number + its own extension (".jpg", ".png", ".gif" or ".bmp"), byte for byte as it came.
// Approval moves it to the bottle's picture file; rejection removes it. Only JPEG, PNG, GIF and
// BMP pictures (by their first bytes) no larger than the setting "图片上限KB" are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace razi {

inline constexpr std::string_view kWaitingPictureFolder = "漂流瓶待审图片";
// "附加设置.ini" [漂流瓶]: the largest picture a bottle may carry, in KB.
inline constexpr std::string_view kPictureLimitKey = "图片上限KB";
inline constexpr std::int64_t kDefaultPictureLimitKb = 5120;
inline constexpr std::int64_t kMostPictureLimitKb = std::int64_t{1} << 32;

enum class PictureFormat { kNone, kJpeg, kPng, kGif, kBmp };
// The picture format the bytes start with; kNone for anything else.
PictureFormat PictureFormatOf(std::string_view bytes);

// True when a queued picture address is one approval fetches (longer than 20 bytes), so the
// throw fetches it instead.
bool ThrowFetchesPicture(std::string_view url);

// The largest picture, in bytes: the setting, never above the download limit.
std::uint64_t PictureLimitBytes();

struct ThrownPicture {
  enum class Problem { kNone, kUnreachable, kNotAPicture, kTooLarge };
  Problem problem = Problem::kNone;
  std::string bytes;
  PictureFormat format = PictureFormat::kNone;
};
// Fetches a thrown bottle's picture with a plain GET: kUnreachable when no successful answer
// came, kTooLarge when its body is over the limit, kNotAPicture when the body is no JPEG, PNG,
// GIF or BMP.
ThrownPicture FetchThrownPicture(std::string_view url);
// The reply when the throw stops because of the picture's problem.
std::string ThrownPictureReply(ThrownPicture::Problem problem);

// Keeps the fetched picture for the bottle (an older one of that number goes). False when the
// number names no file or the file could not be written; nothing is left then.
bool KeepWaitingPicture(std::string_view number, const ThrownPicture& picture);
// The kept picture of a waiting bottle, or empty when there is none.
std::string WaitingPicturePath(std::string_view number);
// Moves the kept picture to the bottle's picture file (replacing an older one). nullopt when no
// picture is kept for the bottle; false when it could not be moved (then the bottle has no
// picture file).
std::optional<bool> PublishWaitingPicture(std::string_view number);
// Removes every kept picture of the bottle.
void DiscardWaitingPicture(std::string_view number);

}  // namespace razi
