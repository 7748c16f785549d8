/*
 * Drives the home page: the start texts, today's figures from the daily data file, the
 * announcement and version check, the six advertisement pictures and links, and the backup button.
 * Both loaders wait on network requests for the same announcement document. After each slow step
 * they check model.Closed() and stop touching the model once the window is gone. Links are kept
 * with SetStored by the advertisement loader and read back on a press, so a press before that
 * loader finishes finds no link.
 */
#include "settings_ui/home_page.h"

#include <string>

#include "host/data_folder_gate.h"
#include "host/plugin.h"
#include "platform/platform.h"
#include "store/data_backup.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "web/http_client.h"
#include "web/json_doc.h"
#include "web/services.h"

namespace razi::settings_ui {

namespace {

constexpr std::string_view kDayFile = "当天数据删除.ini";
constexpr const char* kFailed = "●获取失败！";
constexpr const char* kGroupNotice = "请加群：700000007";

// The picture controls are named "广告1" to "广告6".
std::string AdControl(int n) { return "广告" + std::to_string(n); }
// The stored link of an advertisement button; not part of any control, so it is never rendered.
std::string AdLink(int n) { return "广告链接" + std::to_string(n); }

// GETs the announcement document and parses it; false when it could not be had.
bool FetchAnnouncement(int timeout_seconds, web::JsonDoc& document) {
  const std::string url = web::ServiceUrl(web::service::kAnnouncement, kAnnouncementPath);
  if (url.empty()) return false;  // no server configured: the same as an unreachable one
  web::WebOptions options;
  options.url = url;
  options.timeout = timeout_seconds;
  const std::string body = web::WebRequest(options);
  // Converts the body from UTF-8 to GBK before parsing. The result is whatever Parse returns, so a
  // body that does not parse, such as one from a timed-out request, yields false.
  return document.Parse(platform::Utf8ToGbk(body));
}

}  // namespace

void InitialiseHomePage(PanelModel& model) {
  // Each figure tile shows "-" until the loader fills it, and its caption goes into the control
  // named with the "标签_" prefix.
  for (const char* tile : kFigureTiles) {
    model.SetText(tile, "-");
    model.SetText(std::string("标签_") + tile, tile);
  }
  model.SetText("当前版本", "●正在获取...");
  model.SetText("最新版本", "●正在获取...");
  model.SetText("连接状态", "●正在连接...");
  model.SetText("插件公告", "正在获取...");
  model.SetText("更新日志", "正在获取...");
  model.SetVisible("转圈圈", true);
  model.SetText("检测版本", "检测版本");
  model.SetText("点击更新", "点击更新");
  model.SetText("按钮_备份数据", "备份数据");
  model.SetText("标签_正在连接", "● 正在连接服务器....");
  // Whether this plugin holds its data folder or waits for another one to let go.
  model.SetText("数据文件夹状态", DataFolderStateText());
  // Green while the folder is being served, red in every other state.
  model.SetColor("数据文件夹状态",
                 DataFolderState() == FolderState::kServing ? "#00e080" : "#ff0000");
  for (int n = 1; n <= 6; ++n) model.SetText(AdControl(n), "");
}

void RunHomeLoader(PanelModel& model) {
  const auto read = [](std::string_view section, std::string_view key) {
    // Absent counts read as "0". Today's users and groups are counted as entries in their sections
    // rather than read as a stored number.
    return IniStore::ReadValue(kDayFile, section, key, "0");
  };
  model.SetText("今日注册", read("今日注册", "数量"));
  model.SetText("今日用户", std::to_string(IniStore::CountEntries(kDayFile, "今日使用用户")));
  model.SetText("今日群聊", std::to_string(IniStore::CountEntries(kDayFile, "今日使用群聊")));
  model.SetText("今日进群", read("数据统计", "加入群聊"));
  model.SetText("今日退群", read("数据统计", "退出群聊"));
  model.SetText("今日消息", read("今日处理消息", "数量"));
  model.SetText("当前版本", kPluginVersion);

  web::JsonDoc document;
  const bool fetched = FetchAnnouncement(6, document);
  // Checked right after the network wait, so nothing is written to a window closed meanwhile.
  if (model.Closed()) return;
  model.SetVisible("转圈圈", false);
  // Success needs both a parsed document and the code "200". Otherwise every announcement field
  // shows the failure text, the glow turns red and a message box appears.
  if (!fetched || document.GetText("code") != "200") {
    model.SetText("连接状态", "●连接失败！");
    model.SetColor("连接状态", "#ff0000");
    model.SetText("标签_正在连接", "● 公告获取失败");
    model.SetColor("标签_正在连接", "#ff0000");
    model.SetText("插件公告", kFailed);
    model.SetText("更新日志", kFailed);
    model.SetText("最新版本", kFailed);
    model.SetGlow(255, 0, 0, 5);
    model.ShowMessage("提示", std::string("服务器连接失败，") + kGroupNotice);
    return;
  }
  const std::string latest = document.GetText("zxbb");
  model.SetText("连接状态", "●连接成功！");
  model.SetColor("连接状态", "#00e080");
  model.SetText("标签_正在连接", "● 公告已更新");
  model.SetText("插件公告", document.GetText("cjgg"));
  model.SetText("更新日志", document.GetText("gxrz"));
  model.SetText("最新版本", latest);
  model.SetGlow(0, 136, 255, 5);
  // Any difference from the built-in version triggers the update notice, not only a higher
  // version.
  if (latest != kPluginVersion) {
    model.ShowMessage("提示", std::string("检测到有新版本可以更新了！") + kGroupNotice);
  }
}

void RunAdvertisementLoader(PanelModel& model) {
  web::JsonDoc document;
  FetchAnnouncement(15, document);  // the code is not looked at: whatever it supplies is used
  for (int n = 1; n <= 6 && !model.Closed(); ++n) {
    const std::string address = document.GetText("gg" + std::to_string(n) + "tp");
    // Skips addresses of five characters or fewer, such as an empty value from a failed fetch.
    if (address.size() <= 5) continue;
    std::string picture = web::InetRequest(address);
    // An empty download leaves the previous picture, and nothing is set once the window has
    // closed.
    if (!picture.empty() && !model.Closed()) model.SetPicture(AdControl(n), std::move(picture));
  }
  if (model.Closed()) return;
  // Stores all six links, empty ones included, so each press reads the latest fetch.
  for (int n = 1; n <= 6; ++n)
    model.SetStored(AdLink(n), document.GetText("gg" + std::to_string(n) + "lj"));
}

void PressAdvertisement(PanelModel& model, int number) {
  const std::string link = model.Stored(AdLink(number));
  // Only web addresses are handed to the browser; anything else gets the advertising notice.
  if (link.size() > 4 && web::IsWebUrl(link)) {
    model.OpenAddress(link);
  } else {
    model.ShowMessage("投放广告", "投放广告联系QQ: 1000000001");
  }
}

void PressBackup(PanelModel& model) {
  // Backs up the data folder under the current time stamp and always reports the outcome in a
  // message box.
  const BackupResult result = BackupDataFolder(StampNow());
  model.ShowMessage("数据备份", BackupReportText(result, true));
}

}  // namespace razi::settings_ui
