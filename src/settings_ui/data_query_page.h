// The data query page: one user's profile data as the bot keeps it (nickname, gender,
// introduction, points, check-in days and streak, registration time, bottle counters, latest
// bottle, avatar). Read-only.
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

void InitialiseDataQueryPage(PanelModel& model);
// "查询用户": the user named by the nickname box, else the QQ box, else the ID box (its bound
// number). A user the bot does not know, an empty query, or a QQ box holding anything but
// digits gets a message box and changes nothing else; otherwise the input boxes are cleared and
// the display boxes and the avatar show the user's data.
void QueryUserData(PanelModel& model);

}  // namespace razi::settings_ui
