// The entertainment settings page: the point costs of picture, video and voice replies in
// "机器设置.ini" [消耗积分配置].
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseEntertainmentPage(PanelModel& model);
// Side button "娱乐设置": the three costs into their boxes (default "0").
void LoadEntertainmentPage(PanelModel& model);
// "保存": the three costs, picture, video, voice. Each must be a whole number from 0 up (blanks
// around it are dropped, leading zeros too); otherwise a message box names the first wrong box
// and nothing is written.
void SaveEntertainmentPage(PanelModel& model);

}  // namespace razi::settings_ui
