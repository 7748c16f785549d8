/*
 * Builds the six fixed avatar layouts as function-local statics and draws one of them.
 * ComposeAvatar looks up the layout and decodes both avatars once. It then paints each layer in
 * list order onto a white canvas of the layout's size, so later layers cover earlier ones. A layer
 * whose avatar failed to decode is skipped, leaving what lies beneath. HistoryTextPicture uses the
 * same canvas for one block of text.
 */
#include "image/avatar_layouts.h"

#include "image/canvas.h"

#include <utility>

namespace razi::image {

// The statics are built on the first call and live for the program, so the returned reference
// stays valid. ComposeAvatar uses only the size and layers; nothing here chooses among a layout's
// several template names.
const LayoutSpec& Layout(AvatarLayout layout) {
  using L = LayoutLayer;
  static const LayoutSpec kLucky{
      400,
      400,
      {"好运头像1.png"},
      {{L::kCircleAvatar, 20, 25, 350, 350}, {L::kTemplate, 2, -2, 390, 390}}};
  static const LayoutSpec kNationalDay{
      400,
      400,
      {"国庆头像2.png", "国庆头像3.png"},
      {{L::kAvatar, 20, 20, 380, 380}, {L::kTemplate, 0, 0, 400, 400}}};
  static const LayoutSpec kNewYear{
      443,
      466,
      {"2024新年头像1.png"},
      {{L::kCircleAvatar, 67, 78, 315, 315}, {L::kTemplate, 0, 0, 443, 466}}};
  static const LayoutSpec kLike{
      500,
      500,
      {"点赞1.jpg", "点赞2.jpg", "点赞3.jpg", "点赞4.jpg"},
      {{L::kTemplate, 0, 0, 500, 500}, {L::kCircleAvatar, 10, 230, 100, 100}}};
  static const LayoutSpec kSingleDog{
      500,
      548,
      {"单身狗.jpg"},
      {{L::kTemplate, 0, 0, 500, 548}, {L::kCircleAvatar, 180, 97, 160, 159}}};
  static const LayoutSpec kSaltedFish{600,
                                      600,
                                      {"咸鱼.jpg"},
                                      {{L::kTemplate, 0, 0, 600, 600},
                                       {L::kCircleAvatar, 82, 49, 135, 135},
                                       {L::kSecondCircleAvatar, 90, 357, 135, 135}}};
  switch (layout) {
    case AvatarLayout::kLucky:
      return kLucky;
    case AvatarLayout::kNationalDay:
      return kNationalDay;
    case AvatarLayout::kNewYear:
      return kNewYear;
    case AvatarLayout::kLike:
      return kLike;
    case AvatarLayout::kSingleDog:
      return kSingleDog;
    case AvatarLayout::kSaltedFish:
      // kSaltedFish, and any value outside the enumeration, falls through to the last return.
      break;
  }
  return kSaltedFish;
}

Picture ComposeAvatar(AvatarLayout layout, std::string_view template_bytes,
                      std::string_view avatar_bytes, std::string_view second_avatar_bytes) {
  const LayoutSpec& layout_plan = Layout(layout);
  Canvas canvas(layout_plan.width, layout_plan.height, 0xFFFFFF);
  canvas.SetTextBackgroundTransparent(true);
  const auto avatar = DecodePicture(avatar_bytes);
  const auto second = DecodePicture(second_avatar_bytes);
  for (const LayoutLayer& layer : layout_plan.layers) {
    switch (layer.kind) {
      case LayoutLayer::kTemplate:
        canvas.DrawEncoded(template_bytes, layer.x, layer.y, layer.width, layer.height);
        break;
      case LayoutLayer::kAvatar:
        if (avatar) canvas.DrawPicture(*avatar, layer.x, layer.y, layer.width, layer.height);
        break;
      case LayoutLayer::kCircleAvatar:
        if (avatar)
          canvas.DrawPicture(CircleCrop(*avatar), layer.x, layer.y, layer.width, layer.height);
        break;
      case LayoutLayer::kSecondCircleAvatar:
        if (second)
          canvas.DrawPicture(CircleCrop(*second), layer.x, layer.y, layer.width, layer.height);
        break;
    }
  }
  // TakePicture needs an rvalue, so the canvas is finished here and its pixels come back with
  // straight alpha.
  return std::move(canvas).TakePicture();
}

Picture HistoryTextPicture(std::string_view gbk_text) {
  Canvas canvas(600, 700, 0xFFFFFF);
  canvas.SetTextBackgroundTransparent(true);
  canvas.SetFont("微软雅黑", 21);
  canvas.DrawText(20, 30, gbk_text);
  return std::move(canvas).TakePicture();
}

}  // namespace razi::image
