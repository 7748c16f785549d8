/*
 * Refuses a throw that comes less than the set wait after the user's last recorded throw.
 * ThrowCooldownRefusal is asked before the throw and RecordThrowMoment after it; neither reads nor
 * writes while the wait is 0.
 */
#include "bottles/throw_cooldown.h"

#include <cstdint>

#include "bottles/bottle_extra_settings.h"
#include "bottles/bottle_places.h"
#include "common/number.h"
#include "store/ini_store.h"

namespace razi {

std::optional<std::string> ThrowCooldownRefusal(std::string_view user, const DateTime& now) {
  const std::int64_t wait = ThrowCooldownSeconds();
  if (wait <= 0) return std::nullopt;
  const std::optional<std::int64_t> last =
      ThrowSeconds(IniStore::ReadValue(kLastThrowFile, kLastThrowSection, user, ""));
  const std::optional<std::int64_t> current = ThrowSeconds(DateTimeText(now));
  // A missing or unreadable last moment lets the throw go ahead. Example: a wait of 60 with 45
  // seconds elapsed replies with 15.
  if (!last || !current || *current < *last) return std::nullopt;
  const std::int64_t elapsed = *current - *last;
  if (elapsed >= wait) return std::nullopt;
  return "扔瓶子太频繁啦！请" + DecimalText(wait - elapsed) + "秒后再扔。";
}

void RecordThrowMoment(std::string_view user, const DateTime& now) {
  if (ThrowCooldownSeconds() <= 0) return;
  IniStore::WriteValue(kLastThrowFile, kLastThrowSection, user, DateTimeText(now));
}

}  // namespace razi
