/*
 * Runs replies to drift bottles. A member answers a bottle that is in the sea or the recommended
 * store, and the author and that member then trade messages in a thread named by reply numbers.
 * All state lives in kRepliesFile: a counter issues numbers, one section holds each bottle's list
 * of entries, another maps each number back to its bottle, and others hold reports, blocks, daily
 * counts and private-message targets. BottleReplies picks the command by its word. Each sending
 * command reads the settings once, cleans and checks the text, resolves the bottle or thread and
 * runs SendRefusal, and only then stores, counts and notifies, in that order. RemoveBottleReplies,
 * NewestReplies and FindStoredReply read or clear the same sections outside the command path.
 */
#include "bottles/bottle_replies.h"

#include <algorithm>
#include <map>
#include <optional>

#include "bottles/bottle_places.h"
#include "bottles/bottle_store.h"
#include "bottles/bottle_text.h"
#include "bottles/command_argument.h"
#include "bottles/throw_bottle.h"
#include "common/number.h"
#include "common/stored_list.h"
#include "common/text.h"
#include "host/host_api.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/date_time_text.h"
#include "store/extra_settings.h"
#include "store/ini_document.h"
#include "store/ini_store.h"
#include "store/notices.h"
#include "store/usage_stats.h"
#include "web/network_clock.h"

namespace razi {
namespace {

constexpr std::string_view kCountSection = "回复数量";
constexpr std::string_view kCountKey = "数量";
constexpr std::string_view kThreadsSection = "回复内容";
constexpr std::string_view kIndexSection = "回复编号";
constexpr std::string_view kReportsSection = "回复举报";
constexpr std::string_view kBlocksSection = "屏蔽";
constexpr std::string_view kTodaySection = "今日回复";
constexpr std::string_view kPrivateTargetSection = "私聊对象";

constexpr std::string_view kByAuthor = "作者";
constexpr std::string_view kByReplier = "回复者";

constexpr std::string_view kReplyToBottle = "回复漂流瓶";
constexpr std::string_view kAnswer = "回复";
constexpr std::string_view kViewReplies = "查看回复";
constexpr std::string_view kBlock = "屏蔽回复";
constexpr std::string_view kUnblock = "解除屏蔽";
constexpr std::string_view kReportReply = "举报回复";

// The limit applies to bytes of the cleaned text, so the number of characters it allows depends on
// how wide each one is encoded.
constexpr std::size_t kLongestReply = 40;  // bytes, as a comment
// A leading run shorter than this, such as "abc", is not taken as a bottle number. The member's
// latest picked bottle is used instead, and the run stays part of the text.
constexpr std::size_t kShortestBottleNumber = 4;

constexpr const char* kClosedReply = "漂流瓶回复功能已关闭！";
constexpr const char* kLengthReply =
    "回复内容不可过短或过长（最多20个字）\r\n例如：回复漂流瓶 10093 你好呀";
constexpr const char* kForbiddenReply = "回复包含敏感内容，请修改后再发送！";
constexpr const char* kBlockedByOtherReply = "对方已屏蔽你的回复，无法发送！";

// ---- Stored forms ---------------------------------------------------------------------------

struct Entry {
  // `replier` names the non-author side of the whole thread, even on the author's own messages.
  // `writer` is kByAuthor or kByReplier and tells who wrote this one.
  std::string number, replier, writer, time, text;
  bool ByAuthor() const { return writer == kByAuthor; }
};

// A stored entry looks like "12*10001*回复者*2024/9/21 14:05*hi". Anything but exactly five fields,
// or an empty number or replier, is dropped.
std::optional<Entry> ParseEntry(std::string_view stored) {
  const std::vector<std::string_view> fields = ListEntries(stored, '*');
  if (fields.size() != 5 || fields[0].empty() || fields[1].empty()) return std::nullopt;
  return Entry{std::string(fields[0]), std::string(fields[1]), std::string(fields[2]),
               std::string(fields[3]), std::string(fields[4])};
}

// Each entry ends with "#", so entries can be joined one after another; StorableReply removes "#"
// and "*" from the text, so the text cannot break a field.
std::string EntryText(const Entry& entry) {
  return entry.number + "*" + entry.replier + "*" + entry.writer + "*" + entry.time + "*" +
         entry.text + "#";
}

// Pieces that fail to parse are skipped without notice, so they never reach the views or the
// indexes built from them.
std::vector<Entry> ParseThreads(std::string_view stored) {
  std::vector<Entry> entries;
  for (std::string_view piece : ListEntries(stored)) {
    if (std::optional<Entry> entry = ParseEntry(piece)) entries.push_back(std::move(*entry));
  }
  return entries;
}

std::vector<Entry> BottleThreads(std::string_view bottle) {
  return ParseThreads(IniStore::ReadWholeValue(kRepliesFile, kThreadsSection, bottle, ""));
}

}  // namespace

// ---- Settings -------------------------------------------------------------------------------

namespace {
std::string ExtraSettingText(std::string_view key) {
  return IniStore::ReadValue(kExtraSettingsFile, kExtraSettingsSection, key, "");
}
}  // namespace

bool RepliesEnabled() {
  const std::string value = ExtraSettingText(kRepliesEnabledKey);
  // Anything other than "假" or "0", including a missing key, leaves replies switched on.
  return value != "假" && value != "0";
}

bool PrivateNotices() {
  // In contrast to the switch above, private notices are off unless set to "真" or "1".
  const std::string value = ExtraSettingText(kPrivateReplyNoticeKey);
  return value == "真" || value == "1";
}

namespace {

// The three reply settings, read once for a message.
struct ReplySettings {
  bool enabled = true;
  std::int64_t daily_limit = kDefaultDailyReplies;
  bool private_notices = false;
};

ReplySettings ReadReplySettings() {
  ReplySettings settings;
  settings.enabled = RepliesEnabled();
  // When replies are off, the other two settings are not read and keep their defaults; every
  // caller then stops at once.
  if (!settings.enabled) return settings;
  // The limit is clamped to the range 0 to kMostDailyReplies; a limit of 0 makes SendRefusal
  // refuse every message, since any count is at least 0.
  settings.daily_limit = ExtraSettingNumberOf(ExtraSettingText(kDailyRepliesKey),
                                              kDefaultDailyReplies, 0, kMostDailyReplies);
  settings.private_notices = PrivateNotices();
  return settings;
}

// ---- Helpers --------------------------------------------------------------------------------

void Reply(const GroupMessage& message, std::string text) {
  SendReply(message.context, message.group, text);
}

// The check is ASCII only, so a full-width digit ends a bottle-number run.
bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Blanks (ASCII, tab, the full-width space) and "/" at the front.
std::string_view SkipBlanks(std::string_view text) {
  for (;;) {
    if (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '/')) {
      text.remove_prefix(1);
    } else if (text.starts_with("　")) {
      // The full-width space is removed as a whole sequence, never one byte of it.
      text.remove_prefix(std::string_view("　").size());
    } else {
      return text;
    }
  }
}

// What follows the command word: taken from the message as received, so the blanks between a
// number and the text still separate them; from the cleaned text when the word cannot be found
// there (the word itself split by a blank).
std::string_view AfterWord(const GroupMessage& message, std::string_view word) {
  // The word is found on a boundary in the raw text. For example, "回复漂流瓶 10093 你好" gives "10093
  // 你好", with the blank that separates the number kept.
  const std::size_t at = FindOnBoundary(message.raw, word);
  if (at != std::string_view::npos)
    return SkipBlanks(std::string_view(message.raw).substr(at + word.size()));
  // This fallback assumes the cleaned text starts with the word, which BottleReplies checked
  // before calling any command.
  return std::string_view(message.text).substr(word.size());
}

// The reply text as it is stored and shown: one line, without the list separators "#" and "*",
// no blanks at either end.
std::string StorableReply(std::string_view text) {
  std::string out(text);
  // Line breaks become single blanks, so a reply is always stored and shown on one line.
  for (std::string_view line_break : {"\r\n", "\r", "\n"})
    out = ReplaceOnBoundary(out, line_break, " ");
  // "#" ends an entry and "*" separates its fields, so both are removed. For example, "a#b*c\r\nd
  // " becomes "abc d".
  for (std::string_view separator : {"#", "*"}) out = ReplaceOnBoundary(out, separator, "");
  std::string_view kept = SkipBlanks(out);
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == '\t')) kept.remove_suffix(1);
  while (kept.ends_with("　")) kept.remove_suffix(std::string_view("　").size());
  return std::string(kept);
}

// The refusal of a reply text, or nullopt when it may be sent.
std::optional<std::string> TextRefusal(const std::string& text) {
  // A text that is empty after cleaning gets the same length refusal as an overlong one.
  if (text.empty() || text.size() > kLongestReply) return std::string(kLengthReply);
  if (HoldsForbiddenWord(text)) return std::string(kForbiddenReply);
  return std::nullopt;
}

// The day of a moment as the stored times write it ("2024/9/21").
std::string DayOf(const DateTime& now) {
  // The short time text is cut at its first blank; a text with no blank is kept whole.
  const std::string text = ShortTimeText(now);
  return text.substr(0, text.find(' '));
}

std::int64_t RepliesToday(std::string_view user, std::string_view today) {
  const std::string stored = IniStore::ReadValue(kRepliesFile, kTodaySection, user, "");
  const std::size_t star = stored.find('*');
  // The stored form is "day*count". A count from another day reads as 0, so the count starts over
  // each day with no clean-up. For example, "2024/9/21*3" gives 3 on that day and 0 on the next.
  if (star == std::string::npos || std::string_view(stored).substr(0, star) != today) return 0;
  return ParseLeadingInteger(std::string_view(stored).substr(star + 1)).value_or(0);
}

// `sent` is what RepliesToday gave before the reply was stored.
void CountReplyToday(std::string_view user, const std::string& today, std::int64_t sent) {
  // The day is rewritten together with the count, so the first reply of a new day stores 1.
  IniStore::WriteValue(kRepliesFile, kTodaySection, user, today + "*" + DecimalText(sent + 1));
}

// The members `user` blocked, each with the reply number the block was made with.
struct Block {
  std::string member, number;
};
std::vector<Block> Blocks(std::string_view user) {
  std::vector<Block> blocks;
  const std::string stored = IniStore::ReadWholeValue(kRepliesFile, kBlocksSection, user, "");
  for (std::string_view piece : ListEntries(stored)) {
    const std::vector<std::string_view> fields = ListEntries(piece, '*');
    // Pieces without exactly "member*number", or with an empty member, are ignored.
    if (fields.size() == 2 && !fields[0].empty()) {
      blocks.push_back({std::string(fields[0]), std::string(fields[1])});
    }
  }
  return blocks;
}

// The pointer points into `blocks` and stays valid only while that vector lives.
const Block* BlockOf(const std::vector<Block>& blocks, std::string_view member) {
  for (const Block& block : blocks) {
    if (block.member == member) return &block;
  }
  return nullptr;
}

// The bottle's author from the first store that holds it: the sea, the recommended store, the
// review queue (a bottle sent back to review keeps its threads). `name` receives the number as
// that store spells it.
std::optional<std::string> AuthorAnywhere(std::string_view number, std::string& name) {
  // The review queue is searched last, so the views and thread lookups still find a bottle that
  // was sent back to review.
  if (auto author = SeaOrRecommendedAuthor(number, name)) return author;
  return QueuedAuthor(number, name);
}

// The author of a bottle that can be answered (in the sea or recommended).
struct Answerable {
  std::string name;  // as the store spells it
  std::optional<std::string> author;
  bool queued = false;
};
Answerable AnswerableBottle(std::string_view number) {
  Answerable bottle;
  bottle.author = SeaOrRecommendedAuthor(number, bottle.name);
  // The queue is checked only when the bottle cannot be answered, to tell "under review" apart
  // from "not found".
  if (!bottle.author) bottle.queued = QueuedAuthor(number, bottle.name).has_value();
  return bottle;
}

// The member's SenderId where the host can send them a private message: a sender bound to the
// member that the bot has among its friends ("群发列表.ini" [好友列表]).
std::string PrivateTarget(const std::string& user) {
  // A cached sender is used only while GetBoundQQ still maps it back to this member.
  std::string sender = IniStore::ReadValue(kRepliesFile, kPrivateTargetSection, user, "");
  if (sender.empty() || GetBoundQQ(sender) != user) {
    sender.clear();
    // The binding search takes the first key whose value is the member, and a found sender is
    // cached for later messages.
    auto bindings = IniStore::Document("用户绑定QQ.ini");
    if (const auto section = bindings->FindSection("绑定的QQ")) {
      for (const IniDocument::Entry& entry : section->Entries()) {
        if (entry.has_value && entry.value == user) {
          sender = std::string(entry.key);
          break;
        }
      }
    }
    // With no binding at all, nothing is cached and no private message is sent.
    if (sender.empty()) return {};
    IniStore::WriteValue(kRepliesFile, kPrivateTargetSection, user, sender);
  }
  // The sender is cached even when the bot does not have it as a friend; only this friend check
  // stops the private message.
  if (IniStore::ReadValue("群发列表.ini", "好友列表", sender, "") != "真") return {};
  return sender;
}

void Tell(const GroupMessage& message, const ReplySettings& settings, const std::string& user,
          const std::string& text, const DateTime& now) {
  // The notification is always stored; a private message is sent in addition only when that
  // setting is on.
  AddNotification(user, text, now);
  if (!settings.private_notices) return;
  const std::string target = PrivateTarget(user);
  if (!target.empty()) Host().SendPrivateMessage(message.context, target, text);
}

void RememberSender(const GroupMessage& message, const ReplySettings& settings) {
  // The sender is written only when it changed, which avoids a file write for every reply.
  if (!settings.private_notices) return;
  if (IniStore::ReadValue(kRepliesFile, kPrivateTargetSection, message.user, "") !=
      message.sender) {
    IniStore::WriteValue(kRepliesFile, kPrivateTargetSection, message.user, message.sender);
  }
}

// Stores one message: a new reply number, the entry at the end of the bottle's list (the oldest
// going when the list is full), the number's index entry. Returns the reply number.
std::string StoreMessage(const std::string& bottle, const std::string& replier, bool by_author,
                         const std::string& text, const DateTime& now) {
  // AddToCounter gives the new count; without it, nothing is stored, and the empty result makes
  // the caller report a failure.
  const std::optional<std::int64_t> counted = AddToCounter(kRepliesFile, kCountSection, kCountKey);
  if (!counted) return {};
  const std::string number = DecimalText(*counted);
  const Entry entry{number, replier, std::string(by_author ? kByAuthor : kByReplier),
                    ShortTimeText(now), text};
  std::vector<std::string> dropped;
  const bool stored = IniStore::UpdateValue(
      kRepliesFile, kThreadsSection, bottle,
      [&](std::optional<std::string_view> old) -> std::optional<std::string> {
        // The fast path appends without parsing when the list is empty or ends in "#" and holds
        // fewer than kRepliesPerBottle entries.
        const std::string_view list_now = old.value_or("");
        // A list with room, each entry closed by its "#": the new one goes on the end as it
        // stands.
        if ((list_now.empty() || list_now.back() == '#') &&
            static_cast<std::size_t>(std::count(list_now.begin(), list_now.end(), '#')) <
                kRepliesPerBottle) {
          return std::string(list_now) + EntryText(entry);
        }
        // The slow path parses the pieces. It also rebuilds a list whose last piece lacks its "#".
        std::vector<std::string_view> pieces = ListEntries(list_now);
        std::size_t first = 0;
        // `first` is the number of oldest pieces to drop, so that the list plus the new entry
        // holds kRepliesPerBottle. With a full list, exactly one piece goes.
        if (pieces.size() + 1 > kRepliesPerBottle) first = pieces.size() + 1 - kRepliesPerBottle;
        std::string list;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          if (i < first) {
            // The numbers of dropped entries are collected here and cleared from the index and
            // reports once the list is stored.
            if (std::optional<Entry> gone = ParseEntry(pieces[i])) dropped.push_back(gone->number);
            continue;
          }
          list.append(pieces[i]).append("#");
        }
        return list + EntryText(entry);
      });
  if (!stored) return {};
  // The index entry is written only after the thread list was stored, so a number never points to
  // a thread without its entry.
  IniStore::WriteValue(kRepliesFile, kIndexSection, number, bottle);
  for (const std::string& gone : dropped) {
    IniStore::DeleteKey(kRepliesFile, kIndexSection, gone);
    IniStore::DeleteKey(kRepliesFile, kReportsSection, gone);
  }
  return number;
}

// A reply number resolved for a member who takes part in its thread.
struct ThreadOf {
  std::string bottle;
  Entry entry;         // the message of that number
  std::string author;  // the bottle's author
  std::string other;   // the other side for this member
  bool member_is_author = false;
};
// A number leads to a bottle through the index, then to its entry in the thread. Only the bottle's
// author or that thread's replier gets a result.
std::optional<ThreadOf> ResolveForMember(std::string_view number, const std::string& user) {
  if (number.empty()) return std::nullopt;
  const std::string bottle = IniStore::ReadValue(kRepliesFile, kIndexSection, number, "");
  if (bottle.empty()) return std::nullopt;
  std::string name;
  const std::optional<std::string> author = AuthorAnywhere(bottle, name);
  // The bottle's author is looked up in every store, including the review queue.
  if (!author) return std::nullopt;
  for (Entry& entry : BottleThreads(bottle)) {
    if (entry.number != number) continue;
    ThreadOf thread{bottle, std::move(entry), *author, {}, false};
    if (user == *author) {
      thread.member_is_author = true;
      thread.other = thread.entry.replier;
    } else if (user == thread.entry.replier) {
      thread.other = *author;
    } else {
      // A member who is neither the author nor the thread's replier gets nothing, even though the
      // number exists.
      return std::nullopt;
    }
    return thread;
  }
  // This is reached when the index still names the bottle but its entry was dropped from the list.
  return std::nullopt;
}

// The leading reply number of an argument and the text after it.
bool SplitNumber(std::string_view rest, std::string& number, std::string_view& text) {
  // Only ASCII digits count. "5 谢谢你" gives the number "5" and the text " 谢谢你", whose blank
  // StorableReply later trims.
  std::size_t length = 0;
  while (length < rest.size() && IsDigit(rest[length])) ++length;
  if (length == 0) return false;
  number = std::string(rest.substr(0, length));
  text = rest.substr(length);
  return true;
}

// The checks shared by every message sent; the refusal, or nullopt. `sent` receives the replies
// the member sent today.
std::optional<std::string> SendRefusal(const ReplySettings& settings, const std::string& user,
                                       const std::string& other, std::string_view today,
                                       std::int64_t& sent) {
  // The other side's blocks are checked first. The member's own block is reported with the number
  // needed to lift it.
  if (BlockOf(Blocks(other), user)) return std::string(kBlockedByOtherReply);
  const std::vector<Block> mine = Blocks(user);
  if (const Block* block = BlockOf(mine, other)) {
    return "你已屏蔽对方，发送【解除屏蔽" + block->number + "】后才能回复！";
  }
  const std::int64_t limit = settings.daily_limit;
  // `sent` is filled before the limit check. For example, with a limit of 10 and 10 already sent,
  // the message is refused.
  sent = RepliesToday(user, today);
  if (sent >= limit) {
    return "今天的回复次数已用完（每天最多" + DecimalText(limit) + "条），明天再来吧！";
  }
  return std::nullopt;
}

std::string AnswerHint(const std::string& number) { return "（发送：回复" + number + " 内容）"; }

// ---- The commands ---------------------------------------------------------------------------

void ReplyToBottle(const GroupMessage& message) {
  const ReplySettings settings = ReadReplySettings();
  if (!settings.enabled) return Reply(message, kClosedReply);
  std::string_view rest = AfterWord(message, kReplyToBottle);
  // The leading run of ASCII letters and digits is the possible bottle number.
  std::size_t length = 0;
  while (length < rest.size() && IsAsciiAlnum(rest[length])) ++length;
  const std::string_view run = rest.substr(0, length);
  std::string bottle;
  // A run is taken as the number only when it is at least four long and holds a digit, so "10093"
  // and "a1b2" qualify but "hello" does not.
  if (run.size() >= kShortestBottleNumber && std::any_of(run.begin(), run.end(), IsDigit)) {
    bottle = std::string(run);
    rest.remove_prefix(length);
  } else {
    // Without a number, the member's last picked bottle is answered, and the whole rest is the
    // text.
    bottle = IniStore::ReadValue(kLatestPickFile, kLatestPickSection, message.user, "");
    if (bottle.empty()) {
      return Reply(message, "未找到这个瓶子信息！\r\n例如：回复漂流瓶 10093 你好呀");
    }
  }
  // The text is cleaned before the bottle is resolved, so a bad text is refused without any store
  // being read.
  const std::string text = StorableReply(rest);
  if (std::optional<std::string> refusal = TextRefusal(text)) return Reply(message, *refusal);
  const Answerable target = AnswerableBottle(bottle);
  if (!target.author) {
    if (target.queued) return Reply(message, "这个漂流瓶正在审核中，暂时不能回复！");
    return Reply(message, "请检查瓶子编号是否正确！\r\n例如：回复漂流瓶 10093 你好呀");
  }
  // The store's spelling replaces the typed number, so the thread key and the index match the
  // stored section.
  bottle = target.name;
  const std::string& author = *target.author;
  if (author == message.user) return Reply(message, "不能回复自己的漂流瓶哦！");
  const DateTime now = StampNow();
  const std::string today = DayOf(now);
  std::int64_t sent_today = 0;
  if (auto refusal = SendRefusal(settings, message.user, author, today, sent_today)) {
    return Reply(message, *refusal);
  }

  // The sender is remembered before the message is stored, so the other side's answer can reach
  // this member by private message.
  RememberSender(message, settings);
  const std::string number = StoreMessage(bottle, message.user, false, text, now);
  if (number.empty()) return Reply(message, "回复发送失败，请稍后再试！");
  // The count goes up only after the message was stored; a failed store uses none of the day's
  // quota.
  CountReplyToday(message.user, today, sent_today);
  Tell(message, settings, author,
       "漂流瓶ID：" + bottle + "收到回复【" + number + "】：" + text + AnswerHint(number), now);
  Reply(message, "回复成功！\r\n回复编号：" + number +
                     "\r\n对方回复后会发到【我的通知】\r\n查看对话：查看回复 " + bottle);
}

void AnswerInThread(const GroupMessage& message) {
  std::string number;
  std::string_view rest;
  // A text with no leading digits after the word gets no reply at all, and no setting is read.
  if (!SplitNumber(AfterWord(message, kAnswer), number, rest)) return;
  const ReplySettings settings = ReadReplySettings();
  if (!settings.enabled) return Reply(message, kClosedReply);
  const std::optional<ThreadOf> thread = ResolveForMember(number, message.user);
  if (!thread) return Reply(message, "未找到这条回复！\r\n例如：回复 5 谢谢你");
  const std::string text = StorableReply(rest);
  if (std::optional<std::string> refusal = TextRefusal(text)) return Reply(message, *refusal);
  // A thread found through the review queue still resolves, but answering needs the bottle back in
  // the sea or the recommended store.
  if (!AnswerableBottle(thread->bottle).author) {
    return Reply(message, "这个漂流瓶已不在大海中，无法继续回复！");
  }
  const DateTime now = StampNow();
  const std::string today = DayOf(now);
  std::int64_t sent_today = 0;
  if (auto refusal = SendRefusal(settings, message.user, thread->other, today, sent_today)) {
    return Reply(message, *refusal);
  }

  RememberSender(message, settings);
  // Passing the thread's replier, not the sender, keeps the author's answer in the same thread;
  // `member_is_author` sets the writer mark.
  const std::string sent =
      StoreMessage(thread->bottle, thread->entry.replier, thread->member_is_author, text, now);
  if (sent.empty()) return Reply(message, "回复发送失败，请稍后再试！");
  CountReplyToday(message.user, today, sent_today);
  // The notice names the bottle from the receiver's side: the replier hears that the author
  // answered, and the author hears of a new reply.
  const std::string notice =
      thread->member_is_author
          ? "你回复的漂流瓶ID：" + thread->bottle + "的作者回复了你【" + sent + "】：" + text
          : "漂流瓶ID：" + thread->bottle + "收到回复【" + sent + "】：" + text;
  Tell(message, settings, thread->other, notice + AnswerHint(sent), now);
  Reply(message, "回复成功！\r\n回复编号：" + sent + "\r\n查看对话：查看回复 " + thread->bottle);
}

void ViewReplies(const GroupMessage& message, const std::string& bottle) {
  if (bottle.empty()) return Reply(message, "未找到这个瓶子信息！\r\n例如：查看回复 10093");
  std::string name;
  const std::optional<std::string> author = AuthorAnywhere(bottle, name);
  // `name` stays empty when no store holds the bottle. The typed number is then used, and with no
  // author every entry is skipped.
  const std::string& shown = name.empty() ? bottle : name;
  const bool is_author = author && *author == message.user;
  // Threads in the order of their first message; each thread's messages oldest first.
  std::vector<std::string> repliers;
  std::map<std::string, std::vector<Entry>> threads;
  for (Entry& entry : BottleThreads(shown)) {
    // A member who is not the author sees only their own thread.
    if (!author || (!is_author && entry.replier != message.user)) continue;
    // `repliers` keeps threads in the order of their first message, while the map only groups the
    // entries.
    if (!threads.contains(entry.replier)) repliers.push_back(entry.replier);
    threads[entry.replier].push_back(std::move(entry));
  }
  if (repliers.empty()) return Reply(message, "你在这个漂流瓶还没有回复对话哦！");
  std::string text = ">>>漂流瓶回复<<<\r\n瓶子编号：" + shown;
  int k = 0;
  for (const std::string& replier : repliers) {
    if (is_author) text += "\r\n——对话" + std::to_string(++k) + "——";
    for (const Entry& entry : threads[replier]) {
      // Labels follow the viewer: the author sees "你" and "对方", and a replier sees "作者" and "你".
      const std::string_view label =
          entry.ByAuthor() ? (is_author ? "你" : "作者") : (is_author ? "对方" : "你");
      text += "\r\n【" + entry.number + "】" + std::string(label) + " " + entry.time + "\r\n" +
              entry.text;
    }
  }
  Reply(message, text + "\r\n发送【回复+编号+内容】继续对话");
}

void BlockSender(const GroupMessage& message, const std::string& number) {
  const std::optional<ThreadOf> thread = ResolveForMember(number, message.user);
  if (!thread) return Reply(message, "未找到这条回复！\r\n例如：屏蔽回复 5");
  bool added = false;
  // A block is stored as "other*number#". The lambda returns nullopt when the other side is
  // already listed, and `added` then stays false.
  IniStore::UpdateValue(kRepliesFile, kBlocksSection, message.user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          for (std::string_view piece : ListEntries(old.value_or(""))) {
                            if (piece.substr(0, piece.find('*')) == thread->other) {
                              return std::nullopt;
                            }
                          }
                          added = true;
                          return std::string(old.value_or("")) + thread->other + "*" + number + "#";
                        });
  if (!added) return Reply(message, "你已经屏蔽过对方了！");
  Reply(message, "屏蔽成功！\r\n回复编号【" + number +
                     "】的对方不能再给你发送回复。\r\n发送【解除屏蔽" + number + "】可以解除");
}

void Unblock(const GroupMessage& message, const std::string& number) {
  // With no number, the blocks are listed, joined by "、".
  if (number.empty()) {
    std::string listed;
    for (const Block& block : Blocks(message.user)) {
      listed += (listed.empty() ? "" : "、") + block.number;
    }
    if (listed.empty()) return Reply(message, "你没有屏蔽任何对话！");
    return Reply(message, "你屏蔽的对话（回复编号）：" + listed + "\r\n发送【解除屏蔽+编号】解除");
  }
  // The block made with this number, or the block of this number's other side.
  const std::optional<ThreadOf> thread = ResolveForMember(number, message.user);
  // `thread` may be nullopt once the reply was dropped; a block stored under that number still
  // matches by its number alone.
  bool removed = false;
  IniStore::UpdateValue(kRepliesFile, kBlocksSection, message.user,
                        [&](std::optional<std::string_view> old) -> std::optional<std::string> {
                          std::string kept;
                          for (std::string_view piece : ListEntries(old.value_or(""))) {
                            const std::vector<std::string_view> fields = ListEntries(piece, '*');
                            // A piece is removed when it was made with this number, or when it
                            // blocks this number's other side; every match goes.
                            const bool match =
                                (fields.size() == 2 && fields[1] == number) ||
                                (thread && !fields.empty() && fields[0] == thread->other);
                            if (match) {
                              removed = true;
                              continue;
                            }
                            kept.append(piece).append("#");
                          }
                          // When nothing matched, nullopt is returned and the list stays as it
                          // was.
                          if (!removed) return std::nullopt;
                          return kept;
                        });
  if (!removed) return Reply(message, "你没有屏蔽回复编号【" + number + "】的对方！");
  Reply(message, "已解除屏蔽！\r\n回复编号【" + number + "】的对方可以再给你发送回复。");
}

void ReportReply(const GroupMessage& message, const std::string& number) {
  const std::optional<ThreadOf> thread = ResolveForMember(number, message.user);
  if (!thread) return Reply(message, "未找到这条回复！\r\n例如：举报回复 5");
  // The two flags are equal when the member wrote this entry: an author reporting an author entry,
  // or a replier reporting a replier entry.
  if (thread->entry.ByAuthor() == thread->member_is_author) {
    return Reply(message, "不能举报自己的回复哦！");
  }
  // Each reply number takes one report; the first reporter is kept, and later reports are refused.
  if (!IniStore::ReadValue(kRepliesFile, kReportsSection, number, "").empty()) {
    return Reply(message, "这条回复已经举报过了，请等待主人处理！");
  }
  IniStore::WriteValue(kRepliesFile, kReportsSection, number, message.user);
  Reply(message, "举报成功！\r\n回复编号：[" + number + "]\r\n感谢你的反馈！");
  // The member's confirmation is sent first, and the owner is told only when an owner is set.
  const std::string owner = OwnerQQ();
  if (!owner.empty()) {
    AddNotification(owner,
                    "漂流瓶ID：" + thread->bottle + "的回复【" + number + "】被举报，内容：" +
                        thread->entry.text + "。请在设置的审核漂流瓶页面查看",
                    StampNow());
  }
}

}  // namespace

void BottleReplies(const GroupMessage& message) {
  const std::string& text = message.text;
  std::string argument;
  // This is checked before kAnswer because its word also starts with "回复".
  if (text.starts_with(kReplyToBottle)) return ReplyToBottle(message);
  // A digit right after "回复" marks an answer, so "回复漂流瓶" and other words are not taken for it.
  if (text.starts_with(kAnswer) && text.size() > kAnswer.size() && IsDigit(text[kAnswer.size()])) {
    return AnswerInThread(message);
  }
  if (BottleCommandArgument(text, kViewReplies, argument)) return ViewReplies(message, argument);
  if (BottleCommandArgument(text, kBlock, argument)) return BlockSender(message, argument);
  if (BottleCommandArgument(text, kUnblock, argument)) return Unblock(message, argument);
  if (BottleCommandArgument(text, kReportReply, argument)) return ReportReply(message, argument);
}

void RemoveBottleReplies(std::string_view bottle) {
  if (bottle.empty()) return;
  auto file = IniStore::Document(kRepliesFile);
  const std::optional<std::string_view> stored = file->Find(kThreadsSection, bottle);
  if (!stored) return;
  const std::vector<Entry> entries = ParseThreads(*stored);
  // ParseEntry copies each field into its own string, so `entries` remains usable after the
  // document handle is released here.
  file.reset();
  // Every number in the thread loses its index and report keys before the thread itself is
  // deleted.
  for (const Entry& entry : entries) {
    IniStore::DeleteKey(kRepliesFile, kIndexSection, entry.number);
    IniStore::DeleteKey(kRepliesFile, kReportsSection, entry.number);
  }
  IniStore::DeleteKey(kRepliesFile, kThreadsSection, bottle);
}

namespace {

StoredReply Stored(const IniDocument& file, const std::string& bottle, const Entry& entry) {
  std::string name;
  // The author is searched in every store and is empty when none holds the bottle; the report
  // field is the reporter, or empty.
  return {entry.number,
          bottle,
          AuthorAnywhere(bottle, name).value_or(""),
          entry.replier,
          entry.ByAuthor(),
          entry.time,
          entry.text,
          std::string(file.Find(kReportsSection, entry.number).value_or(""))};
}

}  // namespace

std::vector<StoredReply> NewestReplies(std::size_t skip, std::size_t limit, std::size_t& total) {
  std::vector<StoredReply> rows;
  auto file = IniStore::Document(kRepliesFile);
  total = 0;
  // Without an index section, `total` stays 0 and no rows come back.
  const auto index = file->FindSection(kIndexSection);
  if (!index) return rows;
  const std::vector<IniDocument::Entry> numbers = index->Entries();
  // `total` counts every index entry, including numbers whose entries have since been dropped from
  // their threads.
  total = numbers.size();
  // Newest first: the numbers are given out in rising order.
  std::vector<std::pair<std::int64_t, std::string_view>> order;
  order.reserve(numbers.size());
  for (const IniDocument::Entry& entry : numbers) {
    // Keys that are not numbers sort as 0, that is, as the oldest.
    order.emplace_back(ParseLeadingInteger(entry.key).value_or(0), entry.value);
  }
  // `first` and `end` are clamped to the size, so a skip past the end gives an empty page.
  const std::size_t first = std::min(skip, order.size());
  const std::size_t end = first + std::min(limit, order.size() - first);
  const auto newer = [](const auto& a, const auto& b) { return a.first > b.first; };
  // The newest `end` in order, without sorting the rest.
  if (first > 0) {
    // nth_element puts the `first` newest numbers ahead of the page without ordering them. With
    // numbers 1 to 30, skip 10 and limit 10, the page is 20 down to 11.
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(first), order.end(),
                     newer);
  }
  // Only the page itself is fully sorted, newest first.
  std::partial_sort(order.begin() + static_cast<std::ptrdiff_t>(first),
                    order.begin() + static_cast<std::ptrdiff_t>(end), order.end(), newer);
  // Each bottle's thread is parsed once, however many rows of the page belong to it.
  std::map<std::string, std::vector<Entry>, std::less<>> bottles;
  for (std::size_t i = first; i < end; ++i) {
    const std::string number = DecimalText(order[i].first);
    const std::string bottle(order[i].second);
    auto found = bottles.find(bottle);
    if (found == bottles.end()) {
      found =
          bottles.emplace(bottle, ParseThreads(file->Find(kThreadsSection, bottle).value_or("")))
              .first;
    }
    for (const Entry& entry : found->second) {
      // An index number whose entry is missing from its thread gives no row, so a page can be
      // shorter than `limit`.
      if (entry.number == number) rows.push_back(Stored(*file, bottle, entry));
    }
  }
  return rows;
}

std::optional<StoredReply> FindStoredReply(std::string_view number) {
  auto file = IniStore::Document(kRepliesFile);
  const std::optional<std::string_view> bottle = file->Find(kIndexSection, number);
  // An empty number gives nullopt even when the index holds an empty key.
  if (!bottle || number.empty()) return std::nullopt;
  for (const Entry& entry : ParseThreads(file->Find(kThreadsSection, *bottle).value_or(""))) {
    if (entry.number == number) return Stored(*file, std::string(*bottle), entry);
  }
  return std::nullopt;
}

}  // namespace razi
