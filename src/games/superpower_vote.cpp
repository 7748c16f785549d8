// The daily superpower vote. Today's state lives in the day file (section "今日超能力", cleared
// by the day rollover); each member's totals in "今日超能力数据.ini".
#include <vector>

#include "common/number.h"
#include "common/stored_list.h"
#include "common/text.h"
#include "games/games.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "web/network_clock.h"
#include "store/usage_stats.h"
#include "web/encoding.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi {
namespace {

constexpr std::string_view kSection = "今日超能力";
constexpr std::string_view kTotalsFile = "今日超能力数据.ini";
constexpr std::string_view kPowerKey = "获得超能力";
constexpr std::string_view kPressCount = "按下人数";
constexpr std::string_view kSkipCount = "不按人数";
constexpr std::string_view kPressUsers = "按下用户";
constexpr std::string_view kSkipUsers = "不按用户";
constexpr std::string_view kComments = "评论内容";
// What is stored and shown when the service gave nothing usable.
constexpr std::string_view kFailedPower = "初始化失败#无";
constexpr std::size_t kShownComments = 10;
constexpr std::size_t kLongestComment = 40;

std::string Today(std::string_view key, std::string_view default_value) {
  return IniStore::ReadValue(kDailyFile, kSection, key, default_value);
}

std::vector<std::string> SplitAt(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      return parts;
    }
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

// A text fit to sit between the list separators.
std::string WithoutSeparators(std::string_view text) {
  return RemoveEverywhere(RemoveEverywhere(text, "#"), "*");
}

// Asks the service for today's superpower once a day. An answer without both texts stores the
// failure entry, so the service is not asked again that day either.
void EnsureTodaysPower() {
  if (Today(kPowerKey, "无") != "无") return;
  web::JsonDoc doc;
  std::string power, catch_text;
  if (doc.Parse(web::Utf8ToGbk(web::WebRequest(
          web::ServiceUrl(web::service::kSuperpower, "/api/superpower/?type=json"))))) {
    power = WithoutSeparators(doc.GetText("superpower"));
    catch_text = WithoutSeparators(doc.GetText("sideeffect"));
  }
  const std::string entry =
      power.empty() || catch_text.empty() ? std::string(kFailedPower) : power + "#" + catch_text;
  IniStore::WriteValue(kDailyFile, kSection, kPowerKey, entry);
}

struct Power {
  std::string power, catch_text;
};

Power TodaysPower() {
  auto fields = SplitAt(Today(kPowerKey, kFailedPower), '#');
  if (fields.size() < 2 || fields[0].empty()) fields = SplitAt(kFailedPower, '#');
  return {fields[0], fields[1]};
}

// Whole "#"-separated entries are compared, over the whole list however long it grew.
bool HasVoted(std::string_view list_key, std::string_view user) {
  const std::string list = IniStore::ReadWholeValue(kDailyFile, kSection, list_key, "404#");
  for (const std::string& entry : SplitAt(list, '#'))
    if (entry == user) return true;
  return false;
}

void AppendToList(std::string_view key, const std::string& entry) {
  IniStore::UpdateValue(kDailyFile, kSection, key, [&](std::optional<std::string_view> old) {
    return std::string(old.value_or("")) + entry;
  });
}

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

void ShowPower(const GroupMessage& message) {
  EnsureTodaysPower();
  const Power today = TodaysPower();
  Reply(message, "#你会按下这个按钮吗？\r\n" + today.power + "\r\n#但是：\r\n" + today.catch_text +
                     "\r\n\r\n>已有" + Today(kPressCount, "0") + "人选择按下，" +
                     Today(kSkipCount, "0") + "人选择不按");
}

void Vote(const GroupMessage& message, bool press) {
  EnsureTodaysPower();
  if (HasVoted(kPressUsers, message.user)) {
    Reply(message, press ? "请不要重复选择，你今天已经选择了[按下]" : "你今天已经选择了[按下]");
    return;
  }
  if (HasVoted(kSkipUsers, message.user)) {
    Reply(message, press ? "你今天已经选择了[不按]" : "请不要重复选择，你今天已经选择了[不按]");
    return;
  }
  const Power today = TodaysPower();
  AddToCounter(kDailyFile, kSection, press ? kPressCount : kSkipCount);
  AppendToList(press ? kPressUsers : kSkipUsers, message.user + "#");
  AddToCounter(kTotalsFile, message.user, press ? "按下次数" : "不按次数");
  Reply(message, "#你会按下这个按钮吗？\r\n" + today.power + "\r\n\r\n#但是：\r\n" +
                     today.catch_text + "\r\n\r\n***\r\n>你选择了[" + (press ? "按下" : "不按") +
                     "]\r\n>已有" + Today(kPressCount, "0") + "人选择[按下]，" +
                     Today(kSkipCount, "0") + "人选择[不按]");
}

void Comment(const GroupMessage& message) {
  // "#" and "*" would break the stored list, so they are left out of the comment.
  const std::string text = WithoutSeparators(RemoveEverywhere(message.text, "超能力评论"));
  if (text.empty() || text.size() > kLongestComment) {
    Reply(message, "评论内容不可过短或过长\r\n例如：超能力评论 这个超能力真不错呀");
    return;
  }
  const DateTime now = StampNow();
  const std::string entry =
      DecimalText(now.hour) + ":" + DecimalText(now.minute) + "*" + message.user + "*" + text + "#";
  // Newest first; the older comments are kept whole however long the list grew.
  IniStore::UpdateValue(kDailyFile, kSection, kComments, [&](std::optional<std::string_view> old) {
    return entry + std::string(old.value_or(""));
  });
  Reply(message, "今日超能力评论成功！\r\n指令：查看超能力评论");
}

void ShowComments(const GroupMessage& message) {
  const std::string stored = Today(kComments, "无");
  if (stored == "无") {
    Reply(message, "今日超能力还没有一个人评论呢！");
    return;
  }
  std::string lines;
  for (std::string_view comment : FirstEntries(stored, kShownComments)) {
    // An entry that is not time*user*text (edited by hand) is shown as it is.
    const std::optional<CommentParts> parts = SuperpowerCommentParts(comment);
    if (!parts) {
      lines += "\r\n";
      lines += comment;
      continue;
    }
    lines += "\r\n" + std::string(parts->time) + "\r\n(" + GetNickname(parts->commenter) + "）" +
             std::string(parts->text);
  }
  Reply(message, ">>>超能力评论<<<\r\n" + lines);
}

void ShowTotals(const GroupMessage& message) {
  const std::int64_t presses = ReadCounter(kTotalsFile, message.user, "按下次数");
  const std::int64_t skips = ReadCounter(kTotalsFile, message.user, "不按次数");
  Reply(message, "参与天数：" + DecimalText(CheckedAdd(presses, skips).value_or(presses)) +
                     "\r\n按下次数：" + DecimalText(presses) + "\r\n不按次数：" +
                     DecimalText(skips));
}

}  // namespace

void SuperpowerVote(const GroupMessage& message) {
  const std::string& text = message.text;
  if (web::GbkFind(text, "今日超能力") != std::string::npos) {
    ShowPower(message);
  } else if (text == "选择按下") {
    Vote(message, true);
  } else if (text == "选择不按") {
    Vote(message, false);
  } else if (text.compare(0, 10, "超能力评论") == 0) {
    Comment(message);
  } else if (text == "查看超能力评论") {
    ShowComments(message);
  } else if (text == "超能力数据") {
    ShowTotals(message);
  }
}

}  // namespace razi
