// What razi-host shows when its console starts: a few lines to try, and the web services that
// have no address yet (their commands answer with their failure reply) with where to set them.
// Built with the plugin's sources (GBK texts), so the text is GBK like the plugin's.
#pragma once

#include <string>

namespace razi::sim {

// The hints for the data folder the plugin uses under this host run directory, from its
// "机器设置.ini" as it stands on disk. The text is GBK.
std::string StartHints();

}  // namespace razi::sim
