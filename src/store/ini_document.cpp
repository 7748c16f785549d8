#include "store/ini_document.h"

#include <algorithm>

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

enum class Kind : std::uint8_t { kBlank, kComment, kKey, kHeader };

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
    if (IsBreak(s[i])) {
      out += ' ';
      while (i < s.size() && IsBreak(s[i])) ++i;
    } else {
      out += s[i++];
    }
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

constexpr std::uint32_t kIndexThreshold = 32;

}  // namespace

struct IniDocument::Line {
  std::string text;           // the content followed by the line break run after it
  std::uint32_t content = 0;  // bytes of content
  Kind kind = Kind::kBlank;
  bool has_value = false;
  std::uint32_t name_pos = 0, name_len = 0;
  std::uint32_t value_pos = 0, value_len = 0;  // trimmed, quotes not yet removed

  std::string_view Name() const { return std::string_view(text).substr(name_pos, name_len); }
  std::string_view RawValue() const { return std::string_view(text).substr(value_pos, value_len); }
  std::string_view Value() const { return Unquote(RawValue()); }
  std::string_view Breaks() const { return std::string_view(text).substr(content); }
  bool IsKey() const { return kind == Kind::kKey; }

  static Line Make(std::string text, std::size_t content_len) {
    Line line;
    line.text = std::move(text);
    line.content = static_cast<std::uint32_t>(content_len);
    line.Classify();
    return line;
  }

  void Classify() {
    std::string_view all(text);
    std::string_view body = all.substr(0, content);
    std::size_t b = 0, e = body.size();
    while (b < e && IsBlank(body[b])) ++b;
    while (e > b && IsBlank(body[e - 1])) --e;
    has_value = false;
    name_pos = name_len = value_pos = value_len = 0;
    if (b == e) {
      kind = Kind::kBlank;
      return;
    }
    if (body[b] == '[') {
      kind = Kind::kHeader;
      std::size_t close = FindClosingBracket(body.substr(0, e), b + 1);
      SetName(body, b + 1, close == std::string_view::npos ? e : close);
      return;
    }
    if (body[b] == ';') {
      kind = Kind::kComment;
      return;
    }
    kind = Kind::kKey;
    std::size_t eq = body.substr(0, e).find('=', b);
    if (eq == std::string_view::npos) {
      SetName(body, b, e);
      return;
    }
    SetName(body, b, eq);
    has_value = true;
    std::size_t vb = eq + 1, ve = e;
    while (vb < ve && IsBlank(body[vb])) ++vb;
    value_pos = static_cast<std::uint32_t>(vb);
    value_len = static_cast<std::uint32_t>(ve - vb);
  }

  void SetName(std::string_view body, std::size_t b, std::size_t e) {
    while (b < e && IsBlank(body[b])) ++b;
    while (e > b && IsBlank(body[e - 1])) --e;
    name_pos = static_cast<std::uint32_t>(b);
    name_len = static_cast<std::uint32_t>(e - b);
  }

  // Drops the content and its first line break; later breaks (blank lines) stay.
  void Erase() {
    std::string_view breaks = Breaks();
    std::string rest(breaks.substr(FirstBreak(breaks)));
    text = std::move(rest);
    content = 0;
    kind = Kind::kBlank;
    has_value = false;
    name_pos = name_len = value_pos = value_len = 0;
  }

  // Keeps only the content and its first line break (adding CR LF when there is none) and
  // returns the breaks that followed.
  std::string SplitAfterFirstBreak() {
    std::string_view breaks = Breaks();
    std::size_t first = FirstBreak(breaks);
    std::string rest(breaks.substr(first));
    if (first == 0) {
      text.resize(content);
      text += "\r\n";
    } else {
      text.resize(content + first);
    }
    return rest;
  }
};

struct IniDocument::Section {
  Line header;
  ChunkedVector<Line> body;
  bool removed = false;
  std::uint32_t key_lines = 0;

  std::string_view Name() const { return header.Name(); }
};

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

std::string_view IniDocument::SectionView::Name() const { return doc_->sections_[index_].Name(); }

std::vector<IniDocument::Entry> IniDocument::SectionView::Entries() const {
  const Section& section = doc_->sections_[index_];
  std::vector<Entry> entries;
  entries.reserve(section.key_lines);
  for (const Line& line : section.body) {
    if (!line.IsKey()) continue;
    entries.push_back(
        Entry{line.Name(), line.has_value ? line.Value() : std::string_view(), line.has_value});
  }
  return entries;
}

std::optional<std::string_view> IniDocument::SectionView::Find(std::string_view key) const {
  const Line* line = doc_->FindKey(index_, LookupName(key));
  if (line == nullptr || !line->has_value) return std::nullopt;
  return line->Value();
}

// ---- Key lookup ---------------------------------------------------------------------------------

std::optional<std::uint32_t> IniDocument::FindKeyIndex(std::uint32_t section,
                                                       std::string_view key) const {
  if (auto index = key_indexes_.find(section); index != key_indexes_.end()) {
    auto it = index->second.find(gbk::FoldCase(key));
    if (it == index->second.end()) return std::nullopt;
    return it->second.first;
  }
  const ChunkedVector<Line>& body = sections_[section].body;
  for (std::uint32_t i = 0; i < body.size(); ++i) {
    if (body[i].IsKey() && gbk::EqualsIgnoringCase(body[i].Name(), key)) return i;
  }
  return std::nullopt;
}

const IniDocument::Line* IniDocument::FindKey(std::uint32_t section, std::string_view key) const {
  std::optional<std::uint32_t> found = FindKeyIndex(section, key);
  return found ? &sections_[section].body[*found] : nullptr;
}

void IniDocument::BuildKeyIndex(std::uint32_t section) {
  KeyIndex& index = key_indexes_[section];
  index.clear();
  const ChunkedVector<Line>& body = sections_[section].body;
  for (std::uint32_t i = 0; i < body.size(); ++i) {
    if (!body[i].IsKey()) continue;
    auto [it, added] = index.try_emplace(gbk::FoldCase(body[i].Name()), NameSlot{i, 0});
    ++it->second.count;
  }
}

void IniDocument::KeyAdded(std::uint32_t section, std::uint32_t line) {
  Section& s = sections_.Mutable(section);
  ++s.key_lines;
  if (auto index = key_indexes_.find(section); index != key_indexes_.end()) {
    auto [it, added] =
        index->second.try_emplace(gbk::FoldCase(s.body[line].Name()), NameSlot{line, 0});
    ++it->second.count;
  } else if (s.key_lines > kIndexThreshold) {
    BuildKeyIndex(section);
  }
}

// Called before the key line is erased.
void IniDocument::KeyRemoved(std::uint32_t section, std::uint32_t line) {
  Section& s = sections_.Mutable(section);
  --s.key_lines;
  auto index = key_indexes_.find(section);
  if (index == key_indexes_.end()) return;
  std::string folded = gbk::FoldCase(s.body[line].Name());
  auto it = index->second.find(folded);
  if (it == index->second.end()) return;
  if (--it->second.count == 0) {
    index->second.erase(it);
    return;
  }
  if (it->second.first != line) return;
  for (std::uint32_t j = line + 1; j < s.body.size(); ++j) {
    if (s.body[j].IsKey() && gbk::EqualsIgnoringCase(s.body[j].Name(), folded)) {
      it->second.first = j;
      return;
    }
  }
}

// ---- Parsing and writing out --------------------------------------------------------------------

IniDocument IniDocument::Parse(std::string_view bytes) {
  IniDocument doc;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    std::size_t end = pos;
    while (end < bytes.size() && !IsBreak(bytes[end])) ++end;
    while (end < bytes.size() && IsBreak(bytes[end])) ++end;
    doc.AppendLine(std::string(bytes.substr(pos, end - pos)));
    pos = end;
  }
  for (std::uint32_t i = 0; i < doc.sections_.size(); ++i) {
    if (doc.sections_[i].key_lines > kIndexThreshold) doc.BuildKeyIndex(i);
  }
  return doc;
}

void IniDocument::AppendLine(std::string text) {
  std::size_t content_len = 0;
  while (content_len < text.size() && !IsBreak(text[content_len])) ++content_len;
  Line line = Line::Make(std::move(text), content_len);
  if (line.kind == Kind::kHeader) {
    Section section;
    section.header = std::move(line);
    sections_.push_back(std::move(section));
    IndexSection(static_cast<std::uint32_t>(sections_.size() - 1));
    return;
  }
  if (sections_.empty()) {
    prelude_.push_back(std::move(line));
    return;
  }
  Section& s = sections_.Mutable(sections_.size() - 1);
  if (line.IsKey()) ++s.key_lines;
  s.body.push_back(std::move(line));
}

void IniDocument::IndexSection(std::uint32_t index) {
  live_sections_.push_back(index);
  auto [it, added] =
      section_index_.try_emplace(gbk::FoldCase(sections_[index].Name()), NameSlot{index, 0});
  ++it->second.count;
}

namespace {

template <typename Lines, typename Sections>
std::string SerializeLines(const Lines& prelude, const Sections& sections) {
  std::size_t total = 0;
  for (const auto& l : prelude) total += l.text.size();
  for (const auto& s : sections) {
    total += s.header.text.size();
    for (const auto& l : s.body) total += l.text.size();
  }
  std::string out;
  out.reserve(total);
  for (const auto& l : prelude) out += l.text;
  for (const auto& s : sections) {
    out += s.header.text;
    for (const auto& l : s.body) out += l.text;
  }
  return out;
}

}  // namespace

std::string IniDocument::Serialize() const { return SerializeLines(prelude_, sections_); }

IniDocument::Snapshot IniDocument::TakeSnapshot() const {
  Snapshot snapshot;
  snapshot.prelude_ = prelude_;
  snapshot.sections_ = sections_;
  return snapshot;
}

std::string IniDocument::Snapshot::Serialize() const { return SerializeLines(prelude_, sections_); }

// ---- Reading ------------------------------------------------------------------------------------

std::uint32_t IniDocument::FirstSection(std::string_view folded) const {
  auto it = section_index_.find(std::string(folded));
  return it == section_index_.end() ? kNoSection : it->second.first;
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
  for (std::uint32_t index : live_sections_) names.emplace_back(sections_[index].Name());
  return names;
}

std::size_t IniDocument::SectionCount() const { return live_sections_.size(); }

std::optional<IniDocument::SectionView> IniDocument::SectionAt(std::size_t position) const {
  if (position >= live_sections_.size()) return std::nullopt;
  return SectionView(this, live_sections_[position]);
}

std::uint32_t IniDocument::LookupSection(std::string_view section) const {
  std::optional<std::string> folded = SectionLookup(section);
  return folded ? FirstSection(*folded) : kNoSection;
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
  if (line == nullptr || !line->has_value) return std::nullopt;
  return line->Value();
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
  for (const Line& line : sections_[s].body) {
    if (line.IsKey() && line.has_value && line.name_len > 0) names.emplace_back(line.Name());
  }
  return names;
}

int IniDocument::CountEntries(std::string_view section, std::size_t window) const {
  std::uint32_t s = LookupSection(section);
  if (s == kNoSection) return 0;
  int count = 0;
  std::size_t offset = 0;
  for (const Line& line : sections_[s].body) {
    if (!line.IsKey()) continue;
    // The reader stops when no room is left for a byte of the entry and the closing NULs.
    if (offset + 2 >= window) break;
    ++count;
    offset += line.name_len + 1;
    if (line.has_value) offset += 1 + line.value_len;
  }
  return count;
}

// ---- Names ------------------------------------------------------------------------------------

std::string IniDocument::LookupName(std::string_view name) {
  return std::string(Trim(FlattenBreaks(UpToNul(name))));
}

std::optional<std::string> IniDocument::SectionLookup(std::string_view section) {
  std::string_view name = Trim(UpToNul(section));
  for (char c : name) {
    if (IsBreak(c)) return std::nullopt;
  }
  return gbk::FoldCase(name);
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

IniDocument::Change IniDocument::SetValue(std::string_view section, std::string_view key,
                                          std::string_view value) {
  std::optional<std::string> section_name = SectionNameForWrite(section);
  std::optional<std::string> key_name = KeyNameForWrite(key);
  if (!section_name || !key_name) return Change::kRefused;
  std::string text = *key_name + "=" + ValueForWrite(value);
  const std::size_t content_len = text.size();

  const std::uint32_t si = FirstSection(gbk::FoldCase(*section_name));
  if (si == kNoSection) {
    // A new section goes at the end, after a line break if the file does not end in one.
    EndWithLineBreak();
    AppendLine("[" + *section_name + "]\r\n");
    AppendLine(text + "\r\n");
    return Change::kChanged;
  }

  if (std::optional<std::uint32_t> found = FindKeyIndex(si, *key_name)) {
    // Replaced in place under its stored name; the line breaks after it stay.
    const Line& line = sections_[si].body[*found];
    std::string replaced = std::string(line.Name()) + "=" + ValueForWrite(value);
    std::size_t replaced_len = replaced.size();
    std::string_view breaks = line.Breaks();
    replaced += FirstBreak(breaks) == 0 ? std::string_view("\r\n") : breaks;
    if (replaced == line.text) return Change::kUnchanged;
    sections_.Mutable(si).body.Mutable(*found) = Line::Make(std::move(replaced), replaced_len);
    return Change::kChanged;
  }

  // A new key goes directly after the last key line of the section (or after its header).
  Section& s = sections_.Mutable(si);
  std::size_t pos = s.body.size();
  while (pos > 0 && !s.body[pos - 1].IsKey()) --pos;
  Line& before = pos > 0 ? s.body.Mutable(pos - 1) : s.header;
  text += "\r\n";
  text += before.SplitAfterFirstBreak();
  s.body.insert(pos, Line::Make(std::move(text), content_len));
  KeyAdded(si, static_cast<std::uint32_t>(pos));
  return Change::kChanged;
}

bool IniDocument::RemoveKey(std::string_view section, std::string_view key) {
  std::optional<std::string> folded = SectionLookup(section);
  const std::uint32_t si = folded ? FirstSection(*folded) : kNoSection;
  if (si == kNoSection) return false;
  std::optional<std::uint32_t> found = FindKeyIndex(si, LookupName(key));
  if (!found) return false;
  KeyRemoved(si, *found);
  sections_.Mutable(si).body.Mutable(*found).Erase();
  return true;
}

bool IniDocument::RemoveSection(std::string_view section) {
  std::optional<std::string> folded = SectionLookup(section);
  if (!folded) return false;
  auto it = section_index_.find(*folded);
  if (it == section_index_.end()) return false;
  const std::uint32_t index = it->second.first;
  Section& s = sections_.Mutable(index);
  // The header and the key lines go; comments and blank lines stay where they are.
  s.header.Erase();
  for (std::size_t i = 0; i < s.body.size(); ++i) {
    if (s.body[i].IsKey()) s.body.Mutable(i).Erase();
  }
  s.removed = true;
  live_sections_.erase(std::lower_bound(live_sections_.begin(), live_sections_.end(), index));
  key_indexes_.erase(index);
  s.key_lines = 0;
  if (--it->second.count == 0) {
    section_index_.erase(it);
    return true;
  }
  for (std::uint32_t j = index + 1; j < sections_.size(); ++j) {
    if (!sections_[j].removed && gbk::FoldCase(sections_[j].Name()) == *folded) {
      it->second.first = j;
      break;
    }
  }
  return true;
}

void IniDocument::EndWithLineBreak() {
  // The last line with any text gets a line break when it has none.
  for (std::size_t si = sections_.size(); si-- > 0;) {
    const Section& s = sections_[si];
    for (std::size_t l = s.body.size(); l-- > 0;) {
      const std::string& text = s.body[l].text;
      if (text.empty()) continue;
      if (!IsBreak(text.back())) sections_.Mutable(si).body.Mutable(l).text += "\r\n";
      return;
    }
    if (s.header.text.empty()) continue;
    if (!IsBreak(s.header.text.back())) sections_.Mutable(si).header.text += "\r\n";
    return;
  }
  for (std::size_t l = prelude_.size(); l-- > 0;) {
    const std::string& text = prelude_[l].text;
    if (text.empty()) continue;
    if (!IsBreak(text.back())) prelude_.Mutable(l).text += "\r\n";
    return;
  }
}

}  // namespace razi
