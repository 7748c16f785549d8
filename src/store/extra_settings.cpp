/*
 * Reads whole-number settings from the extra settings file and writes its keys through IniStore;
 * every read goes through ExtraSettingNumberOf, which falls back to the default whenever the text
 * is in doubt.
 */
#include "store/extra_settings.h"

#include <string>

#include "store/ini_store.h"

namespace razi {

std::int64_t ExtraSettingNumber(std::string_view key, std::int64_t default_value,
                                std::int64_t lowest, std::int64_t highest) {
  return ExtraSettingNumber(kExtraSettingsSection, key, default_value, lowest, highest);
}

std::int64_t ExtraSettingNumber(std::string_view section, std::string_view key,
                                std::int64_t default_value, std::int64_t lowest,
                                std::int64_t highest) {
  return ExtraSettingNumberOf(IniStore::ReadValue(kExtraSettingsFile, section, key, ""),
                              default_value, lowest, highest);
}

bool WriteExtraSetting(std::string_view key, std::string_view value) {
  return IniStore::WriteValue(kExtraSettingsFile, kExtraSettingsSection, key, value);
}

std::int64_t ExtraSettingNumberOf(std::string_view text, std::int64_t default_value,
                                  std::int64_t lowest, std::int64_t highest) {
  std::size_t start = 0, end = text.size();
  while (start < end && (text[start] == ' ' || text[start] == '\t')) ++start;
  while (end > start && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  // An empty text, which is also what a missing key reads as, or more than 18 digits gives the
  // default; 18 digits stay below the int64 limit. No sign is accepted, so "-5" also reads as the
  // default.
  if (start == end || end - start > 18) return default_value;
  std::int64_t value = 0;
  for (std::size_t i = start; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return default_value;
    value = value * 10 + (text[i] - '0');
  }
  // With the range [1, 100], " 42\t" reads as 42 and "150" reads as the default.
  return value < lowest || value > highest ? default_value : value;
}

}  // namespace razi
