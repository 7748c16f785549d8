// One composed avatar from downloaded bytes to the JPEG written to disk (the download itself is
// left out): decoding the template and the avatar, the circular crop, the layers, the JPEG.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "content/shipped_pictures.h"
#include "image/avatar_layouts.h"
#include "image/picture.h"
#include "platform/platform.h"

namespace {

using razi::image::AvatarLayout;

std::string ShippedBytes(std::string_view name) {
  for (const auto& p : razi::content::ShippedPictures())
    if (p.name == name) return std::string(p.bytes);
  return {};
}

// A 140 x 140 avatar as the avatar service sends it (JPEG).
std::string AvatarJpeg() {
  razi::image::Picture avatar(140, 140, 0xFF3080E0);
  for (int y = 0; y < 140; ++y)
    for (int x = 0; x < 140; ++x)
      avatar.rgba[(static_cast<std::size_t>(y) * 140 + static_cast<std::size_t>(x)) * 4] =
          static_cast<std::uint8_t>(x + y);
  return razi::image::EncodeJpeg(avatar);
}

void ComposeToFile(benchmark::State& state, AvatarLayout layout) {
  const auto& layout_plan = razi::image::Layout(layout);
  const std::string template_bytes = ShippedBytes(layout_plan.templates.front());
  const std::string avatar = AvatarJpeg();
  const std::string path =
      (std::filesystem::temp_directory_path() / "razi_picture_bench.jpg").string();
  for (auto _ : state) {
    const auto picture = razi::image::ComposeAvatar(layout, template_bytes, avatar, avatar);
    benchmark::DoNotOptimize(
        razi::platform::WriteFileAtomic(path, razi::image::EncodeJpeg(picture)));
  }
  std::filesystem::remove(path);
}

void BM_SaltedFish600(benchmark::State& state) { ComposeToFile(state, AvatarLayout::kSaltedFish); }
void BM_LuckyFrame400(benchmark::State& state) { ComposeToFile(state, AvatarLayout::kLucky); }
void BM_NewYearFrame443x466(benchmark::State& state) {
  ComposeToFile(state, AvatarLayout::kNewYear);
}

}  // namespace

BENCHMARK(BM_SaltedFish600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuckyFrame400)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NewYearFrame443x466)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
