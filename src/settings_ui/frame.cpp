/*
 * Builds the window frame and routes button presses to the pages. RowButtons is the one table that
 * ties each row button to its main page and inner page, and initialisation, selection marking and
 * press dispatch all walk it. InitialiseFrame must run before any press handler, because it sets
 * the captions, the first inner page of each row and the start state of every page.
 */
#include "settings_ui/frame.h"

#include "settings_ui/backup_page.h"
#include "settings_ui/basic_page.h"
#include "settings_ui/checkin_page.h"
#include "settings_ui/custom_api_page.h"
#include "settings_ui/data_query_page.h"
#include "settings_ui/entertainment_page.h"
#include "settings_ui/game_page.h"
#include "settings_ui/home_page.h"
#include "settings_ui/menu_page.h"
#include "settings_ui/other_page.h"
#include "settings_ui/review_page.h"
#include "settings_ui/sea_page.h"

namespace razi::settings_ui {

// Built once on the first call. The order of entries within a main page decides which inner page
// that page opens on.
const std::vector<RowButton>& RowButtons() {
  static const std::vector<RowButton> buttons = {
      {2, "按钮_基本设置", "基本设置", "基本设置"},
      {2, "按钮_签到设置", "签到设置", "签到设置"},
      {2, "按钮_菜单配置", "菜单配置", "菜单配置"},
      {2, "按钮_API配置", "自定API", "自定API"},
      {3, "按钮_游戏设定", "游戏设定", "游戏设定"},
      {3, "按钮_审核漂流瓶", "审核漂流瓶", "审核漂流瓶"},
      {3, "按钮_敬请期待_游戏", "敬请期待", ""},
      {3, "按钮_附加设置", "附加设置", "附加设置"},  // razi's own
      {4, "按钮_娱乐设置", "娱乐设置", "娱乐设置"},
      {4, "按钮_敬请期待_娱乐1", "敬请期待", ""},
      {4, "按钮_敬请期待_娱乐2", "敬请期待", ""},
      {5, "按钮_数据查询", "数据查询", "数据查询"},
      {5, "按钮_敬请期待_查询1", "敬请期待", ""},
      {5, "按钮_敬请期待_查询2", "敬请期待", ""},
      {6, "按钮_其他设置", "其他设置", "其他设置"},
      {6, "按钮_群发广播", "群发广播", "群发广播"},
      {6, "按钮_备份恢复", "备份恢复", "备份恢复"},  // razi's own
  };
  return buttons;
}

void InitialiseFrame(PanelModel& model) {
  model.SetText("标题", kWindowTitle);
  model.SetText(kMinimiseButton, "—");
  model.SetText(kCloseButton, "×");
  model.SetText("标签_razi", "razi");
  for (const SideButton& button : kSideButtons) model.SetText(button.control, button.caption);
  for (const RowButton& button : RowButtons()) model.SetText(button.control, button.caption);
  // For each main page 2 to 6, the first table entry becomes its shown inner page; for example,
  // page 3 opens on "游戏设定".
  for (int page = 2; page <= 6; ++page) {
    for (const RowButton& button : RowButtons()) {
      if (button.main_page == page) {
        ShowInnerPage(model, page, button.inner_page);
        break;
      }
    }
  }
  model.SetSelected(kSideButtons[0].control, true);
  model.SetMainPage(1);
  InitialiseHomePage(model);
  InitialiseBasicPage(model);
  InitialiseCheckinPage(model);
  InitialiseMenuPage(model);
  InitialiseCustomApiPage(model);
  InitialiseEntertainmentPage(model);
  InitialiseDataQueryPage(model);
  InitialiseGamePage(model);
  InitialiseReviewPage(model);
  InitialiseOtherPage(model);
  InitialiseSeaPage(model);
  InitialiseBackupPage(model);
}

void PressSideButton(PanelModel& model, int number) {
  if (number < 1 || number > 6) return;
  // Selects exactly one side button; for example, number 3 selects kSideButtons[2] and clears the
  // other five.
  for (int i = 0; i < 6; ++i) model.SetSelected(kSideButtons[i].control, i + 1 == number);
  model.SetMainPage(number);
  // Only pages 2, 3, 4 and 6 reload from their files; the home and query pages keep what they
  // already show.
  if (number == 2) LoadBasicPage(model);
  if (number == 3) LoadGamePage(model);
  if (number == 4) LoadEntertainmentPage(model);
  if (number == 6) LoadOtherPage(model);
}

void ShowInnerPage(PanelModel& model, int main_page, std::string_view inner_page) {
  model.SetInnerPage(main_page, std::string(inner_page));
  for (const RowButton& button : RowButtons()) {
    // Row buttons of other main pages are left untouched.
    if (button.main_page == main_page)
      model.SetSelected(button.control, inner_page == button.inner_page);
  }
}

bool PressRowButton(PanelModel& model, std::string_view control) {
  for (const RowButton& button : RowButtons()) {
    if (control != button.control) continue;
    const std::string_view page = button.inner_page;
    // A "敬请期待" button counts as handled but changes nothing.
    if (page.empty()) return true;  // "敬请期待"
    // Pages with their own open function load their data as they show. The rest only switch the
    // inner page. The basic page shows the avatar at size 100, against 140 on load and save.
    if (page == "基本设置") {
      ShowInnerPage(model, 2, page);
      ShowOwnerAvatar(model, 100);
    } else if (page == "签到设置") {
      OpenCheckinPage(model);
    } else if (page == "菜单配置") {
      OpenMenuPage(model);
    } else if (page == "审核漂流瓶") {
      OpenReviewPage(model);
    } else if (page == "附加设置") {
      OpenSeaPage(model);
    } else if (page == "备份恢复") {
      OpenBackupPage(model);
    } else {
      ShowInnerPage(model, button.main_page, page);
    }
    return true;
  }
  // False tells the caller the control was not a row button, so it can be handled elsewhere.
  return false;
}

}  // namespace razi::settings_ui
