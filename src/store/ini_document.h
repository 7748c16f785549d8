// IniDocument: one INI file parsed into memory the way the Windows private-profile functions
// read it, and edited the way they write it.
//
// Parsing (code page 936 aware: a GBK trail byte is never taken for "[", "]" or a letter):
// - A line ends at CR, LF or any run of them. Lines are trimmed of space, tab and vertical tab.
// - A trimmed line starting with "[" opens a section; the name ends at the first "]" (or the end
//   of the line) and is trimmed; text after the "]" is ignored.
// - A line starting with ";" is a comment. Any other line is a key: name and value split at the
//   first "=" and are trimmed; a line without "=" is a key without a value. A value whose first
//   and last characters are the same quote (' or ") loses that pair when read.
// - Lines before the first section cannot be reached. Only the first section of a name is
//   searched; inside it the first key of a name wins. Names compare without regard to ASCII case.
//
// Editing keeps every byte that the edit does not concern: a new key goes directly after the last
// key line of its section, a new section at the end of the file, a replaced key keeps its stored
// name and its place, deletions keep comments. New lines end in CR LF.
//
// Names and values are sanitised before they reach a line, so no text can change the file's
// structure: in keys and values every run of CR and LF becomes one space and anything from a NUL
// byte on is dropped; a key that is empty or contains "=" or starts with "[" or ";" is refused, and
// so is a section name that is empty, contains "]", CR or LF, or ends in a lone GBK lead byte.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace razi {

// A sequence that copies share: up to Chunk elements are kept inline (copied with it), longer
// sequences in chunks of Chunk elements that copies share. Copying a long one copies the chunk
// pointers only, and the first change to a shared chunk copies that chunk alone, so a copy can
// be read on another thread while the original goes on changing.
template <typename T, std::size_t Chunk = 128>
class ChunkedVector {
 public:
  static constexpr std::size_t kChunk = Chunk;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const T& operator[](std::size_t i) const {
    return chunks_.empty() ? small_[i] : (*chunks_[i / kChunk])[i % kChunk];
  }
  // The element for changing (its chunk copied first when a copy shares it).
  T& Mutable(std::size_t i) { return chunks_.empty() ? small_[i] : Own(i / kChunk)[i % kChunk]; }
  void push_back(T value) {
    if (chunks_.empty() && size_ < kChunk) {
      small_.push_back(std::move(value));
      ++size_;
      return;
    }
    if (chunks_.empty()) {
      chunks_.push_back(std::make_shared<std::vector<T>>(std::move(small_)));
      small_ = std::vector<T>();
    }
    if (size_ % kChunk == 0) {
      chunks_.push_back(std::make_shared<std::vector<T>>());
      chunks_.back()->reserve(kChunk);
    }
    Own(chunks_.size() - 1).push_back(std::move(value));
    ++size_;
  }

  class const_iterator {
   public:
    const T& operator*() const { return (*owner_)[index_]; }
    const T* operator->() const { return &(*owner_)[index_]; }
    const_iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator!=(const const_iterator& other) const { return index_ != other.index_; }

   private:
    friend class ChunkedVector;
    const_iterator(const ChunkedVector* owner, std::size_t index) : owner_(owner), index_(index) {}
    const ChunkedVector* owner_;
    std::size_t index_;
  };
  const_iterator begin() const { return const_iterator(this, 0); }
  const_iterator end() const { return const_iterator(this, size_); }

 private:
  std::vector<T>& Own(std::size_t chunk) {
    std::shared_ptr<std::vector<T>>& c = chunks_[chunk];
    // Only the document's owner copies chunk pointers, under the store's lock, so a count of
    // one cannot grow meanwhile; a copy being dropped at worst causes one needless copy.
    if (c.use_count() > 1) {
      auto copy = std::make_shared<std::vector<T>>();
      copy->reserve(kChunk);
      copy->assign(c->begin(), c->end());
      c = std::move(copy);
    }
    return *c;
  }

  std::vector<T> small_;
  std::vector<std::shared_ptr<std::vector<T>>> chunks_;
  std::size_t size_ = 0;
};

// Code page 936 helpers for names.
namespace gbk {
// First byte of a double-byte character.
inline bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
inline bool IsTrailByte(unsigned char c) { return c >= 0x40 && c <= 0xFE && c != 0x7F; }
// Length of the character that starts at `pos` (1 or 2).
std::size_t CharLength(std::string_view text, std::size_t pos);
// ASCII letters lowered outside double-byte characters.
std::string FoldCase(std::string_view text);
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
// The longest prefix of at most `max_bytes` bytes that does not end inside a double-byte
// character.
std::string_view CutAt(std::string_view text, std::size_t max_bytes);
}  // namespace gbk

class IniDocument {
 public:
  // One key line of a section. `value` is unquoted; a line without "=" has no value.
  struct Entry {
    std::string_view key;
    std::string_view value;
    bool has_value = false;
  };

  // Internal. One line of the file: its content and the run of line breaks after it, either a
  // piece of the parsed text (`pos` is its offset there) or a line written since (`pos` is its
  // slot among the written lines). Names and values are found in the content when asked for.
  struct Line {
    std::uint32_t pos = 0;
    std::uint32_t content = 0;  // bytes of content
    std::uint32_t tail = 0;     // bytes of line breaks (low bits), kind and where the text lives

    static constexpr std::uint32_t kBreakBits = 29;
    static constexpr std::uint32_t kMaxBreaks = (1u << kBreakBits) - 8;
    std::uint32_t Breaks() const { return tail & ((1u << kBreakBits) - 1); }
    std::uint32_t Kind() const { return (tail >> kBreakBits) & 3u; }
    bool Written() const { return (tail >> 31) != 0; }
  };
  // Internal. A section: its header line at `begin` in the line table, then `count` body lines,
  // with room for `room` body lines before the next range begins.
  struct Section {
    std::uint32_t begin = 0;
    std::uint32_t count = 0;
    std::uint32_t room = 0;
    std::uint32_t keys = 0;  // key lines of the body (low bits); the top bit marks a removed one

    static constexpr std::uint32_t kRemoved = 1u << 31;
    std::uint32_t KeyLines() const { return keys & ~kRemoved; }
    bool Removed() const { return (keys & kRemoved) != 0; }
  };
  // Internal. The lines of a document: the parsed text, shared and never changed, the lines
  // written since, and one table of line records over both. Copies share all of it (see
  // ChunkedVector).
  struct Text {
    std::shared_ptr<const std::string> base;
    ChunkedVector<Line, 2048> lines;
    ChunkedVector<std::string, 256> written;
    ChunkedVector<Section, 256> sections;
    std::uint32_t prelude = 0;  // lines before the first section, at the start of `lines`

    std::string_view Of(const Line& line) const;
    std::string_view ContentOf(const Line& line) const { return Of(line).substr(0, line.content); }
    std::string Serialize() const;
  };

 private:
  // Internal. An open-addressing table of indexes (of sections, or of lines in a section) found
  // by the hash of their folded name; the names themselves stay in the text.
  class NameTable;

 public:
  // A section of the document; valid while the document is alive and unchanged.
  class SectionView {
   public:
    std::string_view Name() const;
    // Every key line in file order, duplicates included.
    std::vector<Entry> Entries() const;
    // The value of the first key of that name; nullopt when absent or without "=".
    std::optional<std::string_view> Find(std::string_view key) const;

   private:
    friend class IniDocument;
    SectionView(const IniDocument* doc, std::uint32_t index) : doc_(doc), index_(index) {}
    const IniDocument* doc_;
    std::uint32_t index_;
  };

  // The document's bytes as they stood when it was taken, to be made later. Taking one costs
  // little whatever the size (the parsed text and the line table are shared with the document,
  // whose later edits copy the few pieces of the table they change), and it may be serialised
  // on another thread while the document goes on changing.
  class Snapshot {
   public:
    Snapshot();
    ~Snapshot();
    Snapshot(const Snapshot&);
    Snapshot& operator=(const Snapshot&);
    std::string Serialize() const;

   private:
    friend class IniDocument;
    Text text_;
  };

  IniDocument();
  ~IniDocument();
  IniDocument(const IniDocument&);
  IniDocument& operator=(const IniDocument&);
  IniDocument(IniDocument&&) noexcept;
  IniDocument& operator=(IniDocument&&) noexcept;

  // Files under 2 GiB (offsets into the text and the indexes of lines are 32-bit).
  static IniDocument Parse(std::string_view bytes);
  // As Parse, keeping the given bytes as the document's text instead of a copy of them.
  static IniDocument ParseOwned(std::string bytes);
  // The file's bytes: the parsed bytes with the edits applied.
  std::string Serialize() const;
  Snapshot TakeSnapshot() const;
  // True when so many lines were edited since the parse that parsing the serialised document
  // again would take markedly less memory (an edited line is a text of its own).
  bool WorthReparsing() const;

  // ---- Reading ----
  // Every section in file order, duplicates included.
  std::vector<SectionView> Sections() const;
  std::vector<std::string> SectionNames() const;
  // The number of sections, duplicates included, in constant time.
  std::size_t SectionCount() const;
  // The section at a position in file order (0 for the first, duplicates included), in constant
  // time; nullopt past the end. For drawing one section of many without listing them.
  std::optional<SectionView> SectionAt(std::size_t position) const;
  // The first section of that name.
  std::optional<SectionView> FindSection(std::string_view section) const;
  // The whole value (no length limit); nullopt when missing.
  std::optional<std::string_view> Find(std::string_view section, std::string_view key) const;
  // True when the section has a key line of that name, with or without a value.
  bool HasKey(std::string_view section, std::string_view key) const;
  std::string Value(std::string_view section, std::string_view key,
                    std::string_view default_value) const;
  // Names of the keys with a value of the first section of that name, in file order.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // Key lines of the first section of that name whose "name=value" entries begin within the
  // first `window` bytes of the section text (entries each followed by a NUL byte, the whole
  // closed by a second NUL), as the Windows section reader returns them into a buffer of that
  // size.
  int CountEntries(std::string_view section, std::size_t window) const;

  // ---- Editing ----
  enum class Change { kRefused, kUnchanged, kChanged };
  Change SetValue(std::string_view section, std::string_view key, std::string_view value);
  // As SetValue, except that a key that already reads as `value` (Find gives
  // ValueForWrite(value)) is left as it stands, however its line is spelled: kUnchanged. The key
  // is looked up once.
  Change SetValueUnlessSame(std::string_view section, std::string_view key, std::string_view value);
  // Reads a value and replaces it in one look-up: `change` gets the value as Find gives it
  // (nullopt for a missing key or one without "=") and returns the new value, or nullopt to leave
  // the document as it is (kUnchanged). The new value is then set as SetValueUnlessSame sets it.
  // `returned`, when given, receives what `change` returned. kRefused for names no key can have
  // (`change` is not called).
  Change Update(
      std::string_view section, std::string_view key,
      const std::function<std::optional<std::string>(std::optional<std::string_view>)>& change,
      std::optional<std::string>* returned = nullptr);
  // True when something was removed.
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  // The name forms every operation uses (exposed for the store's checks).
  static std::optional<std::string> SectionNameForWrite(std::string_view section);
  static std::optional<std::string> KeyNameForWrite(std::string_view key);
  static std::string LookupName(std::string_view name);
  static std::string ValueForWrite(std::string_view value);

 private:
  static constexpr std::uint32_t kNoSection = 0xFFFFFFFF;

  // Trimmed form of a section name for lookups; nullopt for a name no section can have.
  static std::optional<std::string_view> SectionLookup(std::string_view section);
  std::uint32_t LookupSection(std::string_view section) const;
  std::uint32_t FirstSection(std::string_view name) const;
  std::string_view SectionName(std::uint32_t section) const;
  const Line& BodyLine(std::uint32_t section, std::uint32_t i) const;
  Line& MutableBodyLine(std::uint32_t section, std::uint32_t i);
  // Position in the section's body of the first key line of that (looked-up) name.
  std::optional<std::uint32_t> FindKeyIndex(std::uint32_t section, std::string_view key) const;
  const Line* FindKey(std::uint32_t section, std::string_view key) const;
  std::string_view KeyNameAt(std::uint32_t section, std::uint32_t i) const;
  void BuildKeyIndex(std::uint32_t section);
  Change Set(std::string_view section, std::string_view key, std::string_view value,
             bool keep_same_value);
  // Where a write of a key goes: the names in their write forms, the section (kNoSection when
  // missing) and the key's position in its body (nullopt when missing).
  struct KeyPlace {
    std::string section, key;
    std::uint32_t si;
    std::optional<std::uint32_t> found;
  };
  // nullopt for names no key can have.
  std::optional<KeyPlace> PlaceForWrite(std::string_view section, std::string_view key) const;
  // Sets the key at its place; the value as ValueForWrite gives it.
  Change SetAt(const KeyPlace& place, const std::string& stored_value, bool keep_same_value);
  // `known_new`: no other key line of the section has its name.
  void KeyAdded(std::uint32_t section, std::uint32_t line, bool known_new = false);
  void KeyRemoved(std::uint32_t section, std::uint32_t line);
  void BuildSectionIndex();
  void AddToSectionIndex(std::uint32_t index);
  void AppendParsedLine(std::uint32_t pos, std::uint32_t content, std::uint32_t breaks);
  void AppendLine(Line line);
  void AppendSection(std::string text, std::size_t content_len);
  void InsertBodyLine(std::uint32_t section, std::uint32_t at, Line line);
  // Lines written by an edit.
  Line WriteLine(const Line* old, std::string text, std::size_t content_len);
  void EraseLine(Line& line);
  std::string SplitAfterFirstBreak(Line& line);
  void EndWithLineBreak();

  Text text_;
  // The first live section of each name, shared by copies until one changes.
  std::shared_ptr<NameTable> section_index_;
  // First live key line of each name, for the large sections only (by section index).
  std::unordered_map<std::uint32_t, std::shared_ptr<NameTable>> key_indexes_;
  // Indexes into the sections of the ones not removed, in file order. Kept in step with every
  // edit, so counting and positional access never walk the sections.
  std::vector<std::uint32_t> live_sections_;
};

}  // namespace razi
