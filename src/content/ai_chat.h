// The chat answer for messages that begin with "*", from the chat-bot service. Its credentials
// are settings of "机器设置.ini", section "AI聊天": "appid" and "userid" (32 lower-case
// hexadecimal digits each, no built-in values). Without them no request is made and the answer
// is empty, as when the service is unreachable.
#pragma once

#include <string>
#include <string_view>

namespace razi::content {

inline constexpr std::string_view kChatSection = "AI聊天";

// The service's answer to the message with every "*" removed; the request example when nothing
// is left.
std::string ChatReply(std::string_view message);

// The answer sent privately to a user (the private "*" command).
void SendPrivateChatAnswer(const std::string& context, const std::string& user,
                           std::string_view message);

}  // namespace razi::content
