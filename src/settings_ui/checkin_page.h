// The check-in settings page: reward bounds, reply template and send mode in "机器设置.ini", and
// razi's own check-in settings in "附加设置.ini" [签到].
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseCheckinPage(PanelModel& model);
// Row button "签到设置": shows the page and loads its values.
void OpenCheckinPage(PanelModel& model);
// "保存配置": template and bounds; no confirmation.
void SaveCheckinPage(PanelModel& model);
// "保存扩展设置": razi's own check-in settings ("附加设置.ini" [签到]), each checked first; a
// wrong one is named in a message box and nothing is saved.
void SaveCheckinExtras(PanelModel& model);
// "默认": fills the boxes with the defaults; saves nothing.
void FillCheckinDefaults(PanelModel& model);
// A send-mode list item chosen: stored at once.
void ChooseCheckinMode(PanelModel& model, int index);
// "签到变量": the variable list.
void ShowCheckinVariables(PanelModel& model);

}  // namespace razi::settings_ui
