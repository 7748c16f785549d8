// Addresses of the web services the plugin reaches. Each service has a key in "机器设置.ini",
// section "接口地址", holding its base address (scheme, host, optional port and path prefix);
// the key "全部", when set, points every service at that one base address. The table of keys is
// docs/services.md.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace razi::web {

inline constexpr std::string_view kServiceSection = "接口地址";
inline constexpr std::string_view kAllServicesKey = "全部";

// Service keys.
namespace service {
inline constexpr std::string_view kNetworkTime = "网络时间";    // Date header, HEAD "/"
inline constexpr std::string_view kQQAvatar = "QQ头像";         // "/g"
inline constexpr std::string_view kQQMemberInfo = "QQ资料";     // "/API/QQMemberInfo/"
inline constexpr std::string_view kOneLiner = "随机一言";       // "/api/za/yiyan.php"
inline constexpr std::string_view kGreeting = "签到问候";       // "/api/za/time.php"
inline constexpr std::string_view kPictures = "图片";           // picture commands
inline constexpr std::string_view kAvatarEffects = "头像特效";  // avatar effects, profile card
inline constexpr std::string_view kEmotes = "互动表情";         // interaction emotes
inline constexpr std::string_view kPictureSearch = "图片搜索";  // "/api/img/360", "/api/bbq_ss.php"
inline constexpr std::string_view kVideos = "随机视频";         // video commands and bottle videos
inline constexpr std::string_view kVoice = "语音";              // voice commands, song test
inline constexpr std::string_view kMusic = "点歌";              // "/api/wangyi.php"
inline constexpr std::string_view kLinkForward = "链接转发";    // "/url"
inline constexpr std::string_view kLookups = "查询";            // lookup commands
inline constexpr std::string_view kWeather = "天气";            // "/api/tian", "/api/za/tianqi.php"
inline constexpr std::string_view kSkyGame = "光遇";            // game-helper lookups
inline constexpr std::string_view kDrawing = "AI绘画";          // drawing submit and poll
inline constexpr std::string_view kChat = "AI聊天";             // "/bot"
inline constexpr std::string_view kSuperpower = "超能力";       // "/api/superpower/"
inline constexpr std::string_view kAnnouncement = "公告";       // "/231897.json"
inline constexpr std::string_view kNumberLookup = "号码查询";   // "/api/chaq.php"
}  // namespace service

struct ServiceInfo {
  std::string_view key;
  std::string_view default_base;  // empty: no default, the service must be configured
};
// Every service with its default base address.
const std::vector<ServiceInfo>& KnownServices();

// Reads one key of the "接口地址" section; empty text when it is not set.
using ServiceSettingLookup = std::function<std::string(std::string_view key)>;

// The address of `path_and_query` (starting with "/") on the service `key`: the base address of
// "全部" when set, else of the service's own key, else its default. A base without a scheme is
// taken as http; trailing "/" of the base are dropped. Empty text when the service has no
// address (the request then fails like one to an unreachable server).
std::string ResolveServiceUrl(std::string_view key, std::string_view path_and_query,
                              const ServiceSettingLookup& lookup);
// The same with the operator's settings.
std::string ServiceUrl(std::string_view key, std::string_view path_and_query);
// The keys of the services that have no address under the settings file with these bytes (no
// default, not set, no "全部"), in table order: their commands answer with their failure reply.
std::vector<std::string> UnconfiguredServices(std::string_view settings_file);

// Download bound: "机器设置.ini", section "网络设置", key "下载上限MB" (default 64). A body
// longer than this counts as a failed download.
std::uint64_t DownloadLimitBytes();
std::uint64_t ParseDownloadLimit(std::string_view megabytes_text);

}  // namespace razi::web
