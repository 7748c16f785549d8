// Restoring a backup of the data folder, from the settings window.
//
// The steps, each of which leaves the data folder as it was when it fails:
// 1. The backup is copied into a staging folder inside "数据备份" (name + ".恢复中") and the copy
//    is checked: every file its manifest lists is there with its size and hash. A backup without
//    a manifest (made before backups had one) must at least hold "机器设置.ini". A backup that
//    lacks a file, or holds one changed since, is refused: it is not the backup it was.
// 2. Message handling is held off (store/message_hold.h), the store's background writer is
//    stopped and every change written back; a change that cannot be written back stops the
//    restore.
// 3. The data folder as it stands is backed up itself (an ordinary dated backup; the pruning
//    never removes the backup being restored).
// 4. The swap: every entry of the data folder except "数据备份" and the lock file is renamed
//    into a second folder inside "数据备份" ("恢复前数据.恢复中"), then every entry of the
//    staging folder into the data folder. A rename that fails undoes the renames before it in
//    reverse order. The store's journal files go with the old contents, and a backup never
//    brings any back, so no journal is replayed onto the restored files.
// 5. The store forgets every kept file (the next read of each comes from the disk, and every
//    cache keyed on a file's generation is rebuilt), the background writer starts again and
//    messages go on. Both helper folders are removed.
// A folder ending in ".恢复中" left by a process killed during a restore is removed by the next
// restore.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "store/data_backup.h"
#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kRestoringSuffix = ".恢复中";

// The file operations of a restore, replaceable by a test to make one fail.
struct RestoreSteps {
  CopyFunction copy_file;
  // Renames a file or (`folder`) a folder; the target does not exist.
  std::function<bool(const std::string& from, const std::string& to, bool folder)> rename;
  int hold_patience_milliseconds = 15000;
};
RestoreSteps PlatformRestoreSteps();

struct RestoreResult {
  bool ok = false;
  bool data_changed = false;  // a failure that could not put the old contents back
  std::string safety_backup;  // the backup of the data folder made before the swap
  std::uint64_t bytes = 0, files = 0;
  std::string failure;
};

RestoreResult RestoreBackup(std::string_view name, const DateTime& moment,
                            const RestoreSteps& steps = PlatformRestoreSteps());

// The report for the settings window's message box.
std::string RestoreReportText(std::string_view name, const RestoreResult& result);

}  // namespace razi
