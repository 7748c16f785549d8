// One data folder, one writer: the plugin holds an exclusive lock on the lock file in its data
// folder for as long as it serves from that folder (see host/data_folder_gate.h). A second
// plugin on the same folder (a second host, or an old instance still running during an update)
// cannot take it and writes nothing until the first lets go or dies.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/file_lock.h"

namespace razi {

// The lock file in the data folder. It stays empty; only its lock matters.
inline constexpr std::string_view kDataFolderLockFile = "数据文件夹锁.lock";

// Takes the lock of the data folder `folder` (GBK, with or without a trailing separator);
// nullptr when another holder has it or the folder cannot hold the file.
std::unique_ptr<platform::FileLock> TryLockDataFolder(std::string folder);

}  // namespace razi
