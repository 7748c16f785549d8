// Concurrency. Messages and events reach the store on the host's threads, each export inside a
// message turn; the settings window's actions run on its server threads, and a restore on the
// window's task thread (PanelModel::StartTask), while the window shows itself busy and takes no
// other action. The store's own lock guards each single operation only, so a restore takes the
// message hold for the whole swap: the exports that would read or write meanwhile wait for it
// (enable and disable too, so the store's folder and background writer stay as the restore left
// them). The window's loaders may still read during the swap; whatever they kept is forgotten
// with the rest of the store's cache before the hold is released. Unload joins the window's
// threads before it lets the folder go, so it never runs beside a restore.
#include "store/data_restore.h"

#include <optional>
#include <vector>

#include "platform/platform.h"
#include "store/data_folder_lock.h"
#include "store/ini_store.h"
#include "store/message_hold.h"

namespace razi {
namespace {

constexpr std::string_view kAsideFolder = "恢复前数据";
constexpr std::string_view kCoreFile = "机器设置.ini";

std::string FromManifestPath(std::string_view path) {
  std::string native(path);
  for (char& c : native)
    if (c == '/') c = platform::kPathSeparator;
  return native;
}

// The entries of a backup's top folder that are not restored: the manifest, journals (see
// data_backup.h), the lock file (the data folder's own stays, held) and backups inside a backup.
bool LeftOutOfRestore(std::string_view entry) {
  return entry == kBackupManifest || IsJournalFile(entry) ||
         gbk::EqualsIgnoringCase(entry, kDataFolderLockFile) ||
         gbk::EqualsIgnoringCase(entry, kBackupFolder);
}

// What the staged copy lacks against the backup's manifest; empty when it is whole.
std::string CheckStaged(const std::string& backup, const std::string& staging) {
  std::optional<std::vector<ManifestFile>> manifest = ReadManifest(backup);
  if (!manifest) {
    if (platform::StatFile(JoinPath(backup, kBackupManifest)).exists) return "备份清单无法读取";
    if (!platform::StatFile(JoinPath(staging, kCoreFile)).exists)
      return "备份缺少文件" + std::string(kCoreFile);
    return {};
  }
  for (const ManifestFile& listed : *manifest) {
    if (LeftOutOfRestore(listed.path)) continue;
    const std::string shown = FromManifestPath(listed.path);
    std::optional<ManifestFile> staged = DescribeFile(JoinPath(staging, shown));
    if (!staged) return "备份缺少文件" + shown;
    if (staged->size != listed.size || staged->hash != listed.hash) return "备份文件已改变：" + shown;
  }
  return {};
}

struct Entry {
  std::string name;
  bool folder = false;
};

// The entries of a folder that a restore moves.
std::vector<Entry> Movable(const std::string& folder) {
  std::vector<Entry> entries;
  for (const platform::FolderEntry& file : platform::ListFiles(folder)) {
    if (gbk::EqualsIgnoringCase(file.name, kDataFolderLockFile)) continue;
    entries.push_back({file.name, false});
  }
  for (const std::string& sub : platform::ListFolders(folder)) {
    if (gbk::EqualsIgnoringCase(sub, kBackupFolder)) continue;
    entries.push_back({sub, true});
  }
  return entries;
}

// Renames the entries from one folder to the other, up to the first that fails; how many moved.
std::size_t MoveAll(const std::vector<Entry>& entries, const std::string& from,
                    const std::string& to, const RestoreSteps& steps, std::string& failure) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!steps.rename(JoinPath(from, e.name), JoinPath(to, e.name), e.folder)) {
      failure = "无法移动" + e.name;
      return i;
    }
  }
  return entries.size();
}

// Puts the first `count` entries moved by MoveAll back, the last first; false when one of them
// could not go back (the others are still tried).
bool MoveBack(const std::vector<Entry>& entries, std::size_t count, const std::string& from,
              const std::string& to, const RestoreSteps& steps) {
  bool all = true;
  while (count-- > 0) {
    const Entry& e = entries[count];
    if (!steps.rename(JoinPath(to, e.name), JoinPath(from, e.name), e.folder)) all = false;
  }
  return all;
}

}  // namespace

RestoreSteps PlatformRestoreSteps() {
  RestoreSteps steps;
  steps.copy_file = &platform::CopyFileBytes;
  steps.rename = [](const std::string& from, const std::string& to, bool folder) {
    if (folder) return platform::RenameFolder(from, to);
    // RenameFile replaces a target; a restore never means to.
    return !platform::StatFile(to).exists && platform::RenameFile(from, to);
  };
  return steps;
}

RestoreResult RestoreBackup(std::string_view name, const DateTime& moment,
                            const RestoreSteps& steps) {
  RestoreResult result;
  const std::string root = DataFolderRoot();
  if (root.empty()) {
    result.failure = "找不到数据文件夹";
    return result;
  }
  const std::string backups = JoinPath(root, kBackupFolder);
  const std::string backup = JoinPath(backups, name);
  if (!IsBackupName(name) || !platform::DirectoryExists(backup)) {
    result.failure = "备份不存在";
    return result;
  }
  for (const std::string& folder : platform::ListFolders(backups)) {
    if (folder.ends_with(kRestoringSuffix)) RemoveTree(JoinPath(backups, folder));
  }

  // 1. Staged and checked, while messages go on.
  const std::string staging = JoinPath(backups, std::string(name) + std::string(kRestoringSuffix));
  const std::string aside = JoinPath(backups, std::string(kAsideFolder) + std::string(kRestoringSuffix));
  if (!platform::MakeDirectory(staging)) {
    result.failure = "无法创建暂存文件夹";
    return result;
  }
  CopyState copied;
  if (!CopyTree(backup, staging, &LeftOutOfRestore, copied, steps.copy_file)) {
    RemoveTree(staging);
    result.failure = copied.failure;
    return result;
  }
  if (std::string lacking = CheckStaged(backup, staging); !lacking.empty()) {
    RemoveTree(staging);
    result.failure = lacking;
    return result;
  }
  result.bytes = copied.bytes;
  result.files = copied.files;

  // 2. Messages held off, every change on disk.
  MessageHold hold(steps.hold_patience_milliseconds);
  if (!hold.Held()) {
    RemoveTree(staging);
    result.failure = "消息处理未能暂停（有消息仍在处理）";
    return result;
  }
  const bool was_running = IniStore::StopBackground();
  const auto resume = [&] {
    IniStore::ResetCache();
    IniStore::FlushPendingWrites();  // reads the folder afresh now, off the next message's time
    if (was_running) IniStore::StartBackground();
  };
  if (IniStore::HasPendingWrites()) {
    RemoveTree(staging);
    if (was_running) IniStore::StartBackground();
    result.failure = "有更改无法写回数据文件";
    return result;
  }

  // 3. The current contents backed up.
  const BackupResult safety = BackupDataFolder(moment, name);
  if (!safety.ok) {
    RemoveTree(staging);
    if (was_running) IniStore::StartBackground();
    result.failure = "恢复前的备份失败：" + safety.failure;
    return result;
  }
  result.safety_backup = safety.name;

  // 4. The swap. The store keeps nothing open in the folder meanwhile.
  IniStore::ResetCache();
  if (!platform::MakeDirectory(aside)) {
    RemoveTree(staging);
    resume();
    result.failure = "无法创建暂存文件夹";
    return result;
  }
  const std::vector<Entry> old_entries = Movable(root);
  const std::vector<Entry> new_entries = Movable(staging);
  const std::size_t out = MoveAll(old_entries, root, aside, steps, result.failure);
  const std::size_t in =
      out < old_entries.size() ? 0 : MoveAll(new_entries, staging, root, steps, result.failure);
  if (out == old_entries.size() && in == new_entries.size()) {
    result.ok = true;
  } else {
    // Undone in reverse: the restored entries out, then the old ones in.
    const bool restored_out = MoveBack(new_entries, in, staging, root, steps);
    result.data_changed = !restored_out || !MoveBack(old_entries, out, root, aside, steps);
  }
  platform::SyncFolderOf(JoinPath(root, kBackupFolder));
  if (!result.data_changed) {
    RemoveTree(staging);
    RemoveTree(aside);
  }

  // 5. The store reads the folder afresh.
  resume();
  return result;
}

std::string RestoreReportText(std::string_view name, const RestoreResult& result) {
  if (result.ok) {
    return "已恢复备份" + std::string(name) + "（" + std::to_string(result.files) + "个文件，" +
           ByteSizeText(result.bytes) + "）\r\n恢复前的数据已备份为" + result.safety_backup;
  }
  std::string text = "恢复备份失败：" + result.failure;
  if (result.data_changed) {
    return text + "\r\n数据文件夹未能还原，请停止机器人后按说明手动恢复备份" +
           result.safety_backup + "。";
  }
  text += "\r\n数据文件夹没有改变。";
  if (!result.safety_backup.empty()) text += "恢复前的备份" + result.safety_backup + "已保留。";
  return text;
}

}  // namespace razi
