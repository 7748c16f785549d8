#include "bottles/sea_settings.h"

#include "store/extra_settings.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {

namespace {

SeaScope ScopeOf(std::string_view scope) {
  if (scope == "本群优先") return SeaScope::kGroupFirst;
  if (scope == "仅本群") return SeaScope::kGroupOnly;
  return SeaScope::kAll;
}

SeaScope ReadScope() {
  return ScopeOf(IniStore::ReadValue(kExtraSettingsFile, kExtraSettingsSection, kSeaScopeKey, ""));
}

}  // namespace

SeaSettings ReadSeaSettings() {
  // One look at the file for the four settings: every pick reads them.
  const auto file = IniStore::Document(kExtraSettingsFile);
  auto value = [&](std::string_view key) {
    return file->Find(kExtraSettingsSection, key).value_or("");
  };
  SeaSettings settings;
  settings.scope = ScopeOf(value(kSeaScopeKey));
  settings.group_share = ExtraSettingNumberOf(value(kGroupShareKey), kDefaultGroupShare, 1, 100);
  settings.no_repeat = value(kNoRepeatKey) == "真";
  settings.keep_days = ExtraSettingNumberOf(value(kKeepDaysKey), 0, 0, kMostKeepDays);
  return settings;
}

void NoteLastGroup(const std::string& user, const std::string& group) {
  if (group.empty() || ReadScope() == SeaScope::kAll) return;
  // The store leaves a key that already holds the value alone (no journal record, no write).
  IniStore::WriteValue(kLastGroupFile, kLastGroupSection, user, group);
}

std::string LastGroup(std::string_view user) {
  return IniStore::ReadValue(kLastGroupFile, kLastGroupSection, user, "");
}

}  // namespace razi
