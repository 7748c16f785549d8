/*
 * Decides whether the data folder still holds no stored data and, for such a folder, writes the
 * starter menus and check-in settings through the store.
 */
#include "host/first_start.h"

#include <string_view>

#include "checkin/checkin_reply.h"
#include "menus/menus.h"
#include "platform/platform.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {

bool IsNewInstall(const std::string& data_folder) {
  for (const platform::FolderEntry& file : platform::ListFiles(data_folder)) {
    const std::string_view name = file.name;
    const bool data_file =
        name.size() >= 4 && gbk::EqualsIgnoringCase(name.substr(name.size() - 4), ".ini");
    // A file counts if its name ends in ".ini" in any letter case, so "A.INI" counts, or if it
    // begins with the journal's file name; one such file is enough to return false.
    if (data_file || name.starts_with(kJournalFile)) return false;
  }
  return true;
}

void WriteStarterConfiguration() {
  WriteDefaultMenus();
  IniStore::WriteValue(kSettingsFile, "签到回复", "内容", kDefaultCheckInTemplate);
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分", kDefaultCheckInRewardLow);
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分1", kDefaultCheckInRewardHigh);
  IniStore::WriteValue(kSettingsFile, "签到发送模式", "模式", "文字");
}

}  // namespace razi
