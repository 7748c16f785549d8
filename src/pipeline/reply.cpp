/*
 * Sends replies through the host with the operator's tail appended, and builds failure notices and
 * emoji tags. Log lines are written with the current context. WriteLog drops lines written before
 * any context exists. WriteLogWhenConnected keeps them in a mutex-guarded list, which
 * SendKeptLogLines empties once SetCurrentContext supplies a context.
 */
#include "pipeline/reply.h"

#include <mutex>
#include <vector>

#include "common/text.h"
#include "host/host_api.h"
#include "pipeline/current_context.h"
#include "store/ini_store.h"

namespace razi {

std::string ExpandLineBreaks(std::string_view text) {
  return ReplaceAll(text, kLineBreakPlaceholder, "\r\n");
}

bool SendReply(const std::string& context, std::string_view target, std::string& text,
               std::string_view picture, std::string_view failure_text) {
  // The tail is read on every send, so an edit takes effect at the next reply.
  std::string tail = ExpandLineBreaks(IniStore::ReadValue(kSettingsFile, "消息小尾巴", "内容", ""));
  if (!tail.empty()) {
    text += "\r\n";
    text += tail;
  }
  std::string answer = Host().SendGroupMessage(context, target, text, picture);
  // A send counts as failed only when the host's answer contains one of these two texts; any other
  // answer, an empty one included, counts as sent.
  if (!Contains(answer, "invalid file_info") && !Contains(answer, "数据异常")) return true;

  std::string notice =
      failure_text.size() > 2 ? std::string(failure_text) : SendFailureNotice(answer);
  // The notice goes without the tail or a picture, and its own answer is not checked.
  Host().SendGroupMessage(context, target, notice);
  return false;
}

std::string SendFailureNotice(std::string_view reason) {
  return EmojiText("\\u274c") + "本次机器人发送文字/图片消息失败！\r\n" +
         EmojiText("\\ud83d\\udcac") + "msg：" + std::string(reason);
}

std::string EmojiText(std::string_view escape) { return HostApi::UnicodeTag(escape); }

void WriteLog(std::string_view text) {
  const std::string& context = CurrentContext();
  if (context.empty()) return;
  Host().LogOutput(context, text);
}

namespace {
struct KeptLogLines {
  std::mutex mutex;
  std::vector<std::string> lines;
};
KeptLogLines& Kept() {
  static KeptLogLines kept;
  return kept;
}
}  // namespace

void WriteLogWhenConnected(std::string_view text) {
  if (!CurrentContext().empty()) {
    WriteLog(text);
    return;
  }
  KeptLogLines& kept = Kept();
  std::lock_guard lock(kept.mutex);
  kept.lines.emplace_back(text);
}

void SendKeptLogLines(const std::string& context) {
  if (context.empty()) return;
  // The lines are swapped out under the lock and sent after it is released, so the host is never
  // called while the mutex is held.
  std::vector<std::string> lines;
  {
    KeptLogLines& kept = Kept();
    std::lock_guard lock(kept.mutex);
    if (kept.lines.empty()) return;
    lines.swap(kept.lines);
  }
  for (const std::string& line : lines) Host().LogOutput(context, line);
}

void DiscardKeptLogLines() {
  KeptLogLines& kept = Kept();
  std::lock_guard lock(kept.mutex);
  kept.lines.clear();
}

}  // namespace razi
