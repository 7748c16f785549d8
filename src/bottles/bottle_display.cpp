/*
 * Builds the text the pick and view replies show from stored bottle data. RecordValue gives each
 * missing record key the fixed text "错误1002", which ShownThrowTime then shows unchanged because it
 * is no date-time. The other helpers each read only their own input or file.
 */
#include "bottles/bottle_display.h"

#include "bottles/bottle_store.h"
#include "common/number.h"
#include "common/text.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "store/date_time_text.h"
#include "store/ini_store.h"

namespace razi {
namespace {

std::string RecordValue(const IniDocument& store, std::string_view number, std::string_view key) {
  std::optional<std::string_view> value = store.Find(number, key);
  if (!value) return "错误1002";
  // A value longer than IniStore::kReadLimit is cut there; a shorter one is copied whole.
  return std::string(gbk::CutAt(*value, IniStore::kReadLimit));
}

}  // namespace

BottleRecord ReadBottleRecord(const IniDocument& store, std::string_view number) {
  BottleRecord record;
  record.author = RecordValue(store, number, kBottleAuthorKey);
  // The content is stored with kBottleLineBreak where line breaks were; each one becomes CRLF
  // again for the chat.
  record.content =
      ReplaceAll(RecordValue(store, number, kBottleContentKey), kBottleLineBreak, "\r\n");
  record.thrown_at = RecordValue(store, number, kBottleThrownAtKey);
  return record;
}

std::string ShownThrowTime(std::string_view stored) {
  std::optional<DateTime> moment = ParseDateTimeText(stored);
  return moment ? ShortTimeText(*moment) : std::string(stored);
}

std::string HeatStars(std::string_view monthly_picks) {
  // Text with no leading integer counts as 0 and gets one star. For example, "75" gives three
  // stars, "150" gives five and "-3" gives an empty rating.
  const std::int64_t n = ParseLeadingInteger(monthly_picks).value_or(0);
  if (n < 0) return "";
  if (n < 20) return "★☆☆☆☆";
  if (n < 50) return "★★☆☆☆";
  if (n < 100) return "★★★☆☆";
  if (n < 150) return "★★★★☆";
  return "★★★★★";
}

std::string ExistingBottlePicture(std::string_view number) {
  std::string path = BottlePicturePath(number);
  // An empty path, when the number names no picture file, is returned without a look at the disk.
  return !path.empty() && platform::StatFile(path).exists ? path : "";
}

std::string CountText(std::string_view file, std::string_view section, std::string_view key) {
  return IniStore::ReadValue(file, section, key, "0");
}

}  // namespace razi
