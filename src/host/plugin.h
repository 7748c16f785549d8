// Process-wide plugin state and the lifecycle work the exports do themselves.
#pragma once

#include <string>

#include "platform/platform.h"

namespace razi {

inline constexpr const char* kPluginVersion = "1.0.4";

// The plugin's data folder: host run directory + "plugin_data" + "razi", with a trailing
// separator. Empty until the host initialises the plugin. The store is given the same folder
// while the plugin holds the folder's lock (host/data_folder_gate.h), and none while it waits.
const std::string& DataDir();
// Sets the data folder directly, the store's too (tests of subsystems that do not go through the
// exports).
void SetDataDir(std::string dir);
// Where initialisation puts the data folder: the host run directory's plugin_data/razi, with a
// trailing separator (GBK).
std::string DataDirOfHostRun();

// The working folders created under the data folder at initialisation.
inline constexpr const char* kMediaFolders[] = {"语音处理发送", "图片处理发送", "视频处理发送",
                                                "漂流瓶内容图片"};

// Initialisation: fixes the data folder, creates it and the working folders when missing and
// returns the plugin record. The returned text stays valid until the next call.
const char* InitializePlugin();
std::string PluginInfoText();

// Creates a folder and every missing parent; errors are ignored.
void CreateFolderTree(const std::string& path);

void RecordStartTime();
const platform::LocalDateTime& StartTime();

}  // namespace razi
