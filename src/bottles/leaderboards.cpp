/*
 * Builds the two leaderboard replies from counter files. RankEntries reads a whole INI section
 * into key and number pairs and sorts them. Each board text walks the top rows, looks up nicknames
 * and formats one line per entry. Leaderboards picks the board by exact text and sends it; nothing
 * is written.
 */
#include "bottles/leaderboards.h"

#include <algorithm>

#include "bottles/bottle_display.h"
#include "bottles/bottle_store.h"
#include "checkin/checkin.h"
#include "common/number.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"

namespace razi {

std::vector<std::pair<std::string, std::int64_t>> RankEntries(std::string_view file,
                                                              std::string_view section,
                                                              std::size_t rows) {
  std::vector<std::pair<std::string, std::int64_t>> entries;
  const auto doc = IniStore::Document(file);
  for (std::string& key : doc->KeyNames(section)) {
    // A repeated key reads the value of its first line, as every read does.
    const std::int64_t value = ParseLeadingInteger(doc->Value(section, key, "0")).value_or(0);
    entries.emplace_back(std::move(key), value);
  }
  // stable_sort with a strict greater-than keeps equal counts in file order; e.g. keys a, b, c
  // holding 5, 7, 5 come out as b, a, c.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // A section with fewer keys than rows is returned whole; rows of 0 gives an empty list.
  if (entries.size() > rows) entries.resize(rows);
  return entries;
}

std::string BottleBoardText() {
  std::string text = "====漂流瓶排行榜====\r\n\r\n";
  std::size_t place = 0;
  for (const auto& [number, picks] : RankEntries(kPickCountFile, kPickCountSection, 8)) {
    // The author comes from the published store under the bottle's number, falling back to "0"
    // when that record no longer has one.
    const std::string author = IniStore::ReadValue(kPublishedFile, number, kBottleAuthorKey, "0");
    text += "No." + std::to_string(++place) + "(" + GetNickname(author) + ")" + number + "被捡：" +
            DecimalText(picks) + "\r\n———————————————\r\n";
  }
  return text + "\r\nps:以上是漂流瓶被捡数量排行榜！";
}

std::string CheckinBoardText() {
  std::string text = "====签到排行榜====\r\n\r\n";
  std::size_t place = 0;
  for (const auto& [user, days] : RankEntries(kCheckInDaysFile, kCheckInDaysSection, 10)) {
    text += "No." + std::to_string(++place) + " " + GetNickname(user) + " " + DecimalText(days) +
            "天\r\n";
  }
  return text + "\r\nps:以上是签到排行榜！";
}

void Leaderboards(const GroupMessage& message) {
  std::string reply;
  if (message.text == "漂流瓶排行") {
    reply = BottleBoardText();
  } else if (message.text == "签到排行") {
    reply = CheckinBoardText();
  } else {
    return;
  }
  SendReply(message.context, message.group, reply);
}

}  // namespace razi
