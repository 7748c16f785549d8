/*
 * Sends interaction emotes by address. The command word picks a path on the emotes service and the
 * target's QQ number is appended; "牵" needs both the sender's number and a second one.
 */
#include "content/interaction_emotes.h"

#include "common/text.h"
#include "content/command_match.h"
#include "delivery/media.h"
#include "pipeline/reply.h"
#include "web/services.h"

namespace razi::content {
namespace {

struct Emote {
  std::string_view word;
  std::string_view path;  // the target's number follows directly
};

constexpr Emote kEmotes[] = {
    {"吃", "/api/qq/face_bite.php?qq="}, {"捣", "/API/Face_Pound?QQ="},
    {"咬", "/API/Face_Suck/?QQ="},       {"摸", "/API/Face_Petpet?QQ="},
    {"冰淇淋", "/API/IceCream/"},        {"亲", "/api/kiss?qq="},
};

void Send(const GroupMessage& msg, const std::string& path) {
  delivery::SendPictureByUrl(msg.context, msg.group, "表情来咯",
                             web::ServiceUrl(web::service::kEmotes, path));
}

}  // namespace

void SendInteractionEmote(const GroupMessage& msg, std::string_view word) {
  if (word == "牵") {
    // The digits of the whole message must number at least five, so "牵12" gets only the prompt.
    const std::string other = DigitsOnly(msg.text);
    if (other.size() < 5) {
      std::string prompt = "请加上被牵人QQ\r\n例如：牵123456";
      SendReply(msg.context, msg.group, prompt);
      return;
    }
    Send(msg, "/api/qqbqb/qian/qian.php?qq1=" + msg.user + "&qq2=" + other);
    return;
  }
  for (const Emote& e : kEmotes)
    if (e.word == word) Send(msg, std::string(e.path) + TargetByDigits(msg));
}

}  // namespace razi::content
