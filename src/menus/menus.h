// The owner's command menus ("机器设置.ini" [菜单配置]): the command word is the key, the menu
// text the value, with line breaks stored as a backslash and "n".
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi {

// Replies with the menu text whose command word is the whole message (the store's key match,
// ASCII letters in any case). "[随机一言]" (or "【随机一言】", as the menu page stores it) is
// replaced by a random one-liner.
void CommandMenu(const GroupMessage& message);

// Writes the default menu set, replacing entries of the same names and keeping the others.
void WriteDefaultMenus();

}  // namespace razi
