#include "settings_ui/checkin_page.h"

#include <string>

#include "checkin/checkin_reply.h"
#include "common/text.h"
#include "pipeline/reply.h"
#include "settings_ui/frame.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kModeList = "签到发送模式";
// The list's items and the mode value each stores, by position.
constexpr const char* kModeItems[] = {"文字发送", "图片发送", "卡片发送", "代码发送"};
constexpr const char* kModeValues[] = {"文字", "图片", "卡片", "代码"};

}  // namespace

void InitialiseCheckinPage(PanelModel& model) {
  model.SetText("按钮_签到变量", "签到变量");
  model.SetText("按钮_签到默认", "默认");
  model.SetText("按钮_保存签到设置", "保存配置");
  model.SetItems(kModeList, {std::begin(kModeItems), std::end(kModeItems)});
  model.SetIndex(kModeList, 0);
}

void OpenCheckinPage(PanelModel& model) {
  ShowInnerPage(model, 2, "签到设置");
  model.SetText("编辑框_签到回复",
                ExpandLineBreaks(IniStore::ReadValue(kSettingsFile, "签到回复", "内容", "")));
  model.SetText("编辑框_奖励积分", IniStore::ReadValue(kSettingsFile, "签到奖励", "积分", ""));
  model.SetText("编辑框_奖励积分1", IniStore::ReadValue(kSettingsFile, "签到奖励", "积分1", ""));
  model.SetIndex(kModeList, 0);
  const std::string mode = IniStore::ReadValue(kSettingsFile, "签到发送模式", "模式", "");
  for (int i = 0; i < 4; ++i) {
    if (mode == kModeValues[i]) model.SetIndex(kModeList, i);
  }
}

void SaveCheckinPage(PanelModel& model) {
  IniStore::WriteValue(kSettingsFile, "签到回复", "内容",
                       ReplaceAll(model.Text("编辑框_签到回复"), "\r\n", kLineBreakPlaceholder));
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分", model.Text("编辑框_奖励积分"));
  IniStore::WriteValue(kSettingsFile, "签到奖励", "积分1", model.Text("编辑框_奖励积分1"));
}

void FillCheckinDefaults(PanelModel& model) {
  model.SetText("编辑框_签到回复", ExpandLineBreaks(kDefaultCheckInTemplate));
  model.SetText("编辑框_奖励积分", kDefaultCheckInRewardLow);
  model.SetText("编辑框_奖励积分1", kDefaultCheckInRewardHigh);
}

void ChooseCheckinMode(PanelModel& model, int index) {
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
