/*
 * Carries out the owner's bottle decisions. ModerationCommands routes a message by its leading
 * word to one of five commands and refuses non-owners before running any of them. Approval and
 * rejection go through ApproveBottle and RejectBottle, which the chat commands and the settings
 * window share. Each holds one process-wide mutex while it checks the review queue and moves or
 * removes the bottle, then releases it before telling the author by notice and mail as the
 * decision settings ask. Changes to the published store are recorded on a SeaChange object as
 * additions or removals.
 */
#include "bottles/moderation.h"

#include <mutex>

#include "bottles/bottle_pictures.h"
#include "bottles/bottle_places.h"
#include "bottles/bottle_replies.h"
#include "bottles/bottle_store.h"
#include "bottles/reject_reason.h"
#include "bottles/sea_index.h"
#include "common/text.h"
#include "delivery/notification_mail.h"
#include "host/plugin.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "store/ini_document.h"
#include "store/ini_store.h"
#include "store/notices.h"
#include "store/usage_stats.h"
#include "web/http_client.h"
#include "web/mail.h"
#include "web/network_clock.h"

namespace razi {
namespace {

// "机器设置.ini" [审核通过通知类型]: tell authors about approvals and rejections.
constexpr std::string_view kDecisionNoticeSection = "审核通过通知类型";
// Keys under the decision section; each one is on only when its stored value is "真".
constexpr std::string_view kNotifyKey = "发送通知";
constexpr std::string_view kMailKey = "发送邮件";

constexpr std::string_view kMailSubject = "【razi】";
// The default for queue reads made after the author key was found; a queued record missing content
// or time is published with this text in that field.
constexpr std::string_view kMissingValue = "错误1002";
// A picture address must be longer than this to be downloaded.
constexpr std::size_t kShortestPictureUrl = 20;

constexpr const char* kNoPermissionReply = "你无权限操作！";
constexpr const char* kNotQueuedReply = "该漂流瓶编号不存在！";
constexpr const char* kDuplicateReply = "该漂流瓶已经存在，编号重复！";

bool DecisionSetting(std::string_view key) {
  // Anything other than "真", including a missing key with its "假" default, counts as off.
  return IniStore::ReadValue(kSettingsFile, kDecisionNoticeSection, key, "假") == "真";
}

void MailAuthor(const std::string& author, const std::string& body) {
  SendMail(AuthorMailAddress(author), std::string(kMailSubject), body);
}

// The counter section is not a bottle, whatever a hand-edited file holds.
bool IsBottleNumber(std::string_view number) {
  // Case is ignored, so a section that differs from the counter section only in letter case is
  // excluded too.
  return !number.empty() && !gbk::EqualsIgnoringCase(number, kBottleCountSection);
}

// The queued record's author; nullopt when no bottle of that number waits.
std::optional<std::string> QueuedAuthor(std::string_view number) {
  if (!IsBottleNumber(number)) return std::nullopt;
  auto queue = IniStore::Document(kReviewQueueFile);
  // Find tells a missing key apart from one whose value equals kMissingValue, which the ReadValue
  // default alone could not do.
  if (!queue->Find(number, kBottleAuthorKey)) return std::nullopt;
  return IniStore::ReadValue(kReviewQueueFile, number, kBottleAuthorKey, kMissingValue);
}

// Downloads the picture into the bottle's picture file, written whole. A download that fails or
// brings nothing leaves no file, so the bottle shows no picture (and no older picture of a
// reused number).
PictureOutcome SavePicture(std::string_view number, std::string_view url) {
  const std::string path = BottlePicturePath(number);
  // An empty path means the number has no picture path; nothing is downloaded.
  if (path.empty()) return PictureOutcome::kFailed;
  const std::string bytes = web::PlainGet(url);
  if (bytes.empty()) {
    platform::RemoveFile(path);
    return PictureOutcome::kFailed;
  }
  // The folder is everything before the last separator; it is created when missing before the file
  // is written.
  const std::string folder = path.substr(0, path.rfind(platform::kPathSeparator));
  if (!platform::DirectoryExists(folder)) CreateFolderTree(folder);
  if (!platform::WriteFileAtomic(path, bytes)) {
    platform::RemoveFile(path);
    return PictureOutcome::kFailed;
  }
  return PictureOutcome::kSaved;
}

// One decision at a time: the settings panel decides on its own threads while chat commands
// come on the host's, and a bottle leaves the queue exactly once. Held from the queue check to
// the removal from the queue; the author is told outside it.
std::mutex& DecisionMutex() {
  // A function-local static is built on first use and then shared by every caller in the process.
  static std::mutex mutex;
  return mutex;
}

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

// ---- The commands ----------------------------------------------------------------------------

void DeleteCommand(const GroupMessage& message) {
  // Whatever remains after removing every "删除" is the number; e.g. "删除10093" gives "10093".
  const std::string number = ReplaceAll(message.text, "删除", "");
  // Only a bottle that is in the sea can be deleted; the counter section never.
  SeaChange sea_change;
  const bool present =
      IsBottleNumber(number) && IniStore::Document(kPublishedFile)->FindSection(number).has_value();
  // The section must both exist and be deleted; replies to the bottle and its sea entry are
  // cleared only after a successful delete.
  if (present && IniStore::DeleteSection(kPublishedFile, number)) {
    RemoveBottleReplies(number);
    sea_change.Removed(number);
    // Returning the void call sends the success reply and skips the failure reply below.
    return Reply(message, "编号：【" + number + "】\r\n" + EmojiText("\\u2705") + "删除成功！");
  }
  Reply(message, EmojiText("\\u274c") + "删除失败！请检查瓶子编号是否正确。");
}

void ReviewListCommand(const GroupMessage& message) {
  auto queue = IniStore::Document(kReviewQueueFile);
  std::string lines;
  // Each queued section is listed as 【number】content, with "404" when its content key is missing;
  // an empty queue gives the plain notice instead.
  for (const IniDocument::SectionView& section : queue->Sections()) {
    lines += "【";
    lines += section.Name();
    lines += "】";
    lines += section.Find(kBottleContentKey).value_or("404");
    lines += "\r\n";
  }
  if (lines.empty()) return Reply(message, "当前没有需要审核的漂流瓶！");
  const std::string diamonds = EmojiText("\\ud83d\\udca0\\ud83d\\udca0\\ud83d\\udca0");
  Reply(message, diamonds + "漂流瓶审核列表" + diamonds + "\r\n\r\n" + lines);
}

void ApproveCommand(const GroupMessage& message) {
  const std::string number = ReplaceAll(message.text, "通过", "");
  // The lambda sends the success reply from inside ApproveBottle, before the author is told; the
  // other outcomes are answered here after it returns.
  const ApproveOutcome outcome = ApproveBottle(number, ModerationEntry::kChat, [&] {
    Reply(message, "编号：【" + number + "】\r\n" + EmojiText("\\u2705") + "漂流瓶审核已通过！");
  });
  if (outcome.result == ApproveOutcome::Result::kNotQueued) Reply(message, kNotQueuedReply);
  if (outcome.result == ApproveOutcome::Result::kAlreadyPublished) Reply(message, kDuplicateReply);
}

void RejectCommand(const GroupMessage& message) {
  // The number and reason come from the cleaned text and the raw message; a reason over
  // kLongestRejectReason refuses the command before anything changes.
  const RejectArguments arguments = RejectArgumentsOf(message.text, message.raw);
  if (arguments.reason.size() > kLongestRejectReason) {
    return Reply(message, kRejectReasonTooLongReply);
  }
  const std::string& number = arguments.number;
  const std::string reason_line =
      arguments.reason.empty() ? "" : "\r\n" + RejectReasonText(arguments.reason);
  const RejectOutcome outcome = RejectBottle(
      number, ModerationEntry::kChat,
      [&] {
        Reply(message, "编号：【" + number + "】\r\n" + EmojiText("\\u274c") +
                           "漂流瓶审核已拒绝并删除！" + reason_line);
      },
      arguments.reason);
  if (outcome.result == RejectOutcome::Result::kNotQueued) Reply(message, kNotQueuedReply);
}

void RecommendCommand(const GroupMessage& message) {
  const std::string number = DigitsOnly(message.text);
  // The same four-digit minimum as the like and view commands.
  if (number.size() < 4) return Reply(message, "未找到这个瓶子信息！\r\n例如：推荐 1001");
  const std::string author = IniStore::ReadValue(kPublishedFile, number, kBottleAuthorKey, "错误");
  if (author == "错误") return Reply(message, "请检查瓶子编号是否正确！\r\n例如：推荐 1003");
  // The defaults mark fields missing from the published record; they are copied into the
  // recommended store exactly as read.
  const std::string content =
      IniStore::ReadValue(kPublishedFile, number, kBottleContentKey, "内容错误，不同步原因！");
  const std::string thrown_at =
      IniStore::ReadValue(kPublishedFile, number, kBottleThrownAtKey, "时间错误，不同步原因！");

  // The record's three fields are copied into the recommended store under the same number.
  IniStore::WriteValue(kRecommendedFile, number, kBottleAuthorKey, author);
  IniStore::WriteValue(kRecommendedFile, number, kBottleContentKey, content);
  IniStore::WriteValue(kRecommendedFile, number, kBottleThrownAtKey, thrown_at);
  Reply(message, "编号：" + number + "\r\n已成功添加至漂流瓶推荐热门列表！");

  // Unlike approvals, the recommendation notice and mail ignore the decision settings, and the
  // author's recommended counter goes up on every use, even for a bottle already recommended.
  AddNotification(author, "⊙ω⊙你的漂流瓶上热门啦！编号：" + number, StampNow());
  MailAuthor(author, "⊙ω⊙你的漂流瓶上热门啦！！！\r\n瓶子编号：" + number + "\r\n漂流瓶内容：" +
                         content +
                         "\r\n由于你发布的漂流瓶内容优质，自动被系统推荐热门增加流量曝光机会！");
  AddToCounter(kUserBottleCountsFile, kRecommendedCountSection, author);
}

}  // namespace

ApproveOutcome ApproveBottle(std::string_view number, ModerationEntry entry,
                             const std::function<void()>& published) {
  ApproveOutcome outcome;
  // Held until the queue and report records are removed, so two decisions on the same number
  // cannot both find it queued.
  std::unique_lock decision(DecisionMutex());
  const std::optional<std::string> author = QueuedAuthor(number);
  // The outcome is left at its default: kNotQueued with an empty author.
  if (!author) return outcome;
  outcome.author = *author;
  // Only the content key is read; a published record whose content is missing or literally "无"
  // does not block approval.
  if (IniStore::ReadValue(kPublishedFile, number, kBottleContentKey, "无") != "无") {
    outcome.result = ApproveOutcome::Result::kAlreadyPublished;
    return outcome;
  }
  const std::string content =
      IniStore::ReadValue(kReviewQueueFile, number, kBottleContentKey, kMissingValue);
  const std::string thrown_at =
      IniStore::ReadValue(kReviewQueueFile, number, kBottleThrownAtKey, kMissingValue);
  const std::string picture_url =
      IniStore::ReadValue(kReviewQueueFile, number, kBottlePictureUrlKey, "暂无");

  // Picking takes the first section of the sea for the counter: a sea started afresh (its file
  // removed while bottles waited) gets the counter before its first bottle.
  SeaChange sea_change;
  if (!IniStore::Document(kPublishedFile)->FindSection(kBottleCountSection)) {
    IniStore::WriteValue(kPublishedFile, kBottleCountSection, kBottleCountKey, "0");
  }
  IniStore::WriteValue(kPublishedFile, number, kBottleAuthorKey, *author);
  IniStore::WriteValue(kPublishedFile, number, kBottleContentKey, content);
  IniStore::WriteValue(kPublishedFile, number, kBottleThrownAtKey, thrown_at);
  sea_change.Added(number);
  // Only addresses longer than kShortestPictureUrl bytes count, so the "暂无" default and short
  // values leave the picture at kNone.
  if (picture_url.size() > kShortestPictureUrl) {
    // The picture kept since the throw; a bottle queued without one is fetched now.
    const std::optional<bool> kept = PublishWaitingPicture(number);
    // nullopt falls back to downloading from the address; true maps to kSaved and false to
    // kFailed.
    outcome.picture = !kept   ? SavePicture(number, picture_url)
                      : *kept ? PictureOutcome::kSaved
                              : PictureOutcome::kFailed;
  }
  // The waiting picture is discarded in every approved case, including when the address was too
  // short to use.
  DiscardWaitingPicture(number);

  AddToCounter(kUserBottleCountsFile, kApprovedCountSection, *author);
  IniStore::WriteValue(kLatestPublishedFile, kLatestPublishedSection, *author, number);
  outcome.result = ApproveOutcome::Result::kApproved;
  // The callback runs under the lock and before the queue record is deleted, so the reply precedes
  // the cleanup.
  if (published) published();
  IniStore::DeleteSection(kReviewQueueFile, number);
  IniStore::DeleteSection(kReportReturnFile, number);
  // Unlocking here keeps settings reads, notices and mail outside the lock.
  decision.unlock();

  const std::string id(number);
  if (DecisionSetting(kNotifyKey)) {
    AddNotification(*author, "漂流瓶ID：" + id + "审核已通过！", StampNow());
  }
  if (DecisionSetting(kMailKey)) {
    // The chat and window texts differ only by a space after the id.
    MailAuthor(*author, entry == ModerationEntry::kChat ? "漂流瓶ID：" + id + " 审核已通过！"
                                                        : "漂流瓶ID：" + id + "审核已通过！");
  }
  return outcome;
}

RejectOutcome RejectBottle(std::string_view number, ModerationEntry entry,
                           const std::function<void()>& rejected, std::string_view reason) {
  RejectOutcome outcome;
  std::unique_lock decision(DecisionMutex());
  const std::optional<std::string> author = QueuedAuthor(number);
  if (!author) return outcome;
  outcome.author = *author;
  outcome.result = RejectOutcome::Result::kRejected;
  if (rejected) rejected();
  IniStore::DeleteSection(kReviewQueueFile, number);
  IniStore::DeleteSection(kReportReturnFile, number);
  // Rejection also drops the bottle's group, its waiting picture and its replies, beyond the queue
  // and report records.
  DropBottleGroup(number);
  DiscardWaitingPicture(number);
  RemoveBottleReplies(number);
  decision.unlock();

  const std::string id(number);
  // One text serves both notice and mail; the chat wording has no space after the id and the
  // window wording has one.
  const std::string text = (entry == ModerationEntry::kChat
                                ? "漂流瓶ID：" + id + "审核已拒绝通过，请检查内容重新上传！"
                                : "漂流瓶ID：" + id + " 审核已拒绝通过，请检查内容重新上传！") +
                           RejectReasonText(reason);
  if (DecisionSetting(kNotifyKey)) AddNotification(*author, text, StampNow());
  if (DecisionSetting(kMailKey)) MailAuthor(*author, text);
  return outcome;
}

void ModerationCommands(const GroupMessage& message) {
  using Command = void (*)(const GroupMessage&);
  Command command = nullptr;
  const std::string& text = message.text;
  // Checks run in this order: "审核列表" must match exactly, while the others are prefixes, and only
  // the first match is taken.
  if (text.starts_with("删除")) {
    command = DeleteCommand;
  } else if (text == "审核列表") {
    command = ReviewListCommand;
  } else if (text.starts_with("通过")) {
    command = ApproveCommand;
  } else if (text.starts_with("拒绝")) {
    command = RejectCommand;
  } else if (text.starts_with("推荐")) {
    command = RecommendCommand;
  }
  if (command == nullptr) return;
  // Permission is checked only after a command word matched, so ordinary messages from non-owners
  // get no refusal.
  if (!IsOwner(message.user)) return Reply(message, kNoPermissionReply);
  command(message);
}

}  // namespace razi
