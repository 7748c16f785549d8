/*
 * Sends pictures made from the sender's avatar. Each command word maps to a service address built
 * from the sender's QQ number, and the picture is downloaded into a working file and posted. The
 * profile card is the exception: it is sent by address. A word that matches no branch sends
 * nothing.
 */
#include "content/avatar_effects.h"

#include "common/random.h"
#include "common/text.h"
#include "delivery/media.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "web/services.h"

namespace razi::content {
namespace {

std::string EffectUrl(std::string_view path_and_query) {
  return web::ServiceUrl(web::service::kAvatarEffects, path_and_query);
}

// The nickname inside the card address: characters that would end or split the query are
// escaped, everything else goes as it is.
std::string QueryText(std::string_view text) {
  // For example, "a b&c" becomes "a%20b%26c". Each escaped byte becomes "%" followed by two
  // upper-case hex digits of its value, while bytes from 0x80 up, as in GBK characters, pass
  // unchanged.
  std::string out;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    if (c == '&' || c == '#' || c == '%' || c == '+' || c == ' ' || c == '=' ||
        static_cast<unsigned char>(c) < 0x20) {
      out += '%';
      out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
      out += kHex[static_cast<unsigned char>(c) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

void SendDownloaded(const GroupMessage& msg, const std::string& url, std::string_view reply,
                    int count = delivery::kPictureFileCount, std::string_view extension = ".jpg") {
  delivery::SendPictureFile(
      msg.context, msg.group, std::string(reply),
      delivery::DownloadToWorkingFile(url, delivery::MediaKind::kPicture, count, extension));
}

}  // namespace

void SendAvatarEffect(const GroupMessage& msg, std::string_view word) {
  const std::string& qq = msg.user;
  if (word == "我的头像") {
    SendDownloaded(msg, AvatarUrl(qq), "客官你的头像如上！");
  } else if (word == "素描头像") {
    std::string notice = "正在制作素描头像请稍等...";
    // Only the sketch effect sends a waiting notice before its download.
    SendReply(msg.context, msg.group, notice);
    SendDownloaded(msg, EffectUrl("/api/avath/xian?qq=" + qq), "客官你的素描头像来咯！");
  } else if (word == "油画头像") {
    SendDownloaded(msg, EffectUrl("/api/avath/painting?qq=" + qq), "客官你的油画头像来咯！");
  } else if (word == "随机头像框") {
    SendDownloaded(msg, EffectUrl("/API/head/api.php?QQ=" + qq), "客官你的头像框来咯！");
  } else if (word == "重影头像") {
    SendDownloaded(msg, EffectUrl("/wz/tmtx.php?q=" + qq), "客官你的重影头像来咯！",
                   delivery::kGhostPictureFileCount, ".png");
  } else if (word == "个性资料卡") {
    // The card variant is drawn from 1 to 10 and chosen by its file name in the path; "?" is
    // stripped from the nickname before it is escaped.
    const std::string k = std::to_string(RandomInt(1, 10));
    const std::string name = QueryText(ReplaceAll(FetchQQNickname(qq), "?", ""));
    delivery::SendPictureByUrl(
        msg.context, msg.group, "你的个性资料卡来咯！",
        EffectUrl("/api/qq/qqcard_" + k + ".php?qq=" + qq + "&qid=9536955&name=" + name));
  }
}

}  // namespace razi::content
