// Profile-file access done the way the Windows profile functions do it, for benchmark baselines:
// every call reads the whole file and scans it, and every write rewrites the whole file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "common/number.h"
#include "store/ini_document.h"

namespace razi::bench {

// Every call opens and reads the whole file. Binary mode keeps "\r\n" line ends as they are, and
// the offsets the scans hand back depend on that.
inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream data;
  data << in.rdbuf();
  return data.str();
}

// Truncates the file and rewrites all of it on every call. Binary mode writes the "\r\n" the
// callers insert without translation.
inline void WriteAll(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Strips only spaces and tabs; line breaks are left to the scanners.
inline std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Calls `line` with every line of the text and its offset; stops when it returns false.
template <typename F>
inline void ForEachLine(std::string_view text, F&& line) {
  // Runs of '\r' and '\n' are skipped together, so blank lines are never reported and each offset
  // is a line's first byte. For example, "a\r\n\r\nb" reports "a" at 0 and "b" at 5.
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    if (!line(text.substr(pos, end - pos), pos)) return;
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  }
}

// Where a section and a key are in the text: the section's heading line, the end of its last
// key line, and the key's line when present.
struct NaiveSpot {
  bool section_found = false;
  // section_end stops before the last line's break, so inserting there adds a line right after the
  // section's last non-empty line.
  std::size_t section_start = 0, section_end = 0;  // heading line start, end of the last line
  bool key_found = false;
  // The span covers the untrimmed key line without its line break.
  std::size_t key_start = 0, key_end = 0;
  std::string value;
};

// Only the first section whose name matches without regard to ASCII case is scanned, and within it
// only the first matching key.
inline NaiveSpot NaiveScan(std::string_view text, std::string_view section, std::string_view key) {
  NaiveSpot spot;
  bool inside = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line.front() == '[') {
      // The next heading ends the scan, so a later section of the same name is never seen.
      if (inside) break;
      const std::size_t close = line.find(']');
      const std::string_view name = Trim(
          line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
      if (gbk::EqualsIgnoringCase(name, section)) {
        inside = spot.section_found = true;
        spot.section_start = pos;
        spot.section_end = end;
      }
    } else if (inside && !line.empty()) {
      // Every non-empty line extends the section, even one without '='.
      spot.section_end = end;
      const std::size_t eq = line.find('=');
      // An empty key never matches, which lets callers ask about the section alone.
      if (!spot.key_found && !key.empty() && eq != std::string_view::npos &&
          gbk::EqualsIgnoringCase(Trim(line.substr(0, eq)), key)) {
        spot.key_found = true;
        spot.key_start = pos;
        spot.key_end = end;
        spot.value = std::string(Trim(line.substr(eq + 1)));
      }
    }
    pos = end;
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n')) ++pos;
  }
  return spot;
}

inline std::string NaiveRead(const std::filesystem::path& path, std::string_view section,
                             std::string_view key, std::string_view default_value) {
  NaiveSpot spot = NaiveScan(ReadAll(path), section, key);
  return spot.key_found ? spot.value : std::string(default_value);
}

inline bool NaiveSectionExists(const std::filesystem::path& path, std::string_view section) {
  return NaiveScan(ReadAll(path), section, "").section_found;
}

inline void NaiveWrite(const std::filesystem::path& path, std::string_view section,
                       std::string_view key, std::string_view value) {
  std::string text = ReadAll(path);
  const NaiveSpot spot = NaiveScan(text, section, key);
  const std::string line = std::string(key) + "=" + std::string(value);
  if (spot.key_found) {
    // The whole line is replaced using the caller's spelling of the key, and its line break is
    // kept.
    text.replace(spot.key_start, spot.key_end - spot.key_start, line);
  } else if (spot.section_found) {
    // For example, "[S]\r\na=1\r\n" has section_end 8, so writing b=2 gives
    // "[S]\r\na=1\r\nb=2\r\n".
    text.insert(spot.section_end, "\r\n" + line);
  } else {
    text += "[" + std::string(section) + "]\r\n" + line + "\r\n";
  }
  WriteAll(path, text);
}

inline void NaiveIncrement(const std::filesystem::path& path, std::string_view section,
                           std::string_view key) {
  // An absent key reads as "0", and a value ParseLeadingInteger gives nothing for also counts from
  // 0. Either way the first increment writes 1, at the cost of two whole-file reads and one
  // rewrite.
  const std::int64_t value =
      ParseLeadingInteger(NaiveRead(path, section, key, "0")).value_or(0) + 1;
  NaiveWrite(path, section, key, std::to_string(value));
}

inline void NaiveDeleteSection(const std::filesystem::path& path, std::string_view section) {
  std::string text = ReadAll(path);
  const NaiveSpot spot = NaiveScan(text, section, "");
  if (!spot.section_found) return;
  // The erase also takes the line breaks after the section, up to the next heading or the end of
  // the text.
  std::size_t end = spot.section_end;
  while (end < text.size() && (text[end] == '\r' || text[end] == '\n')) ++end;
  text.erase(spot.section_start, end - spot.section_start);
  WriteAll(path, text);
}

}  // namespace razi::bench
