/*
 * Loads and saves the three point costs in the cost section of the settings file. Saving checks
 * every box before writing any, so a bad value in the voice box also leaves the picture and video
 * costs unchanged. After a successful save, the boxes show the normalised values that were
 * written.
 */
#include "settings_ui/entertainment_page.h"

#include <optional>
#include <string>
#include <string_view>

#include "common/number.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kCostSection = "消耗积分配置";

struct Cost {
  const char* key;
  const char* control;
};
// Top to bottom on the page, and the order they are saved in.
constexpr Cost kCosts[] = {{"图片消耗积分", "编辑框_图片消耗积分"},
                           {"视频消耗积分", "编辑框_视频消耗积分"},
                           {"语音消耗积分", "编辑框_语音消耗积分"}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cost in a box as decimal text, or nullopt when it is no whole number from 0 up that fits
// 64 bits.
std::optional<std::string> CostText(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // A blank or whitespace-only box is rejected rather than stored as zero.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    // Only digits pass, so a minus sign or decimal point is rejected. For example, " 0042\n" trims
    // to "0042" and comes back from DecimalText as "42".
    if (c < '0' || c > '9') return std::nullopt;
  }
  const std::optional<std::int64_t> value = ParseLeadingInteger(text);
  if (!value) return std::nullopt;
  return DecimalText(*value);
}

}  // namespace

void InitialiseEntertainmentPage(PanelModel& model) {
  model.SetText("按钮_保存娱乐设置", "保存");
  model.SetText("标签_娱乐规划", "正在规划，敬请期待");
}

void LoadEntertainmentPage(PanelModel& model) {
  for (const Cost& cost : kCosts) {
    model.SetText(cost.control, IniStore::ReadValue(kSettingsFile, kCostSection, cost.key, "0"));
  }
}

void SaveEntertainmentPage(PanelModel& model) {
  // Values are collected first so that nothing is written unless all three pass.
  std::string values[std::size(kCosts)];
  for (std::size_t i = 0; i < std::size(kCosts); ++i) {
    std::optional<std::string> value = CostText(model.Text(kCosts[i].control));
    if (!value) {
      model.ShowMessage("娱乐设置",
                        "保存失败：" + std::string(kCosts[i].key) + "必须是0或更大的整数！");
      return;
    }
    values[i] = std::move(*value);
  }
  for (std::size_t i = 0; i < std::size(kCosts); ++i) {
    IniStore::WriteValue(kSettingsFile, kCostSection, kCosts[i].key, values[i]);
    model.SetText(kCosts[i].control, values[i]);
  }
}

}  // namespace razi::settings_ui
