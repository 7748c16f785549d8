// The menu configuration page: the "菜单配置" section of "机器设置.ini" as a list, one entry
// edited at a time.
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseMenuPage(PanelModel& model);
// Row button "菜单配置": shows the page and lists the entries as stored.
void OpenMenuPage(PanelModel& model);
// "刷新": clears both boxes and lists the entries with "【" "】" shown as "[" "]".
void RefreshMenus(PanelModel& model);
// A row of the list picked: its command word and text into the boxes.
void SelectMenuRow(PanelModel& model, int row);
// "添加/修改", "删除", "设置默认菜单", "菜单变量".
void SaveMenuEntry(PanelModel& model);
void DeleteMenuEntry(PanelModel& model);
void WriteDefaultMenuSet(PanelModel& model);
void ShowMenuVariables(PanelModel& model);

}  // namespace razi::settings_ui
