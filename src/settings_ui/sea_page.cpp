#include "settings_ui/sea_page.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "bottles/bottle_extra_settings.h"
#include "bottles/bottle_pictures.h"
#include "bottles/bottle_replies.h"
#include "bottles/sea_settings.h"
#include "common/number.h"
#include "settings_ui/frame.h"
#include "store/data_backup.h"
#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kTitle = "附加设置";
constexpr const char* kScopeList = "组合框_大海范围";
// The list's items are the stored values, by position.
constexpr const char* kScopes[] = {"全部", "本群优先", "仅本群"};

// The most backups "备份保留份数" keeps (the backup reads a larger number as the default).
constexpr std::int64_t kMostBackupKeep = 10000;

// The whole-number settings in page order, with the ranges the plugin reads them in.
struct NumberSetting {
  const char* box;
  std::string_view key;
  std::int64_t fallback, lowest, highest;
};
constexpr NumberSetting kNumbers[] = {
    {"编辑框_本群优先比例", kGroupShareKey, 70, 1, 100},
    {"编辑框_漂流瓶保留天数", kKeepDaysKey, 0, 0, kMostKeepDays},
    {"编辑框_举报移出次数", kReportThresholdKey, kDefaultReportThreshold, 0, kMostReportThreshold},
    {"编辑框_扔瓶间隔秒数", kThrowCooldownKey, 0, 0, kMostThrowCooldown},
    {"编辑框_图片上限KB", kPictureLimitKey, kDefaultPictureLimitKb, 1, kMostPictureLimitKb},
    {"编辑框_备份保留份数", kBackupKeepKey, kDefaultBackupKeep, 1, kMostBackupKeep},
    {"编辑框_每日回复上限", kDailyRepliesKey, kDefaultDailyReplies, 0, kMostDailyReplies},
};

// The check boxes: each writes "真" or "假".
struct FlagSetting {
  const char* box;
  std::string_view key;
  bool (*read)();
};
constexpr FlagSetting kFlags[] = {
    {"选择框_不重复捡瓶", kNoRepeatKey, [] { return ReadSeaSettings().no_repeat; }},
    {"选择框_允许回复", kRepliesEnabledKey, &RepliesEnabled},
    {"选择框_回复私聊通知", kPrivateReplyNoticeKey, &PrivateNotices},
};

void Write(std::string_view key, std::string_view value) {
  IniStore::WriteValue(kExtraSettingsFile, kExtraSettingsSection, key, value);
}

}  // namespace

void InitialiseSeaPage(PanelModel& model) {
  model.SetText("按钮_保存附加设置", "保存");
  for (const FlagSetting& flag : kFlags) model.SetText(flag.box, std::string(flag.key));
  model.SetItems(kScopeList, {std::begin(kScopes), std::end(kScopes)});
  model.SetIndex(kScopeList, 0);
}

void OpenSeaPage(PanelModel& model) {
  ShowInnerPage(model, 3, "附加设置");
  model.SetIndex(kScopeList, static_cast<int>(ReadSeaSettings().scope));
  for (const NumberSetting& number : kNumbers) {
    model.SetText(number.box, DecimalText(ExtraSettingNumber(number.key, number.fallback,
                                                             number.lowest, number.highest)));
  }
  for (const FlagSetting& flag : kFlags) model.SetSelected(flag.box, flag.read());
}

void ChooseSeaScope(PanelModel& model, int index) {
  if (index >= 0 && index < 3) model.SetIndex(kScopeList, index);
}

void ToggleSeaFlag(PanelModel& model, std::string_view box) {
  for (const FlagSetting& flag : kFlags) {
    if (box == flag.box) model.SetSelected(flag.box, !model.Get(flag.box).selected);
  }
}

std::vector<std::string> SeaFlagBoxes() {
  std::vector<std::string> boxes;
  for (const FlagSetting& flag : kFlags) boxes.emplace_back(flag.box);
  return boxes;
}

void SaveSeaPage(PanelModel& model) {
  std::int64_t values[std::size(kNumbers)];
  for (std::size_t i = 0; i < std::size(kNumbers); ++i) {
    const NumberSetting& number = kNumbers[i];
    // -1 never is in range: every range starts at 0 or above.
    values[i] = ExtraSettingNumberOf(model.Text(number.box), -1, number.lowest, number.highest);
    if (values[i] < 0) {
      return model.ShowMessage(kTitle, "保存失败：" + std::string(number.key) + "必须是" +
                                           DecimalText(number.lowest) + "到" +
                                           DecimalText(number.highest) + "的整数！");
    }
  }
  const int scope = model.Get(kScopeList).index;
  Write(kSeaScopeKey, kScopes[scope >= 0 && scope < 3 ? scope : 0]);
  for (std::size_t i = 0; i < std::size(kNumbers); ++i) {
    Write(kNumbers[i].key, DecimalText(values[i]));
    model.SetText(kNumbers[i].box, DecimalText(values[i]));
  }
  for (const FlagSetting& flag : kFlags) Write(flag.key, model.Get(flag.box).selected ? "真" : "假");
  model.ShowMessage(kTitle, "保存成功！");
}

}  // namespace razi::settings_ui
