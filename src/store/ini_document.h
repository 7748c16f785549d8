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
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace razi {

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

  struct Section;  // internal
  struct Line;     // internal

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
    explicit SectionView(const Section* section) : section_(section) {}
    const Section* section_;
  };

  IniDocument();
  ~IniDocument();
  IniDocument(const IniDocument&);
  IniDocument& operator=(const IniDocument&);
  IniDocument(IniDocument&&) noexcept;
  IniDocument& operator=(IniDocument&&) noexcept;

  static IniDocument Parse(std::string_view bytes);
  // The file's bytes: the parsed bytes with the edits applied.
  std::string Serialize() const;

  // Through the store (pending writes included): the file relative to the data folder, or an
  // empty document when it is missing.
  static std::shared_ptr<const IniDocument> Load(std::string_view file);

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
  // True when something was removed.
  bool RemoveKey(std::string_view section, std::string_view key);
  bool RemoveSection(std::string_view section);

  // The name forms every operation uses (exposed for the store's checks).
  static std::optional<std::string> SectionNameForWrite(std::string_view section);
  static std::optional<std::string> KeyNameForWrite(std::string_view key);
  static std::string LookupName(std::string_view name);
  static std::string ValueForWrite(std::string_view value);

 private:
  struct NameSlot {
    std::uint32_t first = 0;  // index of the first live occurrence
    std::uint32_t count = 0;  // live occurrences
  };

  // Folded lookup form of a section name; nullopt for a name no section can have.
  static std::optional<std::string> SectionLookup(std::string_view section);
  const Section* LookupSection(std::string_view section) const;
  const Section* FirstSection(std::string_view folded) const;
  Section* FirstSection(std::string_view folded);
  void AppendLine(std::string text);
  void IndexSection(std::uint32_t index);
  void EndWithLineBreak();

  std::vector<Line> prelude_;
  std::vector<Section> sections_;
  std::unordered_map<std::string, NameSlot> section_index_;
  // Indexes into sections_ of the sections not removed, in file order. Kept in step with every
  // edit, so counting and positional access never walk the sections.
  std::vector<std::uint32_t> live_sections_;
};

}  // namespace razi
