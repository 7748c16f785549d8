// The custom API page: the layout of owner-defined commands answered from a web address. Nothing
// on it is stored yet; only the variable help answers.
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

// The submit-method items ("GET" chosen), the button captions and the page's note.
void InitialiseCustomApiPage(PanelModel& model);
// A submit method picked; nothing is stored.
void ChooseSubmitMethod(PanelModel& model, int index);
// "变量": the variables a reply text may hold.
void ShowApiVariables(PanelModel& model);

}  // namespace razi::settings_ui
