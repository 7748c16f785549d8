#include "host/event_context.h"

#include <charconv>
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace razi {
namespace {

std::string MemberText(const nlohmann::json& doc, const char* name) {
  auto it = doc.find(name);
  if (it == doc.end()) return {};
  if (it->is_string()) return platform::Utf8ToGbk(it->get_ref<const std::string&>());
  if (it->is_number() || it->is_boolean()) return it->dump();
  return {};
}

std::uintptr_t ParseAddress(const std::string& text) {
  std::uintptr_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last) return 0;
  return value;
}

EventFields Parse(const std::string& context) {
  EventFields fields;
  nlohmann::json doc =
      nlohmann::json::parse(platform::GbkToUtf8(context), nullptr, /*allow_exceptions=*/false);
  if (!doc.is_object()) return fields;
  fields.api = ParseAddress(MemberText(doc, "api"));
  fields.plugin_id = MemberText(doc, "plugin_id");
  fields.msg_id = MemberText(doc, "msg_id");
  fields.event_id = MemberText(doc, "event_id");
  return fields;
}

}  // namespace

EventFields ReadEventContext(const std::string& context) {
  // One message makes many requests with the same context: the last parse is kept, for the
  // process under a lock. Not per thread: at a thread's end the Windows build's runtime (MinGW's
  // emulated thread-local storage) does not order a thread_local's destructor against the release
  // of its storage, and threads that ended corrupted the heap now and then.
  struct LastParse {
    std::mutex mutex;
    std::string context;
    EventFields fields;
    bool have = false;
  };
  static LastParse* last = new LastParse();  // outlives every thread that asks
  {
    std::lock_guard lock(last->mutex);
    if (last->have && context == last->context) return last->fields;
  }
  EventFields fields = Parse(context);
  std::lock_guard lock(last->mutex);
  last->context = context;
  last->fields = fields;
  last->have = true;
  return fields;
}

}  // namespace razi
