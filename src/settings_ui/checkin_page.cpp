/*
 * Runs the check-in page. The reply template, the two reward bounds and the send mode live in the
 * settings file. The day-start hour, the make-up limits and the streak rewards live in the extra
 * settings file under the check-in section. Opening the page reads both files into the boxes, and
 * the two save buttons each write only their own set. The extra settings are all checked before
 * any of them is written, and the boxes are then rewritten in their normalised form. The send mode
 * is stored as soon as an item is picked, not on save.
 */
#include "settings_ui/checkin_page.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "checkin/checkin_reply.h"
#include "checkin/checkin_settings.h"
#include "common/text.h"
#include "pipeline/reply.h"
#include "settings_ui/frame.h"
#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kModeList = "签到发送模式";
// The list's items and the mode value each stores, by position.
constexpr const char* kModeItems[] = {"文字发送", "图片发送", "卡片发送", "代码发送"};
// Index i of the list stores kModeValues[i]. Both arrays must keep the same order and length, and
// the loops and bounds check below assume four entries.
constexpr const char* kModeValues[] = {"文字", "图片", "卡片", "代码"};

// razi's own check-in settings ("附加设置.ini" [签到]): the box, the key, what an empty key shows
// and the whole numbers a key takes.
struct ExtraBox {
  // The edit box whose text is checked and saved.
  const char* control;
  std::string_view key;
  // The text an absent key shows when the page opens.
  const char* shown_default;
  // Inclusive bounds that NumberText checks the typed value against.
  std::int64_t lowest, highest;
};
// Checked and saved in this order; the first failing box is the one named in the error message.
constexpr ExtraBox kExtraNumbers[] = {
    {"编辑框_签到日开始小时", kDayStartHourKey, "0", 0, 23},
    {"编辑框_补签消耗积分", kMakeUpCostKey, "0", 0, 1'000'000'000'000'000},
    {"编辑框_补签每月次数", kMakeUpPerMonthKey, "3", 0, 31},
    {"编辑框_补签天数", kMakeUpWindowKey, "7", 1, 366},
};
constexpr const char* kStreakRewardsBox = "编辑框_连续签到奖励";

// Trims only spaces and tabs, so a line break left in a box makes the digit check fail.
std::string Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// The whole number of a box in its range as plain decimal text; nullopt otherwise.
std::optional<std::string> NumberText(const std::string& typed, std::int64_t lowest,
                                      std::int64_t highest) {
  const std::string text = Trimmed(typed);
  // The 18-digit cap keeps std::stoll within 64 bits. Signs, decimal points and inner blanks fail
  // the digit check.
  if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const std::int64_t value = std::stoll(text);
  if (value < lowest || value > highest) return std::nullopt;
  // Returns the re-formatted number, so leading zeros are dropped. For example, " 007 " trims to
  // "007", parses to 7 and is stored as "7".
  return std::to_string(value);
}

// The milestones as the check-in reads them, written back in their plain form; nullopt when some
// entry would be skipped.
std::optional<std::string> MilestonesText(const std::string& typed) {
  const std::string text = Trimmed(typed);
  std::string plain;
  std::size_t entries = 0;
  // Rebuilds each parsed milestone as streak=bonus, joined by '#', so the stored text is in one
  // canonical form.
  for (const StreakMilestone& m : ParseStreakMilestones(text)) {
    if (!plain.empty()) plain += '#';
    plain += std::to_string(m.streak);
    plain += '=';
    plain += std::to_string(m.bonus);
    ++entries;
  }
  const std::size_t written =
      text.empty() ? 0 : 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '#'));
  // Compares the parsed count with the '#'-separated count. "7=20#30=100" gives 2 parsed and 1+1
  // written, so it is accepted. Any entry the parser does not return makes the counts differ and
  // rejects the whole text. Empty text gives 0 and 0 and stores "".
  if (entries != written) return std::nullopt;
  return plain;
}

}  // namespace

void InitialiseCheckinPage(PanelModel& model) {
  model.SetText("按钮_签到变量", "签到变量");
  model.SetText("按钮_签到默认", "默认");
  model.SetText("按钮_保存签到设置", "保存配置");
  model.SetText("按钮_保存签到扩展", "保存扩展设置");
  model.SetItems(kModeList, {std::begin(kModeItems), std::end(kModeItems)});
  model.SetIndex(kModeList, 0);
}

void OpenCheckinPage(PanelModel& model) {
  ShowInnerPage(model, 2, "签到设置");
  model.SetText("编辑框_签到回复",
                ExpandLineBreaks(IniStore::ReadValue(kSettingsFile, "签到回复", "内容", "")));
  model.SetText("编辑框_奖励积分", IniStore::ReadValue(kSettingsFile, "签到奖励", "积分", ""));
  model.SetText("编辑框_奖励积分1", IniStore::ReadValue(kSettingsFile, "签到奖励", "积分1", ""));
  // Resets to the first item first, so a missing or unknown stored mode shows "文字发送".
  model.SetIndex(kModeList, 0);
  const std::string mode = IniStore::ReadValue(kSettingsFile, "签到发送模式", "模式", "");
  for (int i = 0; i < 4; ++i) {
    if (mode == kModeValues[i]) model.SetIndex(kModeList, i);
  }
  for (const ExtraBox& box : kExtraNumbers) {
    model.SetText(box.control, IniStore::ReadValue(kExtraSettingsFile, kCheckInExtraSection,
                                                   box.key, box.shown_default));
  }
  model.SetText(kStreakRewardsBox, IniStore::ReadValue(kExtraSettingsFile, kCheckInExtraSection,
                                                       kStreakRewardsKey, ""));
}

void SaveCheckinExtras(PanelModel& model) {
  // Every value is collected before anything is written, so a failure in a later box leaves all
  // stored values unchanged.
  std::string numbers[std::size(kExtraNumbers)];
  for (std::size_t i = 0; i < std::size(kExtraNumbers); ++i) {
    const ExtraBox& box = kExtraNumbers[i];
    auto value = NumberText(model.Text(box.control), box.lowest, box.highest);
    if (!value) {
      model.ShowMessage("签到设置", "保存失败：" + std::string(box.key) + "必须是" +
                                        std::to_string(box.lowest) + "到" +
                                        std::to_string(box.highest) + "的整数！");
      return;
    }
    numbers[i] = std::move(*value);
  }
  const auto milestones = MilestonesText(model.Text(kStreakRewardsBox));
  if (!milestones) {
    model.ShowMessage("签到设置", "保存失败：" + std::string(kStreakRewardsKey) +
                                      "要写成“天数=积分”，多个用#分隔，例如 7=20#30=100！");
    return;
  }
  // Reached only when every box passed. Each box is then shown in the exact text that was stored.
  for (std::size_t i = 0; i < std::size(kExtraNumbers); ++i) {
    IniStore::WriteValue(kExtraSettingsFile, kCheckInExtraSection, kExtraNumbers[i].key,
                         numbers[i]);
    model.SetText(kExtraNumbers[i].control, numbers[i]);
  }
  IniStore::WriteValue(kExtraSettingsFile, kCheckInExtraSection, kStreakRewardsKey, *milestones);
  model.SetText(kStreakRewardsBox, *milestones);
  model.ShowMessage("签到设置", "扩展设置已保存！");
}

void SaveCheckinPage(PanelModel& model) {
  // Turns "\r\n" into the placeholder that ExpandLineBreaks reverses when the page opens.
  IniStore::WriteValue(kSettingsFile, "签到回复", "内容",
                       ReplaceAll(model.Text("编辑框_签到回复"), "\r\n", kLineBreakPlaceholder));
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分", model.Text("编辑框_奖励积分"));
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分1", model.Text("编辑框_奖励积分1"));
}

// Resets only the template and the two rewards. The mode and the extra settings keep their values,
// and nothing is written until "保存配置".
void FillCheckinDefaults(PanelModel& model) {
  model.SetText("编辑框_签到回复", ExpandLineBreaks(kDefaultCheckInTemplate));
  model.SetText("编辑框_奖励积分", kDefaultCheckInRewardLow);
  model.SetText("编辑框_奖励积分1", kDefaultCheckInRewardHigh);
}

void ChooseCheckinMode(PanelModel& model, int index) {
  // Ignores indexes outside 0 to 3, so kModeValues is never read out of range.
  if (index < 0 || index > 3) return;
  model.SetIndex(kModeList, index);
  IniStore::WriteValue(kSettingsFile, "签到发送模式", "模式", kModeValues[index]);
}

void ShowCheckinVariables(PanelModel& model) {
  model.ShowMessage("签到变量",
                    "[换行] [时间] [头像] [艾特] [昵称] [积分] [用户号] [奖励积分] [随机一言] "
                    "[签到总人数] [群签到总人数] [上次签到时间] [连续签到次数] [签到总天数]");
}

}  // namespace razi::settings_ui
