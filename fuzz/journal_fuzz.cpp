// The journal record reader over torn and hostile files: records built from the input and then
// followed by arbitrary bytes, or cut anywhere, decode to exactly the whole records before the
// damage; arbitrary bytes decode without fault, and what is kept of them decodes alike again.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "require.h"
#include "store/store_journal.h"

namespace {

bool Same(const razi::journal::Entry& a, const razi::journal::Entry& b) {
  return a.kind == b.kind && a.file == b.file && a.section == b.section && a.key == b.key &&
         a.value == b.value && a.hash == b.hash && a.size == b.size;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using razi::journal::Kind;
  FuzzedDataProvider in(data, size);

  // A journal of whole records made from the input.
  std::string journal;
  std::vector<std::size_t> record_ends;       // bytes up to the end of each record
  std::vector<std::size_t> entries_at_end;    // entries up to the end of each record
  std::vector<razi::journal::Entry> expected;
  const int records = in.ConsumeIntegralInRange(0, 4);
  for (int r = 0; r < records; ++r) {
    std::string payload;
    const int entries = in.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < entries; ++i) {
      razi::journal::Entry e;
      e.kind = static_cast<Kind>(in.ConsumeIntegralInRange(1, 7));
      e.file = in.ConsumeRandomLengthString(16);
      if (e.kind == Kind::kCheckpoint) {
        const std::string content = in.ConsumeRandomLengthString(32);
        razi::journal::AppendCheckpoint(payload, e.file, content);
        e.hash = razi::journal::Hash(content);
        e.size = content.size();
      } else {
        if (e.kind == Kind::kSet || e.kind == Kind::kRemoveKey || e.kind == Kind::kRemoveSection)
          e.section = in.ConsumeRandomLengthString(16);
        if (e.kind == Kind::kSet || e.kind == Kind::kRemoveKey)
          e.key = in.ConsumeRandomLengthString(16);
        if (e.kind == Kind::kSet) e.value = in.ConsumeRandomLengthString(32);
        razi::journal::AppendEntry(payload, e.kind, e.file, e.section, e.key, e.value);
      }
      expected.push_back(std::move(e));
    }
    journal += razi::journal::Seal(payload);
    record_ends.push_back(journal.size());
    entries_at_end.push_back(expected.size());
  }
  const std::string tail = in.ConsumeRemainingBytesAsString();

  // Whole records followed by anything: at least those records, in order.
  const razi::journal::Contents whole = razi::journal::Decode(journal + tail);
  Require(whole.whole_bytes >= journal.size() && whole.whole_bytes <= journal.size() + tail.size());
  Require(whole.entries.size() >= expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) Require(Same(whole.entries[i], expected[i]));

  // Cut anywhere (a torn last record): exactly the records that ended before the cut.
  if (!journal.empty()) {
    const std::size_t cut = tail.empty() ? journal.size() / 2 : tail.size() % journal.size();
    const razi::journal::Contents torn = razi::journal::Decode(std::string_view(journal).substr(0, cut));
    std::size_t kept_bytes = 0, kept_entries = 0;
    for (std::size_t r = 0; r < record_ends.size() && record_ends[r] <= cut; ++r) {
      kept_bytes = record_ends[r];
      kept_entries = entries_at_end[r];
    }
    Require(torn.whole_bytes == kept_bytes);
    Require(torn.entries.size() == kept_entries);
  }

  // Hostile bytes alone: what is kept of them reads the same again, and nothing after it counts.
  const razi::journal::Contents hostile = razi::journal::Decode(tail);
  Require(hostile.whole_bytes <= tail.size());
  const razi::journal::Contents again =
      razi::journal::Decode(std::string_view(tail).substr(0, hostile.whole_bytes));
  Require(again.whole_bytes == hostile.whole_bytes);
  Require(again.entries.size() == hostile.entries.size());
  for (std::size_t i = 0; i < again.entries.size(); ++i)
    Require(Same(again.entries[i], hostile.entries[i]));
  return 0;
}
