#include "pipeline/day_rollover.h"

#include <string>

#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "web/network_clock.h"

namespace razi {
namespace {

constexpr const char* kStateFile = "全局时间.ini";
constexpr const char* kStateSection = "基础调控";

// Stores the current value the first time; true when the stored value differs from `current`
// (it is then replaced).
bool Changed(const char* key, int current) {
  const std::string now = std::to_string(current);
  if (IniStore::ReadValue(kStateFile, kStateSection, key, "").empty()) {
    IniStore::WriteValue(kStateFile, kStateSection, key, now);
  }
  if (IniStore::ReadValue(kStateFile, kStateSection, key, "") == now) return false;
  IniStore::WriteValue(kStateFile, kStateSection, key, now);
  return true;
}

}  // namespace

void DailyRollover(const GroupMessage&) {
  // One reading serves the whole check; without one nothing is changed.
  std::optional<DateTime> now = NetworkNow();
  if (!now) return;
  if (Changed("时间", now->day)) {
    IniStore::DeleteFile("游戏限制次数.ini");
    IniStore::DeleteFile("当天数据删除.ini");
  }
  if (Changed("月时间", now->month)) {
    WriteLog("删除月时间");
    IniStore::DeleteFile("本月漂流瓶被捡次数.ini");
    IniStore::DeleteFile("本月许愿瓶被捡次数.ini");
  }
}

}  // namespace razi
