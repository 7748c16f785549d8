// The basic settings page: owner, administrators, message tail, the two welcome texts and the
// binding prompt, all in "机器设置.ini"; and the owner's avatar as a round picture.
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseBasicPage(PanelModel& model);
// Reads the six settings into their boxes and shows the avatar at size 140.
void LoadBasicPage(PanelModel& model);
// "保存": writes the six boxes back, shows the avatar and "保存成功！".
void SaveBasicPage(PanelModel& model);
// Downloads the avatar of the number in the owner box at size 140 or 100 into "主人头像"; a
// failed download or a text that is no QQ number leaves the box empty.
void ShowOwnerAvatar(PanelModel& model, int size);

}  // namespace razi::settings_ui
