/*
 * Runs the settings page for data backups. RefreshBackupList turns each backup from ListBackups
 * into a row of name, size text and file count, updates the caption count and clears the
 * selection. Delete and restore read the selected row's name, ask for confirmation, then act on
 * that name. Backup and restore run through StartTask and touch the page only if it is still open.
 */
#include "settings_ui/backup_page.h"

#include <string>
#include <vector>

#include "settings_ui/frame.h"
#include "store/data_backup.h"
#include "store/data_restore.h"
#include "web/network_clock.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kPage = "备份恢复";
constexpr const char* kCaption = "标签_备份列表";

// The name of the selected row; empty when none is selected.
std::string SelectedBackup(PanelModel& model) {
  const Control list = model.Get(kBackupList);
  // An index of -1 or one past the current rows means no selection, and callers read the empty
  // name that way.
  if (list.index < 0 || list.index >= static_cast<int>(list.rows.size())) return {};
  const auto& row = list.rows[static_cast<std::size_t>(list.index)];
  // Column 0 holds the backup name, as RefreshBackupList fills it.
  return row.empty() ? std::string() : row[0];
}

void DeleteNow(PanelModel& model, const std::string& name) {
  std::string failure;
  const bool deleted = DeleteBackup(name, failure);
  // The list is rebuilt whether or not the delete worked, which also clears the selection.
  RefreshBackupList(model);
  model.ShowMessage("删除备份", deleted ? "已删除备份" + name : "删除备份失败：" + failure);
}

void RestoreNow(PanelModel& model, const std::string& name) {
  // The name is captured by value, so it stays valid for as long as the task runs.
  model.StartTask("正在恢复备份" + name + "，恢复期间暂停处理消息……", [&model, name] {
    const RestoreResult result = RestoreBackup(name, StampNow());
    // If the page was closed while the restore ran, its controls are left alone.
    if (model.Closed()) return;
    RefreshBackupList(model);
    model.SetGlow(result.ok ? 0 : 255, result.ok ? 136 : 0, result.ok ? 255 : 0, 5);
    model.ShowMessage("恢复备份", RestoreReportText(name, result));
  });
}

}  // namespace

void InitialiseBackupPage(PanelModel& model) {
  model.SetText("按钮_刷新备份", "刷新列表");
  model.SetText("按钮_新建备份", "立即备份");
  model.SetText("按钮_删除备份", "删除备份");
  model.SetText("按钮_恢复备份", "恢复备份");
  model.SetText("标签_备份说明",
                "恢复备份会先把当前数据另做一份备份，再把整个数据文件夹换成所选备份的内容；"
                "恢复期间暂停处理消息。");
  model.SetText(kCaption, "备份（数据备份文件夹）：");
  model.SetRows(kBackupList, {});
}

void OpenBackupPage(PanelModel& model) {
  ShowInnerPage(model, 6, kPage);
  RefreshBackupList(model);
}

void RefreshBackupList(PanelModel& model) {
  std::vector<std::vector<std::string>> rows;
  for (const BackupEntry& backup : ListBackups()) {
    rows.push_back({backup.name, ByteSizeText(backup.bytes), std::to_string(backup.files)});
  }
  model.SetText(kCaption, "备份（数据备份文件夹）：共" + std::to_string(rows.size()) + "份");
  model.SetRows(kBackupList, std::move(rows));
  // Every refresh drops the selection, so a new row must be picked before the next delete or
  // restore.
  model.SetIndex(kBackupList, -1);
}

void SelectBackupRow(PanelModel& model, int index) {
  const int rows = static_cast<int>(model.Get(kBackupList).rows.size());
  // An out-of-range index, such as 3 with three rows, becomes -1.
  model.SetIndex(kBackupList, index >= 0 && index < rows ? index : -1);
}

void MakeBackupFromPage(PanelModel& model) {
  model.StartTask("正在备份数据……", [&model] {
    const BackupResult result = BackupDataFolder(StampNow());
    if (model.Closed()) return;
    RefreshBackupList(model);
    model.ShowMessage("数据备份", BackupReportText(result, true));
  });
}

void AskToDeleteBackup(PanelModel& model) {
  const std::string name = SelectedBackup(model);
  if (name.empty()) {
    model.ShowMessage("删除备份", "请先在列表中选择一个备份！");
    return;
  }
  // The name is fixed when the question is asked, so a later change of selection does not change
  // which backup is deleted.
  model.AskToConfirm("删除备份", "确定删除备份" + name + "吗？删除后无法找回。",
                     [name](PanelModel& m) { DeleteNow(m, name); });
}

void AskToRestoreBackup(PanelModel& model) {
  const std::string name = SelectedBackup(model);
  if (name.empty()) {
    model.ShowMessage("恢复备份", "请先在列表中选择一个备份！");
    return;
  }
  model.AskToConfirm("恢复备份",
                     "确定恢复备份" + name +
                         "吗？\r\n当前数据会先另做一份备份，然后整个数据文件夹换成这个备份的内容。",
                     [name](PanelModel& m) { RestoreNow(m, name); });
}

}  // namespace razi::settings_ui
