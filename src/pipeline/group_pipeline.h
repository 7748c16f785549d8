// The group message pipeline: prepare the text, pass the identity gate, offer the message to
// every handler of the chain in order, log the processing time.
#pragma once

#include <span>
#include <string>

namespace razi {

// What every handler of the chain receives.
struct GroupMessage {
  const std::string& context;  // the EventContext, for replies
  const std::string& group;    // GroupId: the reply target
  const std::string& user;     // UserQQ: the key of all per-user data
  const std::string& sender;   // SenderId as the host named it
  const std::string& text;     // cleaned text: every "/" and ASCII space removed
  const std::string& raw;      // the text exactly as received
};

using GroupHandler = void (*)(const GroupMessage&);

struct HandlerSlot {
  const char* name;      // for the log when a handler fails
  GroupHandler handler;  // null while the slot's feature is not built
};

// The chain, in its fixed order (handler_table.cpp).
std::span<const HandlerSlot> GroupHandlerChain();

// Removes every "/" and then every ASCII space.
std::string CleanMessageText(std::string_view text);

// Runs one group message; 0 when the handlers ran, 1 when the message stopped before them.
int RunGroupPipeline(const std::string& context, const std::string& group,
                     const std::string& sender, const std::string& text);
int RunGroupPipeline(const std::string& context, const std::string& group,
                     const std::string& sender, const std::string& text,
                     std::span<const HandlerSlot> chain);

}  // namespace razi
