// razi's own settings page "附加设置" (main page 3, beside the game settings): the sea's settings
// of "附加设置.ini" [漂流瓶] ("大海范围", "本群优先比例", "不重复捡瓶", "漂流瓶保留天数").
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseSeaPage(PanelModel& model);
// Shows the page with the stored settings (the defaults when missing or unreadable).
void OpenSeaPage(PanelModel& model);
// The scope list and the no-repeat box change the page only; "保存" writes them.
void ChooseSeaScope(PanelModel& model, int index);
void ToggleNoRepeat(PanelModel& model);
// "保存": checks the two numbers (a message box names the first wrong one, nothing is written),
// then writes the four settings and confirms with a message box.
void SaveSeaPage(PanelModel& model);

}  // namespace razi::settings_ui
