/*
 * Builds the inputs of the composed-avatar test and checks its output. Plain fills an opaque
 * one-colour RGBA buffer, which Png and Jpeg encode through stb's writers into strings via
 * Collect. FramePng clears alpha wherever a template pixel maps onto the hole in canvas
 * coordinates. CompositionCases lists the expected probe colours per command. CheckComposition
 * decodes the saved picture to RGB, compares its size, then tests each probe with Near.
 */
#include "composition_check.h"

#include <cstdio>
#include <cstdlib>

// The stb coders with internal linkage: this file must not clash with the plugin's own copy
// when both are linked into one test program.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-align"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wnull-dereference"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_JPEG
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#define STBI_NO_THREAD_LOCALS  // no thread-local storage in the DLL: nothing to tear down at exit
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace razi::sim {
namespace {

// Canvas-space rectangle: top-left x, y, then width and height, in doubles so scaled frame
// placements stay exact.
struct Rect {
  double x, y, w, h;
};

// stb write callback. The context must point at a std::string, and each chunk is appended, so the
// string holds the whole file once the write call returns.
void Collect(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                             static_cast<std::size_t>(size));
}

// Channels come from 0xRRGGBB, so kAvatarColour 0x20C040 gives bytes 0x20, 0xC0, 0x40 and alpha
// 255. The size is computed in size_t so w*h*4 cannot overflow int.
std::vector<unsigned char> Plain(int w, int h, std::uint32_t rgb) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<unsigned char>(rgb >> 16);
    px[i + 1] = static_cast<unsigned char>(rgb >> 8);
    px[i + 2] = static_cast<unsigned char>(rgb);
    px[i + 3] = 255;
  }
  return px;
}

std::string Png(const std::vector<unsigned char>& px, int w, int h) {
  std::string out;
  // Rows are packed, so the stride is w*4 bytes for four channels.
  stbi_write_png_to_func(Collect, &out, w, h, 4, px.data(), w * 4);
  return out;
}

std::string Jpeg(int w, int h, std::uint32_t rgb) {
  auto px = Plain(w, h, rgb);
  std::string out;
  // Quality 95 keeps the flat colour within Near's tolerance after decoding.
  stbi_write_jpg_to_func(Collect, &out, w, h, 4, px.data(), 95);
  return out;
}

// A frame template of w x h, drawn at `at` on the canvas, transparent over the avatar's
// rectangle `hole` (canvas coordinates).
std::string FramePng(int w, int h, Rect at, Rect hole) {
  auto px = Plain(w, h, kTemplateColour);
  // sx and sy are template pixels per canvas unit. For the first frame 400/390 ≈ 1.0256, so pixel
  // x=18 maps to cx = 2 + 18.5/1.0256 ≈ 20.04, making it the first column inside a hole starting
  // at 20.
  const double sx = w / at.w, sy = h / at.h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double cx = at.x + (x + 0.5) / sx, cy = at.y + (y + 0.5) / sy;
      // Half-open test: the hole's left and top edges are inside, its right and bottom edges are
      // not. Only alpha is cleared; the colour bytes stay.
      if (cx >= hole.x && cx < hole.x + hole.w && cy >= hole.y && cy < hole.y + hole.h)
        px[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
            static_cast<std::size_t>(x)) *
               4 +
           3] = 0;
    }
  return Png(px, w, h);
}

bool Near(std::uint32_t a, std::uint32_t b) {
  // Shifts 0, 8 and 16 compare blue, green and red; bits above 23 are ignored. 0x2050D0 against
  // 0x3050D0 differs by 16 in red and counts as near.
  for (int shift = 0; shift <= 16; shift += 8) {
    int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > 48) return false;
  }
  return true;
}

}  // namespace

std::string PlainAvatarPng() { return Png(Plain(140, 140, kAvatarColour), 140, 140); }

std::vector<std::pair<std::string, std::string>> PlainTemplates() {
  // Frames are PNG so the hole can be transparent; the emote templates are opaque JPEGs.
  return {
      {"好运头像1.png", FramePng(400, 400, {2, -2, 390, 390}, {20, 25, 350, 350})},
      {"国庆头像2.png", FramePng(400, 400, {0, 0, 400, 400}, {20, 20, 380, 380})},
      {"国庆头像3.png", FramePng(400, 400, {0, 0, 400, 400}, {20, 20, 380, 380})},
      {"2024新年头像1.png", FramePng(443, 466, {0, 0, 443, 466}, {67, 78, 315, 315})},
      {"点赞1.jpg", Jpeg(500, 500, kTemplateColour)},
      {"点赞2.jpg", Jpeg(500, 500, kTemplateColour)},
      {"点赞3.jpg", Jpeg(500, 500, kTemplateColour)},
      {"点赞4.jpg", Jpeg(500, 500, kTemplateColour)},
      {"单身狗.jpg", Jpeg(500, 548, kTemplateColour)},
      {"咸鱼.jpg", Jpeg(600, 600, kTemplateColour)},
  };
}

std::vector<CompositionCase> CompositionCases(bool present) {
  // Below a frame's avatar lies the white canvas; below an emote's avatar lies its template.
  const std::uint32_t outside = present ? kTemplateColour : kWhite;
  // Without templates every probe outside the avatar expects white. Avatar-colour probes and frame
  // circle-corner probes do not depend on the flag.
  const std::uint32_t under_emote = present ? kTemplateColour : kWhite;
  return {
      {"好运头像",
       400,
       400,
       {{195, 200, kAvatarColour, "avatar centre"},
        {28, 33, kWhite, "circle corner shows the canvas"},
        {10, 10, outside, "outside the avatar"},
        {381, 380, outside, "outside the avatar, bottom right"}}},
      {"国庆头像",
       400,
       400,
       {{210, 210, kAvatarColour, "avatar centre"},
        {28, 28, kAvatarColour, "square avatar reaches its corner"},
        {8, 8, outside, "outside the avatar"}}},
      {"新年头像",
       443,
       466,
       {{224, 235, kAvatarColour, "avatar centre"},
        {75, 86, kWhite, "circle corner shows the canvas"},
        {30, 30, outside, "outside the avatar"}}},
      {"赞",
       500,
       500,
       {{60, 280, kAvatarColour, "avatar centre"},
        {18, 238, under_emote, "circle corner shows the template"},
        {300, 100, under_emote, "outside the avatar"}}},
      {"单身狗",
       500,
       548,
       {{260, 176, kAvatarColour, "avatar centre"},
        {188, 105, under_emote, "circle corner shows the template"},
        {50, 50, under_emote, "outside the avatar"}}},
      {"咸鱼",
       600,
       600,
       {{149, 116, kAvatarColour, "upper avatar centre"},
        {157, 424, kAvatarColour, "lower avatar centre"},
        {90, 57, under_emote, "upper circle corner shows the template"},
        {98, 365, under_emote, "lower circle corner shows the template"},
        {400, 300, under_emote, "outside the avatars"}}},
  };
}

std::string CheckComposition(const CompositionCase& c, const std::string& jpeg) {
  int w = 0, h = 0, n = 0;
  // Asking for 3 components yields packed RGB whatever the file holds; n only receives the file's
  // own channel count.
  unsigned char* px = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                            static_cast<int>(jpeg.size()), &w, &h, &n, 3);
  if (px == nullptr) return "the picture cannot be decoded";
  std::string problems;
  // On a size mismatch the probes are skipped, since their offsets assume the case's dimensions.
  if (w != c.width || h != c.height) {
    problems += "size " + std::to_string(w) + "x" + std::to_string(h) + "; ";
  } else {
    for (const Probe& p : c.probes) {
      // Nothing bounds-checks the probe, so every probe must lie inside the case's width and
      // height.
      const unsigned char* q = px + (static_cast<std::size_t>(p.y) * static_cast<std::size_t>(w) +
                                     static_cast<std::size_t>(p.x)) *
                                        3;
      // Packs the pixel as 0xRRGGBB to match Probe::rgb.
      const std::uint32_t got = (std::uint32_t{q[0]} << 16) | (std::uint32_t{q[1]} << 8) | q[2];
      if (!Near(got, p.rgb)) {
        char line[160];
        std::snprintf(line, sizeof line, "%s at (%d, %d): %06X, expected %06X; ", p.what, p.x, p.y,
                      static_cast<unsigned>(got), static_cast<unsigned>(p.rgb));
        problems += line;
      }
    }
  }
  stbi_image_free(px);
  // Empty when everything held; otherwise each failure ends in "; ".
  return problems;
}

}  // namespace razi::sim
