#include "settings_ui/panel_events.h"

#include <functional>
#include <map>
#include <string_view>

#include "settings_ui/backup_page.h"
#include "settings_ui/basic_page.h"
#include "settings_ui/checkin_page.h"
#include "settings_ui/custom_api_page.h"
#include "settings_ui/data_query_page.h"
#include "settings_ui/entertainment_page.h"
#include "settings_ui/frame.h"
#include "settings_ui/game_page.h"
#include "settings_ui/home_page.h"
#include "settings_ui/menu_page.h"
#include "settings_ui/other_page.h"
#include "settings_ui/review_page.h"
#include "settings_ui/sea_page.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

using Action = std::function<void(PanelModel&, const PanelEvent&)>;

// Buttons: a press runs the action.
const std::map<std::string, Action, std::less<>>& Buttons() {
  static const std::map<std::string, Action, std::less<>> buttons = [] {
    std::map<std::string, Action, std::less<>> table;
    auto simple = [](void (*action)(PanelModel&)) {
      return [action](PanelModel& model, const PanelEvent&) { action(model); };
    };
    table["按钮_API变量"] = simple(&ShowApiVariables);
    table["按钮_保存娱乐设置"] = simple(&SaveEntertainmentPage);
    table["按钮_个人数据查询"] = simple(&QueryUserData);
    for (const char* idle : {"按钮_API示例", "按钮_刷新API", "按钮_添加修改API", "按钮_删除API",
                             "按钮_个人数据保存"}) {
      table[idle] = [](PanelModel&, const PanelEvent&) {};
    }
    table["按钮_保存基本设置"] = simple(&SaveBasicPage);
    table["按钮_保存签到设置"] = simple(&SaveCheckinPage);
    table["按钮_保存签到扩展"] = simple(&SaveCheckinExtras);
    table["按钮_签到默认"] = simple(&FillCheckinDefaults);
    table["按钮_签到变量"] = simple(&ShowCheckinVariables);
    table["按钮_添加修改菜单"] = simple(&SaveMenuEntry);
    table["按钮_删除菜单"] = simple(&DeleteMenuEntry);
    table["按钮_刷新菜单"] = simple(&RefreshMenus);
    table["按钮_默认菜单"] = simple(&WriteDefaultMenuSet);
    table["按钮_菜单变量"] = simple(&ShowMenuVariables);
    table["按钮_保存游戏设定"] = simple(&SaveGamePage);
    table["按钮_漂流瓶刷新列表"] = simple(&RefreshReviewList);
    table[kOlderReplies] = simple(&ShowOlderReplies);
    table[kNewerReplies] = simple(&ShowNewerReplies);
    table["按钮_保存附加设置"] = simple(&SaveSeaPage);
    for (const std::string& box : SeaFlagBoxes()) {
      table[box] = [box](PanelModel& model, const PanelEvent&) { ToggleSeaFlag(model, box); };
    }
    table["按钮_通过漂流瓶"] = simple(&ApproveSelectedBottle);
    table["按钮_拒绝漂流瓶"] = simple(&RejectSelectedBottle);
    for (const char* box : {"选择框_发送通知", "选择框_发送邮件"}) {
      table[box] = [box](PanelModel& model, const PanelEvent&) {
        ToggleDecisionSetting(model, box);
      };
    }
    table["选择框1"] = [](PanelModel& model, const PanelEvent&) {  // ticks, stores nothing
      model.SetSelected("选择框1", !model.Get("选择框1").selected);
    };
    table["按钮_保存邮箱配置"] = simple(&SaveMailSettings);
    table["按钮_删除授权码"] = simple(&DeleteMailCode);
    table["按钮_连接邮箱"] = simple(&TestMailConnection);
    table["按钮_发送邮件"] = simple(&SendTestMail);
    table["按钮_查绑"] = simple(&LookUpBinding);
    table["按钮_备份数据"] = simple(&PressBackup);
    table["按钮_刷新备份"] = simple(&RefreshBackupList);
    table["按钮_新建备份"] = simple(&MakeBackupFromPage);
    table["按钮_删除备份"] = simple(&AskToDeleteBackup);
    table["按钮_恢复备份"] = simple(&AskToRestoreBackup);
    for (const char* idle : {"检测版本", "点击更新", kMinimiseButton}) {
      table[idle] = [](PanelModel&, const PanelEvent&) {};
    }
    for (int n = 1; n <= 6; ++n) {
      table["广告" + std::to_string(n)] = [n](PanelModel& model, const PanelEvent&) {
        PressAdvertisement(model, n);
      };
      table[kSideButtons[n - 1].control] = [n](PanelModel& model, const PanelEvent&) {
        PressSideButton(model, n);
      };
    }
    return table;
  }();
  return buttons;
}

// Lists: picking a row or item runs the action with its position.
const std::map<std::string, Action, std::less<>>& Lists() {
  static const std::map<std::string, Action, std::less<>> lists = {
      {"签到发送模式",
       [](PanelModel& model, const PanelEvent& event) { ChooseCheckinMode(model, event.index); }},
      {"菜单列表框",
       [](PanelModel& model, const PanelEvent& event) { SelectMenuRow(model, event.index); }},
      {"组合框_提交方式",
       [](PanelModel& model, const PanelEvent& event) { ChooseSubmitMethod(model, event.index); }},
      {"组合框_大海范围",
       [](PanelModel& model, const PanelEvent& event) { ChooseSeaScope(model, event.index); }},
      {kReviewList,
       [](PanelModel& model, const PanelEvent& event) { SelectReviewRow(model, event.index); }},
      {kReplyList,
       [](PanelModel& model, const PanelEvent& event) { SelectReplyRow(model, event.index); }},
      {kBackupList,
       [](PanelModel& model, const PanelEvent& event) { SelectBackupRow(model, event.index); }},
  };
  return lists;
}

bool IsEditBox(std::string_view name) { return name.rfind("编辑框_", 0) == 0; }

EventResult Dispatch(PanelModel& model, const PanelEvent& event) {
  if (event.control == kCloseButton && event.action == "click") return EventResult::kClose;
  if (event.control == kMessageBoxControl && event.action == "dismiss") {
    model.DismissMessage();
    return EventResult::kHandled;
  }
  if (event.control == kMessageBoxControl && event.action == "confirm") {
    if (auto action = model.TakeConfirmedAction()) action(model);
    return EventResult::kHandled;
  }
  const bool modal = !model.Messages().empty() || model.Busy();
  if (event.action == "click") {
    auto button = Buttons().find(event.control);
    if (button != Buttons().end()) {
      if (!modal) button->second(model, event);
      return EventResult::kHandled;
    }
    if (modal) {
      for (const RowButton& row : RowButtons())
        if (event.control == row.control) return EventResult::kHandled;
      return EventResult::kUnknown;
    }
    return PressRowButton(model, event.control) ? EventResult::kHandled : EventResult::kUnknown;
  }
  if (event.action == "select") {
    auto list = Lists().find(event.control);
    if (list == Lists().end()) return EventResult::kUnknown;
    if (!modal) list->second(model, event);
    return EventResult::kHandled;
  }
  return EventResult::kUnknown;
}

}  // namespace

EventResult HandleEvent(PanelModel& model, const PanelEvent& event) {
  if (model.Messages().empty() && !model.Busy()) {
    for (const auto& [name, text] : event.fields) {
      if (IsEditBox(name)) model.SetText(name, text);
    }
  }
  EventResult result = Dispatch(model, event);
  IniStore::FlushPendingWrites();
  return result;
}

}  // namespace razi::settings_ui
