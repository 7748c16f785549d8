// A brand-new install answers at once: when the plugin first starts on an empty data folder it
// writes a starter configuration made only of the settings pages' own defaults, so the menus
// and the check-in reply work before the operator has opened the settings.
#pragma once

#include <string>

namespace razi {

// True when nothing has been stored in the data folder yet: it holds no INI file and no store
// journal (a journal may hold settings not yet written to their file). A folder that is
// missing counts as new. An existing install is never new, whatever its files lack.
bool IsNewInstall(const std::string& data_folder);

// The starter configuration: the default menu set (the menu page's "设置默认菜单"), the check-in
// page's "默认" template and reward bounds, and the check-in send mode "文字".
void WriteStarterConfiguration();

}  // namespace razi
