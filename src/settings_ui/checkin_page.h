// The check-in settings page: reward bounds, reply template and send mode in "机器设置.ini".
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseCheckinPage(PanelModel& model);
// Row button "签到设置": shows the page and loads its values.
void OpenCheckinPage(PanelModel& model);
// "保存配置": template and bounds; no confirmation.
void SaveCheckinPage(PanelModel& model);
// "默认": fills the boxes with the defaults; saves nothing.
void FillCheckinDefaults(PanelModel& model);
// A send-mode list item chosen: stored at once.
void ChooseCheckinMode(PanelModel& model, int index);
// "签到变量": the variable list.
void ShowCheckinVariables(PanelModel& model);

}  // namespace razi::settings_ui
