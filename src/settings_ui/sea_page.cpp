/*
 * Drives the 附加设置 page from one table of its settings: each row is either a number box with a
 * fallback and an allowed range, or a check box with a reader for its stored flag. Opening fills
 * every control from the stored values; choosing a scope or ticking a box changes only the page.
 * Saving checks every number first, then writes the scope and each row in table order.
 */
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

namespace razi::settings_ui {

namespace {

constexpr const char* kTitle = "附加设置";
constexpr const char* kScopeList = "组合框_大海范围";
// The list's items are the stored values, by position.
constexpr const char* kScopes[] = {"全部", "本群优先", "仅本群"};

// The page's settings in page order: whole numbers in the ranges the plugin reads them in, and
// check boxes ("真" / "假").
struct Setting {
  const char* box;
  std::string_view key;
  // For check-box rows these three are zero and unused; for number rows the fallback is what a
  // missing stored value reads as.
  std::int64_t fallback, lowest, highest;  // numbers
  bool (*read_flag)();                     // check boxes; null for numbers
};
// A row counts as a check box exactly when read_flag is set, and every function below tells the
// two kinds apart that way, so a new row needs either a reader or a range.
constexpr Setting kSettings[] = {
    {"编辑框_本群优先比例", kGroupShareKey, kDefaultGroupShare, 1, 100, nullptr},
    {"选择框_不重复捡瓶", kNoRepeatKey, 0, 0, 0, [] { return ReadSeaSettings().no_repeat; }},
    {"编辑框_漂流瓶保留天数", kKeepDaysKey, 0, 0, kMostKeepDays, nullptr},
    {"编辑框_举报移出次数", kReportThresholdKey, kDefaultReportThreshold, 0, kMostReportThreshold,
     nullptr},
    {"编辑框_扔瓶间隔秒数", kThrowCooldownKey, 0, 0, kMostThrowCooldown, nullptr},
    {"编辑框_图片上限KB", kPictureLimitKey, kDefaultPictureLimitKb, 1, kMostPictureLimitKb,
     nullptr},
    {"编辑框_备份保留份数", kBackupKeepKey, kDefaultBackupKeep, 1, kMostBackupKeep, nullptr},
    {"选择框_允许回复", kRepliesEnabledKey, 0, 0, 0, &RepliesEnabled},
    {"编辑框_每日回复上限", kDailyRepliesKey, kDefaultDailyReplies, 0, kMostDailyReplies, nullptr},
    {"选择框_回复私聊通知", kPrivateReplyNoticeKey, 0, 0, 0, &PrivateNotices},
};

}  // namespace

void InitialiseSeaPage(PanelModel& model) {
  model.SetText("按钮_保存附加设置", "保存");
  for (const Setting& setting : kSettings) {
    // Check boxes get their key as their caption; number boxes are left for OpenSeaPage to fill.
    if (setting.read_flag) model.SetText(setting.box, std::string(setting.key));
  }
  model.SetItems(kScopeList, {std::begin(kScopes), std::end(kScopes)});
  // The first scope stays selected until OpenSeaPage selects the stored one.
  model.SetIndex(kScopeList, 0);
}

void OpenSeaPage(PanelModel& model) {
  ShowInnerPage(model, 3, "附加设置");
  // The stored scope's enum value is used directly as the list position, so it relies on kScopes
  // being in the same order.
  model.SetIndex(kScopeList, static_cast<int>(ReadSeaSettings().scope));
  for (const Setting& setting : kSettings) {
    if (setting.read_flag) {
      model.SetSelected(setting.box, setting.read_flag());
    } else {
      model.SetText(setting.box, DecimalText(ExtraSettingNumber(setting.key, setting.fallback,
                                                                setting.lowest, setting.highest)));
    }
  }
}

void ChooseSeaScope(PanelModel& model, int index) {
  // An index outside the three items is ignored and the current choice stays.
  if (index >= 0 && index < 3) model.SetIndex(kScopeList, index);
}

void ToggleSeaFlag(PanelModel& model, std::string_view box) {
  for (const Setting& setting : kSettings) {
    // A name that is a number box, or no box of the table, changes nothing.
    if (setting.read_flag && box == setting.box)
      model.SetSelected(setting.box, !model.Get(setting.box).selected);
  }
}

std::vector<std::string> SeaFlagBoxes() {
  std::vector<std::string> boxes;
  for (const Setting& setting : kSettings) {
    if (setting.read_flag) boxes.emplace_back(setting.box);
  }
  return boxes;
}

void SaveSeaPage(PanelModel& model) {
  // All values are gathered first, so a bad number stops the save before anything is written.
  std::string values[std::size(kSettings)];
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    const Setting& setting = kSettings[i];
    if (setting.read_flag) {
      values[i] = model.Get(setting.box).selected ? "真" : "假";
      continue;
    }
    // -1 never is in range: every range starts at 0 or above.
    const std::int64_t number =
        ExtraSettingNumberOf(model.Text(setting.box), -1, setting.lowest, setting.highest);
    if (number < 0) {
      return model.ShowMessage(kTitle, "保存失败：" + std::string(setting.key) + "必须是" +
                                           DecimalText(setting.lowest) + "到" +
                                           DecimalText(setting.highest) + "的整数！");
    }
    values[i] = DecimalText(number);
  }
  const int scope = model.Get(kScopeList).index;
  // An index outside the list is written as the first scope, "全部".
  WriteExtraSetting(kSeaScopeKey, kScopes[scope >= 0 && scope < 3 ? scope : 0]);
  for (std::size_t i = 0; i < std::size(kSettings); ++i) {
    WriteExtraSetting(kSettings[i].key, values[i]);
    // Number boxes then show the value exactly as it was written, in plain decimal.
    if (!kSettings[i].read_flag) model.SetText(kSettings[i].box, values[i]);
  }
  model.ShowMessage(kTitle, "保存成功！");
}

}  // namespace razi::settings_ui
