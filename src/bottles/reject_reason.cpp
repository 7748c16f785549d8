#include "bottles/reject_reason.h"

#include "bottles/bottle_store.h"
#include "bottles/bottle_text.h"
#include "common/text.h"
#include "store/ini_document.h"
#include "store/ini_store.h"

namespace razi {
namespace {

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Blanks and separators around a reason: ASCII blanks and "/", the full-width space, commas and
// colons in either width.
std::string_view TrimReason(std::string_view text) {
  static constexpr std::string_view kWide[] = {"　", "，", "：", "、"};
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    const char c = text.front();
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == ',' || c == ':') {
      text.remove_prefix(1);
      changed = true;
      continue;
    }
    for (std::string_view wide : kWide) {
      if (text.starts_with(wide)) {
        text.remove_prefix(wide.size());
        changed = true;
        break;
      }
    }
  }
  // The end: after the last character that is no blank, walking whole characters.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = gbk::CharLength(text, i);
    const std::string_view ch = text.substr(i, n);
    if (ch != " " && ch != "\t" && ch != "\r" && ch != "\n" && ch != "　") kept = i + n;
    i += n;
  }
  text = text.substr(0, kept);
  return text;
}

}  // namespace

RejectArguments RejectArgumentsOf(std::string_view cleaned_text, std::string_view raw_text) {
  RejectArguments plain{ReplaceAll(cleaned_text, "拒绝", ""), ""};
  // A queued bottle named by the whole text after the word is that bottle, as it always was.
  if (IniStore::Document(kReviewQueueFile)->FindSection(plain.number)) return plain;
  const std::size_t word = FindOnBoundary(raw_text, "拒绝");
  if (word == std::string_view::npos) return plain;
  std::string_view rest = raw_text.substr(word + std::string_view("拒绝").size());
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '/' || rest.front() == '\t')) {
    rest.remove_prefix(1);
  }
  std::size_t length = 0;
  while (length < rest.size() && IsAsciiAlnum(rest[length])) ++length;
  if (length == 0 || TrimReason(rest.substr(length)).empty()) return plain;
  std::string reason(TrimReason(rest.substr(length)));
  reason = ReplaceOnBoundary(reason, "#", "");
  for (std::string_view line_break : {"\r\n", "\r", "\n"}) {
    reason = ReplaceOnBoundary(reason, line_break, " ");
  }
  return {std::string(rest.substr(0, length)), std::string(TrimReason(reason))};
}

std::string RejectReasonText(std::string_view reason) {
  if (reason.empty()) return {};
  return "拒绝原因：" + std::string(reason);
}

}  // namespace razi
