/*
 * Builds and reads the journal's byte format. AppendEntry and AppendCheckpoint add entries to a
 * payload, Seal puts a header with the payload's length and hash in front of it, and Decode walks
 * the records from the start. Every integer is written little-endian one byte at a time, so the
 * bytes do not depend on the machine. Decode keeps entries only from records that are whole, pass
 * the hash check and parse fully, and stops at the first one that does not.
 */
#include "store/store_journal.h"

#include <cstring>

namespace razi::journal {
namespace {

constexpr char kMagic[4] = {'R', 'Z', 'J', '1'};
// Magic (4 bytes), payload length (4) and payload hash (8).
constexpr std::size_t kHeader = 16;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutText(std::string& out, std::string_view text) {
  PutU32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

struct Reader {
  std::string_view in;
  bool ok = true;
  // On too few bytes it returns 0 and clears ok; ok is never set back, so a caller checks it once
  // after a run of reads.
  std::uint64_t Get(int bytes) {
    if (in.size() < static_cast<std::size_t>(bytes)) {
      ok = false;
      return 0;
    }
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t{static_cast<unsigned char>(in[i])} << (8 * i);
    in.remove_prefix(static_cast<std::size_t>(bytes));
    return v;
  }
  std::string Text() {
    const auto n = static_cast<std::size_t>(Get(4));
    // A length running past the remaining bytes fails the read instead of returning a shorter
    // text.
    if (!ok || in.size() < n) {
      ok = false;
      return {};
    }
    std::string text(in.substr(0, n));
    in.remove_prefix(n);
    return text;
  }
};

}  // namespace

std::uint64_t Hash(std::string_view bytes) {
  std::uint64_t h = 1469598103934665603ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

void AppendEntry(std::string& payload, Kind kind, std::string_view file, std::string_view section,
                 std::string_view key, std::string_view value) {
  payload.push_back(static_cast<char>(kind));
  PutText(payload, file);
  switch (kind) {
    case Kind::kSet:
      PutText(payload, section);
      PutText(payload, key);
      PutText(payload, value);
      break;
    case Kind::kRemoveKey:
      PutText(payload, section);
      PutText(payload, key);
      break;
    case Kind::kRemoveSection:
      PutText(payload, section);
      break;
    // Any other kind carries only the file name.
    default:
      break;
  }
}

void AppendCheckpoint(std::string& payload, std::string_view file, std::string_view content) {
  payload.push_back(static_cast<char>(Kind::kCheckpoint));
  PutText(payload, file);
  PutU64(payload, Hash(content));
  // Only the hash and size of the content are stored, which is enough for replay to tell whether
  // the file on disk became the announced bytes.
  PutU64(payload, content.size());
}

std::string Seal(std::string_view payload) {
  std::string record(kMagic, sizeof kMagic);
  PutU32(record, static_cast<std::uint32_t>(payload.size()));
  PutU64(record, Hash(payload));
  record.append(payload);
  return record;
}

Contents Decode(std::string_view journal) {
  Contents out;
  std::size_t pos = 0;
  // The loop ends when fewer than 16 bytes remain or the magic is absent; pos only ever moves to
  // the end of an accepted record, so the subtraction cannot wrap.
  while (journal.size() - pos >= kHeader && std::memcmp(journal.data() + pos, kMagic, 4) == 0) {
    Reader header{journal.substr(pos + 4, 12)};
    const auto length = static_cast<std::size_t>(header.Get(4));
    std::uint64_t hash = header.Get(8);
    // A payload longer than what remains was cut short by a dying write, so decoding ends here.
    if (journal.size() - pos - kHeader < length) break;
    std::string_view payload = journal.substr(pos + kHeader, length);
    if (Hash(payload) != hash) break;
    // Entries are collected per record and join the result only after the whole payload parsed, so
    // a bad record contributes nothing.
    std::vector<Entry> entries;
    Reader r{payload};
    while (r.ok && !r.in.empty()) {
      Entry e;
      std::uint64_t kind = r.Get(1);
      // An unknown kind byte reaches the default branch below and fails the record.
      e.kind = static_cast<Kind>(kind);
      e.file = r.Text();
      switch (e.kind) {
        case Kind::kSet:
          e.section = r.Text();
          e.key = r.Text();
          e.value = r.Text();
          break;
        case Kind::kRemoveKey:
          e.section = r.Text();
          e.key = r.Text();
          break;
        case Kind::kRemoveSection:
          e.section = r.Text();
          break;
        case Kind::kDeleteFile:
        case Kind::kCheckpointFailed:
        case Kind::kCheckpointDone:
          break;
        case Kind::kCheckpoint:
          e.hash = r.Get(8);
          e.size = r.Get(8);
          break;
        default:
          r.ok = false;
      }
      if (r.ok) entries.push_back(std::move(e));
    }
    if (!r.ok) break;  // a record this build cannot read ends the journal like a torn one
    for (Entry& e : entries) out.entries.push_back(std::move(e));
    pos += kHeader + length;
    // Advances only past accepted records: two good 40-byte records followed by garbage give 80.
    out.whole_bytes = pos;
  }
  return out;
}

}  // namespace razi::journal
