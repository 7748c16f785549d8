/*
 * Builds request URLs for named web services and reads the download size limit from settings.
 * ResolveServiceUrl does the work through a lookup function, so ServiceUrl hands it the live
 * settings store, while UnconfiguredServices hands it a copy parsed from a given file and lists
 * the keys that resolve to no URL.
 */
#include "web/services.h"

#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi::web {
namespace {

std::string Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

const std::vector<ServiceInfo>& KnownServices() {
  static const std::vector<ServiceInfo> kServices = {
      {service::kNetworkTime, "http://www.baidu.com"},
      {service::kQQAvatar, "http://q1.qlogo.cn"},
      {service::kQQMemberInfo, ""},
      {service::kOneLiner, ""},
      {service::kGreeting, ""},
      {service::kPictures, ""},
      {service::kAvatarEffects, ""},
      {service::kEmotes, ""},
      {service::kPictureSearch, ""},
      {service::kVideos, ""},
      {service::kVoice, ""},
      {service::kMusic, ""},
      {service::kLinkForward, ""},
      {service::kLookups, ""},
      {service::kWeather, ""},
      {service::kSkyGame, ""},
      {service::kDrawing, ""},
      {service::kChat, ""},
      {service::kSuperpower, ""},
      {service::kAnnouncement, ""},
      {service::kNumberLookup, ""},
  };
  return kServices;
}

std::string ResolveServiceUrl(std::string_view key, std::string_view path_and_query,
                              const ServiceSettingLookup& lookup) {
  // Order of precedence: the shared all-services setting, then the key's own setting, then the
  // built-in default from KnownServices.
  std::string base = lookup ? Trim(lookup(kAllServicesKey)) : std::string();
  if (base.empty() && lookup) base = Trim(lookup(key));
  if (base.empty()) {
    for (const auto& info : KnownServices())
      if (info.key == key) base = std::string(info.default_base);
  }
  if (base.empty()) return {};
  if (base.find("://") == std::string::npos) base = "http://" + base;
  while (!base.empty() && base.back() == '/') base.pop_back();
  if (!path_and_query.empty() && path_and_query.front() != '/') base += '/';
  return base + std::string(path_and_query);
}

std::string ServiceUrl(std::string_view key, std::string_view path_and_query) {
  return ResolveServiceUrl(key, path_and_query, [](std::string_view k) {
    return IniStore::ReadValue(kSettingsFile, kServiceSection, k, "");
  });
}

std::vector<std::string> UnconfiguredServices(std::string_view settings_file) {
  const IniDocument settings = IniDocument::Parse(settings_file);
  const ServiceSettingLookup lookup = [&settings](std::string_view key) {
    return settings.Value(kServiceSection, key, "");
  };
  std::vector<std::string> missing;
  for (const ServiceInfo& info : KnownServices()) {
    // The path "/" only probes the base; an empty result means no setting and no default.
    if (ResolveServiceUrl(info.key, "/", lookup).empty()) missing.emplace_back(info.key);
  }
  return missing;
}

std::uint64_t ParseDownloadLimit(std::string_view text) {
  constexpr std::uint64_t kDefaultMb = 64, kMaxMb = 4096;
  std::string t = Trim(text);
  // At most six digits keeps mb under 10^6, so the shift by 20 cannot overflow; empty, non-digit
  // or zero text falls back to 64 MiB.
  if (t.empty() || t.size() > 6) return kDefaultMb << 20;
  std::uint64_t mb = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return kDefaultMb << 20;
    mb = mb * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (mb == 0) return kDefaultMb << 20;
  // Example: "100" gives 100 << 20 = 104857600 bytes; anything over 4096 is capped at 4 GiB.
  return std::min(mb, kMaxMb) << 20;
}

std::uint64_t DownloadLimitBytes() {
  return ParseDownloadLimit(IniStore::ReadValue(kSettingsFile, "网络设置", "下载上限MB", "64"));
}

}  // namespace razi::web
