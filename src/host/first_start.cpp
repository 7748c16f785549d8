#include "host/first_start.h"

#include <string_view>

#include "checkin/checkin_reply.h"
#include "menus/menus.h"
#include "platform/platform.h"
#include "store/ini_store.h"

namespace razi {

namespace {
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}
}  // namespace

bool IsNewInstall(const std::string& data_folder) {
  for (const platform::FolderEntry& file : platform::ListFiles(data_folder)) {
    std::string name = file.name;
    for (char& c : name) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (EndsWith(name, ".ini") || name.rfind(kJournalFile, 0) == 0) return false;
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
