#include "content/composed_avatars.h"

#include "common/random.h"
#include "common/text.h"
#include "content/command_match.h"
#include "delivery/media.h"
#include "host/host_api.h"
#include "host/plugin.h"
#include "pipeline/identity.h"
#include "pipeline/reply.h"
#include "platform/platform.h"
#include "web/http_client.h"

namespace razi::content {
namespace {

using image::AvatarLayout;

// A composed emote smaller than this could not have been saved.
constexpr std::uint64_t kSmallestPicture = 10;

std::string TemplateBytes(const image::LayoutSpec& layout_plan) {
  if (layout_plan.templates.empty()) return {};
  const auto pick = static_cast<std::size_t>(
      RandomInt(1, static_cast<std::int64_t>(layout_plan.templates.size())) - 1);
  auto bytes = platform::ReadWholeFile(MaterialFolder() + std::string(layout_plan.templates[pick]));
  return bytes ? std::move(*bytes) : std::string();
}

// The user a "咸鱼" message names: a mention, else a number of at least five digits; empty when
// there is none.
std::string NamedUser(const GroupMessage& msg, std::string_view word) {
  if (msg.text.size() < 10) return {};
  std::string named = DigitsOnly(HostApi::MentionedId(msg.text));
  if (named.size() < 5) named = DigitsOnly(RemoveEverywhere(msg.text, word));
  return named.size() < 5 ? std::string() : named;
}

struct Composed {
  std::string_view word;
  AvatarLayout layout;
  bool exact;       // exact word, else prefix
  bool size_check;  // emotes check the saved file's size
  std::string_view reply;
};

constexpr Composed kComposed[] = {
    {"好运头像", AvatarLayout::kLucky, true, false, "好运头像制作完成！"},
    {"国庆头像", AvatarLayout::kNationalDay, true, false, "国庆头像制作完成！"},
    {"新年头像", AvatarLayout::kNewYear, true, false, "新年头像制作完成！"},
    {"赞", AvatarLayout::kLike, false, true, "表情图制作完成！"},
    {"单身狗", AvatarLayout::kSingleDog, false, true, "表情图制作完成！"},
    {"咸鱼", AvatarLayout::kSaltedFish, false, true, "表情图制作完成！"},
};

}  // namespace

std::string MaterialFolder() {
  return DataDir() + "图片素材" + std::string(1, platform::kPathSeparator);
}

std::string ComposeAvatarFile(AvatarLayout layout, std::string_view qq,
                              std::string_view second_qq) {
  const std::string path = delivery::NewWorkingFilePath(delivery::MediaKind::kPicture);
  const image::LayoutSpec& layout_plan = image::Layout(layout);
  const std::string avatar = web::InetRequest(AvatarUrl(qq));
  std::string second;
  if (layout == AvatarLayout::kSaltedFish)
    second = second_qq.empty() || second_qq == qq ? avatar : web::InetRequest(AvatarUrl(second_qq));
  const image::Picture picture =
      image::ComposeAvatar(layout, TemplateBytes(layout_plan), avatar, second);
  const std::string jpeg = image::EncodeJpeg(picture);
  // A picture that could not be saved has no path; the emotes' size check reports it.
  return delivery::WriteWorkingFile(path, jpeg) ? path : std::string();
}

std::string SaveHistoryPicture(std::string_view gbk_text) {
  const std::string path = delivery::NewWorkingFilePath(delivery::MediaKind::kPicture);
  return delivery::WriteWorkingFile(path, image::EncodeJpeg(image::HistoryTextPicture(gbk_text)))
             ? path
             : std::string();
}

void SendComposedAvatar(const GroupMessage& msg, std::string_view word) {
  for (const Composed& c : kComposed) {
    if (c.word != word) continue;
    std::string path;
    if (c.exact) {
      path = ComposeAvatarFile(c.layout, msg.user);
    } else if (c.layout == AvatarLayout::kSaltedFish) {
      // The sender in the upper place, the named user (or the sender again) in the lower one.
      path = ComposeAvatarFile(c.layout, msg.user, NamedUser(msg, word));
    } else {
      path = ComposeAvatarFile(c.layout, TargetByRest(msg, word));
    }
    // A picture that could not be saved is reported by every command, never sent as a bare text.
    if (path.empty() || (c.size_check && platform::StatFile(path).size < kSmallestPicture)) {
      std::string failure =
          "本次表情制作遇到未知问题，请重新制作。如一直制作失败请联系开发者：1000000001";
      SendReply(msg.context, msg.group, failure);
      return;
    }
    delivery::SendPictureFile(msg.context, msg.group, std::string(c.reply), path);
    return;
  }
}

}  // namespace razi::content
