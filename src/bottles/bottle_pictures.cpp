/*
 * Keeps, publishes and discards the picture that comes with a thrown bottle. At the throw,
 * FetchThrownPicture downloads the address with a body cap from PictureLimitBytes and sorts the
 * result by its leading bytes. KeepWaitingPicture then writes it under the waiting folder, with
 * the extension of its format. On approval, PublishWaitingPicture moves that file to the bottle's
 * picture path; on rejection, DiscardWaitingPicture deletes it. WaitingPath builds every path and
 * gives none when the data folder or the bottle's picture path is empty.
 */
#include "bottles/bottle_pictures.h"

#include <algorithm>

#include "bottles/bottle_store.h"
#include "common/number.h"
#include "delivery/media.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "store/extra_settings.h"
#include "web/http_client.h"
#include "web/services.h"

namespace razi {
namespace {

// Approval fetches only addresses longer than this.
constexpr std::size_t kShortestFetchedUrl = 20;

// This is the order in which WaitingPicturePath and DiscardWaitingPicture probe a number's files.
// kNone is not listed, because no kept file has that format.
constexpr PictureFormat kFormats[] = {PictureFormat::kJpeg, PictureFormat::kPng,
                                      PictureFormat::kGif, PictureFormat::kBmp};

std::string_view Extension(PictureFormat format) {
  switch (format) {
    case PictureFormat::kPng:
      return ".png";
    case PictureFormat::kGif:
      return ".gif";
    case PictureFormat::kBmp:
      return ".bmp";
    case PictureFormat::kJpeg:
    // kNone shares ".jpg" only so the switch has a result; KeepWaitingPicture refuses kNone before
    // any path is used.
    case PictureFormat::kNone:
      break;
  }
  return ".jpg";
}

// The kept picture's path in one format; empty when the number names no file (the bottle's
// picture file rules apply).
std::string WaitingPath(std::string_view number, PictureFormat format) {
  // Example: data folder C:\bot, number 10093, PNG gives C:\bot, the separator, 漂流瓶待审图片, the
  // separator and 编号10093.png.
  if (BottlePicturePath(number).empty()) return {};
  std::string path = DataDir();
  if (path.empty()) return {};
  // A separator is added only when the data folder does not already end in one, so none is
  // doubled.
  if (path.back() != '\\' && path.back() != '/') path += platform::kPathSeparator;
  path.append(kWaitingPictureFolder);
  path += platform::kPathSeparator;
  path += "编号";
  path.append(number);
  path.append(Extension(format));
  return path;
}

// Reads four bytes from `at` as a little-endian 32-bit value; bytes 28 00 00 00 give 40. The
// caller must ensure that at + 4 does not exceed the size.
std::uint32_t Little32(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

}  // namespace

PictureFormat PictureFormatOf(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xD8\xFF")) return PictureFormat::kJpeg;
  if (bytes.starts_with(std::string_view("\x89PNG\r\n\x1A\n", 8))) return PictureFormat::kPng;
  if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) return PictureFormat::kGif;
  // "BM", then a header whose size field names one of the known BMP info headers.
  if (bytes.starts_with("BM") && bytes.size() >= 26) {
    // A BMP file header is 14 bytes long, so offset 14 holds the info header's size field. The
    // check of at least 26 bytes keeps this read in range.
    const std::uint32_t header = Little32(bytes, 14);
    for (std::uint32_t known : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
      if (header == known) return PictureFormat::kBmp;
    }
  }
  return PictureFormat::kNone;
}

// An address of exactly 20 bytes is not fetched; one of 21 bytes is.
bool ThrowFetchesPicture(std::string_view url) { return url.size() > kShortestFetchedUrl; }

std::uint64_t PictureLimitBytes() {
  // The setting is clamped to the range 1 KB to 2^32 KB. The product with 1024 therefore fits in
  // 64 bits before it is capped by the download limit.
  const std::int64_t kb =
      ExtraSettingNumber(kPictureLimitKey, kDefaultPictureLimitKb, 1, kMostPictureLimitKb);
  // With the default of 5120 KB, the limit is 5,242,880 bytes, unless the download limit is lower.
  return std::min<std::uint64_t>(static_cast<std::uint64_t>(kb) * 1024, web::DownloadLimitBytes());
}

ThrownPicture FetchThrownPicture(std::string_view url) {
  ThrownPicture picture;
  web::HttpResult answer = web::PlainGetExchange(url, PictureLimitBytes());
  // The size check comes first, so an oversized body is reported as too large whatever the status
  // was.
  if (answer.failure == web::HttpFailure::kTooLarge) {
    picture.problem = ThrownPicture::Problem::kTooLarge;
  } else if (!answer.ok() || answer.status < 200 || answer.status > 299) {
    // A status outside 200–299, such as 404 or a redirect, counts as unreachable.
    picture.problem = ThrownPicture::Problem::kUnreachable;
  } else if ((picture.format = PictureFormatOf(answer.body)) == PictureFormat::kNone) {
    // The format is assigned inside the condition, so a good picture keeps its format next to its
    // bytes.
    picture.problem = ThrownPicture::Problem::kNotAPicture;
  } else {
    picture.bytes = std::move(answer.body);
  }
  return picture;
}

std::string ThrownPictureReply(ThrownPicture::Problem problem) {
  switch (problem) {
    case ThrownPicture::Problem::kTooLarge:
      // This states the limit in effect, in whole KB and rounded down, which can be below the
      // setting when the download limit caps it.
      return "漂流瓶图片超过" + DecimalText(static_cast<std::int64_t>(PictureLimitBytes() / 1024)) +
             "KB，瓶子没有扔出，未消耗积分！";
    case ThrownPicture::Problem::kNotAPicture:
      return "漂流瓶图片不是JPG、PNG、GIF或BMP图片，瓶子没有扔出，未消耗积分！";
    case ThrownPicture::Problem::kUnreachable:
    case ThrownPicture::Problem::kNone:
      break;
  }
  // kUnreachable and kNone share this general failure text, which asks the member to send the
  // picture again.
  return "漂流瓶图片获取失败，瓶子没有扔出，未消耗积分！\r\n请重新发送图片再试。";
}

bool KeepWaitingPicture(std::string_view number, const ThrownPicture& picture) {
  const std::string path = WaitingPath(number, picture.format);
  // When nothing can be written, an older kept picture of the number stays untouched.
  if (path.empty() || picture.format == PictureFormat::kNone) return false;
  // Every format is cleared first, so a new .jpg does not sit beside an earlier .png of the same
  // number.
  DiscardWaitingPicture(number);
  if (delivery::WriteWorkingFile(path, picture.bytes)) return true;
  // A failed write can leave a partial file, so it is removed; the older picture is already gone
  // by then.
  platform::RemoveFile(path);
  return false;
}

std::string WaitingPicturePath(std::string_view number) {
  // The first format whose file exists wins, so JPEG is returned before PNG when both exist.
  for (PictureFormat format : kFormats) {
    std::string path = WaitingPath(number, format);
    // All formats share the empty-path condition, so an empty first path means no path at all.
    if (path.empty()) return {};
    if (platform::StatFile(path).exists) return path;
  }
  return {};
}

std::optional<bool> PublishWaitingPicture(std::string_view number) {
  const std::string kept = WaitingPicturePath(number);
  // No kept picture: the bottle's existing picture file is left alone.
  if (kept.empty()) return std::nullopt;
  const std::string target = BottlePicturePath(number);
  // The folder part is everything before the last separator of the target path.
  const std::size_t cut = target.find_last_of(platform::kPathSeparator);
  // The target folder is created when missing, so that the rename or the write has somewhere to
  // land.
  if (!platform::DirectoryExists(target.substr(0, cut))) CreateFolderTree(target.substr(0, cut));
  // Renaming is tried first, and the target's folder is passed to SyncFolderOf only after a
  // successful rename.
  if (platform::RenameFile(kept, target)) {
    platform::SyncFolderOf(target);
    return true;
  }
  // Another volume or a file in the way: copy the bytes whole instead.
  const std::optional<std::string> bytes = platform::ReadWholeFile(kept);
  // The kept file is removed only after the copy is written in full, so a failed copy still leaves
  // it for another try.
  if (bytes && delivery::WriteWorkingFile(target, *bytes)) {
    platform::RemoveFile(kept);
    return true;
  }
  platform::RemoveFile(target);  // no older picture stays with the new bottle
  return false;
}

void DiscardWaitingPicture(std::string_view number) {
  for (PictureFormat format : kFormats) {
    const std::string path = WaitingPath(number, format);
    // Every format shares the condition for an empty path, so the loop stops at the first one.
    if (path.empty()) return;
    if (platform::StatFile(path).exists) platform::RemoveFile(path);
  }
}

}  // namespace razi
