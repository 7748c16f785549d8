// The INI parser and its writes: parsing then serialising gives the bytes back; a write reads back
// as the same value written into a file of its own, from the edited document and from the
// edited document parsed again; removals leave a document that parses to itself.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "require.h"
#include "store/ini_document.h"

namespace {

// What a value reads as when written on a line of its own.
std::optional<std::string> AloneReadBack(const std::string& section, const std::string& key,
                                         const std::string& value) {
  razi::IniDocument alone;
  alone.SetValue(section, key, value);
  auto found = alone.Find(section, key);
  if (!found) return std::nullopt;
  return std::string(*found);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int action = in.ConsumeIntegralInRange(0, 2);
  const std::string section = in.ConsumeRandomLengthString(24);
  const std::string key = in.ConsumeRandomLengthString(24);
  const std::string value = in.ConsumeRandomLengthString(48);
  const std::string bytes = in.ConsumeRemainingBytesAsString();

  razi::IniDocument doc = razi::IniDocument::Parse(bytes);
  Require(doc.Serialize() == bytes);
  for (const auto& view : doc.Sections()) {
    for (const auto& entry : view.Entries()) (void)doc.Find(view.Name(), entry.key);
  }

  if (action == 0) {
    const auto change = doc.SetValue(section, key, value);
    if (change == razi::IniDocument::Change::kRefused) {
      Require(doc.Serialize() == bytes);
      return 0;
    }
    const auto expected = AloneReadBack(section, key, value);
    Require(expected.has_value());
    Require(doc.Find(section, key) == expected);
    const std::string written = doc.Serialize();
    razi::IniDocument again = razi::IniDocument::Parse(written);
    Require(again.Serialize() == written);
    Require(again.Find(section, key) == expected);
    Require(again.SectionNames() == doc.SectionNames());
    Require(again.KeyNames(section) == doc.KeyNames(section));
  } else {
    const bool removed =
        action == 1 ? doc.RemoveKey(section, key) : doc.RemoveSection(section);
    const std::string written = doc.Serialize();
    if (!removed) Require(written == bytes);
    razi::IniDocument again = razi::IniDocument::Parse(written);
    Require(again.Serialize() == written);
    Require(again.SectionNames() == doc.SectionNames());
    if (action == 1 && removed) Require(again.KeyNames(section) == doc.KeyNames(section));
  }
  return 0;
}
