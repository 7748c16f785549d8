/*
 * Keeps an in-memory index of the published sea so a pick costs little no matter how large the sea
 * is. One Index, a function-local static guarded by its mutex, is built lazily from the published
 * file and the group file. It is rebuilt whenever their generations differ from those it recorded.
 * Bottles sit in reusable slots, ordered by (throw seconds, slot) in a whole-sea order and in one
 * order per group, with one slot list per author. DrawFromSea finds the throw-time cutoff, chooses
 * a group or the whole sea, leaves out the member's own and recent bottles, then draws a uniform
 * rank. SeaChange brackets a write to these files: built before it, then Added, Removed or Done
 * after it patches the index in place, or clears it when other writes happened too.
 */
#include "bottles/sea_index.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bottles/bottle_places.h"
#include "bottles/bottle_store.h"
#include "common/random.h"
#include "store/http_date.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {
namespace {

// A bottle whose throw time cannot be read sorts after every other and never expires.
constexpr std::int64_t kUnknownTime = std::numeric_limits<std::int64_t>::max();
// Marks a bottle that has no group; such a bottle is in the whole-sea order only.
constexpr std::uint32_t kNoGroup = std::numeric_limits<std::uint32_t>::max();

// Throw time first, then the slot: one order for the whole sea and for every group.
using Key = std::pair<std::int64_t, std::uint32_t>;
using Order = std::vector<Key>;

// Section names compare without regard to ASCII case, as the store finds them. Most numbers
// have no capital letter and are looked up as they are.
std::string NameKey(std::string_view number) { return gbk::FoldCase(number); }
// True when the number has no ASCII capital letter, so SlotOf can look it up without folding it
// first.
bool Folded(std::string_view number) {
  for (char c : number) {
    if (c >= 'A' && c <= 'Z') return false;
  }
  return true;
}

// Looks names up as string_view, without making a string of each.
struct NameHash {
  using is_transparent = void;
  // The hash and the std::equal_to<> comparator are both transparent, which lets find take a
  // string_view key.
  std::size_t operator()(std::string_view name) const {
    return std::hash<std::string_view>{}(name);
  }
};
using NameMap = std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>;

class Index {
 public:
  // Guards every member of the index. Each caller takes the lock before reading, building or
  // patching it.
  std::mutex mutex;
  bool built = false;
  // The file generations at the last build or patch; MakeCurrent and SeaChange compare against
  // them.
  std::uint64_t sea_generation = 0, groups_generation = 0;

  void Build(const IniDocument& sea, const IniDocument& groups) {
    Clear();
    for (const IniDocument::SectionView& section : sea.Sections()) {
      const std::string_view number = section.Name();
      // Sections that are not bottle numbers, such as the counter section, are skipped. When two
      // names differ only in case, the first one kept wins.
      if (!IsBottleNumber(number) || slot_of_.contains(NameKey(number))) continue;
      Insert(number, section.Find(kBottleAuthorKey).value_or(""),
             section.Find(kBottleThrownAtKey).value_or(""),
             groups.Find(kBottleGroupSection, number).value_or(""), false);
    }
    // Put in order once: placing each bottle would move half the sea every time.
    std::sort(whole_.begin(), whole_.end());
    // Each group order is sorted as well, because Insert appended its keys when in_order was
    // false.
    for (Order& order : by_group_) std::sort(order.begin(), order.end());
    built = true;
  }

  // Removes first, so a number added again never ends up in the orders twice. If the section is
  // gone from the store, the bottle simply stays removed.
  void Add(std::string_view number) {
    Remove(number);
    const auto sea = IniStore::Document(kPublishedFile);
    const std::optional<IniDocument::SectionView> section = sea->FindSection(number);
    if (!section || !IsBottleNumber(number)) return;
    Insert(section->Name(), section->Find(kBottleAuthorKey).value_or(""),
           section->Find(kBottleThrownAtKey).value_or(""),
           IniStore::ReadValue(kBottleGroupFile, kBottleGroupSection, number, ""), true);
  }

  // The key is built from the bottle before it is reset, because the time and slot are needed to
  // find it in the orders.
  void Remove(std::string_view number) {
    const auto it = slot_of_.find(NameKey(number));
    if (it == slot_of_.end()) return;
    const std::uint32_t slot = it->second;
    slot_of_.erase(it);
    Bottle& bottle = slots_[slot];
    const Key key{bottle.time, slot};
    Erase(whole_, key);
    if (bottle.group != kNoGroup) Erase(by_group_[bottle.group], key);
    std::vector<std::uint32_t>& own = by_author_[bottle.author];
    if (const auto at = std::find(own.begin(), own.end(), slot); at != own.end()) own.erase(at);
    // The slot is cleared and put on the free list, so Insert reuses it. Its old key was already
    // erased from every order.
    bottle = Bottle{};
    free_.push_back(slot);
  }

  // The slot of a bottle in the sea; nullopt when it is not there.
  std::optional<std::uint32_t> SlotOf(std::string_view number) const {
    // Lowercase numbers, the usual case, are looked up directly; others are folded first, as Build
    // and Insert store them.
    const auto it = Folded(number) ? slot_of_.find(number) : slot_of_.find(NameKey(number));
    if (it == slot_of_.end()) return std::nullopt;
    return it->second;
  }
  // Author ids are never removed, so an author whose bottles all left gets an empty list, not
  // nullptr.
  const std::vector<std::uint32_t>* OwnSlots(std::string_view author) const {
    const auto id = author_ids_.find(author);
    return id == author_ids_.end() ? nullptr : &by_author_[id->second];
  }

  // The bottles a pick draws from: one group's (or the whole sea's) from `oldest` on, less the
  // excluded slots, in order.
  class Candidates {
   public:
    // The candidates are the order's range from begin_ to the end, less the skipped positions.
    std::size_t size() const { return end_ - begin_ - skipped_.size(); }
    // The slot at `rank` (0-based) among the candidates.
    std::uint32_t At(std::size_t rank) const {
      // Each skipped position at or before the current position moves it one further. For example,
      // with skipped {1, 3} and rank 2, the position becomes 2, then 3, then 4, so element 4 is
      // returned.
      std::size_t position = rank;
      for (std::size_t skipped : skipped_) {
        if (skipped > position) break;
        ++position;
      }
      return (*order_)[begin_ + position].second;
    }

   private:
    friend class Index;
    const Order* order_ = nullptr;
    std::size_t begin_ = 0, end_ = 0;
    std::vector<std::size_t> skipped_;  // positions after begin_, ascending
  };

  // `group` empty: the whole sea; a group nobody threw in has no candidates.
  Candidates Select(std::string_view group, std::int64_t oldest,
                    const std::vector<std::uint32_t>& excluded) const {
    // A group that is not known keeps this empty order, so it yields no candidates.
    static const Order kEmpty;
    Candidates c;
    c.order_ = &kEmpty;
    std::uint32_t group_id = kNoGroup;
    if (group.empty()) {
      c.order_ = &whole_;
    } else if (const auto id = group_ids_.find(group); id != group_ids_.end()) {
      group_id = id->second;
      c.order_ = &by_group_[group_id];
    }
    const Order& order = *c.order_;
    // Key{oldest, 0} sorts before every slot of that time, so begin_ is the first bottle thrown at
    // or after oldest.
    c.begin_ = static_cast<std::size_t>(
        std::lower_bound(order.begin(), order.end(), Key{oldest, 0}) - order.begin());
    c.end_ = order.size();
    for (std::uint32_t slot : excluded) {
      const Bottle& bottle = slots_[slot];
      if (bottle.time < oldest || (group_id != kNoGroup && bottle.group != group_id)) continue;
      // A named group that is not known has no candidates, so there is nothing to skip.
      if (group_id == kNoGroup && !group.empty()) continue;
      // The exact key finds the slot's place; a slot absent from this order is not skipped.
      const auto at = std::lower_bound(order.begin(), order.end(), Key{bottle.time, slot});
      if (at == order.end() || at->second != slot) continue;
      c.skipped_.push_back(static_cast<std::size_t>(at - order.begin()) - c.begin_);
    }
    // Sorted for At's walk, and made unique so a bottle that is both the member's own and in the
    // history is not subtracted twice.
    std::sort(c.skipped_.begin(), c.skipped_.end());
    c.skipped_.erase(std::unique(c.skipped_.begin(), c.skipped_.end()), c.skipped_.end());
    return c;
  }

  const std::string& Number(std::uint32_t slot) const { return slots_[slot].number; }

  // Clearing also sets built to false, so the next pick builds the index again.
  void Clear() {
    built = false;
    slots_.clear();
    free_.clear();
    slot_of_.clear();
    whole_.clear();
    by_group_.clear();
    group_ids_.clear();
    by_author_.clear();
    author_ids_.clear();
  }

 private:
  struct Bottle {
    std::string number;
    std::int64_t time = 0;
    std::uint32_t group = kNoGroup;
    std::uint32_t author = 0;
  };

  // A new name gets the next id, which is the map's size, and an empty order or list is appended
  // so that the id indexes those vectors.
  static std::uint32_t Intern(NameMap& ids, std::vector<std::vector<Key>>* orders,
                              std::vector<std::vector<std::uint32_t>>* lists,
                              std::string_view name) {
    auto [it, added] = ids.try_emplace(std::string(name), static_cast<std::uint32_t>(ids.size()));
    if (added && orders) orders->emplace_back();
    if (added && lists) lists->emplace_back();
    return it->second;
  }

  // Erases only an exact match of time and slot.
  static void Erase(Order& order, const Key& key) {
    const auto at = std::lower_bound(order.begin(), order.end(), key);
    if (at != order.end() && *at == key) order.erase(at);
  }
  // upper_bound places a key after any equal keys, which keeps the order sorted.
  static void Place(Order& order, const Key& key, bool in_order) {
    if (!in_order) return order.push_back(key);
    order.insert(std::upper_bound(order.begin(), order.end(), key), key);
  }

  // `in_order`: placed where it belongs; otherwise appended, for Build to sort.
  void Insert(std::string_view number, std::string_view author, std::string_view thrown_at,
              std::string_view group, bool in_order) {
    // Freed slots are reused first, so slot numbers stay dense.
    std::uint32_t slot;
    if (free_.empty()) {
      slot = static_cast<std::uint32_t>(slots_.size());
      slots_.emplace_back();
    } else {
      slot = free_.back();
      free_.pop_back();
    }
    Bottle& bottle = slots_[slot];
    bottle.number = std::string(number);
    // An unreadable throw time becomes kUnknownTime: the bottle sorts last and is never older than
    // any cutoff.
    bottle.time = ThrowSeconds(thrown_at).value_or(kUnknownTime);
    bottle.author = Intern(author_ids_, nullptr, &by_author_, author);
    bottle.group = group.empty() ? kNoGroup : Intern(group_ids_, &by_group_, nullptr, group);
    slot_of_.emplace(NameKey(number), slot);
    const Key key{bottle.time, slot};
    Place(whole_, key, in_order);
    if (bottle.group != kNoGroup) Place(by_group_[bottle.group], key, in_order);
    by_author_[bottle.author].push_back(slot);
  }

  std::vector<Bottle> slots_;
  std::vector<std::uint32_t> free_;
  NameMap slot_of_;
  Order whole_;
  std::vector<Order> by_group_;
  NameMap group_ids_;
  std::vector<std::vector<std::uint32_t>> by_author_;
  NameMap author_ids_;
};

// A single index serves every caller.
Index& TheIndex() {
  static Index index;
  return index;
}

// Builds the index when it is missing or the files changed behind it (caller holds its lock).
void MakeCurrent(Index& index) {
  // Generations are read before building; the check below skips the rebuild only when the index is
  // built and both generations still match.
  const std::uint64_t sea = IniStore::Generation(kPublishedFile);
  const std::uint64_t groups = IniStore::Generation(kBottleGroupFile);
  if (index.built && index.sea_generation == sea && index.groups_generation == groups) return;
  index.Build(*IniStore::Document(kPublishedFile), *IniStore::Document(kBottleGroupFile));
  // Read again: building read the files, which may have looked at the disk once more.
  index.sea_generation = IniStore::Generation(kPublishedFile);
  index.groups_generation = IniStore::Generation(kBottleGroupFile);
}

// Splits the stored text on "#" and skips empty pieces, so "12#34#" gives {"12", "34"}.
std::vector<std::string> ReadHistory(const std::string& user) {
  const std::string text =
      IniStore::ReadWholeValue(kPickHistoryFile, kPickHistorySection, user, "");
  std::vector<std::string> history;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('#', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) history.emplace_back(text, start, end - start);
    start = end + 1;
  }
  return history;
}

// Appends the drawn number and keeps only the newest kPickHistoryLimit numbers, then writes each
// of them followed by "#".
void WriteHistory(const std::string& user, std::vector<std::string> history,
                  const std::string& picked) {
  history.push_back(picked);
  if (history.size() > kPickHistoryLimit) {
    history.erase(history.begin(), history.begin() + static_cast<std::ptrdiff_t>(
                                                         history.size() - kPickHistoryLimit));
  }
  std::string text;
  for (const std::string& number : history) text += number + "#";
  IniStore::WriteValue(kPickHistoryFile, kPickHistorySection, user, text);
}

}  // namespace

// Generations are recorded only while the index is built. Otherwise there is nothing to patch, and
// the next pick builds it afresh.
SeaChange::SeaChange() {
  Index& index = TheIndex();
  std::lock_guard lock(index.mutex);
  if (!index.built) return;
  tracked_ = true;
  sea_before_ = IniStore::Generation(kPublishedFile);
  groups_before_ = IniStore::Generation(kBottleGroupFile);
}

void SeaChange::Added(std::string_view number) { Finish(Kind::kAdded, number); }
void SeaChange::Removed(std::string_view number) { Finish(Kind::kRemoved, number); }
void SeaChange::Done() { Finish(Kind::kNone, {}); }

// Only the first of Added, Removed or Done does anything, because tracked_ is reset here.
void SeaChange::Finish(Kind kind, std::string_view number) {
  if (!tracked_) return;
  tracked_ = false;
  Index& index = TheIndex();
  std::lock_guard lock(index.mutex);
  if (!index.built) return;
  // The generations match only when the index was current at construction and nothing rebuilt or
  // patched it since.
  if (index.sea_generation != sea_before_ || index.groups_generation != groups_before_) {
    index.Clear();  // something else changed the files as well: built afresh at the next pick
    return;
  }
  if (kind == Kind::kAdded) index.Add(number);
  if (kind == Kind::kRemoved) index.Remove(number);
  // The new generations include this change's own writes, so the next pick does not rebuild for
  // them.
  index.sea_generation = IniStore::Generation(kPublishedFile);
  index.groups_generation = IniStore::Generation(kBottleGroupFile);
}

std::optional<std::string> DrawFromSea(const SeaPick& pick) {
  const SeaSettings& settings = pick.settings;
  std::int64_t oldest = std::numeric_limits<std::int64_t>::min();
  // For example, keep_days 7 sets oldest to now - 604800, and older bottles are not candidates.
  if (settings.keep_days > 0) oldest = pick.now - settings.keep_days * 86400;
  bool from_group = settings.scope == SeaScope::kGroupOnly;
  if (settings.scope == SeaScope::kGroupFirst) {
    // group_share is a percentage: with 30, a roll of 1 to 30 draws from the group, so 30% of
    // picks do.
    from_group = RandomInt(1, 100) <= settings.group_share;
  }
  if (from_group && pick.group.empty()) {
    if (settings.scope == SeaScope::kGroupOnly) return std::nullopt;  // no group to draw from
    from_group = false;
  }
  std::vector<std::string> history;
  // The history is read before the index lock is taken and written after it is released.
  if (settings.no_repeat) history = ReadHistory(pick.user);

  std::string drawn;
  {
    Index& index = TheIndex();
    std::lock_guard lock(index.mutex);
    MakeCurrent(index);
    std::vector<std::uint32_t> own;
    if (settings.no_repeat) {
      // The member's own bottles are left out only when no_repeat is set.
      if (const std::vector<std::uint32_t>* slots = index.OwnSlots(pick.user)) own = *slots;
    }
    std::vector<std::uint32_t> excluded = own;
    for (const std::string& number : history) {
      if (std::optional<std::uint32_t> slot = index.SlotOf(number)) excluded.push_back(*slot);
    }
    // In kGroupFirst, a group with no candidates falls back to the whole sea under the same cutoff
    // and exclusions.
    auto select = [&](const std::vector<std::uint32_t>& skip) {
      Index::Candidates c = index.Select(from_group ? pick.group : "", oldest, skip);
      if (c.size() == 0 && from_group && settings.scope == SeaScope::kGroupFirst) {
        c = index.Select("", oldest, skip);
      }
      return c;
    };
    Index::Candidates candidates = select(excluded);
    if (candidates.size() == 0 && !history.empty()) {
      // Every bottle the member could pick was seen: a new round.
      history.clear();
      // The new round drops the history but still leaves out the member's own bottles.
      candidates = select(own);
    }
    if (candidates.size() == 0) return std::nullopt;
    // Rank 1 to size, both ends included as in DrawBottleNumber, turned into a 0-based rank for
    // At.
    const auto rank = RandomInt(1, static_cast<std::int64_t>(candidates.size()));
    drawn = index.Number(candidates.At(static_cast<std::size_t>(rank - 1)));
  }
  // After a new round, the written history holds only the bottle drawn now.
  if (settings.no_repeat) WriteHistory(pick.user, std::move(history), drawn);
  return drawn;
}

// An empty group writes nothing. Done records the new generations, so an index that was current is
// not rebuilt for this write.
void KeepBottleGroup(std::string_view number, const std::string& group) {
  if (group.empty()) return;
  SeaChange change;
  IniStore::WriteValue(kBottleGroupFile, kBottleGroupSection, number, group);
  change.Done();
}

void DropBottleGroup(std::string_view number) {
  SeaChange change;
  IniStore::DeleteKey(kBottleGroupFile, kBottleGroupSection, number);
  change.Done();
}

// Converts a civil date and time to epoch seconds, on the same scale that ThrowSeconds gives for
// the throw times in the index.
std::int64_t SecondsOf(int year, int month, int day, int hour, int minute, int second) {
  CivilTime civil;
  civil.year = year;
  civil.month = month;
  civil.day = day;
  civil.hour = hour;
  civil.minute = minute;
  civil.second = second;
  return EpochFromCivil(civil);
}

// The next DrawFromSea rebuilds the index from the files.
void ResetSeaIndex() {
  Index& index = TheIndex();
  std::lock_guard lock(index.mutex);
  index.Clear();
}

}  // namespace razi
