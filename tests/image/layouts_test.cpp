// The six layouts with the pictures the plugin ships: the avatar shows through each frame's
// middle and sits on top of each emote background; the game pictures decode.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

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

// The layouts as the commands are described: canvas size, template files, avatar rectangles.
struct Rect {
  double x, y, width, height;
};
struct DescribedLayout {
  AvatarLayout layout;
  int width, height;
  std::vector<std::string> templates;
  std::vector<Rect> avatars;
  bool round = true;  // the avatar is cut to a circle
};

TEST(ShippedLayouts, TheAvatarShowsInItsPlaceAndTheTemplateAroundIt) {
  const auto files = Shipped();
  const std::string avatar = EncodePng(Picture(140, 140, kGreen));
  const DescribedLayout described[] = {
      {AvatarLayout::kLucky, 400, 400, {"好运头像1.png"}, {{20, 25, 350, 350}}},
      {AvatarLayout::kNationalDay,
       400,
       400,
       {"国庆头像2.png", "国庆头像3.png"},
       {{20, 20, 380, 380}},
       false},
      {AvatarLayout::kNewYear, 443, 466, {"2024新年头像1.png"}, {{67, 78, 315, 315}}},
      {AvatarLayout::kLike,
       500,
       500,
       {"点赞1.jpg", "点赞2.jpg", "点赞3.jpg", "点赞4.jpg"},
       {{10, 230, 100, 100}}},
      {AvatarLayout::kSingleDog, 500, 548, {"单身狗.jpg"}, {{180, 97, 160, 159}}},
      {AvatarLayout::kSaltedFish,
       600,
       600,
       {"咸鱼.jpg"},
       {{82, 49, 135, 135}, {90, 357, 135, 135}}},
  };
  for (const DescribedLayout& d : described) {
    for (const std::string& name : d.templates) {
      SCOPED_TRACE(name);
      auto it = files.find(name);
      ASSERT_NE(it, files.end()) << "shipped";
      const Picture out = ComposeAvatar(d.layout, it->second, avatar, avatar);
      ASSERT_EQ(out.width, d.width);
      ASSERT_EQ(out.height, d.height);
      for (const Rect& place : d.avatars) {
        const int cx = static_cast<int>(place.x + place.width / 2);
        const int cy = static_cast<int>(place.y + place.height / 2);
        EXPECT_TRUE(IsGreen(out.Pixel(cx, cy))) << "avatar centre " << cx << "," << cy;
        EXPECT_TRUE(IsGreen(out.Pixel(cx, static_cast<int>(place.y + place.height * 0.3))))
            << "upper middle of the avatar";
        // A round avatar leaves its rectangle's corner to the template or the white canvas.
        if (d.round) {
          EXPECT_FALSE(
              IsGreen(out.Pixel(static_cast<int>(place.x + 3), static_cast<int>(place.y + 3))))
              << "corner " << place.x << "," << place.y;
        }
      }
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
