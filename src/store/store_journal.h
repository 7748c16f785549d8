// The store's write-ahead journal: the changes each export made, appended as one record when the
// export ends, so the export need not wait for whole files to be rewritten.
//
// A record is "RZJ1", the payload's length (4 bytes, little-endian), a 64-bit FNV-1a hash of the
// payload, then the payload: entries, each a kind byte and length-prefixed texts. A record that is
// cut short or fails its hash ends the journal: it was being written when the process died and
// its export never returned.
//
// Entry kinds:
// - kSet, kRemoveKey, kRemoveSection: a change to a file (name relative to the data folder).
// - kDeleteFile: the file was removed; changes before it no longer apply.
// - kCheckpoint: the file is about to be replaced by bytes with this hash and size. If the process
//   died before the rename, the file on disk does not have that hash.
// - kCheckpointFailed: the replacement announced by the file's last kCheckpoint did not happen.
// - kCheckpointDone: it did; the file holds every change to it before that kCheckpoint.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace razi::journal {

enum class Kind : std::uint8_t {
  kSet = 1,
  kRemoveKey = 2,
  kRemoveSection = 3,
  kDeleteFile = 4,
  kCheckpoint = 5,
  kCheckpointFailed = 6,
  kCheckpointDone = 7,
};

struct Entry {
  Kind kind = Kind::kSet;
  std::string file, section, key, value;
  std::uint64_t hash = 0, size = 0;  // kCheckpoint only
};

std::uint64_t Hash(std::string_view bytes);

// Adds one entry to a payload being built.
void AppendEntry(std::string& payload, Kind kind, std::string_view file,
                 std::string_view section = {}, std::string_view key = {},
                 std::string_view value = {});
void AppendCheckpoint(std::string& payload, std::string_view file, std::string_view content);
// The record holding the payload.
std::string Seal(std::string_view payload);

struct Contents {
  std::vector<Entry> entries;  // of every whole record, in order
  std::size_t whole_bytes = 0;  // length of the journal up to the end of the last whole record
};
Contents Decode(std::string_view journal);

}  // namespace razi::journal
