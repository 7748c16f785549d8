/*
 * Handles a member's report of a bottle. ReportBottle resolves the number, either given or the
 * member's latest pick, to a bottle in the sea or a recommended copy. It records this member's
 * report as pending, then counts the pending reports. When that count reaches the threshold,
 * SendBackToReview copies the record into the review queue and takes the bottle out of the sea.
 * Those reports are then marked reviewed, and a return record and notices for the owner and the
 * author are written. The report is written before counting, so the count includes it.
 */
#include "bottles/report_bottle.h"

#include <algorithm>
#include <string>

#include "bottles/bottle_extra_settings.h"
#include "bottles/bottle_places.h"
#include "bottles/bottle_store.h"
#include "bottles/command_argument.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/date_time_text.h"
#include "store/ini_document.h"
#include "store/ini_store.h"
#include "store/notices.h"
#include "web/network_clock.h"

namespace razi {
namespace {

constexpr std::string_view kReportCommand = "举报漂流瓶";

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

// Only entries whose value is kPendingReport count; reviewed reports and a bottle with no section
// give less, or 0.
int PendingReports(std::string_view number) {
  auto reports = IniStore::Document(kReportFile);
  const std::optional<IniDocument::SectionView> section = reports->FindSection(number);
  if (!section) return 0;
  int count = 0;
  for (const IniDocument::Entry& entry : section->Entries()) {
    if (entry.has_value && entry.value == kPendingReport) ++count;
  }
  return count;
}

// The pending reports of the bottle become reviewed ones: the next review needs new reporters.
void MarkReportsReviewed(std::string_view number) {
  // Only pending entries change, so reporters of an earlier round keep their reviewed value.
  for (const std::string& reporter : IniStore::ListKeyNames(kReportFile, number)) {
    if (IniStore::ReadValue(kReportFile, number, reporter, "") == kPendingReport) {
      IniStore::WriteValue(kReportFile, number, reporter, kReviewedReport);
    }
  }
}

// Copies the record into the review queue and takes the bottle out of the sea. False (nothing
// changed) when a bottle of that number already waits in the queue.
bool SendBackToReview(std::string_view number, const std::string& author, bool from_sea) {
  // A bottle already in the queue is left alone, and the caller then answers with the plain
  // success reply.
  if (FindBottle(number).queued) return false;
  auto source = IniStore::Document(from_sea ? kPublishedFile : kRecommendedFile);
  // A missing content or throw time is copied into the queue as the text "错误1002".
  const std::string content(source->Find(number, kBottleContentKey).value_or("错误1002"));
  const std::string thrown_at(source->Find(number, kBottleThrownAtKey).value_or("错误1002"));
  // If the author cannot be written, nothing else is written and the bottle stays in the sea.
  if (!IniStore::WriteValue(kReviewQueueFile, number, kBottleAuthorKey, author)) return false;
  IniStore::WriteValue(kReviewQueueFile, number, kBottleContentKey, content);
  IniStore::WriteValue(kReviewQueueFile, number, kBottleThrownAtKey, thrown_at);
  // The bottle leaves the sea only after all three fields are in the queue.
  TakeOutOfSea(number, author);
  return true;
}

}  // namespace

void ReportBottle(const GroupMessage& message) {
  std::string number;
  // False means the text is not this command, so the message is ignored.
  if (!BottleCommandArgument(message.text, kReportCommand, number)) return;
  if (number.empty()) {
    number = IniStore::ReadValue(kLatestPickFile, kLatestPickSection, message.user, "错误");
    if (number == "错误") return Reply(message, "未找到这个瓶子信息！\r\n例如：举报漂流瓶 10093");
  }
  // A bottle can be reported where it can be picked: in the sea or as a recommended copy.
  const BottlePlaces places = FindBottle(number);
  // When a bottle is both published and recommended, the published author is used and the bottle
  // is taken out of the sea.
  const std::optional<std::string>& author =
      places.published ? places.published : places.recommended;
  if (!author) return Reply(message, "请检查瓶子编号是否正确！\r\n例如：举报漂流瓶 10093");
  number = places.name;  // as the sea spells it (names compare without regard to case)
  if (*author == message.user) return Reply(message, "不能举报自己的漂流瓶哦！");
  auto reports = IniStore::Document(kReportFile);
  // HasKey matches any value, so a reviewed report from an earlier round also blocks a second
  // report by the same member.
  if (reports->HasKey(number, message.user)) {
    return Reply(message, "该瓶子你已经举报过了，请勿重复举报！");
  }
  if (!IniStore::WriteValue(kReportFile, number, message.user, kPendingReport)) {
    return Reply(message, "请检查瓶子编号是否正确！\r\n例如：举报漂流瓶 10093");
  }

  const std::int64_t threshold = ReportThreshold();
  const int count = PendingReports(number);
  // For example, with a threshold of 3, the third pending report moves the bottle. A refused move
  // still gets the plain success reply.
  if (count < threshold || !SendBackToReview(number, *author, places.published.has_value())) {
    return Reply(message, "举报成功！\r\n瓶子编号：[" + number + "]\r\n感谢你的反馈！");
  }
  // This runs only after a successful move, so the next review needs that many new reporters.
  MarkReportsReviewed(number);
  Reply(message,
        "举报成功！\r\n瓶子编号：[" + number + "]\r\n该漂流瓶已被移出大海，等待主人审核。");

  const DateTime now = StampNow();
  // The return record keeps the count that triggered the move and the time it happened.
  IniStore::WriteValue(kReportReturnFile, number, kReportReturnCountKey, std::to_string(count));
  IniStore::WriteValue(kReportReturnFile, number, kReportReturnTimeKey, DateTimeText(now));
  const std::string owner = OwnerQQ();
  // The owner is notified only when OwnerQQ gives a non-empty value; the author is notified in
  // every case.
  if (!owner.empty()) {
    AddNotification(owner,
                    "漂流瓶ID：" + number + "被举报" + std::to_string(count) +
                        "次，已移回审核列表，请发送【审核列表】处理",
                    now);
  }
  AddNotification(*author, "漂流瓶ID：" + number + "被举报，已移回审核中...", now);
}

}  // namespace razi
