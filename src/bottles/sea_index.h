// The index of the sea behind the picks that filter it ("大海范围", "不重复捡瓶",
// "漂流瓶保留天数"): every bottle of the published store with its group, its author and its throw
// time, in throw-time order for the whole sea and for each group. A pick costs a binary search
// per bottle it must skip, never a look at every bottle.
//
// The index is built from the stored files ("漂流瓶数据.ini", "漂流瓶所在群.ini") at the first
// filtered pick, and kept in step by every change the bottle commands make (SeaChange). Any other
// change of those files (a hand edit, a restored backup, a change made by code that did not say
// so) is seen by the store's generation numbers and the index is built again at the next pick.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bottles/sea_settings.h"

namespace razi {

// Wraps one change of the sea or of the bottles' groups: made before the first write, told what
// happened after the last. When nothing else changed those files in between, the index follows
// the change; otherwise it is built afresh at the next pick.
class SeaChange {
 public:
  SeaChange();
  // The bottle `number` is now in the sea (approved, or approved again).
  void Added(std::string_view number);
  // The bottle `number` left the sea (withdrawn, reported out, deleted).
  void Removed(std::string_view number);
  // The files changed without changing the sea's bottles or their groups' members (the throw
  // counter, the group of a bottle still waiting or gone).
  void Done();

 private:
  enum class Kind { kAdded, kRemoved, kNone };
  void Finish(Kind kind, std::string_view number);
  bool tracked_ = false;
  std::uint64_t sea_before_ = 0, groups_before_ = 0;
};

// A filtered pick from the sea for `user`.
struct SeaPick {
  std::string user;   // UserQQ: whose bottles and whose history are left out
  std::string group;  // the group of "本群"; empty when none is known
  SeaSettings settings;
  std::int64_t now = 0;  // China time as seconds (taken as UTC), for "漂流瓶保留天数"
};
// The drawn bottle's number, or nullopt when no bottle qualifies. With "本群优先" one draw in
// 1..100 decides between the group and the whole sea (the whole sea when the group has no bottle
// left to pick); then one draw among the bottles that qualify, uniform. With "不重复捡瓶" the
// member's history is read, and written with the drawn number; when it leaves nothing to pick,
// the history starts again.
std::optional<std::string> DrawFromSea(const SeaPick& pick);

// The group a bottle was thrown in is kept for a new bottle (the throw) and dropped for one that
// is gone (rejected, withdrawn).
void KeepBottleGroup(std::string_view number, const std::string& group);
void DropBottleGroup(std::string_view number);

// Seconds of a China-time moment taken as UTC (as ThrowSeconds reads stored throw times).
std::int64_t SecondsOf(int year, int month, int day, int hour, int minute, int second);

// Forgets the index (tests: a new data folder starts without one).
void ResetSeaIndex();

}  // namespace razi
