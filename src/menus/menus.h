// The owner's command menus ("机器设置.ini" [菜单配置]).
#pragma once

namespace razi {

// Writes the default menu set, replacing entries of the same names and keeping the others.
void WriteDefaultMenus();

}  // namespace razi
