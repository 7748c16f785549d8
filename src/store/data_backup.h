// Backups of the whole data folder.
//
// A backup checkpoints the store (every pending change written to its file) and copies every
// file and folder of the data folder, except the backups themselves, into a folder of
// "数据备份" named after the moment (2024-09-21_14-05-30; "_2", "_3" ... for a second one in the
// same second). The copy is made under the name + ".未完成" and renamed once complete, so a
// folder with a plain date name is always a whole backup; a failed copy is removed. Afterwards
// only the newest backups are kept: "附加设置.ini" [漂流瓶] "备份保留份数" (default 7). Other
// folders the operator puts into "数据备份" are left alone.
//
// Restoring is the operator's work while the bot is stopped: copy the backup's contents back
// into the data folder (docs/additions.md).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kBackupFolder = "数据备份";
inline constexpr std::string_view kUnfinishedBackupSuffix = ".未完成";
inline constexpr std::string_view kBackupKeepKey = "备份保留份数";
inline constexpr std::int64_t kDefaultBackupKeep = 7;

struct BackupResult {
  bool ok = false;
  std::string name;    // the backup's folder name inside "数据备份"
  std::string path;    // its full path (GBK)
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  int removed = 0;      // older backups removed to keep the newest
  int kept = 0;         // backups there are now
  std::string failure;  // what went wrong, for the reply
};

// Makes a backup stamped with the given moment (China time) and prunes the older ones.
BackupResult BackupDataFolder(const DateTime& moment);

// The report of a backup for the owner: where it went (the folder inside the data folder, or
// with full_path the whole path), its size and files, the pruning; or what failed.
std::string BackupReportText(const BackupResult& result, bool full_path);

// A size for people: "512B", "12.3KB", "4.0MB", "1.2GB" (tenths rounded).
std::string ByteSizeText(std::uint64_t bytes);

}  // namespace razi
