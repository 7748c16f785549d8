/*
 * Loads and saves the drift-bottle settings, one key per box in table order, in the bottle section
 * of the settings file. Only the forbidden-words box is changed on save. The costs and the throw
 * limit are written exactly as typed, without any check.
 */
#include "settings_ui/game_page.h"

#include <string>

#include "common/text.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr std::string_view kSection = "瓶子配置";
constexpr const char* kWordsBox = "编辑框_漂流瓶违禁词";

struct Setting {
  const char* control;
  const char* key;
  const char* fallback;
};
// In the order they are saved.
constexpr Setting kSettings[] = {{"编辑框_扔瓶子消耗积分", "扔瓶子消耗积分", "0"},
                                 {"编辑框_捡瓶子消耗积分", "捡瓶子消耗积分", "0"},
                                 {"编辑框_限制次数", "限制扔瓶子次数", "3"},
                                 {kWordsBox, "违禁词", "未设置"}};

// One word a line reads as words separated by "#"; a value cannot hold a line break.
std::string JoinWordLines(std::string text) {
  // Replaces "\r\n" first so a Windows line break becomes one "#" rather than two. For example,
  // "a\r\nb\nc" becomes "a#b#c".
  text = ReplaceAll(text, "\r\n", "#");
  text = ReplaceAll(text, "\r", "#");
  return ReplaceAll(text, "\n", "#");
}

}  // namespace

void InitialiseGamePage(PanelModel& model) {
  model.SetText("按钮_保存游戏设定", "保存");
  model.SetText("选择框1", "评论检测违规词");
}

void LoadGamePage(PanelModel& model) {
  for (const Setting& setting : kSettings) {
    model.SetText(setting.control,
                  IniStore::ReadValue(kSettingsFile, kSection, setting.key, setting.fallback));
  }
}

void SaveGamePage(PanelModel& model) {
  for (const Setting& setting : kSettings) {
    std::string text = model.Text(setting.control);
    // Finds the words box by comparing control-name text, not pointers.
    if (setting.control == std::string_view(kWordsBox)) text = JoinWordLines(std::move(text));
    IniStore::WriteValue(kSettingsFile, kSection, setting.key, text);
  }
}

}  // namespace razi::settings_ui
