/*
 * Loads the basic page's boxes from the settings file, saves them back, and draws the owner
 * avatar. The owner and super-admin numbers use key "QQ"; the four multi-line texts use key "内容"
 * in their own sections. On save, line breaks become a placeholder, and on load they are expanded
 * again, so both directions must use the same placeholder. The avatar is fetched again on every
 * load and save, after the owner box holds its new text.
 */
#include "settings_ui/basic_page.h"

#include <string>
#include <string_view>

#include "common/text.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "store/ini_store.h"
#include "web/http_client.h"
#include "web/services.h"

namespace razi::settings_ui {

namespace {

// Ties an edit box to the section that holds its text under the key "内容".
struct MultiLineSetting {
  const char* control;
  const char* section;
};
// In the order they are saved.
constexpr MultiLineSetting kMultiLine[] = {{"编辑框_消息小尾巴", "消息小尾巴"},
                                           {"编辑框_添加好友", "被添加好友"},
                                           {"编辑框_添加群", "被添加到群"},
                                           {"编辑框_绑定QQ提示", "绑定QQ提示"}};

// Accepts only 5 to 12 characters with no leading zero. If the digit-only form is shorter than the
// text, some character was not a digit. For example, "012345" fails on the zero and "1234" fails
// on length. This keeps arbitrary box text out of the avatar URL.
bool IsQQNumber(std::string_view text) {
  if (text.size() < 5 || text.size() > 12 || text[0] == '0') return false;
  return DigitsOnly(text).size() == text.size();
}

}  // namespace

void InitialiseBasicPage(PanelModel& model) {
  model.SetText("按钮_保存基本设置", "保存");
  model.SetText("主人头像", "");
}

void LoadBasicPage(PanelModel& model) {
  model.SetText("编辑框_主人QQ", IniStore::ReadValue(kSettingsFile, "主人QQ", "QQ", "未绑定"));
  model.SetText("编辑框_超管QQ", IniStore::ReadValue(kSettingsFile, "超管QQ", "QQ", "设置"));
  for (const MultiLineSetting& setting : kMultiLine) {
    // Only the binding prompt falls back to the built-in default text; the other three show empty
    // when their section is missing.
    const std::string_view fallback =
        std::string_view(setting.section) == "绑定QQ提示" ? DefaultBindingPrompt() : "";
    model.SetText(setting.control, ExpandLineBreaks(IniStore::ReadValue(
                                       kSettingsFile, setting.section, "内容", fallback)));
  }
  ShowOwnerAvatar(model, 140);
}

void SaveBasicPage(PanelModel& model) {
  IniStore::WriteValue(kSettingsFile, "主人QQ", "QQ", model.Text("编辑框_主人QQ"));
  IniStore::WriteValue(kSettingsFile, "超管QQ", "QQ", model.Text("编辑框_超管QQ"));
  for (const MultiLineSetting& setting : kMultiLine) {
    IniStore::WriteValue(kSettingsFile, setting.section, "内容",
                         ReplaceAll(model.Text(setting.control), "\r\n", kLineBreakPlaceholder));
  }
  ShowOwnerAvatar(model, 140);
  model.ShowMessage("保存主页", "保存成功！");
}

void ShowOwnerAvatar(PanelModel& model, int size) {
  const std::string number = model.Text("编辑框_主人QQ");
  // Starts empty, so an invalid number, an unconfigured service or a failed download clears the
  // avatar instead of keeping the previous picture.
  std::string picture;
  if (IsQQNumber(number)) {
    const std::string url = web::ServiceUrl(web::service::kQQAvatar,
                                            "/g?b=qq&nk=" + number + "&s=" + std::to_string(size));
    if (!url.empty()) picture = web::PlainGet(url);
  }
  model.SetPicture("主人头像", std::move(picture));
}

}  // namespace razi::settings_ui
