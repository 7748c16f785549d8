// The window frame: title bar, side bar with its six buttons, the inner button rows and which
// page each shows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kWindowTitle = "razi-免费/安全/稳定";
inline constexpr const char* kCloseButton = "按钮_关闭";
inline constexpr const char* kMinimiseButton = "按钮_最小化";

struct SideButton {
  const char* control;
  const char* caption;
};
// The six side buttons, top to bottom; button n shows main page n.
inline constexpr SideButton kSideButtons[] = {
    {"侧边按钮_插件首页", "插件首页"}, {"侧边按钮_基本设置", "基本设置"},
    {"侧边按钮_游戏设定", "游戏设定"}, {"侧边按钮_娱乐设置", "娱乐设置"},
    {"侧边按钮_数据查询", "数据查询"}, {"侧边按钮_其他设置", "其他设置"}};

struct RowButton {
  int main_page;
  const char* control;
  const char* caption;
  const char* inner_page;  // empty for the "敬请期待" buttons, which do nothing
};
// The inner button rows, left to right within each main page.
const std::vector<RowButton>& RowButtons();

// A fresh window: the first side button and page selected, every row at its first inner page,
// the home page with its start texts.
void InitialiseFrame(PanelModel& model);
// Side button n (1 to 6): selects it and shows main page n; "基本设置" and "娱乐设置" also load
// their pages.
void PressSideButton(PanelModel& model, int number);
// Shows an inner page and marks its row button selected, the others of the row not.
void ShowInnerPage(PanelModel& model, int main_page, std::string_view inner_page);
// A row button by its control name; false when the name is no row button.
bool PressRowButton(PanelModel& model, std::string_view control);

}  // namespace razi::settings_ui
