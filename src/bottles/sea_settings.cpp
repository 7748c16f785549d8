#include "bottles/sea_settings.h"

#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi {

namespace {

SeaScope ReadScope() {
  const std::string scope =
      IniStore::ReadValue(kExtraSettingsFile, kExtraSettingsSection, kSeaScopeKey, "全部");
  if (scope == "本群优先") return SeaScope::kGroupFirst;
  if (scope == "仅本群") return SeaScope::kGroupOnly;
  return SeaScope::kAll;
}

}  // namespace

SeaSettings ReadSeaSettings() {
  SeaSettings settings;
  settings.scope = ReadScope();
  settings.group_share = ExtraSettingNumber(kGroupShareKey, 70, 1, 100);
  settings.no_repeat =
      IniStore::ReadValue(kExtraSettingsFile, kExtraSettingsSection, kNoRepeatKey, "假") == "真";
  settings.keep_days = ExtraSettingNumber(kKeepDaysKey, 0, 0, kMostKeepDays);
  return settings;
}

void NoteLastGroup(const std::string& user, const std::string& group) {
  if (group.empty() || ReadScope() == SeaScope::kAll) return;
  if (IniStore::ReadValue(kLastGroupFile, kLastGroupSection, user, "") != group) {
    IniStore::WriteValue(kLastGroupFile, kLastGroupSection, user, group);
  }
}

std::string LastGroup(std::string_view user) {
  return IniStore::ReadValue(kLastGroupFile, kLastGroupSection, user, "");
}

}  // namespace razi
