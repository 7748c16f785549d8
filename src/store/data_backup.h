// Backups of the whole data folder.
//
// A backup checkpoints the store (every pending change written to its file) and copies every
// file and folder of the data folder, except the backups themselves, into a folder of
// "数据备份" named after the moment (2024-09-21_14-05-30; "_2", "_3" ... for a second one in the
// same second). The copy is made under the name + ".未完成" and renamed once complete, so a
// folder with a plain date name is always a whole backup; a failed copy is removed. Afterwards
// only the newest backups are kept: "附加设置.ini" [漂流瓶] "备份保留份数" (default 7). Other
// folders the operator puts into "数据备份" are left alone. The store's journal files are not
// copied: the backup holds the files as the store has written them back. Last, before the rename,
// the backup gets its manifest "备份清单.txt": every file it holds with its size and hash, so a
// restore can tell a whole backup from one that lost or changed files since.
//
// Restoring is the settings window's work (store/data_restore.h).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/date_time_text.h"

namespace razi {

inline constexpr std::string_view kBackupFolder = "数据备份";
inline constexpr std::string_view kUnfinishedBackupSuffix = ".未完成";
inline constexpr std::string_view kBackupKeepKey = "备份保留份数";
// The most backups the setting may keep; a larger number reads as the default.
inline constexpr std::int64_t kMostBackupKeep = 10000;
inline constexpr std::int64_t kDefaultBackupKeep = 7;
// The manifest in every backup made since backups have one.
inline constexpr std::string_view kBackupManifest = "备份清单.txt";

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

// Makes a backup stamped with the given moment (China time) and prunes the older ones; the
// backup named `spare` (a restore's source) is never pruned.
BackupResult BackupDataFolder(const DateTime& moment, std::string_view spare = {});

// One backup of "数据备份", as the settings window lists it.
struct BackupEntry {
  std::string name;
  std::uint64_t bytes = 0;  // of its files, the manifest left out
  std::uint64_t files = 0;
  bool has_manifest = false;
};
// The backups (folders with a date name), newest first.
std::vector<BackupEntry> ListBackups();
// Whether the name is a backup's (a date name, with "_n" for a second one in a second).
bool IsBackupName(std::string_view name);
// Removes the backup of that name; false with what went wrong ("不是备份的名称", "备份不存在",
// "无法删除备份的全部文件").
bool DeleteBackup(std::string_view name, std::string& failure);

// ---- Shared with the restore ----

// One file a manifest lists: its path inside the backup ("/" between folders, GBK), size, hash.
struct ManifestFile {
  std::string path;
  std::uint64_t size = 0;
  std::uint64_t hash = 0;
};
// The manifest of a backup folder; nullopt when it has none or it cannot be read whole.
std::optional<std::vector<ManifestFile>> ReadManifest(const std::string& backup_folder);
// The size and hash of a file; nullopt when it cannot be read.
std::optional<ManifestFile> DescribeFile(const std::string& path);
// Copies a file's bytes (platform::CopyFileBytes, or a stand-in of a test).
using CopyFunction = std::function<bool(const std::string& from, const std::string& to)>;
struct CopyState {
  std::uint64_t bytes = 0;
  std::uint64_t files = 0;
  std::vector<ManifestFile> copied;  // when asked for: every file copied, with its hash
  bool describe = false;
  std::string failure;
};
// Copies the files and folders of `from` into the existing folder `to`; `leave_out` names the
// entries of `from` itself (not of its folders) that are not copied. A file gone by the time it
// is copied (a temporary file renamed meanwhile) is no failure.
bool CopyTree(const std::string& from, const std::string& to,
              const std::function<bool(std::string_view name)>& leave_out, CopyState& state,
              const CopyFunction& copy);
// Removes a folder with everything in it; false when something stayed.
bool RemoveTree(const std::string& folder);
// folder + separator + name.
std::string JoinPath(const std::string& folder, std::string_view name);
// The data folder without its trailing separator; empty when unset or missing.
std::string DataFolderRoot();
// The store's journal files, which backups and restores leave out.
bool IsJournalFile(std::string_view name);

// The report of a backup for the owner: where it went (the folder inside the data folder, or
// with full_path the whole path), its size and files, the pruning; or what failed.
std::string BackupReportText(const BackupResult& result, bool full_path);

// A size for people: "512B", "12.3KB", "4.0MB", "1.2GB" (tenths rounded).
std::string ByteSizeText(std::uint64_t bytes);

}  // namespace razi
