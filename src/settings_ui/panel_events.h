// One user action on the page, as the browser reports it, and where it goes.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kMessageBoxControl = "消息框";

struct PanelEvent {
  std::string control;  // the control's name (GBK)
  std::string action;   // "click", "select" (a list row or item, see index), "dismiss", "confirm"
  int index = -1;
  // The edit boxes' texts at the moment of the action (GBK, line breaks as CR LF); they are
  // written into the model before the action runs, as a window's boxes hold what was typed.
  std::vector<std::pair<std::string, std::string>> fields;
};

enum class EventResult {
  kHandled,  // done (including controls that have no action)
  kUnknown,  // no such control or action
  kClose,    // "×": the caller stops the panel
};

// Runs the action against the model and writes changed settings files to disk. While a message
// box is shown every other action is ignored, as a modal box blocks its window.
EventResult HandleEvent(PanelModel& model, const PanelEvent& event);

}  // namespace razi::settings_ui
