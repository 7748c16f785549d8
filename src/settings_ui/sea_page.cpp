#include "settings_ui/sea_page.h"

#include <cstdint>
#include <optional>
#include <string>

#include "bottles/sea_settings.h"
#include "common/number.h"
#include "settings_ui/frame.h"
#include "store/extra_settings.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kScopeList = "组合框_大海范围";
constexpr const char* kShareBox = "编辑框_本群优先比例";
constexpr const char* kNoRepeatBox = "选择框_不重复捡瓶";
constexpr const char* kKeepDaysBox = "编辑框_漂流瓶保留天数";
// The list's items are the stored values, by position.
constexpr const char* kScopes[] = {"全部", "本群优先", "仅本群"};

void Write(std::string_view key, std::string_view value) {
  IniStore::WriteValue(kExtraSettingsFile, kExtraSettingsSection, key, value);
}

// A whole number in [lowest, highest] typed in the box (blanks around it dropped), read as the
// plugin reads the setting.
std::optional<std::int64_t> Number(const std::string& text, std::int64_t lowest,
                                   std::int64_t highest) {
  const std::int64_t value = ExtraSettingNumberOf(text, -1, lowest, highest);
  if (value < 0) return std::nullopt;
  return value;
}

}  // namespace

void InitialiseSeaPage(PanelModel& model) {
  model.SetText("按钮_保存附加设置", "保存");
  model.SetText(kNoRepeatBox, "不重复捡瓶");
  model.SetItems(kScopeList, {std::begin(kScopes), std::end(kScopes)});
  model.SetIndex(kScopeList, 0);
}

void OpenSeaPage(PanelModel& model) {
  ShowInnerPage(model, 3, "附加设置");
  const SeaSettings settings = ReadSeaSettings();
  model.SetIndex(kScopeList, static_cast<int>(settings.scope));
  model.SetText(kShareBox, DecimalText(settings.group_share));
  model.SetSelected(kNoRepeatBox, settings.no_repeat);
  model.SetText(kKeepDaysBox, DecimalText(settings.keep_days));
}

void ChooseSeaScope(PanelModel& model, int index) {
  if (index >= 0 && index < 3) model.SetIndex(kScopeList, index);
}

void ToggleNoRepeat(PanelModel& model) {
  model.SetSelected(kNoRepeatBox, !model.Get(kNoRepeatBox).selected);
}

void SaveSeaPage(PanelModel& model) {
  const std::optional<std::int64_t> share = Number(model.Text(kShareBox), 1, 100);
  if (!share) return model.ShowMessage("附加设置", "保存失败：本群优先比例必须是1到100的整数！");
  const std::optional<std::int64_t> days = Number(model.Text(kKeepDaysBox), 0, kMostKeepDays);
  if (!days) {
    return model.ShowMessage("附加设置", "保存失败：漂流瓶保留天数必须是0到36600的整数！");
  }
  const int scope = model.Get(kScopeList).index;
  Write(kSeaScopeKey, kScopes[scope >= 0 && scope < 3 ? scope : 0]);
  Write(kGroupShareKey, DecimalText(*share));
  Write(kNoRepeatKey, model.Get(kNoRepeatBox).selected ? "真" : "假");
  Write(kKeepDaysKey, DecimalText(*days));
  model.SetText(kShareBox, DecimalText(*share));
  model.SetText(kKeepDaysBox, DecimalText(*days));
  model.ShowMessage("附加设置", "保存成功！");
}

}  // namespace razi::settings_ui
