/*
 * Finds one user for the query page and fills the display boxes from the bot's data files. The
 * input is first resolved to a single QQ number, which then serves as an INI section or key in
 * every lookup. That is why it must pass IsNumber before any read. The five bottle counters come
 * from one usage file, one section per counter. The input boxes are cleared only after a lookup
 * succeeds.
 */
#include "settings_ui/data_query_page.h"

#include <string>
#include <string_view>

#include "bottles/bottle_store.h"
#include "checkin/checkin.h"
#include "checkin/points.h"
#include "checkin/profile.h"
#include "common/number.h"
#include "pipeline/identity.h"
#include "store/ini_store.h"
#include "web/http_client.h"
#include "web/services.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kTitle = "查询用户数据";
constexpr const char* kIdInput = "编辑框_查询用户ID";
constexpr const char* kQQInput = "编辑框_查询用户QQ";
constexpr const char* kNicknameInput = "编辑框_查询用户昵称";
constexpr const char* kAvatar = "头像框";

// A UserQQ names sections and keys of the data files, so only a plain number is looked up.
constexpr std::size_t kLongestNumber = 20;

// Treats spaces, tabs, carriage returns and line feeds as blanks, so a stray line break pasted
// into a box is dropped.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Requires 1 to 20 characters, all ASCII digits; anything else, including an empty string, is
// rejected.
bool IsNumber(std::string_view text) {
  if (text.empty() || text.size() > kLongestNumber) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

struct Counter {
  const char* control;
  std::string_view section;
};
// "用户使用次数.ini": one section per counter, key = UserQQ.
constexpr Counter kCounters[] = {{"编辑框_扔出瓶子", kThrowsCountSection},
                                 {"编辑框_捡到瓶子", "捡瓶子"},
                                 {"编辑框_通过审核", kApprovedCountSection},
                                 {"编辑框_瓶子被捡", "瓶子被捡"},
                                 {"编辑框_热门推荐", kRecommendedCountSection}};

// Returns an empty picture when no avatar service is configured, which clears the avatar box.
std::string Avatar(const std::string& user) {
  const std::string url = web::ServiceUrl(web::service::kQQAvatar, "/g?b=qq&nk=" + user + "&s=100");
  return url.empty() ? std::string() : web::PlainGet(url);
}

}  // namespace

void InitialiseDataQueryPage(PanelModel& model) {
  model.SetText("按钮_个人数据查询", "查询用户");
  model.SetText("按钮_个人数据保存", "修改/保存");
  model.SetText(kAvatar, "");
}

void QueryUserData(PanelModel& model) {
  const std::string id = Trimmed(model.Text(kIdInput));
  const std::string qq = Trimmed(model.Text(kQQInput));
  const std::string nickname = Trimmed(model.Text(kNicknameInput));

  std::string user;
  // When several boxes are filled, the nickname wins over the QQ box, which wins over the ID box.
  // Only the QQ box is checked for digits here, because the other two paths return a number that
  // is checked below.
  if (!nickname.empty()) {
    user = GetQQByNickname(nickname);
  } else if (!qq.empty()) {
    if (!IsNumber(qq)) {
      model.ShowMessage(kTitle, "绑定QQ只能填写数字！");
      return;
    }
    user = qq;
  } else if (!id.empty()) {
    user = GetBoundQQ(id);
  } else {
    model.ShowMessage(kTitle, "请输入用户ID、绑定QQ或用户昵称！");
    return;
  }
  // Rejects a resolved value that is not a plain number, such as an empty result from an unknown
  // nickname or ID. It also rejects any user whose nickname reads "无".
  if (!IsNumber(user) || GetNickname(user) == "无") {
    model.ShowMessage(kTitle, "未查询到该用户信息！");
    return;
  }

  // A user with no latest bottle gets "暂无！", which is also what LatestBottleText receives.
  const std::string number =
      IniStore::ReadValue(kLatestBottleFile, kLatestBottleSection, user, "暂无！");
  const std::string content = LatestBottleText(number);

  // Cleared only on success, so a failed query leaves the typed text in place for correction.
  for (const char* input : {kIdInput, kQQInput, kNicknameInput}) model.SetText(input, "");
  model.SetPicture(kAvatar, Avatar(user));

  model.SetText("编辑框_用户ID", "开发中");
  model.SetText("编辑框_用户QQ", user);
  model.SetText("编辑框_用户昵称", GetNickname(user));
  model.SetText("编辑框_用户性别", IniStore::ReadValue(kUserSettingsFile, user, "性别", "无"));
  model.SetText("编辑框_积分数量", DecimalText(GetPoints(user)));
  model.SetText("编辑框_签到天数",
                IniStore::ReadValue(kCheckInDaysFile, kCheckInDaysSection, user, "0"));
  model.SetText("编辑框_连续签到",
                IniStore::ReadValue(kStreakFile, kStreakCountSection, user, "0"));
  model.SetText("编辑框_注册时间",
                IniStore::ReadValue("用户注册时间.ini", "注册时间", user, "未知"));
  // Each counter reads the user's key in its own section of the usage file, and "0" is shown when
  // it is absent.
  for (const Counter& counter : kCounters) {
    model.SetText(counter.control,
                  IniStore::ReadValue(kUsageCountFile, counter.section, user, "0"));
  }
  model.SetText("编辑框_个人介绍",
                IniStore::ReadValue(kUserSettingsFile, user, "介绍", "该用户还没有设置个人介绍！"));
  model.SetText("编辑框_最新发布", "最新发布编号【" + number + "】\r\n" + content);
}

}  // namespace razi::settings_ui
