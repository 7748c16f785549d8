// The backups page ("其他设置" / "备份恢复"): the backups of "数据备份" with their size and file
// count, making one, deleting one and restoring one (store/data_restore.h). Deleting and
// restoring ask first in a box with "确定" and "取消"; making and restoring run as long actions.
#pragma once

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kBackupList = "备份列表框";

void InitialiseBackupPage(PanelModel& model);
// Row button "备份恢复": the page with the list read afresh.
void OpenBackupPage(PanelModel& model);
void RefreshBackupList(PanelModel& model);
void SelectBackupRow(PanelModel& model, int index);
// "立即备份": a backup as the home page's button makes, then the list again.
void MakeBackupFromPage(PanelModel& model);
// "删除备份" and "恢复备份" on the selected row: the confirmation box, whose "确定" does it.
void AskToDeleteBackup(PanelModel& model);
void AskToRestoreBackup(PanelModel& model);

}  // namespace razi::settings_ui
