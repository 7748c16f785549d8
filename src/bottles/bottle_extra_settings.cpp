/*
 * Reads one integer from the extra-settings file's bottle section, passing the default as decimal
 * text so that a missing key parses back to it.
 */
#include "bottles/bottle_extra_settings.h"

#include <string>

#include "common/number.h"
#include "store/ini_store.h"

namespace razi {

std::int64_t ExtraBottleSetting(std::string_view key, std::int64_t default_value) {
  const std::string text =
      IniStore::ReadValue(kExtraSettingsFile, kExtraBottleSection, key, DecimalText(default_value));
  // A stored text with no leading integer gives 0, not the default.
  return ParseLeadingInteger(text).value_or(0);
}

}  // namespace razi
