// Owner commands (run status, number lookup, picture, repeat, update check, update log, points
// grant) and the test commands any member may use (cards, voice, character tags).
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Slot "主人命令": only the owner (IsOwner) may use these; anybody else
// gets the command's refusal text.
void OwnerCommands(const GroupMessage& message);
// Slot "卡片测试": "卡片测试", "语音测试", "表情", "编码", "昵称".
void TestCommands(const GroupMessage& message);

// The single owner commands, called by OwnerCommands once the owner is confirmed.
void RunStatusCommand(const GroupMessage& message);     // "运行状态"
void NumberLookupCommand(const GroupMessage& message);  // "QQ绑定" + number
void SendPictureCommand(const GroupMessage& message);   // "发图" + address
void RepeatCommand(const GroupMessage& message);        // "复读" + content
void UpdateCheckCommand(const GroupMessage& message);   // "检测更新"
void UpdateLogCommand(const GroupMessage& message);     // "更新日志"
void GrantPointsCommand(const GroupMessage& message);   // "加积分" + UserQQ + "*" + amount
void BackupCommand(const GroupMessage& message);        // "备份数据"

}  // namespace razi
