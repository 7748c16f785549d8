// Draws the pictures shipped with the plugin into a folder: the avatar frames (transparent where
// the avatar shows through), the emote backgrounds and the two game pictures.
//
//   razi-make-pictures OUTPUT_FOLDER FONT_FILE
//
// FONT_FILE is a TrueType font (or collection) with Chinese characters, for example the file
// `fc-match -f '%{file}' 'WenQuanYi Micro Hei'` names. The output is committed under
// assets/pictures/ and built into the plugin.
#include <cmath>
#include <cstdio>
#include <string>

#include "painter.h"

using namespace pictures;

namespace {

// Set once by main from the first argument before any drawing function runs. Path reads it for
// every output file.
std::string out_dir;

// All four channels are zero, so frames start fully transparent and every unpainted pixel lets the
// avatar show through.
const Rgba kClear{0, 0, 0, 0};
const Rgba kGold = Hex(0xF6C343);
const Rgba kDeepGold = Hex(0xC98A12);
const Rgba kRed = Hex(0xD7261E);
const Rgba kDarkRed = Hex(0x8E0E0A);
const Rgba kWhite = Hex(0xFFFFFF);
const Rgba kInk = Hex(0x3A2A1A);

// Joins the two parts with a forward slash, so a folder argument ending in a slash gives a doubled
// one.
std::string Path(const char* name) { return out_dir + "/" + name; }

// Prints one line per picture. A failed save is reported but does not stop the run or change
// main's exit status.
void Report(bool ok, const char* name) { std::printf("%s %s\n", ok ? "wrote" : "FAILED", name); }

// Gold that shines from the top.
std::function<Rgba(float, float)> GoldShine(float top, float bottom) {
  // Blends by height: t is 0 at top and 1 at bottom. For example, GoldShine(20, 390) at y 205
  // gives (205 - 20) / 370 = 0.5, an even mix.
  return [=](float, float y) { return Mix(Hex(0xFFE58A), kDeepGold, (y - top) / (bottom - top)); };
}

// The stem is filled first so the leaves cover its top. Four leaves sit at 45, 135, 225 and 315
// degrees, 0.38 s from the centre, and a small centre disc goes over them.
void Clover(Painter& p, float x, float y, float s) {
  const Rgba leaf = Hex(0x2FA84F);
  p.Fill(Capsule(x, y + s * 0.3f, x + s * 0.25f, y + s * 1.3f, s * 0.08f), Hex(0x1E7A36));
  for (int k = 0; k < 4; ++k) {
    float a = static_cast<float>(M_PI / 2 * k + M_PI / 4);
    p.Fill(Circle(x + std::cos(a) * s * 0.38f, y + std::sin(a) * s * 0.38f, s * 0.36f), leaf);
  }
  p.Fill(Circle(x, y, s * 0.12f), Hex(0x9BE07A));
}

// A four-point Star whose second size is 0.28 of the first.
void Sparkle(Painter& p, float x, float y, float s, Rgba c) {
  p.Fill(Star(x, y, s, s * 0.28f, 4), c);
}

// Later fills paint over earlier ones. The order is: cord, body, three translucent ribs, gold caps
// top and bottom, five tassel strands, and 福 last on top.
void Lantern(Painter& p, float x, float y, float s) {
  p.Fill(Capsule(x, y - s * 1.6f, x, y - s * 0.8f, 1.5f), kDeepGold);
  p.Fill(Ellipse(x, y, s * 0.9f, s * 0.75f), [=](float px, float) {
    // t is 0 on the vertical centre line and 1 at the body's horizontal edge, s times 0.9 away, so
    // the body darkens toward its sides.
    return Mix(Hex(0xF2473A), kDarkRed, std::fabs(px - x) / (s * 0.9f));
  });
  for (int k = -1; k <= 1; ++k)
    p.Fill(Ellipse(x + k * s * 0.3f, y, s * 0.08f, s * 0.72f), Hex(0xB5170F, 0.6f));
  p.Fill(Box(x - s * 0.4f, y - s * 0.85f, x + s * 0.4f, y - s * 0.65f, 3), kGold);
  p.Fill(Box(x - s * 0.4f, y + s * 0.65f, x + s * 0.4f, y + s * 0.85f, 3), kGold);
  for (int k = -2; k <= 2; ++k)
    p.Fill(Capsule(x + k * s * 0.08f, y + s * 0.85f, x + k * s * 0.1f, y + s * 1.5f, 1.6f), kGold);
  p.Text("福", x, y + s * 0.3f, s * 0.8f, kGold);
}

// Twelve rays 30 degrees apart run from 0.3 r out to r, each tipped with a dot at 1.15 r.
void Firework(Painter& p, float x, float y, float r, Rgba c) {
  for (int k = 0; k < 12; ++k) {
    float a = static_cast<float>(2 * M_PI * k / 12);
    p.Fill(Capsule(x + std::cos(a) * r * 0.3f, y + std::sin(a) * r * 0.3f, x + std::cos(a) * r,
                   y + std::sin(a) * r, 2.2f),
           c);
    p.Fill(Circle(x + std::cos(a) * r * 1.15f, y + std::sin(a) * r * 1.15f, 3), c);
  }
}

// ---- Frames: the avatar is drawn below them and shows through the transparent middle --------

void LuckyFrame() {
  // The avatar circle lies at (20, 25, 350, 350) and the frame at (2, -2, 390, 390) of a
  // 400 x 400 canvas: in this picture's pixels the avatar's centre is (198, 207), radius 179.
  Painter p(400, 400, kClear);
  const float cx = 198, cy = 207;
  // The wide ring takes the height gradient of the whole picture span. The red ring at 195 lies
  // just outside it and the pale one at 169 just inside.
  p.Fill(Ring(cx, cy, 182, 24), GoldShine(20, 390));
  p.Fill(Ring(cx, cy, 195, 4), kRed);
  p.Fill(Ring(cx, cy, 169, 3), Hex(0xFFF1B8));
  // 24 beads, 15 degrees apart on the wide ring's radius, alternate red and white by parity of k.
  for (int k = 0; k < 24; ++k) {
    float a = static_cast<float>(2 * M_PI * k / 24);
    p.Fill(Circle(cx + std::cos(a) * 182, cy + std::sin(a) * 182, 4), k % 2 ? kRed : kWhite);
  }
  Clover(p, 52, 52, 38);
  Clover(p, 350, 58, 30);
  Sparkle(p, 112, 22, 14, kGold);
  Sparkle(p, 300, 18, 11, kGold);
  Sparkle(p, 30, 300, 12, kGold);
  Sparkle(p, 375, 290, 15, kGold);
  // Cleared after the decorations so nothing drawn earlier covers the avatar. Radius 168 is inside
  // the avatar's 179, so the frame overlaps the avatar's rim.
  p.Clear(Circle(cx, cy, 168));
  // The banner is drawn after the clear, so it covers the lower part of the avatar. The dark box
  // is 4 pixels larger on each side than the gradient box, which leaves a dark border.
  p.Fill(Box(62, 334, 334, 392, 24), kDarkRed);
  p.Fill(Box(66, 338, 330, 388, 21),
         [](float, float y) { return Mix(Hex(0xF0453A), Hex(0xB3140E), (y - 338) / 50); });
  p.Text("好运连连", 198, 379, 44, Hex(0xFFE27A), kDarkRed, 2.5f);
  Report(p.SavePng(Path("好运头像1.png")), "好运头像1.png");
}

void NationalDayFrames() {
  {
    // A red ribbon along the bottom with stars and a greeting; a star corner at the top left.
    Painter p(400, 400, kClear);
    // Fill treats negative values as inside. edge - y is negative below a sine curve centred at y
    // 318, with amplitude 14 and one full period across the 400-pixel width.
    auto wave = [](float x, float y) {
      float edge = 318 + 14 * std::sin(x / 400 * 2 * static_cast<float>(M_PI) + 0.6f);
      return edge - y;  // inside below the edge
    };
    p.Fill(wave, [](float, float y) { return Mix(Hex(0xF23A2C), Hex(0xA50F0A), (y - 300) / 100); });
    p.Fill([&](float x, float y) { return std::fabs(wave(x, y) + 5) - 2.5f; }, kGold);
    p.Fill(Star(52, 362, 24, 9.5f, 5), Hex(0xFFDE00));
    p.Fill(Star(92, 340, 9, 3.6f, 5, 0.4f), Hex(0xFFDE00));
    p.Fill(Star(104, 360, 9, 3.6f, 5, 0.8f), Hex(0xFFDE00));
    p.Fill(Star(100, 382, 9, 3.6f, 5, 0.2f), Hex(0xFFDE00));
    p.Text("国庆快乐", 262, 378, 50, Hex(0xFFE27A), kDarkRed, 2.5f);
    p.Fill(Polygon({{0, 0}, {120, 0}, {0, 120}}),
           [](float x, float y) { return Mix(Hex(0xF23A2C), Hex(0xB3140E), (x + y) / 120); });
    p.Fill(Capsule(120, 0, 0, 120, 2.5f), kGold);
    p.Fill(Star(34, 34, 20, 8, 5), Hex(0xFFDE00));
    // Negative within 5 pixels of any canvas edge, giving a 5-pixel gold border on all four sides.
    // It is filled last so it lies on top.
    p.Fill(
        [](float x, float y) { return std::min(std::min(x, y), std::min(400 - x, 400 - y)) - 5; },
        kGold);
    Report(p.SavePng(Path("国庆头像2.png")), "国庆头像2.png");
  }
  {
    // A red quarter disc at the top right with the greeting, fireworks, lanterns of stars below.
    Painter p(400, 400, kClear);
    // Centred on the top-right corner, so only a quarter of the disc falls on the canvas. It is
    // shaded by distance from that corner: 0 at the corner, 1 at radius 150.
    p.Fill(Circle(400, 0, 150), [](float x, float y) {
      float d = std::sqrt((x - 400) * (x - 400) + y * y);
      return Mix(Hex(0xF5473A), Hex(0xA50F0A), d / 150);
    });
    p.Fill(Ring(400, 0, 150, 5), kGold);
    p.Fill(Ring(400, 0, 138, 2), kGold);
    p.Text("喜迎", 338, 52, 38, Hex(0xFFE27A), kDarkRed, 2);
    p.Text("国庆", 348, 102, 44, Hex(0xFFE27A), kDarkRed, 2);
    Firework(p, 60, 62, 34, Hex(0xFFD23F));
    Firework(p, 128, 40, 20, Hex(0xFF6B5A));
    p.Fill(Box(0, 352, 400, 400),
           [](float, float y) { return Mix(Hex(0xF23A2C), Hex(0xA50F0A), (y - 352) / 48); });
    p.Fill(Box(0, 352, 400, 357), kGold);
    // Nine stars 44 pixels apart, from x 24 to x 24 + 8 × 44 = 376.
    for (int k = 0; k < 9; ++k)
      p.Fill(Star(24 + k * 44.0f, 378, 11, 4.4f, 5, 0.15f * k), Hex(0xFFDE00));
    p.Fill(
        [](float x, float y) { return std::min(std::min(x, y), std::min(400 - x, 400 - y)) - 5; },
        kGold);
    Report(p.SavePng(Path("国庆头像3.png")), "国庆头像3.png");
  }
}

void NewYearFrame() {
  // 443 x 466; the avatar circle lies at (67, 78, 315, 315): centre (224.5, 235.5), radius 157.5.
  Painter p(443, 466, kClear);
  const float cx = 224.5f, cy = 235.5f;
  p.Fill(Ring(cx, cy, 170, 30), [=](float x, float y) {
    // t grows with distance from a point 60 pixels below the centre, divided by 260, so the ring
    // darkens away from that point.
    return Mix(Hex(0xF0453A), Hex(0xA50F0A), std::hypot(x - cx, y - cy - 60) / 260);
  });
  p.Fill(Ring(cx, cy, 185, 4), kGold);
  p.Fill(Ring(cx, cy, 155, 3), kGold);
  // 16 stars at 22.5-degree steps on radius 170, the ring's centre line.
  for (int k = 0; k < 16; ++k) {
    float a = static_cast<float>(2 * M_PI * k / 16);
    p.Fill(Star(cx + std::cos(a) * 170, cy + std::sin(a) * 170, 7, 2.8f, 5, a), kGold);
  }
  // Cleared to radius 154, inside the avatar's 157.5, so the inner gold ring at 155 covers the
  // avatar's rim. The lanterns and banners come afterwards and are not cleared.
  p.Clear(Circle(cx, cy, 154));
  Lantern(p, 44, 120, 34);
  Lantern(p, 399, 120, 34);
  // The dark box is 4 pixels larger on each side than the one over it, which leaves a border.
  p.Fill(Box(146, 22, 298, 78, 26), kDarkRed);
  p.Fill(Box(150, 26, 294, 74, 23), Hex(0xE3342A));
  p.Text("2024", cx, 67, 46, Hex(0xFFE27A), kDarkRed, 2);
  p.Fill(Box(88, 396, 361, 458, 28), kDarkRed);
  p.Fill(Box(92, 400, 357, 454, 25),
         [](float, float y) { return Mix(Hex(0xF0453A), Hex(0xB3140E), (y - 400) / 54); });
  p.Text("新年快乐", cx, 444, 46, Hex(0xFFE27A), kDarkRed, 2.5f);
  Report(p.SavePng(Path("2024新年头像1.png")), "2024新年头像1.png");
}

// ---- Emote backgrounds: the avatar is drawn on top of them --------------------------------

void ThumbsUp(Painter& p, float x, float y, float s, Rgba skin, Rgba line) {
  // Fist, thumb and cuff around (x, y), about 2.6 s high.
  auto thumb = Capsule(x - s * 0.35f, y - s * 0.2f, x - s * 0.1f, y - s * 1.25f, s * 0.3f);
  auto fist = Box(x - s * 0.75f, y - s * 0.35f, x + s * 0.75f, y + s * 0.95f, s * 0.3f);
  auto hand = Union(thumb, fist);
  // Filling the shape grown by 5 in the line colour, then the shape itself over it, leaves a
  // 5-pixel outline.
  p.Fill([&](float px, float py) { return hand(px, py) - 5; }, line);
  p.Fill(hand, skin);
  // Three finger creases at 0.3 s steps, starting 0.05 s below y.
  for (int k = 0; k < 3; ++k) {
    float fy = y + s * (0.05f + 0.3f * k);
    p.Fill(Capsule(x - s * 0.05f, fy, x + s * 0.6f, fy, 2.5f), line);
  }
  // The cuff sits to the left of the fist: a line-coloured box with a box 0.05 s smaller on each
  // side inside it.
  p.Fill(Box(x - s * 1.25f, y - s * 0.45f, x - s * 0.8f, y + s * 1.1f, 8), line);
  p.Fill(Box(x - s * 1.2f, y - s * 0.4f, x - s * 0.85f, y + s * 1.05f, 6), Hex(0x4A90E2));
}

void LikeBackgrounds() {
  // One entry per output file: the hex colours at the top and bottom of the vertical background
  // gradient, and the headline.
  struct Variant {
    const char* name;
    std::uint32_t top, bottom;
    const char* text;
  };
  const Variant variants[] = {
      {"点赞1.jpg", 0xFFE27A, 0xFF9F43, "赞！"},
      {"点赞2.jpg", 0xFFD1E3, 0xFF7EB3, "给你点赞"},
      {"点赞3.jpg", 0xCDEBFF, 0x5AA9F0, "点个赞"},
      {"点赞4.jpg", 0xDDF7C8, 0x6CC46A, "真棒！"},
  };
  // Counts variants so that each background's rays start 0.3 radians further round than the
  // previous one.
  int n = 0;
  for (const Variant& v : variants) {
    Painter p(500, 500, Hex(0xFFFFFF));
    p.Fill(Box(0, 0, 500, 500),
           [&](float, float y) { return Mix(Hex(v.top), Hex(v.bottom), y / 500); });
    // Ten translucent rays from (320, 290), 36 degrees apart. Each is a triangle spanning plus and
    // minus 0.13 radians out to length 420.
    for (int k = 0; k < 10; ++k) {
      float a = static_cast<float>(2 * M_PI * k / 10 + 0.3 * n);
      p.Fill(Polygon({{320, 290},
                      {320 + 420 * std::cos(a - 0.13f), 290 + 420 * std::sin(a - 0.13f)},
                      {320 + 420 * std::cos(a + 0.13f), 290 + 420 * std::sin(a + 0.13f)}}),
             Hex(0xFFFFFF, 0.22f));
    }
    ThumbsUp(p, 330, 300, 92, Hex(0xFFC83D), Hex(0x6B3E12));
    p.Text(v.text, 250, 112, 88, kWhite, Hex(0xC2410C), 5);
    // A white disc where the avatar goes, so it stands out.
    p.Fill(Circle(60, 280, 57), kWhite);
    p.Fill(Ring(60, 280, 57, 3), Hex(0xC2410C));
    Sparkle(p, 150, 220, 16, kWhite);
    Sparkle(p, 455, 180, 20, kWhite);
    Sparkle(p, 120, 420, 14, kWhite);
    Sparkle(p, 430, 450, 12, kWhite);
    p.Text("收下我的赞", 120, 380, 30, Hex(0x5A2A0A), kWhite, 2);
    // The canvas starts opaque and the avatar is drawn on top, so JPEG without transparency is
    // enough.
    Report(p.SaveJpeg(Path(v.name)), v.name);
    ++n;
  }
}

void SingleDog() {
  // 500 x 548; the avatar circle lies at (180, 97, 160, 159): the dog's face.
  Painter p(500, 548, Hex(0xDDEFFF));
  p.Fill(Box(0, 430, 500, 548), Hex(0xB9DDF7));
  const Rgba fur = Hex(0xD9A35B), dark = Hex(0x8A5A22), belly = Hex(0xF6E2C0);
  // The head centre is the middle of the avatar box: 180 + 160 / 2 = 260 and 97 + 159 / 2 = 176.5.
  // The face disc of radius 82 lies under the avatar.
  const float hx = 260, hy = 176.5f;
  // Tail, body, legs.
  p.Fill(Capsule(360, 360, 420, 300, 16), dark);
  p.Fill(Capsule(410, 305, 420, 270, 14), dark);
  p.Fill(Ellipse(hx, 350, 118, 105), fur);
  p.Fill(Ellipse(hx, 370, 62, 72), belly);
  p.Fill(Capsule(205, 380, 200, 452, 24), fur);
  p.Fill(Capsule(315, 380, 320, 452, 24), fur);
  p.Fill(Ellipse(198, 455, 32, 16), belly);
  p.Fill(Ellipse(322, 455, 32, 16), belly);
  // Ears behind the head, the head, the collar with its tag.
  p.Fill(Ellipse(178, 120, 34, 62), dark);
  p.Fill(Ellipse(342, 120, 34, 62), dark);
  p.Fill(Circle(hx, hy, 90), fur);
  p.Fill(Box(178, 258, 342, 278, 10), Hex(0xE23B3B));
  p.Fill(Circle(hx, 290, 14), kGold);
  p.Fill(Circle(hx, hy, 82), belly);
  // A lone heart broken in two.
  p.Fill(Union(Circle(88, 92, 20),
               Union(Circle(118, 92, 20), Polygon({{70, 100}, {136, 100}, {103, 140}}))),
         Hex(0xE23B3B));
  p.Fill(Polygon({{101, 70},
                  {110, 92},
                  {97, 108},
                  {108, 142},
                  {100, 142},
                  {89, 108},
                  {102, 92},
                  {94, 70}}),
         Hex(0xDDEFFF));
  p.Text("汪", 420, 110, 54, kInk, kWhite, 3);
  p.Text("单身狗", 250, 525, 72, kInk, kWhite, 4);
  Report(p.SaveJpeg(Path("单身狗.jpg")), "单身狗.jpg");
}

void Fish(Painter& p, float hx, float hy, bool belly_up) {
  // A salted fish lying with its head at (hx, hy), its body to the right.
  const Rgba body_top = Hex(0x9DB4C0), body_low = Hex(0xE8EEF0), line = Hex(0x5B707B);
  // The body's centre is 200 pixels right of the head, at the same height.
  const float bx = hx + 200, by = hy;
  auto body = Union(Ellipse(bx, by, 215, 72), Circle(hx, hy, 74));
  auto tail = Polygon({{bx + 190, by}, {bx + 285, by - 70}, {bx + 262, by}, {bx + 285, by + 70}});
  // The union of body and tail, grown by 4, is filled first in the outline colour, so an outline
  // remains around both.
  p.Fill([&](float x, float y) { return std::min(body(x, y), tail(x, y)) - 4; }, line);
  p.Fill(tail, Hex(0x8AA1AD));
  p.Fill(body, [=](float, float y) {
    // t runs from 0 to 1 across the body's height, from by - 72 to by + 72, and belly_up swaps the
    // gradient's ends.
    float t = (y - (by - 72)) / 144;
    return belly_up ? Mix(body_low, body_top, t) : Mix(body_top, body_low, t);
  });
  // With y pointing down, a positive sign puts the fin below the body when belly_up, and above it
  // otherwise.
  float fin = belly_up ? 1.0f : -1.0f;
  p.Fill(Polygon({{bx - 40, by + fin * 66}, {bx + 50, by + fin * 105}, {bx + 70, by + fin * 64}}),
         line);
  for (int k = 0; k < 5; ++k) {
    // Five scale arcs, 42 pixels apart. Intersecting each ring with sx - x, which is negative
    // right of sx, keeps only its right half.
    float sx = bx - 70 + k * 42.0f;
    p.Fill(Intersect(Ring(sx, by, 40, 3), [=](float x, float) { return sx - x; }), Hex(0x7D939E));
  }
  // Filled last in a flat colour: a head disc of radius 72, slightly larger than the 67.5 radius
  // of the avatar drawn on top.
  p.Fill(Circle(hx, hy, 72), body_top);
}

void SaltedFish() {
  // 600 x 600; the avatars lie at (82, 49, 135, 135) and (90, 357, 135, 135): the fish heads.
  Painter p(600, 600, Hex(0xFFF6D5));
  p.Fill(Circle(540, 60, 40), Hex(0xFFD25A));
  // Eight sun rays at 45-degree steps, running from radius 52 to radius 70.
  for (int k = 0; k < 8; ++k) {
    float a = static_cast<float>(2 * M_PI * k / 8);
    p.Fill(Capsule(540 + std::cos(a) * 52, 60 + std::sin(a) * 52, 540 + std::cos(a) * 70,
                   60 + std::sin(a) * 70, 4),
           Hex(0xFFD25A));
  }
  // Head centres come from the avatar boxes: 82 + 67.5 = 149.5 and 49 + 67.5 = 116.5. The second
  // is 90 + 67.5 and 357 + 67.5, and that fish lies belly up.
  Fish(p, 149.5f, 116.5f, false);
  Fish(p, 157.5f, 424.5f, true);
  p.Text("咸鱼躺平中", 300, 290, 60, kInk, kWhite, 4);
  p.Text("今天也不想翻身", 330, 580, 36, Hex(0x7A6A4A));
  Report(p.SaveJpeg(Path("咸鱼.jpg")), "咸鱼.jpg");
}

// ---- Game pictures ----------------------------------------------------------------------

void Meditation() {
  Painter a(240, 240, kWhite), b(240, 240, kWhite), c(240, 240, kWhite);
  Painter* frames[] = {&a, &b, &c};
  // The three frames run the same code and differ only in f: the halo rings grow 4 pixels per
  // frame, the glow 2, and the caption gains one dot, so the animation pulses.
  for (int f = 0; f < 3; ++f) {
    Painter& p = *frames[f];
    p.Fill(Box(0, 0, 240, 240), Hex(0x3A2766));
    p.Fill(Box(0, 200, 240, 240), Hex(0x2B1B4F));
    for (int k = 0; k < 3; ++k)
      p.Fill(Ring(120, 80, 40.0f + 12 * k + 4 * f, 3), Hex(0xFFE27A, 0.55f - 0.15f * k));
    p.Fill(Circle(120, 80, 36 + 2.0f * f), Hex(0xFFE9A0, 0.35f));
    const Rgba robe = Hex(0xE8803A), skin = Hex(0xF6D2B0);
    p.Fill(Ellipse(120, 186, 78, 24), Hex(0xB85A1E));
    p.Fill(Polygon({{120, 98}, {170, 180}, {70, 180}}), robe);
    p.Fill(Capsule(92, 140, 110, 172, 7), robe);
    p.Fill(Capsule(148, 140, 130, 172, 7), robe);
    p.Fill(Circle(120, 172, 10), skin);
    p.Fill(Circle(120, 80, 25), skin);
    p.Fill(Capsule(108, 82, 116, 82, 1.6f), kInk);
    p.Fill(Capsule(124, 82, 132, 82, 1.6f), kInk);
    p.Fill(Circle(120, 66, 3), Hex(0xD7261E));
    std::string dots(static_cast<std::size_t>(f + 1), '.');
    p.Text("打坐中" + dots, 120, 228, 22, Hex(0xFFE9A0));
  }
  Report(SaveGif(Path("打坐.gif"), {&a, &b, &c}, 40), "打坐.gif");
}

void WoodenFish() {
  Painter a(240, 240, kWhite), b(240, 240, kWhite), c(240, 240, kWhite);
  Painter* frames[] = {&a, &b, &c};
  for (int f = 0; f < 3; ++f) {
    Painter& p = *frames[f];
    p.Fill(Box(0, 0, 240, 240), Hex(0xFFF4DF));
    p.Fill(Box(0, 196, 240, 240), Hex(0xF2D9B0));
    p.Fill(Ellipse(112, 200, 88, 14), Hex(0xD9B98A));
    // The wooden fish: a round body with its slit and a small knob.
    p.Fill(Ellipse(110, 150, 82, 58), [](float x, float y) {
      return Mix(Hex(0xB8652A), Hex(0x6E3410), std::hypot(x - 90, y - 125) / 110);
    });
    p.Fill(Capsule(60, 162, 150, 170, 6), Hex(0x3E1A06));
    p.Fill(Circle(184, 126, 14), Hex(0x8A4418));
    p.Fill(Circle(82, 128, 5), Hex(0x3E1A06));
    // The mallet: raised, striking the top of the fish, raised again.
    const float px = 222, py = 150;
    // Frame 1 puts the mallet head at (128, 84), on the fish's top. Frames 0 and 2 hold it raised
    // at (168, 34). The handle always runs from the pivot at (222, 150).
    const float hx = f == 1 ? 128.0f : 168.0f, hy = f == 1 ? 84.0f : 34.0f;
    p.Fill(Capsule(px, py, hx, hy, 4.5f), Hex(0x7A4A1E));
    p.Fill(Ellipse(hx, hy, 18, 13), Hex(0xC98A4A));
    // The caption appears from frame 1 and sits higher and fainter in frame 2, at y 44 and opacity
    // 0.7, so it seems to float up.
    if (f >= 1) {
      p.Text("功德+1", 120, f == 1 ? 60 : 44, 30, Hex(0xD7261E, f == 1 ? 1.0f : 0.7f), kWhite, 2);
      Sparkle(p, 150, 112, 8, Hex(0xF6C343));
      Sparkle(p, 172, 98, 6, Hex(0xF6C343));
    }
  }
  Report(SaveGif(Path("敲木鱼.gif"), {&a, &b, &c}, 30), "敲木鱼.gif");
}

}  // namespace

// Returns 2 for a wrong argument count and 1 when the font cannot be loaded. The font must load
// before any picture, since each one draws text. The exit status is 0 even if a save failed, so
// the printed lines are the only failure report.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER FONT_FILE\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];
  if (!Painter::LoadFont(argv[2])) {
    std::fprintf(stderr, "not a usable font: %s\n", argv[2]);
    return 1;
  }
  // Each call writes its own files, so the order only affects the order of the printed lines.
  LuckyFrame();
  NationalDayFrames();
  NewYearFrame();
  LikeBackgrounds();
  SingleDog();
  SaltedFish();
  Meditation();
  WoodenFish();
  return 0;
}
