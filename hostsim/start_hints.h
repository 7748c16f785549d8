// What razi-host shows when its console starts: a few lines to try, and the web services that
// have no address yet (their commands answer with their failure reply) with where to set them.
// Built with the plugin's sources (GBK texts), so the text is GBK like the plugin's.
#pragma once

#include <string>

namespace razi::sim {

// `data_folder`: the plugin's data folder (GBK, with its trailing separator); `settings_file`:
// the bytes of its "机器设置.ini" (empty when there is none). The text is GBK.
std::string StartHints(const std::string& data_folder, const std::string& settings_file);

}  // namespace razi::sim
