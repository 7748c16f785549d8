#include "web/network_clock.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>

#include "common/number.h"
#include "platform/platform.h"
#include "store/http_date.h"
#include "store/ini_store.h"
#include "web/http_client.h"
#include "web/services.h"
#include "web/text_extract.h"

namespace razi {
namespace {

constexpr std::int64_t kChinaOffset = 8 * 3600;

struct Reading {
  std::mutex lock;
  bool valid = false;
  std::string url;           // the address it was read from
  std::int64_t utc = 0;      // seconds since the epoch, UTC
  std::int64_t counter = 0;  // performance counter at the reading
  // The last ask of `url` failed at this counter: it is not asked again for a while, so an
  // unreachable service does not hold up every message.
  bool failed = false;
  std::int64_t failed_counter = 0;
};

// How long a failed ask is not repeated (at most the reading's own lifetime).
constexpr std::int64_t kFailureHoldSeconds = 10;

Reading& Kept() {
  static Reading reading;
  return reading;
}

std::int64_t SecondsSince(std::int64_t counter) {
  return (platform::PerformanceCounter() - counter) / platform::PerformanceFrequency();
}

DateTime ToDateTime(std::int64_t utc) {
  CivilTime t = CivilFromEpoch(utc + kChinaOffset);
  return {t.year, t.month, t.day, t.hour, t.minute, t.second};
}

std::optional<std::int64_t> AskTimeService(const std::string& url) {
  if (url.empty()) return std::nullopt;
  web::WebOptions options;
  options.url = url;
  options.method = 2;  // HEAD
  web::WebRequest(options);
  if (options.status == 0) return std::nullopt;
  return ParseHttpDate(web::TextBetween(options.response_headers, "Date:", "\r\n"));
}

}  // namespace

std::optional<DateTime> NetworkNow() {
  const std::int64_t max_age =
      ParseLeadingInteger(IniStore::ReadValue(kSettingsFile, "网络时间", "缓存秒数", "60"))
          .value_or(60);
  const std::string url = web::ServiceUrl(web::service::kNetworkTime, "/");
  Reading& kept = Kept();
  {
    std::lock_guard guard(kept.lock);
    if (kept.valid && kept.url == url && max_age > 0 && SecondsSince(kept.counter) < max_age) {
      return ToDateTime(kept.utc + SecondsSince(kept.counter));
    }
    if (kept.failed && kept.url == url && max_age > 0 &&
        SecondsSince(kept.failed_counter) < std::min(max_age, kFailureHoldSeconds)) {
      return std::nullopt;
    }
  }
  // Asked outside the lock: a slow service must not hold other threads' clock reads.
  std::int64_t asked_at = platform::PerformanceCounter();
  std::optional<std::int64_t> utc = AskTimeService(url);
  std::lock_guard guard(kept.lock);
  if (!utc) {
    kept.valid = false;
    kept.failed = true;
    kept.url = url;
    kept.failed_counter = asked_at;
    return std::nullopt;
  }
  kept.failed = false;
  kept.valid = true;
  kept.url = url;
  kept.utc = *utc;
  kept.counter = asked_at;
  return ToDateTime(*utc);
}

DateTime StampNow() {
  if (std::optional<DateTime> now = NetworkNow()) return *now;
  return ToDateTime(static_cast<std::int64_t>(std::time(nullptr)));
}

void ResetNetworkClock() {
  std::lock_guard guard(Kept().lock);
  Kept().valid = false;
  Kept().failed = false;
}

}  // namespace razi
