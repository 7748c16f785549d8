/*
 * Sets up the custom API page's controls. Picking a submit method only moves the list selection,
 * and any index other than 0 or 1 is ignored. The variable button shows fixed help text, and no
 * setting is read or written.
 */
#include "settings_ui/custom_api_page.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kMethodList = "组合框_提交方式";

}  // namespace

void InitialiseCustomApiPage(PanelModel& model) {
  model.SetItems(kMethodList, {"GET", "POST"});
  model.SetIndex(kMethodList, 0);
  model.SetText("按钮_API变量", "变量");
  model.SetText("按钮_API示例", "示例");
  model.SetText("按钮_刷新API", "刷新");
  model.SetText("按钮_添加修改API", "添加/修改");
  model.SetText("按钮_删除API", "删除");
  model.SetText("标签_API规划", "规划中后期开发");
}

void ChooseSubmitMethod(PanelModel& model, int index) {
  if (index == 0 || index == 1) model.SetIndex(kMethodList, index);
}

void ShowApiVariables(PanelModel& model) {
  model.ShowMessage("提示",
                    "[\\n] 换行符号\r\n[返回内容] 获取访问网页返回的全部内容 \r\n"
                    "其他变量以后看着更新");
}

}  // namespace razi::settings_ui
