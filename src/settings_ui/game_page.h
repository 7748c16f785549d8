// The game settings page: the drift-bottle costs, the daily throw limit and the forbidden words
// ("机器设置.ini" [瓶子配置]).
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseGamePage(PanelModel& model);
// Reads the four settings into their boxes (the defaults when missing).
void LoadGamePage(PanelModel& model);
// "保存": writes the four boxes as typed, without a message. Line breaks in the forbidden words
// separate words as "#" does (a stored value is one line).
void SaveGamePage(PanelModel& model);

}  // namespace razi::settings_ui
