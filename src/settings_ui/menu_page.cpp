#include "settings_ui/menu_page.h"

#include <string>
#include <vector>

#include "common/text.h"
#include "menus/menus.h"
#include "settings_ui/frame.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr std::string_view kSection = "菜单配置";
constexpr const char* kList = "菜单列表框";
constexpr const char* kWordBox = "编辑框_菜单指令";
constexpr const char* kTextBox = "编辑框_菜单内容";
// A stored line break: a backslash followed by the letter n.
constexpr std::string_view kStoredBreak = "\\n";

std::string ShowBrackets(std::string_view text) {
  return ReplaceAll(ReplaceAll(text, "【", "["), "】", "]");
}

// Lists the entries; with `plain_brackets` the full-width brackets are shown as "[" and "]".
void ListEntries(PanelModel& model, bool plain_brackets) {
  std::vector<std::vector<std::string>> rows;
  const int count = IniStore::CountEntries(kSettingsFile, kSection);
  if (count == 0) {
    model.SetRows(kList, {});
    model.ShowMessage("错误", "你还没有配置菜单，请点击下方的[设置默认菜单]");
    return;
  }
  const std::vector<std::string> keys = IniStore::ListKeyNames(kSettingsFile, kSection);
  for (int i = 0; i < count && i < static_cast<int>(keys.size()); ++i) {
    std::string text = ReplaceAll(IniStore::ReadValue(kSettingsFile, kSection, keys[i], "空内容"),
                                  kStoredBreak, " ");
    if (plain_brackets) text = ShowBrackets(text);
    rows.push_back({keys[i], std::move(text)});
  }
  model.SetRows(kList, std::move(rows));
}

}  // namespace

void InitialiseMenuPage(PanelModel& model) {
  model.SetText("按钮_添加修改菜单", "添加/修改");
  model.SetText("按钮_删除菜单", "删除");
  model.SetText("按钮_刷新菜单", "刷新");
  model.SetText("按钮_默认菜单", "设置默认菜单");
  model.SetText("按钮_菜单变量", "菜单变量");
}

void OpenMenuPage(PanelModel& model) {
  ShowInnerPage(model, 2, "菜单配置");
  ListEntries(model, false);
}

void RefreshMenus(PanelModel& model) {
  model.SetText(kWordBox, "");
  model.SetText(kTextBox, "");
  ListEntries(model, true);
}

void SelectMenuRow(PanelModel& model, int row) {
  const Control list = model.Get(kList);
  if (row < 0 || row >= static_cast<int>(list.rows.size())) return;
  model.SetIndex(kList, row);
  const std::string word = list.rows[static_cast<std::size_t>(row)][0];
  const std::string text = IniStore::ReadValue(kSettingsFile, kSection, word, "");
  model.SetText(kWordBox, word);
  model.SetText(kTextBox, ShowBrackets(ReplaceAll(text, kStoredBreak, "\r\n")));
}

void SaveMenuEntry(PanelModel& model) {
  const std::string text = ReplaceAll(
      ReplaceAll(ReplaceAll(model.Text(kTextBox), "\r\n", kStoredBreak), "[", "【"), "]", "】");
  const std::string word = model.Text(kWordBox);
  if (word.empty()) {
    model.ShowMessage("提示", "请选择你要修改的指令！");
    return;
  }
  // The store refuses a word it cannot hold as a key ("=" inside, "[" or ";" in front); that is
  // said plainly instead of being reported as saved.
  if (!IniStore::WriteValue(kSettingsFile, kSection, word, text)) {
    model.ShowMessage("提示", "修改失败，指令不能含有“=”，也不能以“[”或“;”开头！");
    return;
  }
  RefreshMenus(model);
  model.ShowMessage("提示", "修改成功，请刷新查看！");
}

void DeleteMenuEntry(PanelModel& model) {
  const std::string word = model.Text(kWordBox);
  if (word.empty()) {
    model.ShowMessage("提示", "请选择你要修改的菜单指令！");
    return;
  }
  if (IniStore::DeleteKey(kSettingsFile, kSection, word)) {
    RefreshMenus(model);
    model.ShowMessage("提示", "删除成功，请刷新查看！");
  } else {
    model.ShowMessage("提示", "删除失败，请检查！");
  }
}

void WriteDefaultMenuSet(PanelModel& model) {
  WriteDefaultMenus();
  RefreshMenus(model);
  model.ShowMessage("菜单配置", "已经成功设置[默认菜单]请点击刷新查看！");
}

void ShowMenuVariables(PanelModel& model) { model.ShowMessage("提示", "[随机一言]"); }

}  // namespace razi::settings_ui
