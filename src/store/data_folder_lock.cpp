/*
 * Appends the lock file name to a data folder path, adding a separator only when none ends it, and
 * tries to lock that file.
 */
#include "store/data_folder_lock.h"

#include "platform/platform.h"

namespace razi {

std::unique_ptr<platform::FileLock> TryLockDataFolder(std::string folder) {
  if (folder.empty()) return nullptr;
  if (folder.back() != '\\' && folder.back() != '/') folder += platform::kPathSeparator;
  return platform::TryLockFile(folder + std::string(kDataFolderLockFile));
}

}  // namespace razi
