#include "bottles/throw_bottle.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "bottles/bottle_pictures.h"
#include "bottles/bottle_store.h"
#include "bottles/bottle_text.h"
#include "bottles/sea_index.h"
#include "bottles/throw_cooldown.h"
#include "checkin/points.h"
#include "common/number.h"
#include "common/random.h"
#include "common/text.h"
#include "pipeline/reply.h"
#include "store/date_time_text.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "store/notices.h"
#include "store/usage_stats.h"

namespace razi {
namespace {

constexpr std::string_view kThrowCommand = "扔漂流瓶";

// "机器设置.ini" [瓶子配置]
constexpr std::string_view kBottleSettingsSection = "瓶子配置";
constexpr std::string_view kThrowCostKey = "扔瓶子消耗积分";
constexpr std::string_view kDailyThrowLimitKey = "限制扔瓶子次数";
constexpr std::string_view kForbiddenWordsKey = "违禁词";

constexpr std::size_t kShortestText = 8;   // bytes: four Chinese characters
constexpr std::size_t kLongestText = 200;  // bytes: a hundred Chinese characters
// A picture address must be longer than this to be kept with the bottle.
constexpr std::size_t kShortestPictureUrl = 10;

constexpr const char* kForbiddenReply = "包涵敏感内容，请重新上传！";
constexpr const char* kDailyLimitReply = "每天只能扔3次瓶子哦！";
constexpr const char* kLengthReply =
    "漂流瓶里面纸的内容上限最多99字最少5字！\r\n指令为：扔漂流瓶+内容或者图片带文字，如果携带图片，"
    "只支持一张图片+文字\r\n例如：扔漂流瓶 尽情享受每一天！";
constexpr const char* kNotSavedReply = "漂流瓶扔出失败，请稍后再试！";

std::int64_t SettingNumber(std::string_view key, std::string_view default_value) {
  return ParseLeadingInteger(
             IniStore::ReadValue(kSettingsFile, kBottleSettingsSection, key, default_value))
      .value_or(0);
}

// Every line break of the message becomes the stored marker: CR LF pairs first, then any lone
// CR or LF, so a bottle text is always one line.
std::string MarkLineBreaks(std::string_view text) {
  std::string out = ReplaceOnBoundary(text, "\r\n", kBottleLineBreak);
  out = ReplaceOnBoundary(out, "\r", kBottleLineBreak);
  return ReplaceOnBoundary(out, "\n", kBottleLineBreak);
}

std::string RemoveAll(std::string_view text, std::string_view what) {
  return ReplaceOnBoundary(text, what, "");
}

// The forbidden words of the setting, "#"-separated; empty words are skipped (an empty word
// would be found in every text and refuse every bottle).
std::vector<std::string> ForbiddenWords() {
  const std::string joined =
      IniStore::ReadValue(kSettingsFile, kBottleSettingsSection, kForbiddenWordsKey, "");
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= joined.size()) {
    std::size_t end = FindOnBoundary(joined, "#", start);
    if (end == std::string::npos) end = joined.size();
    if (end > start) words.emplace_back(joined.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

bool SectionExists(std::string_view file, std::string_view section) {
  return IniStore::Document(file)->FindSection(section).has_value();
}

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

}  // namespace

bool HoldsForbiddenWord(std::string_view text) {
  for (const std::string& word : ForbiddenWords()) {
    if (ContainsOnBoundary(text, word)) return true;
  }
  return false;
}

ThrownContent ThrownContentOf(std::string_view cleaned_text, std::string_view raw_text) {
  ThrownContent content;
  if (!Contains(raw_text, "[pic=")) {
    std::string text = RemoveAll(cleaned_text, kThrowCommand);
    text = MarkLineBreaks(text);
    for (std::string_view unwanted : {"?", "*", "[", "]", "＊"}) text = RemoveAll(text, unwanted);
    content.text = std::move(text);
    return content;
  }
  // The host writes an attached picture as "[pic=" + identifier + ",url=" + address + "]".
  const std::string picture_key = Between(raw_text, "[pic=", "url");
  content.picture_url = Between(raw_text, "url=", "]");
  std::string text = RemoveAll(raw_text, "/扔漂流瓶");
  text = RemoveAll(text, kThrowCommand);
  text = MarkLineBreaks(text);
  text = RemoveAll(text, "[pic=" + picture_key);
  text = RemoveAll(text, "url=" + content.picture_url + "]");
  content.text = RemoveAll(text, "＊");
  return content;
}

std::string NextBottleNumber() {
  const std::string count =
      IniStore::ReadValue(kPublishedFile, kBottleCountSection, kBottleCountKey, "0");
  std::string number = "100" + count;
  const bool taken = IniStore::ReadValue(kPublishedFile, number, kBottleContentKey, "无") != "无" ||
                     SectionExists(kReviewQueueFile, number);
  if (taken) number = RandomLetters(4, 0) + RandomDigits(3, 1) + RandomDigits(3, 1);
  return number;
}

void ThrowBottle(const GroupMessage& message) {
  if (!message.text.starts_with(kThrowCommand)) return;
  const std::int64_t cost = SettingNumber(kThrowCostKey, "0");
  const std::int64_t daily_limit = SettingNumber(kDailyThrowLimitKey, "3");

  const ThrownContent content = ThrownContentOf(message.text, message.raw);
  if (HoldsForbiddenWord(content.text)) return Reply(message, kForbiddenReply);

  const std::int64_t balance = GetPoints(message.user);
  // A negative cost so large that the balance would leave the 64-bit range is refused as well.
  std::optional<std::int64_t> charged;
  if (cost != std::numeric_limits<std::int64_t>::min()) charged = CheckedAdd(balance, -cost);
  if (balance < cost || !charged) return Reply(message, LackOfPointsText(cost, balance));

  if (ReadCounter(kDailyGameLimitFile, kDailyThrowsSection, message.user) >= daily_limit) {
    return Reply(message, kDailyLimitReply);
  }
  if (content.text.size() > kLongestText || content.text.size() < kShortestText) {
    return Reply(message, kLengthReply);
  }
  const DateTime now = StampNow();
  if (std::optional<std::string> wait = ThrowCooldownRefusal(message.user, now)) {
    return Reply(message, *wait);
  }
  // The picture is fetched now, while the chat's link still works; one that cannot be had stops
  // the throw before anything is written.
  std::optional<ThrownPicture> picture;
  if (ThrowFetchesPicture(content.picture_url)) {
    picture = FetchThrownPicture(content.picture_url);
    if (picture->problem != ThrownPicture::Problem::kNone) {
      return Reply(message, ThrownPictureReply(picture->problem));
    }
  }

  const std::string number = NextBottleNumber();
  if (picture && !KeepWaitingPicture(number, *picture)) return Reply(message, kNotSavedReply);
  // A number the store cannot hold as a section (a hand-edited counter) fails the throw before
  // anything is counted or charged.
  if (!IniStore::WriteValue(kReviewQueueFile, number, kBottleAuthorKey, message.user)) {
    DiscardWaitingPicture(number);
    return Reply(message, kNotSavedReply);
  }
  IniStore::WriteValue(kReviewQueueFile, number, kBottleContentKey, content.text);
  IniStore::WriteValue(kReviewQueueFile, number, kBottleThrownAtKey, DateTimeText(now));
  if (content.picture_url.size() > kShortestPictureUrl) {
    IniStore::WriteValue(kReviewQueueFile, number, kBottlePictureUrlKey, content.picture_url);
  }

  AddToCounter(kUserBottleCountsFile, kThrowsCountSection, message.user);
  AddToCounter(kDailyGameLimitFile, kDailyThrowsSection, message.user);
  KeepBottleGroup(number, message.group);
  SeaChange count_change;  // the counter lives in the sea's file
  AddToCounter(kPublishedFile, kBottleCountSection, kBottleCountKey);
  count_change.Done();

  SetPoints(message.user, DecimalText(*charged));
  RecordThrowMoment(message.user, now);
  AddNotification(message.user, "漂流瓶ID：" + number + "正在审核中...", now);

  const std::string cost_text = DecimalText(cost);
  Reply(message, "瓶子编号：【" + number + "】\r\n【消耗" + cost_text +
                     "积分】漂流瓶正在扔出，内容审核中...\r\n审核通过后即可被大家捡到！\r\n"
                     "发送【我的通知】查看审核结果\r\n" +
                     EmojiText("\\ud83d\\udca1") + "指令：捡漂流瓶");
}

}  // namespace razi
