// The six layouts with the pictures the plugin ships: the avatar shows through each frame's
// middle and sits on top of each emote background; the game pictures decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "content/shipped_pictures.h"
#include "image/avatar_layouts.h"
#include "image/picture.h"

namespace razi::image {
namespace {

constexpr std::uint32_t kGreen = 0xFF20C040;

std::map<std::string, std::string> Shipped() {
  std::map<std::string, std::string> files;
  for (const auto& p : content::ShippedPictures())
    files[std::string(p.name)] = std::string(p.bytes);
  return files;
}

bool IsGreen(std::uint32_t c) {
  return std::abs(static_cast<int>((c >> 16) & 0xFF) - 0x20) < 12 &&
         std::abs(static_cast<int>((c >> 8) & 0xFF) - 0xC0) < 12 &&
         std::abs(static_cast<int>(c & 0xFF) - 0x40) < 12;
}

TEST(ShippedLayouts, TheAvatarShowsInItsPlaceAndTheTemplateAroundIt) {
  const auto files = Shipped();
  const std::string avatar = EncodePng(Picture(140, 140, kGreen));
  const AvatarLayout layouts[] = {AvatarLayout::kLucky,     AvatarLayout::kNationalDay,
                                  AvatarLayout::kNewYear,   AvatarLayout::kLike,
                                  AvatarLayout::kSingleDog, AvatarLayout::kSaltedFish};
  for (AvatarLayout layout : layouts) {
    const LayoutSpec& layout_plan = Layout(layout);
    for (std::string_view name : layout_plan.templates) {
      SCOPED_TRACE(std::string(name));
      auto it = files.find(std::string(name));
      ASSERT_NE(it, files.end()) << "shipped";
      const Picture out = ComposeAvatar(layout, it->second, avatar, avatar);
      ASSERT_EQ(out.width, layout_plan.width);
      ASSERT_EQ(out.height, layout_plan.height);
      int avatar_places = 0;
      for (const LayoutLayer& layer : layout_plan.layers) {
        if (layer.kind == LayoutLayer::kTemplate) continue;
        ++avatar_places;
        const int cx = static_cast<int>(layer.x + layer.width / 2);
        const int cy = static_cast<int>(layer.y + layer.height / 2);
        EXPECT_TRUE(IsGreen(out.Pixel(cx, cy))) << "avatar centre " << cx << "," << cy;
        EXPECT_TRUE(IsGreen(out.Pixel(cx, static_cast<int>(layer.y + layer.height * 0.3))))
            << "upper middle of the avatar";
      }
      EXPECT_GE(avatar_places, 1);
      // The template draws something of its own outside the avatar.
      int drawn = 0;
      for (int y = 0; y < out.height; y += 2)
        for (int x = 0; x < out.width; x += 2) {
          const std::uint32_t c = out.Pixel(x, y) & 0xFFFFFF;
          drawn += c != 0xFFFFFF && !IsGreen(c);
        }
      EXPECT_GT(drawn, 2000);
    }
  }
}

TEST(ShippedLayouts, TheGamePicturesAreGifs) {
  const auto files = Shipped();
  for (const char* name : {"打坐.gif", "敲木鱼.gif"}) {
    auto it = files.find(name);
    ASSERT_NE(it, files.end()) << name;
    EXPECT_EQ(it->second.substr(0, 6), "GIF89a");
    auto first = DecodePicture(it->second);
    ASSERT_TRUE(first) << name;
    EXPECT_EQ(first->width, 240);
  }
  EXPECT_EQ(files.size(), 12u);
}

}  // namespace
}  // namespace razi::image
