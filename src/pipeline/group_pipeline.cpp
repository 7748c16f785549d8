/*
 * Runs one group message: starts the "消息处理" timer, records the context, cleans the text, passes
 * the identity gate, looks up the bound QQ, and then calls every non-null handler of the chain in
 * order. Each handler's exceptions are caught and logged, so the handlers after it still run. The
 * GroupMessage holds references to this call's locals, so a handler must not keep it after
 * returning.
 */
#include "pipeline/group_pipeline.h"

#include <exception>

#include "common/text.h"
#include "pipeline/current_context.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "pipeline/stopwatch.h"

namespace razi {

std::string CleanMessageText(std::string_view text) {
  // Slashes go first and then spaces, so "签 到/" becomes "签到".
  return ReplaceAll(ReplaceAll(text, "/", ""), " ", "");
}

int RunGroupPipeline(const std::string& context, const std::string& group,
                     const std::string& sender, const std::string& text) {
  return RunGroupPipeline(context, group, sender, text, GroupHandlerChain());
}

int RunGroupPipeline(const std::string& context, const std::string& group,
                     const std::string& sender, const std::string& text,
                     std::span<const HandlerSlot> chain) {
  StopwatchStart("消息处理");
  SetCurrentContext(context);
  // A copy taken before cleaning, so handlers can still see the text exactly as it arrived.
  const std::string raw = text;
  const std::string cleaned = CleanMessageText(text);

  if (!IdentityGate(context, group, sender, cleaned)) return 1;

  // Read after the gate, because the gate's binding command may have just registered this sender.
  const std::string user = GetBoundQQ(sender);
  // The gate only lets through a bound sender or a finished registration, so "无" here means the
  // binding could not be read back from the store.
  if (user == "无") {
    WriteLog("[严重]当前用户QQ获取不到请检查！");
    std::string reply = "抱歉你的数据异常，请联系开发者反馈解决！";
    SendReply(context, group, reply);
    return 1;
  }

  const GroupMessage message{context, group, user, sender, cleaned, raw};
  for (const HandlerSlot& slot : chain) {
    if (slot.handler == nullptr) continue;
    // A failing handler fails quietly; the chain goes on.
    try {
      slot.handler(message);
    } catch (const std::exception& e) {
      WriteLog(std::string("[严重]处理器出错>") + slot.name + ">" + e.what());
    } catch (...) {
      WriteLog(std::string("[严重]处理器出错>") + slot.name);
    }
  }

  // This is logged only when the handlers ran; the gate logs its own time on most of its stopping
  // paths.
  WriteLog("消息处理耗时>" + StopwatchElapsed("消息处理"));
  return 0;
}

}  // namespace razi
