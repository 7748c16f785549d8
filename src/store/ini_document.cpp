#include "store/ini_document.h"

#include "platform/platform.h"

#include <algorithm>
#include <functional>

namespace razi {

namespace gbk {

std::size_t CharLength(std::string_view text, std::size_t pos) {
  if (pos + 1 < text.size() && IsLeadByte(static_cast<unsigned char>(text[pos])) &&
      IsTrailByte(static_cast<unsigned char>(text[pos + 1]))) {
    return 2;
  }
  return 1;
}

std::string FoldCase(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    std::size_t n = CharLength(out, i);
    if (n == 1 && out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] - 'A' + 'a');
    i += n;
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    std::size_t n = CharLength(a, i);
    if (n == 2) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
    } else {
      char x = a[i], y = b[i];
      if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
      if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
      if (x != y) return false;
    }
    i += n;
  }
  return true;
}

std::string_view CutAt(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  while (end < max_bytes) {
    std::size_t n = CharLength(text, end);
    if (end + n > max_bytes) break;
    end += n;
  }
  return text.substr(0, end);
}

}  // namespace gbk

// ---- Internal structure -----------------------------------------------------------------------

namespace {

// Line kinds, as kept in the line records.
enum Kind : std::uint32_t { kBlank = 0, kComment = 1, kKey = 2, kHeader = 3 };

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string_view Unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// Length of the first line break at the start of `s` ("\r\n", "\r" or "\n"); 0 when none.
std::size_t FirstBreak(std::string_view s) {
  if (s.empty() || !IsBreak(s[0])) return 0;
  return (s.size() >= 2 && s[0] == '\r' && s[1] == '\n') ? 2 : 1;
}

// Everything up to the first NUL byte.
std::string_view UpToNul(std::string_view s) {
  std::size_t nul = s.find('\0');
  return nul == std::string_view::npos ? s : s.substr(0, nul);
}

// Each run of CR and LF replaced by one space.
std::string FlattenBreaks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // The first CR or LF from i on (two vectorised scans beat one loop over the bytes).
    std::size_t end = std::min(s.find('\n', i), s.size());
    end = std::min(s.substr(0, end).find('\r', i), end);
    out.append(s, i, end - i);
    if (end == s.size()) break;
    out += ' ';
    i = end;
    while (i < s.size() && IsBreak(s[i])) ++i;
  }
  return out;
}

// Position of the first "]" that is a character of its own, or npos.
std::size_t FindClosingBracket(std::string_view s, std::size_t from) {
  for (std::size_t i = from; i < s.size(); i += gbk::CharLength(s, i)) {
    if (s[i] == ']') return i;
  }
  return std::string_view::npos;
}

// ---- A line's parts, found in its content (the line without its line breaks) ----

Kind Classify(std::string_view content) {
  std::string_view body = Trim(content);
  if (body.empty()) return kBlank;
  if (body.front() == '[') return kHeader;
  if (body.front() == ';') return kComment;
  return kKey;
}

// The name of a header line: after the "[", up to the first "]" that is a character of its own
// (or the end), trimmed.
std::string_view HeaderName(std::string_view content) {
  const char* text = content.data();
  std::size_t begin = 0, end = content.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  if (begin == end) return {};
  std::size_t close = ++begin;
  while (close < end && text[close] != ']') {
    const bool pair = close + 1 < end && gbk::IsLeadByte(static_cast<unsigned char>(text[close])) &&
                      gbk::IsTrailByte(static_cast<unsigned char>(text[close + 1]));
    close += pair ? 2 : 1;
  }
  while (begin < close && IsBlank(text[begin])) ++begin;
  while (close > begin && IsBlank(text[close - 1])) --close;
  return content.substr(begin, close - begin);
}

// Name and value of a key line split at the first "=" and trimmed (quotes not yet removed).
std::string_view KeyName(std::string_view content) {
  return Trim(content.substr(0, content.find('=')));
}
bool KeyHasValue(std::string_view content) { return content.find('=') != std::string_view::npos; }
std::string_view RawValue(std::string_view content) {
  std::size_t eq = content.find('=');
  return eq == std::string_view::npos ? std::string_view() : Trim(content.substr(eq + 1));
}

// Hash of the case-folded form of a name (ASCII letters lowered outside double-byte characters),
// so names that compare equal without regard to case hash alike.
std::uint64_t FoldedHash(std::string_view name) {
  // The folded bytes are gathered eight at a time and each word is mixed in: a name costs a
  // few multiplications, not one per byte.
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = name.size() * kMultiplier;
  std::uint64_t word = 0;
  unsigned filled = 0;
  auto add = [&](unsigned char c) {
    word |= static_cast<std::uint64_t>(c) << (8 * filled);
    if (++filled == 8) {
      h = (h ^ word) * kMultiplier;
      h ^= h >> 29;
      word = 0;
      filled = 0;
    }
  };
  const std::size_t size = name.size();
  for (std::size_t i = 0; i < size;) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
      add(c);
      ++i;
    } else if (i + 1 < size && gbk::IsLeadByte(c) &&
               gbk::IsTrailByte(static_cast<unsigned char>(name[i + 1]))) {
      add(c);
      add(static_cast<unsigned char>(name[i + 1]));
      i += 2;
    } else {
      add(c);
      ++i;
    }
  }
  h = (h ^ word) * kMultiplier;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

constexpr std::uint32_t kIndexThreshold = 8;

}  // namespace

// Linear probing over 32-bit entries, one entry per name: the first of that name in the file.
// An entry whose name occurs again later is marked, and when it is removed the next occurrence
// (found by the caller) takes its place. Built 60% full, grown past 75%.
class IniDocument::NameTable {
 public:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  static constexpr std::uint32_t kMore = 1u << 31;  // more of this name may follow

  explicit NameTable(std::size_t expected) {
    Fill(slots_, CapacityFor(expected), kNone);
    Fill(tags_, slots_.size(), std::uint8_t{0});
  }

  // The entry along the probe run of `hash` that `same_name` accepts; kNone when none does.
  template <typename SameName>
  std::uint32_t Find(std::uint64_t hash, const SameName& same_name) const {
    const std::size_t at = FindSlot(hash, same_name);
    return at == kNoSlot ? kNone : slots_[at] & ~kMore;
  }

  // Adds `value` (its name hashing to `hash`) unless an entry of that name is there, which is
  // then marked. `same_name` tells entries of the name apart; `hash_of` gives the hash of any
  // entry (for moving the entries when the table grows).
  template <typename SameName, typename HashOf>
  void Add(std::uint32_t value, std::uint64_t hash, const SameName& same_name,
           const HashOf& hash_of) {
    if (const std::size_t at = FindSlot(hash, same_name); at != kNoSlot) {
      slots_[at] |= kMore;
      return;
    }
    AddNew(value, hash, hash_of);
  }

  // Adds `value`, whose name no entry has.
  template <typename HashOf>
  void AddNew(std::uint32_t value, std::uint64_t hash, const HashOf& hash_of) {
    if ((count_ + 1) * 4 > slots_.size() * 3) Rehash(slots_.size() * 2, hash_of);
    Place(value, hash);
    ++count_;
  }

  // Adds every entry of a new, empty table at once: `next()` gives each one's value and hash in
  // file order (the first of a name is the one kept), `count` of them. While building, each
  // slot carries the low half of its entry's hash, so names are compared only where hashes
  // agree, and the slots a few entries ahead are fetched early: a million names take a fraction
  // of the time that adding them one by one does. `same_name(a, b)` tells whether two entries
  // have one name.
  template <typename NextEntry, typename SameName, typename HashOf>
  void AddAll(std::size_t count, const NextEntry& next, const SameName& same_name,
              const HashOf& hash_of) {
    constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    std::vector<std::uint64_t> tagged;
    Fill(tagged, slots_.size(), kEmpty);
    constexpr std::size_t kAhead = 8;
    std::pair<std::uint32_t, std::uint64_t> ahead[kAhead];
    const std::size_t first = std::min(count, kAhead);
    for (std::size_t e = 0; e < first; ++e) {
      ahead[e] = next();
      __builtin_prefetch(&tagged[Home(ahead[e].second)]);
    }
    for (std::size_t e = 0; e < count; ++e) {
      const auto [value, hash] = ahead[e % kAhead];
      if (e + kAhead < count) {
        ahead[e % kAhead] = next();
        __builtin_prefetch(&tagged[Home(ahead[e % kAhead].second)]);
      }
      const std::uint64_t tag = hash << 32;
      std::size_t i = Home(hash);
      for (;; i = Next(i)) {
        const std::uint64_t slot = tagged[i];
        if (slot == kEmpty) break;
        if ((slot & 0xFFFFFFFF00000000ull) == tag &&
            same_name(static_cast<std::uint32_t>(slot) & ~kMore, value)) {
          tagged[i] = slot | kMore;
          i = kNoSlot;
          break;
        }
      }
      if (i == kNoSlot) continue;
      tagged[i] = tag | value;
      ++count_;
    }
    for (std::size_t i = 0; i < slots_.size(); ++i) {
      if (tagged[i] == kEmpty) continue;
      slots_[i] = static_cast<std::uint32_t>(tagged[i]);
      tags_[i] = Tag(tagged[i] >> 32);
    }
    tagged = std::vector<std::uint64_t>();
    Fit(hash_of);
  }

  // Gives back the room a table built for more entries than it got (as when names repeat).
  template <typename HashOf>
  void Fit(const HashOf& hash_of) {
    if (CapacityFor(count_) * 5 < slots_.size() * 4) Rehash(CapacityFor(count_), hash_of);
  }

  // Removes the entry `value`. A marked one is replaced by `next_of_name()`, the next
  // occurrence of its name (kNone when there is none).
  template <typename HashOf, typename NextOfName>
  void Remove(std::uint32_t value, std::uint64_t hash, const HashOf& hash_of,
              const NextOfName& next_of_name) {
    std::size_t hole = Home(hash);
    while ((slots_[hole] & ~kMore) != value) {
      if (slots_[hole] == kNone) return;
      hole = Next(hole);
    }
    if ((slots_[hole] & kMore) != 0) {
      const std::uint32_t next = next_of_name();
      if (next != kNone) {
        slots_[hole] = next | kMore;
        return;
      }
    }
    // Later entries of the run move back into the hole unless their home lies after it.
    for (std::size_t j = Next(hole); slots_[j] != kNone; j = Next(j)) {
      const std::size_t home = Home(hash_of(slots_[j] & ~kMore));
      const bool stays = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
      if (!stays) {
        slots_[hole] = slots_[j];
        tags_[hole] = tags_[j];
        hole = j;
      }
    }
    slots_[hole] = kNone;
    --count_;
  }

 private:
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  static std::size_t CapacityFor(std::size_t entries) {
    return std::max<std::size_t>(16, entries + entries * 2 / 3 + 1);
  }

  // A byte of the hash kept beside each slot, so that a search compares names only where it
  // agrees (the low byte: the slot itself comes from the high half).
  static std::uint8_t Tag(std::uint64_t hash) { return static_cast<std::uint8_t>(hash); }

  // The slot a hash starts at (the high half of the hash scaled to the table's size).
  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>(((hash >> 32) * static_cast<std::uint64_t>(slots_.size())) >>
                                    32);
  }
  std::size_t Next(std::size_t i) const { return i + 1 == slots_.size() ? 0 : i + 1; }

  template <typename SameName>
  std::size_t FindSlot(std::uint64_t hash, const SameName& same_name) const {
    const std::uint8_t tag = Tag(hash);
    for (std::size_t i = Home(hash);; i = Next(i)) {
      const std::uint32_t v = slots_[i];
      if (v == kNone) return kNoSlot;
      if (tags_[i] == tag && same_name(v & ~kMore)) return i;
    }
  }

  void Place(std::uint32_t value, std::uint64_t hash) {
    std::size_t i = Home(hash);
    while (slots_[i] != kNone) i = Next(i);
    slots_[i] = value;
    tags_[i] = Tag(hash);
  }

  // `size` copies of `value` in a new block, large pages preferred.
  template <typename T>
  static void Fill(std::vector<T>& v, std::size_t size, T value) {
    v.reserve(size);
    platform::PreferLargePages(v.data(), size * sizeof(T));
    v.assign(size, value);
  }

  template <typename HashOf>
  void Rehash(std::size_t capacity, const HashOf& hash_of) {
    std::vector<std::uint32_t> old;
    Fill(old, capacity, kNone);
    old.swap(slots_);
    tags_ = std::vector<std::uint8_t>();
    Fill(tags_, slots_.size(), std::uint8_t{0});
    for (const std::uint32_t v : old) {
      if (v != kNone) Place(v, hash_of(v & ~kMore));
    }
  }

  std::vector<std::uint32_t> slots_;
  std::vector<std::uint8_t> tags_;  // Tag() of each used slot's entry
  std::size_t count_ = 0;
};

std::string_view IniDocument::Text::Of(const Line& line) const {
  if (line.Written()) return written[line.pos];
  return std::string_view(*base).substr(line.pos, line.content + line.Breaks());
}

std::string IniDocument::Text::Serialize() const {
  std::size_t total = 0;
  for (std::uint32_t i = 0; i < prelude; ++i) total += lines[i].content + lines[i].Breaks();
  for (const Section& s : sections) {
    for (std::uint32_t i = 0; i <= s.count; ++i) {
      const Line& line = lines[s.begin + i];
      total += line.content + line.Breaks();
    }
  }
  std::string out;
  out.reserve(total);
  for (std::uint32_t i = 0; i < prelude; ++i) out += Of(lines[i]);
  for (const Section& s : sections) {
    for (std::uint32_t i = 0; i <= s.count; ++i) out += Of(lines[s.begin + i]);
  }
  return out;
}

// ---- IniDocument ------------------------------------------------------------------------------

IniDocument::IniDocument() = default;
IniDocument::~IniDocument() = default;
IniDocument::IniDocument(const IniDocument&) = default;
IniDocument& IniDocument::operator=(const IniDocument&) = default;
IniDocument::IniDocument(IniDocument&&) noexcept = default;
IniDocument& IniDocument::operator=(IniDocument&&) noexcept = default;

IniDocument::Snapshot::Snapshot() = default;
IniDocument::Snapshot::~Snapshot() = default;
IniDocument::Snapshot::Snapshot(const Snapshot&) = default;
IniDocument::Snapshot& IniDocument::Snapshot::operator=(const Snapshot&) = default;

const IniDocument::Line& IniDocument::BodyLine(std::uint32_t section, std::uint32_t i) const {
  return text_.lines[text_.sections[section].begin + 1 + i];
}

IniDocument::Line& IniDocument::MutableBodyLine(std::uint32_t section, std::uint32_t i) {
  return text_.lines.Mutable(text_.sections[section].begin + 1 + i);
}

std::string_view IniDocument::SectionName(std::uint32_t section) const {
  return HeaderName(text_.ContentOf(text_.lines[text_.sections[section].begin]));
}

std::string_view IniDocument::KeyNameAt(std::uint32_t section, std::uint32_t i) const {
  return KeyName(text_.ContentOf(BodyLine(section, i)));
}

std::string_view IniDocument::SectionView::Name() const { return doc_->SectionName(index_); }

std::vector<IniDocument::Entry> IniDocument::SectionView::Entries() const {
  const Section& section = doc_->text_.sections[index_];
  std::vector<Entry> entries;
  entries.reserve(section.KeyLines());
  for (std::uint32_t i = 0; i < section.count; ++i) {
    const Line& line = doc_->BodyLine(index_, i);
    if (line.Kind() != kKey) continue;
    const std::string_view content = doc_->text_.ContentOf(line);
    const bool has_value = KeyHasValue(content);
    entries.push_back(Entry{
        KeyName(content), has_value ? Unquote(RawValue(content)) : std::string_view(), has_value});
  }
  return entries;
}

std::optional<std::string_view> IniDocument::SectionView::Find(std::string_view key) const {
  const Line* line = doc_->FindKey(index_, LookupName(key));
  if (line == nullptr) return std::nullopt;
  const std::string_view content = doc_->text_.ContentOf(*line);
  if (!KeyHasValue(content)) return std::nullopt;
  return Unquote(RawValue(content));
}

// ---- Key lookup ---------------------------------------------------------------------------------

std::optional<std::uint32_t> IniDocument::FindKeyIndex(std::uint32_t section,
                                                       std::string_view key) const {
  if (auto index = key_indexes_.find(section); index != key_indexes_.end()) {
    const std::uint32_t found = index->second->Find(FoldedHash(key), [&](std::uint32_t i) {
      return gbk::EqualsIgnoringCase(KeyNameAt(section, i), key);
    });
    if (found == NameTable::kNone) return std::nullopt;
    return found;
  }
  const Section& s = text_.sections[section];
  for (std::uint32_t i = 0; i < s.count; ++i) {
    const Line& line = text_.lines[s.begin + 1 + i];
    if (line.Kind() == kKey && gbk::EqualsIgnoringCase(KeyName(text_.ContentOf(line)), key)) {
      return i;
    }
  }
  return std::nullopt;
}

const IniDocument::Line* IniDocument::FindKey(std::uint32_t section, std::string_view key) const {
  std::optional<std::uint32_t> found = FindKeyIndex(section, key);
  return found ? &BodyLine(section, *found) : nullptr;
}

void IniDocument::BuildKeyIndex(std::uint32_t section) {
  const Section& s = text_.sections[section];
  auto index = std::make_shared<NameTable>(s.KeyLines());
  auto hash_of = [this, section](std::uint32_t i) { return FoldedHash(KeyNameAt(section, i)); };
  std::uint32_t line = 0;
  auto next_key = [&] {
    while (BodyLine(section, line).Kind() != kKey) ++line;
    const std::uint32_t i = line++;
    return std::pair<std::uint32_t, std::uint64_t>(i, hash_of(i));
  };
  index->AddAll(
      s.KeyLines(), next_key,
      [&](std::uint32_t a, std::uint32_t b) {
        return gbk::EqualsIgnoringCase(KeyNameAt(section, a), KeyNameAt(section, b));
      },
      hash_of);
  key_indexes_[section] = std::move(index);
}

void IniDocument::KeyAdded(std::uint32_t section, std::uint32_t line, bool known_new) {
  Section& s = text_.sections.Mutable(section);
  ++s.keys;
  if (auto index = key_indexes_.find(section); index != key_indexes_.end()) {
    std::shared_ptr<NameTable>& table = index->second;
    if (table.use_count() > 1) table = std::make_shared<NameTable>(*table);
    auto hash_of = [this, section](std::uint32_t i) { return FoldedHash(KeyNameAt(section, i)); };
    const std::string_view name = KeyNameAt(section, line);
    if (known_new) {
      table->AddNew(line, FoldedHash(name), hash_of);
      return;
    }
    table->Add(
        line, FoldedHash(name),
        [&](std::uint32_t j) { return gbk::EqualsIgnoringCase(KeyNameAt(section, j), name); },
        hash_of);
  } else if (s.KeyLines() > kIndexThreshold) {
    BuildKeyIndex(section);
  }
}

// Called before the key line is erased.
void IniDocument::KeyRemoved(std::uint32_t section, std::uint32_t line) {
  --text_.sections.Mutable(section).keys;
  auto index = key_indexes_.find(section);
  if (index == key_indexes_.end()) return;
  std::shared_ptr<NameTable>& table = index->second;
  if (table.use_count() > 1) table = std::make_shared<NameTable>(*table);
  auto hash_of = [this, section](std::uint32_t i) { return FoldedHash(KeyNameAt(section, i)); };
  const std::string_view name = KeyNameAt(section, line);
  table->Remove(line, FoldedHash(name), hash_of, [&] {
    const std::uint32_t count = text_.sections[section].count;
    for (std::uint32_t j = line + 1; j < count; ++j) {
      if (BodyLine(section, j).Kind() == kKey &&
          gbk::EqualsIgnoringCase(KeyNameAt(section, j), name)) {
        return j;
      }
    }
    return NameTable::kNone;
  });
}

// ---- Parsing and writing out --------------------------------------------------------------------

IniDocument IniDocument::Parse(std::string_view bytes) { return ParseOwned(std::string(bytes)); }

IniDocument IniDocument::ParseOwned(std::string bytes) {
  IniDocument doc;
  auto base = std::make_shared<const std::string>(std::move(bytes));
  doc.text_.base = base;
  const std::string& text = *base;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = pos;
    while (end < text.size() && !IsBreak(text[end])) ++end;
    const std::size_t content_end = end;
    while (end < text.size() && IsBreak(text[end])) ++end;
    doc.AppendParsedLine(static_cast<std::uint32_t>(pos),
                         static_cast<std::uint32_t>(content_end - pos),
                         static_cast<std::uint32_t>(end - content_end));
    pos = end;
  }
  doc.BuildSectionIndex();
  for (std::uint32_t i = 0; i < doc.text_.sections.size(); ++i) {
    if (doc.text_.sections[i].KeyLines() > kIndexThreshold) doc.BuildKeyIndex(i);
  }
  return doc;
}

namespace {

IniDocument::Line MakeLine(std::uint32_t pos, std::uint32_t content, std::uint32_t breaks,
                           Kind kind, bool written);

}  // namespace

void IniDocument::AppendParsedLine(std::uint32_t pos, std::uint32_t content, std::uint32_t breaks) {
  Kind kind = Classify(std::string_view(*text_.base).substr(pos, content));
  // A run of line breaks too long for one record continues in blank lines of their own, which
  // read and write the same.
  while (breaks > Line::kMaxBreaks) {
    AppendLine(MakeLine(pos, content, Line::kMaxBreaks, kind, false));
    pos += content + Line::kMaxBreaks;
    breaks -= Line::kMaxBreaks;
    content = 0;
    kind = kBlank;
  }
  AppendLine(MakeLine(pos, content, breaks, kind, false));
}

// A parsed line, at the end of the file.
void IniDocument::AppendLine(Line line) {
  if (line.Kind() == kHeader) {
    // A large section gets room to grow in place before the next one begins: a key added to it
    // then moves no lines (moving a million of them takes milliseconds).
    constexpr std::uint32_t kRoomFrom = 1024;
    if (!text_.sections.empty() && text_.sections[text_.sections.size() - 1].count >= kRoomFrom) {
      Section& last = text_.sections.Mutable(text_.sections.size() - 1);
      const std::uint32_t extra = last.count / 8;
      for (std::uint32_t i = 0; i < extra; ++i) text_.lines.push_back(Line());
      last.room += extra;
    }
    Section section;
    section.begin = static_cast<std::uint32_t>(text_.lines.size());
    text_.sections.push_back(section);
    text_.lines.push_back(line);
    live_sections_.push_back(static_cast<std::uint32_t>(text_.sections.size() - 1));
    return;
  }
  text_.lines.push_back(line);
  if (text_.sections.empty()) {
    ++text_.prelude;
    return;
  }
  Section& s = text_.sections.Mutable(text_.sections.size() - 1);
  ++s.count;
  ++s.room;
  if (line.Kind() == kKey) ++s.keys;
}

void IniDocument::BuildSectionIndex() {
  section_index_ = std::make_shared<NameTable>(live_sections_.size());
  auto hash_of = [this](std::uint32_t i) { return FoldedHash(SectionName(i)); };
  std::size_t next = 0;
  auto next_section = [&] {
    const std::uint32_t index = live_sections_[next++];
    return std::pair<std::uint32_t, std::uint64_t>(index, hash_of(index));
  };
  section_index_->AddAll(
      live_sections_.size(), next_section,
      [&](std::uint32_t a, std::uint32_t b) {
        return gbk::EqualsIgnoringCase(SectionName(a), SectionName(b));
      },
      hash_of);
}

void IniDocument::AddToSectionIndex(std::uint32_t index) {
  auto hash_of = [this](std::uint32_t i) { return FoldedHash(SectionName(i)); };
  const std::string_view name = SectionName(index);
  section_index_->Add(
      index, FoldedHash(name),
      [&](std::uint32_t j) { return gbk::EqualsIgnoringCase(SectionName(j), name); }, hash_of);
}

std::string IniDocument::Serialize() const { return text_.Serialize(); }

IniDocument::Snapshot IniDocument::TakeSnapshot() const {
  Snapshot snapshot;
  snapshot.text_ = text_;
  return snapshot;
}

std::string IniDocument::Snapshot::Serialize() const { return text_.Serialize(); }

bool IniDocument::WorthReparsing() const {
  constexpr std::size_t kFewest = 64;
  return text_.written.size() >= kFewest && text_.written.size() * 8 >= text_.lines.size();
}

// ---- Reading ------------------------------------------------------------------------------------

std::uint32_t IniDocument::FirstSection(std::string_view name) const {
  if (!section_index_) return kNoSection;
  const std::uint32_t found = section_index_->Find(FoldedHash(name), [&](std::uint32_t i) {
    return gbk::EqualsIgnoringCase(SectionName(i), name);
  });
  return found == NameTable::kNone ? kNoSection : found;
}

std::vector<IniDocument::SectionView> IniDocument::Sections() const {
  std::vector<SectionView> views;
  views.reserve(live_sections_.size());
  for (std::uint32_t index : live_sections_) views.push_back(SectionView(this, index));
  return views;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  names.reserve(live_sections_.size());
  for (std::uint32_t index : live_sections_) names.emplace_back(SectionName(index));
  return names;
}

std::size_t IniDocument::SectionCount() const { return live_sections_.size(); }

std::optional<IniDocument::SectionView> IniDocument::SectionAt(std::size_t position) const {
  if (position >= live_sections_.size()) return std::nullopt;
  return SectionView(this, live_sections_[position]);
}

std::uint32_t IniDocument::LookupSection(std::string_view section) const {
  std::optional<std::string_view> name = SectionLookup(section);
  return name ? FirstSection(*name) : kNoSection;
}

std::optional<IniDocument::SectionView> IniDocument::FindSection(std::string_view section) const {
  std::uint32_t s = LookupSection(section);
  if (s == kNoSection) return std::nullopt;
  return SectionView(this, s);
}

std::optional<std::string_view> IniDocument::Find(std::string_view section,
                                                  std::string_view key) const {
  std::uint32_t s = LookupSection(section);
  if (s == kNoSection) return std::nullopt;
  const Line* line = FindKey(s, LookupName(key));
  if (line == nullptr) return std::nullopt;
  const std::string_view content = text_.ContentOf(*line);
  if (!KeyHasValue(content)) return std::nullopt;
  return Unquote(RawValue(content));
}

bool IniDocument::HasKey(std::string_view section, std::string_view key) const {
  std::uint32_t s = LookupSection(section);
  return s != kNoSection && FindKey(s, LookupName(key)) != nullptr;
}

std::string IniDocument::Value(std::string_view section, std::string_view key,
                               std::string_view default_value) const {
  auto found = Find(section, key);
  return std::string(found ? *found : default_value);
}

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  std::uint32_t s = LookupSection(section);
  if (s == kNoSection) return names;
  const std::uint32_t count = text_.sections[s].count;
  for (std::uint32_t i = 0; i < count; ++i) {
    const Line& line = BodyLine(s, i);
    if (line.Kind() != kKey) continue;
    const std::string_view content = text_.ContentOf(line);
    const std::string_view name = KeyName(content);
    if (KeyHasValue(content) && !name.empty()) names.emplace_back(name);
  }
  return names;
}

int IniDocument::CountEntries(std::string_view section, std::size_t window) const {
  std::uint32_t s = LookupSection(section);
  if (s == kNoSection) return 0;
  int count = 0;
  std::size_t offset = 0;
  const std::uint32_t lines = text_.sections[s].count;
  for (std::uint32_t i = 0; i < lines; ++i) {
    const Line& line = BodyLine(s, i);
    if (line.Kind() != kKey) continue;
    // The reader stops when no room is left for a byte of the entry and the closing NULs.
    if (offset + 2 >= window) break;
    ++count;
    const std::string_view content = text_.ContentOf(line);
    offset += KeyName(content).size() + 1;
    if (KeyHasValue(content)) offset += 1 + RawValue(content).size();
  }
  return count;
}

// ---- Names ------------------------------------------------------------------------------------

std::string IniDocument::LookupName(std::string_view name) {
  return std::string(Trim(FlattenBreaks(UpToNul(name))));
}

std::optional<std::string_view> IniDocument::SectionLookup(std::string_view section) {
  std::string_view name = Trim(UpToNul(section));
  for (char c : name) {
    if (IsBreak(c)) return std::nullopt;
  }
  return name;
}

std::optional<std::string> IniDocument::SectionNameForWrite(std::string_view section) {
  std::string_view name = Trim(UpToNul(section));
  if (name.empty()) return std::nullopt;
  for (char c : name) {
    if (IsBreak(c)) return std::nullopt;
  }
  if (FindClosingBracket(name, 0) != std::string_view::npos) return std::nullopt;
  // A lone lead byte at the end would pair with the closing "]" and swallow it, leaving a
  // header that never reads back under this name.
  std::size_t last = 0;
  for (std::size_t i = 0; i < name.size(); i += gbk::CharLength(name, i)) last = i;
  if (last + 1 == name.size() && gbk::IsLeadByte(static_cast<unsigned char>(name.back()))) {
    return std::nullopt;
  }
  return std::string(name);
}

std::optional<std::string> IniDocument::KeyNameForWrite(std::string_view key) {
  std::string name = LookupName(key);
  if (name.empty() || name.front() == '[' || name.front() == ';') return std::nullopt;
  if (name.find('=') != std::string::npos) return std::nullopt;
  return name;
}

std::string IniDocument::ValueForWrite(std::string_view value) {
  return FlattenBreaks(UpToNul(value));
}

// ---- Editing ----------------------------------------------------------------------------------

namespace {

IniDocument::Line MakeLine(std::uint32_t pos, std::uint32_t content, std::uint32_t breaks,
                           Kind kind, bool written) {
  IniDocument::Line line;
  line.pos = pos;
  line.content = content;
  line.tail = breaks | (static_cast<std::uint32_t>(kind) << IniDocument::Line::kBreakBits) |
              (written ? 1u << 31 : 0u);
  return line;
}

}  // namespace

IniDocument::Line IniDocument::WriteLine(const Line* old, std::string text,
                                         std::size_t content_len) {
  const Kind kind = Classify(std::string_view(text).substr(0, content_len));
  const auto content = static_cast<std::uint32_t>(content_len);
  const auto breaks = static_cast<std::uint32_t>(text.size() - content_len);
  std::uint32_t slot = 0;
  // A line written before keeps its slot, so repeated edits of one line take no more room.
  if (old != nullptr && old->Written()) {
    slot = old->pos;
    text_.written.Mutable(slot) = std::move(text);
  } else {
    slot = static_cast<std::uint32_t>(text_.written.size());
    text_.written.push_back(std::move(text));
  }
  return MakeLine(slot, content, breaks, kind, true);
}

// Drops the content and its first line break; later breaks (blank lines) stay.
void IniDocument::EraseLine(Line& line) {
  const std::string_view breaks = text_.Of(line).substr(line.content);
  const auto first = static_cast<std::uint32_t>(FirstBreak(breaks));
  const auto rest = static_cast<std::uint32_t>(breaks.size()) - first;
  if (line.Written()) {
    std::string kept(breaks.substr(first));
    text_.written.Mutable(line.pos) = std::move(kept);
    line = MakeLine(line.pos, 0, rest, kBlank, true);
  } else {
    line = MakeLine(line.pos + line.content + first, 0, rest, kBlank, false);
  }
}

// Keeps only the content and its first line break (adding CR LF when there is none) and
// returns the breaks that followed.
std::string IniDocument::SplitAfterFirstBreak(Line& line) {
  const std::string_view text = text_.Of(line);
  const std::string_view breaks = text.substr(line.content);
  const auto first = static_cast<std::uint32_t>(FirstBreak(breaks));
  std::string rest(breaks.substr(first));
  if (first == 0) {
    std::string ended(text.substr(0, line.content));
    ended += "\r\n";
    line = WriteLine(&line, std::move(ended), line.content);
  } else {
    if (line.Written()) text_.written.Mutable(line.pos).resize(line.content + first);
    line = MakeLine(line.pos, line.content, first, static_cast<Kind>(line.Kind()), line.Written());
  }
  return rest;
}

// Puts a line into a section's body at position `at`, moving the lines after it one place back.
// A section without room left is moved to the end of the line table with room to grow (its old
// place is left unused), so adding lines costs little whatever the size of the file.
void IniDocument::InsertBodyLine(std::uint32_t section, std::uint32_t at, Line line) {
  Section s = text_.sections[section];
  if (s.count == s.room && s.begin + 1 + s.room == text_.lines.size()) {
    text_.lines.push_back(Line());
    ++s.room;
  }
  if (s.count < s.room) {
    for (std::uint32_t i = s.count; i > at; --i) {
      text_.lines.Mutable(s.begin + 1 + i) = text_.lines[s.begin + i];
    }
    text_.lines.Mutable(s.begin + 1 + at) = line;
  } else {
    const auto begin = static_cast<std::uint32_t>(text_.lines.size());
    const std::uint32_t room = s.count + 1 + (s.count + 1) / 2 + 1;
    text_.lines.push_back(text_.lines[s.begin]);
    for (std::uint32_t i = 0; i < at; ++i) text_.lines.push_back(text_.lines[s.begin + 1 + i]);
    text_.lines.push_back(line);
    for (std::uint32_t i = at; i < s.count; ++i) {
      text_.lines.push_back(text_.lines[s.begin + 1 + i]);
    }
    for (std::uint32_t i = s.count + 1; i < room; ++i) text_.lines.push_back(Line());
    s.begin = begin;
    s.room = room;
  }
  ++s.count;
  text_.sections.Mutable(section) = s;
}

IniDocument::Change IniDocument::SetValue(std::string_view section, std::string_view key,
                                          std::string_view value) {
  return Set(section, key, value, false);
}

IniDocument::Change IniDocument::SetValueUnlessSame(std::string_view section, std::string_view key,
                                                    std::string_view value) {
  return Set(section, key, value, true);
}

std::optional<IniDocument::KeyPlace> IniDocument::PlaceForWrite(std::string_view section,
                                                                std::string_view key) const {
  std::optional<std::string> section_name = SectionNameForWrite(section);
  std::optional<std::string> key_name = KeyNameForWrite(key);
  if (!section_name || !key_name) return std::nullopt;
  KeyPlace place{std::move(*section_name), std::move(*key_name), kNoSection, std::nullopt};
  place.si = FirstSection(place.section);
  if (place.si != kNoSection) place.found = FindKeyIndex(place.si, place.key);
  return place;
}

IniDocument::Change IniDocument::Set(std::string_view section, std::string_view key,
                                     std::string_view value, bool keep_same_value) {
  const std::optional<KeyPlace> place = PlaceForWrite(section, key);
  if (!place) return Change::kRefused;
  return SetAt(*place, ValueForWrite(value), keep_same_value);
}

IniDocument::Change IniDocument::Update(
    std::string_view section, std::string_view key,
    const std::function<std::optional<std::string>(std::optional<std::string_view>)>& change,
    std::optional<std::string>* returned) {
  const std::optional<KeyPlace> place = PlaceForWrite(section, key);
  if (!place) return Change::kRefused;
  std::optional<std::string_view> old;
  if (place->found) {
    const std::string_view content = text_.ContentOf(BodyLine(place->si, *place->found));
    if (KeyHasValue(content)) old = Unquote(RawValue(content));
  }
  std::optional<std::string> next = change(old);
  if (!next) return Change::kUnchanged;
  const Change result = SetAt(*place, ValueForWrite(*next), true);
  if (returned != nullptr) *returned = std::move(next);
  return result;
}

IniDocument::Change IniDocument::SetAt(const KeyPlace& place, const std::string& stored_value,
                                       bool keep_same_value) {
  const std::string& section_name = place.section;
  const std::string& key_name = place.key;
  const std::uint32_t si = place.si;
  const std::optional<std::uint32_t>& found = place.found;
  std::string text = key_name + "=" + stored_value;
  const std::size_t content_len = text.size();

  if (si == kNoSection) {
    // A new section goes at the end, after a line break if the file does not end in one.
    EndWithLineBreak();
    Section s;
    s.begin = static_cast<std::uint32_t>(text_.lines.size());
    s.count = s.room = 1;
    s.keys = 1;
    const std::size_t header_len = section_name.size() + 2;
    text_.lines.push_back(WriteLine(nullptr, "[" + section_name + "]\r\n", header_len));
    text += "\r\n";
    text_.lines.push_back(WriteLine(nullptr, std::move(text), content_len));
    text_.sections.push_back(s);
    const auto index = static_cast<std::uint32_t>(text_.sections.size() - 1);
    live_sections_.push_back(index);
    if (!section_index_) {
      section_index_ = std::make_shared<NameTable>(1);
    } else if (section_index_.use_count() > 1) {
      section_index_ = std::make_shared<NameTable>(*section_index_);
    }
    AddToSectionIndex(index);
    return Change::kChanged;
  }

  if (found) {
    // Replaced in place under its stored name; the line breaks after it stay.
    const Line line = BodyLine(si, *found);
    if (keep_same_value) {
      const std::string_view content = text_.ContentOf(line);
      if (KeyHasValue(content) && Unquote(RawValue(content)) == stored_value) {
        return Change::kUnchanged;
      }
    }
    const std::string_view old = text_.Of(line);
    std::string replaced = std::string(KeyName(old.substr(0, line.content))) + "=" + stored_value;
    const std::size_t replaced_len = replaced.size();
    const std::string_view breaks = old.substr(line.content);
    replaced += FirstBreak(breaks) == 0 ? std::string_view("\r\n") : breaks;
    if (replaced == old) return Change::kUnchanged;
    Line written = WriteLine(&line, std::move(replaced), replaced_len);
    MutableBodyLine(si, *found) = written;
    return Change::kChanged;
  }

  // A new key goes directly after the last key line of the section (or after its header).
  const Section s = text_.sections[si];
  std::uint32_t pos = s.count;
  while (pos > 0 && text_.lines[s.begin + pos].Kind() != kKey) --pos;
  Line& before = text_.lines.Mutable(s.begin + pos);
  text += "\r\n";
  text += SplitAfterFirstBreak(before);
  Line added = WriteLine(nullptr, std::move(text), content_len);
  InsertBodyLine(si, pos, added);
  KeyAdded(si, pos, /*known_new=*/true);
  return Change::kChanged;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  const std::uint32_t si = LookupSection(section);
  if (si == kNoSection) return false;
  std::optional<std::uint32_t> found = FindKeyIndex(si, LookupName(key));
  if (!found) return false;
  KeyRemoved(si, *found);
  EraseLine(MutableBodyLine(si, *found));
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  const std::uint32_t index = LookupSection(section);
  if (index == kNoSection) return false;
  if (section_index_.use_count() > 1) section_index_ = std::make_shared<NameTable>(*section_index_);
  auto hash_of = [this](std::uint32_t i) { return FoldedHash(SectionName(i)); };
  const std::string_view name = SectionName(index);
  section_index_->Remove(index, FoldedHash(name), hash_of, [&] {
    for (std::uint32_t j = index + 1; j < text_.sections.size(); ++j) {
      if (!text_.sections[j].Removed() && gbk::EqualsIgnoringCase(SectionName(j), name)) return j;
    }
    return NameTable::kNone;
  });
  // The header and the key lines go; comments and blank lines stay where they are.
  Section s = text_.sections[index];
  EraseLine(text_.lines.Mutable(s.begin));
  for (std::uint32_t i = 0; i < s.count; ++i) {
    if (text_.lines[s.begin + 1 + i].Kind() == kKey)
      EraseLine(text_.lines.Mutable(s.begin + 1 + i));
  }
  s.keys = Section::kRemoved;
  text_.sections.Mutable(index) = s;
  live_sections_.erase(std::lower_bound(live_sections_.begin(), live_sections_.end(), index));
  key_indexes_.erase(index);
  return true;
}

void IniDocument::EndWithLineBreak() {
  // The last line with any text gets a line break when it has none.
  auto ends = [this](std::uint32_t at) {
    const Line& line = text_.lines[at];
    if (line.content == 0 && line.Breaks() == 0) return false;
    if (line.Breaks() == 0) {
      std::string ended(text_.Of(line));
      ended += "\r\n";
      const Line old = line;
      text_.lines.Mutable(at) = WriteLine(&old, std::move(ended), old.content);
    }
    return true;
  };
  for (std::size_t si = text_.sections.size(); si-- > 0;) {
    const Section s = text_.sections[si];
    for (std::uint32_t l = s.count + 1; l-- > 0;) {
      if (ends(s.begin + l)) return;
    }
  }
  for (std::uint32_t l = text_.prelude; l-- > 0;) {
    if (ends(l)) return;
  }
}

}  // namespace razi
