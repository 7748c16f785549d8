/*
 * Lists a member's bottles across the review queue, the sea and the recommended store. OwnBottles
 * collects from each store in that order and skips numbers already seen, compared case-folded, so
 * a bottle takes the state of the first store that holds it. A sea bottle is shown as recommended
 * when the recommended store also has it. The result is sorted by throw time, MyBottlesText pages
 * that list and MyBottles parses the page argument.
 */
#include "bottles/my_bottles.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "bottles/bottle_display.h"
#include "bottles/bottle_places.h"
#include "bottles/bottle_store.h"
#include "bottles/command_argument.h"
#include "common/number.h"
#include "common/text.h"
#include "pipeline/reply.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {
namespace {

constexpr std::string_view kMyBottlesCommand = "我的漂流瓶";

struct OwnBottle {
  std::string number;
  // Points at string literals given by the callers, so the view stays valid for the bottle's whole
  // life.
  std::string_view state;
  std::int64_t thrown = std::numeric_limits<std::int64_t>::min();  // unreadable times last
};

// The user's bottles in one store; numbers already seen in an earlier store are skipped.
void Collect(const IniDocument& store, const std::string& user, const IniDocument* recommended,
             std::string_view state, std::set<std::string>& seen, std::vector<OwnBottle>& out) {
  for (const IniDocument::SectionView& section : store.Sections()) {
    if (!IsBottleNumber(section.Name()) || section.Find(kBottleAuthorKey) != user) continue;
    std::string number(section.Name());
    // insert's second member is false for a number already taken from an earlier store, so that
    // copy is skipped.
    if (!seen.insert(gbk::FoldCase(number)).second) continue;
    OwnBottle bottle{std::move(number), state};
    if (recommended != nullptr && recommended->FindSection(bottle.number)) {
      bottle.state = "已推荐";
    }
    if (auto time = ThrowSeconds(section.Find(kBottleThrownAtKey).value_or(""))) {
      bottle.thrown = *time;
    }
    out.push_back(std::move(bottle));
  }
}

// Each store document is opened once and kept alive while Collect reads its sections.
std::vector<OwnBottle> OwnBottles(const std::string& user) {
  auto queue = IniStore::Document(kReviewQueueFile);
  auto sea = IniStore::Document(kPublishedFile);
  auto recommended = IniStore::Document(kRecommendedFile);
  std::set<std::string> seen;
  std::vector<OwnBottle> bottles;
  Collect(*queue, user, nullptr, "审核中", seen, bottles);
  Collect(*sea, user, recommended.get(), "大海中", seen, bottles);
  // A recommended copy can still be picked after its bottle left the sea.
  Collect(*recommended, user, nullptr, "已推荐", seen, bottles);
  // Newest first; equal times, including all the unreadable ones, keep collection order: queue,
  // sea, recommended.
  std::stable_sort(bottles.begin(), bottles.end(),
                   [](const OwnBottle& a, const OwnBottle& b) { return a.thrown > b.thrown; });
  return bottles;
}

}  // namespace

std::string MyBottlesText(const std::string& user, std::size_t page) {
  const std::vector<OwnBottle> bottles = OwnBottles(user);
  if (bottles.empty()) return "你还没有扔过漂流瓶哦！\r\n指令：扔漂流瓶+内容";
  // Ceiling division; e.g. 21 bottles at ten to a page give 3 pages.
  const std::size_t pages = (bottles.size() + kMyBottlesPerPage - 1) / kMyBottlesPerPage;
  // Page 0 and any page past the end get the page count instead of a list.
  if (page < 1 || page > pages) {
    return "没有这一页哦！你的漂流瓶共" + std::to_string(pages) + "页";
  }
  std::string text = ">>>我的漂流瓶<<<\r\n共" + std::to_string(bottles.size()) + "个瓶子";
  // The page position appears only when there is more than one page.
  if (pages > 1) text += "，第" + std::to_string(page) + "/" + std::to_string(pages) + "页";
  const std::size_t first = (page - 1) * kMyBottlesPerPage;
  const std::size_t last = std::min(bottles.size(), first + kMyBottlesPerPage);
  for (std::size_t i = first; i < last; ++i) {
    const OwnBottle& bottle = bottles[i];
    text += "\r\n【" + bottle.number + "】";
    text += bottle.state;
    text += " 被捡/被赞：" + CountText(kPickCountFile, kPickCountSection, bottle.number) + "/" +
            CountText(kLikeCountFile, kLikeCountSection, bottle.number);
  }
  if (page < pages) {
    text += "\r\n发送【我的漂流瓶" + std::to_string(page + 1) + "】查看下一页";
  }
  return text;
}

void MyBottles(const GroupMessage& message) {
  std::string argument;
  if (!BottleCommandArgument(message.text, kMyBottlesCommand, argument)) return;
  // Anything but digits after the word, e.g. "我的漂流瓶abc", is ignored without a reply.
  if (!argument.empty() && DigitsOnly(argument) != argument) return;
  std::size_t page = 1;
  if (!argument.empty()) {
    // A page number too long for any list reads as a page past the end.
    const std::optional<std::int64_t> parsed = ParseLeadingInteger(argument);
    page = parsed ? static_cast<std::size_t>(*parsed) : std::numeric_limits<std::size_t>::max();
  }
  std::string reply = MyBottlesText(message.user, page);
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
