// razi's own settings page "附加设置" (main page 3, beside the game settings): every operator
// setting of "附加设置.ini" [漂流瓶]: the sea ("大海范围", "本群优先比例", "不重复捡瓶",
// "漂流瓶保留天数"), throwing, reports, pictures and backups ("举报移出次数", "扔瓶间隔秒数",
// "图片上限KB", "备份保留份数") and the anonymous replies ("允许回复", "每日回复上限",
// "回复私聊通知"). The check-in's own settings are on the check-in page.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseSeaPage(PanelModel& model);
// Shows the page with the settings as the plugin reads them (the defaults when missing or
// unreadable).
void OpenSeaPage(PanelModel& model);
// The scope list and the check boxes change the page only; "保存" writes them.
void ChooseSeaScope(PanelModel& model, int index);
void ToggleSeaFlag(PanelModel& model, std::string_view box);
// The page's check boxes, by control name.
std::vector<std::string> SeaFlagBoxes();
// "保存": checks every number against the range the plugin reads it in (a message box names the
// first wrong one in page order, and nothing is written), then writes every setting as plain
// decimal numbers and "真" / "假", and confirms with a message box.
void SaveSeaPage(PanelModel& model);

}  // namespace razi::settings_ui
