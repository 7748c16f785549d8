/*
 * Renders pictures into a float RGBA buffer and writes them out as PNG, JPEG or looping GIF.
 * Shapes are closures that return a signed distance. Fill and Clear turn that distance at each
 * pixel centre into a 0..1 coverage, and Blend composites colour over the buffer with straight
 * alpha. Text uses one process-wide font, which LoadFont must set up before Text draws anything.
 * SaveGif builds one 256-colour palette shared by all frames, maps every pixel to it, and
 * LZW-packs each frame.
 */
#include "painter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <unordered_map>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace pictures {
namespace {

// Must outlive the font info, because stb_truetype reads glyph data straight from this buffer;
// every Painter shares it.
std::vector<unsigned char> font_bytes;
stbtt_fontinfo font;
// Set by LoadFont; Text draws nothing while it is false.
bool font_ready = false;

float Length(float x, float y) { return std::sqrt(x * x + y * y); }

// Reads the sequence length from the lead byte, masks off the length bits and appends six bits per
// continuation byte. For example, C3 A9 gives len 2 and 0xC3 & 0x1F = 3, then (3<<6)|0x29 = 0xE9.
// A sequence cut short at the end of the string yields only the bits read so far.
std::vector<std::uint32_t> DecodeUtf8(const std::string& s) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    std::uint32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len && i + k < s.size(); ++k) cp = (cp << 6) | (s[i + k] & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

}  // namespace

// Unpacks 0xRRGGBB into 0..1 channels; for example, 0xFF8000 gives r=1, g≈0.502, b=0.
Rgba Hex(std::uint32_t rgb, float alpha) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f,
          alpha};
}

// Blends all four channels linearly; t is clamped, so values outside 0..1 return a or b.
Rgba Mix(Rgba a, Rgba b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

Shape Circle(float cx, float cy, float r) {
  return [=](float x, float y) { return Length(x - cx, y - cy) - r; };
}

// Divides the implicit value f-1 by the length of its gradient, which approximates distance near
// the edge. At the centre the gradient vanishes, so it returns minus the smaller radius rather
// than divide by zero.
Shape Ellipse(float cx, float cy, float rx, float ry) {
  return [=](float x, float y) {
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float f = nx * nx + ny * ny;
    float g = 2.0f * std::sqrt(nx * nx / (rx * rx) + ny * ny / (ry * ry));
    return g < 1e-6f ? -std::min(rx, ry) : (f - 1.0f) / g;
  };
}

// The half-size is shrunk by radius and q is how far the point lies past those half extents on
// each axis. Outside points take the length of the positive parts of q, inside points the larger
// negative component, and subtracting radius rounds the corners. For example, box 0..10 with
// radius 0 and point (12,5): qx=2, qy=-5, so the distance is 2.
Shape Box(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    float cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    float hx = (x1 - x0) / 2 - radius, hy = (y1 - y0) / 2 - radius;
    float qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return Length(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) -
           radius;
  };
}

// Projects the point onto segment AB, clamping h to 0..1 so the ends round off, then subtracts r
// from the distance to that nearest point.
Shape Capsule(float ax, float ay, float bx, float by, float r) {
  return [=](float x, float y) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float h = std::clamp((px * dx + py * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return Length(px - dx * h, py - dy * h) - r;
  };
}

// Combines the distance to the nearest edge with an even-odd crossing test. Each edge that
// straddles the point's y and crosses to its right flips inside. j starts at the last vertex, so
// the closing edge is included.
Shape Polygon(std::vector<std::pair<float, float>> pts) {
  return [pts](float x, float y) {
    float d = 1e30f;
    bool inside = false;
    for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      auto [xi, yi] = pts[i];
      auto [xj, yj] = pts[j];
      float ex = xj - xi, ey = yj - yi, wx = x - xi, wy = y - yi;
      float h = std::clamp((wx * ex + wy * ey) / (ex * ex + ey * ey), 0.0f, 1.0f);
      d = std::min(d, Length(wx - ex * h, wy - ey * h));
      if (((yi > y) != (yj > y)) && (x < (xj - xi) * (y - yi) / (yj - yi) + xi)) inside = !inside;
    }
    return inside ? -d : d;
  };
}

// Alternates outer and inner radius over 2*tips vertices spaced π/tips apart; the first tip points
// straight up, then rotates by turn. For example, tips=5 gives 10 vertices 36° apart.
Shape Star(float cx, float cy, float outer, float inner, int tips, float turn) {
  std::vector<std::pair<float, float>> pts;
  for (int i = 0; i < tips * 2; ++i) {
    float angle = turn + static_cast<float>(M_PI) * i / tips - static_cast<float>(M_PI) / 2;
    float r = i % 2 == 0 ? outer : inner;
    pts.emplace_back(cx + r * std::cos(angle), cy + r * std::sin(angle));
  }
  return Polygon(pts);
}

// A band of the given width centred on the circle of radius r: the distance to that circle minus
// half the width.
Shape Ring(float cx, float cy, float r, float width) {
  return [=](float x, float y) { return std::fabs(Length(x - cx, y - cy) - r) - width / 2; };
}

// Union takes the min of the two distances, Intersect the max, and Minus takes the max with the
// second shape negated. Both shapes are captured by value in the closure.
Shape Union(Shape a, Shape b) {
  return [=](float x, float y) { return std::min(a(x, y), b(x, y)); };
}
Shape Minus(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}
Shape Intersect(Shape a, Shape b) {
  return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

// The buffer holds w*h pixels row by row, four floats each, all filled with the background.
Painter::Painter(int w, int h, Rgba bg) : w_(w), h_(h), p_(static_cast<std::size_t>(w) * h * 4) {
  for (std::size_t i = 0; i < p_.size(); i += 4) {
    p_[i] = bg.r;
    p_[i + 1] = bg.g;
    p_[i + 2] = bg.b;
    p_[i + 3] = bg.a;
  }
}

// Straight-alpha "over": coverage scales the source alpha, the output alpha is a + da(1-a), and
// the colour is the alpha-weighted sum divided back by that alpha. For example, half-covered
// opaque white over opaque black gives alpha 1 and colour 0.5. Pixels off the canvas are ignored,
// so shapes may extend past the edges.
void Painter::Blend(int x, int y, Rgba c, float cover) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  float a = c.a * cover;
  if (a <= 0) return;
  float* d = &p_[(static_cast<std::size_t>(y) * w_ + x) * 4];
  float out_a = a + d[3] * (1 - a);
  if (out_a <= 0) return;
  d[0] = (c.r * a + d[0] * d[3] * (1 - a)) / out_a;
  d[1] = (c.g * a + d[1] * d[3] * (1 - a)) / out_a;
  d[2] = (c.b * a + d[2] * d[3] * (1 - a)) / out_a;
  d[3] = out_a;
}

void Painter::Fill(const Shape& shape, Rgba colour) {
  Fill(shape, [colour](float, float) { return colour; });
}

void Painter::Fill(const Shape& shape, const std::function<Rgba(float, float)>& colour) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float cx = x + 0.5f, cy = y + 0.5f;
      // Coverage ramps linearly over one pixel: a distance of -0.5 or less is full and +0.5 or
      // more is none; a distance of 0.2 gives 0.3.
      float cover = std::clamp(0.5f - shape(cx, cy), 0.0f, 1.0f);
      // The colour function is sampled at the pixel centre, and only for covered pixels.
      if (cover > 0) Blend(x, y, colour(cx, cy), cover);
    }
}

// Scales only alpha by (1-cover) and leaves RGB alone, so covered pixels become transparent and
// edge pixels partly so.
void Painter::Clear(const Shape& shape) {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      float cover = std::clamp(0.5f - shape(x + 0.5f, y + 0.5f), 0.0f, 1.0f);
      p_[(static_cast<std::size_t>(y) * w_ + x) * 4 + 3] *= 1 - cover;
    }
}

// Reads the whole file into the shared buffer and initialises the first font in it; an unreadable
// or empty file returns false.
bool Painter::LoadFont(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  font_bytes.assign(std::istreambuf_iterator<char>(in), {});
  if (font_bytes.empty()) return false;
  font_ready = stbtt_InitFont(&font, font_bytes.data(),
                              stbtt_GetFontOffsetForIndex(font_bytes.data(), 0)) != 0;
  return font_ready;
}

void Painter::Text(const std::string& utf8, float cx, float baseline, float size, Rgba colour,
                   Rgba outline, float outline_width) {
  if (!font_ready) return;
  // Measures the summed advances of all code points first, so that draw can start the pen at cx
  // minus half the width.
  float scale = stbtt_ScaleForPixelHeight(&font, size);
  auto cps = DecodeUtf8(utf8);
  float width = 0;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    int adv, lsb;
    stbtt_GetCodepointHMetrics(&font, cps[i], &adv, &lsb);
    width += adv * scale;
  }
  // Draws each glyph offset by (ox,oy). The fractional part of the pen goes to stb as a subpixel
  // shift and the integer part places the bitmap, so advances keep sub-pixel precision. Glyph
  // coverage bytes become Blend coverage.
  auto draw = [&](float ox, float oy, Rgba c) {
    float pen = cx - width / 2 + ox;
    for (std::uint32_t cp : cps) {
      int adv, lsb, x0, y0, x1, y1;
      stbtt_GetCodepointHMetrics(&font, cp, &adv, &lsb);
      float shift = pen - std::floor(pen);
      stbtt_GetCodepointBitmapBoxSubpixel(&font, cp, scale, scale, shift, 0, &x0, &y0, &x1, &y1);
      int gw = x1 - x0, gh = y1 - y0;
      if (gw > 0 && gh > 0) {
        std::vector<unsigned char> bm(static_cast<std::size_t>(gw) * gh);
        stbtt_MakeCodepointBitmapSubpixel(&font, bm.data(), gw, gh, gw, scale, scale, shift, 0, cp);
        int bx = static_cast<int>(std::floor(pen)) + x0;
        // The baseline is rounded to a whole pixel; y0 is the top of the glyph box relative to it.
        int by = static_cast<int>(std::lround(baseline + oy)) + y0;
        for (int y = 0; y < gh; ++y)
          for (int x = 0; x < gw; ++x) Blend(bx + x, by + y, c, bm[y * gw + x] / 255.0f);
      }
      pen += adv * scale;
    }
  };
  // Draws the text 24 times in the outline colour, offset around a circle of radius outline_width,
  // then draws the main colour on top.
  if (outline_width > 0 && outline.a > 0) {
    for (int k = 0; k < 24; ++k) {
      float angle = static_cast<float>(2 * M_PI * k / 24);
      draw(outline_width * std::cos(angle), outline_width * std::sin(angle), outline);
    }
  }
  draw(0, 0, colour);
}

namespace {
// Rounds and clamps each float channel to 8 bits, keeping the first `channels` of every 4-float
// pixel; 3 drops alpha.
std::vector<unsigned char> Bytes(const std::vector<float>& p, int channels) {
  std::vector<unsigned char> out;
  for (std::size_t i = 0; i < p.size(); i += 4)
    for (int c = 0; c < channels; ++c)
      out.push_back(static_cast<unsigned char>(std::clamp(p[i + c] * 255.0f + 0.5f, 0.0f, 255.0f)));
  return out;
}
}  // namespace

bool Painter::SavePng(const std::string& path) const {
  auto bytes = Bytes(p_, 4);
  return stbi_write_png(path.c_str(), w_, h_, 4, bytes.data(), w_ * 4) != 0;
}

bool Painter::SaveJpeg(const std::string& path) const {
  auto bytes = Bytes(p_, 3);
  // 92 is stb's JPEG quality setting (1..100).
  return stbi_write_jpg(path.c_str(), w_, h_, 3, bytes.data(), 92) != 0;
}

// ---- GIF ----------------------------------------------------------------------------------

namespace {

// Packs variable-width codes least significant bit first, as GIF LZW data requires. Whole bytes
// are flushed as soon as eight bits are pending, and Finish pads the last partial byte.
class BitWriter {
 public:
  void Put(int code, int size) {
    acc_ |= static_cast<std::uint32_t>(code) << bits_;
    bits_ += size;
    while (bits_ >= 8) {
      bytes_.push_back(static_cast<unsigned char>(acc_ & 0xFF));
      acc_ >>= 8;
      bits_ -= 8;
    }
  }
  std::vector<unsigned char> Finish() {
    if (bits_ > 0) bytes_.push_back(static_cast<unsigned char>(acc_ & 0xFF));
    return bytes_;
  }

 private:
  std::uint32_t acc_ = 0;
  int bits_ = 0;
  std::vector<unsigned char> bytes_;
};

// GIF LZW with a minimum code size of 8: codes 0..255 are literals, 256 is clear and 257 is end.
// The dictionary maps prefix*256+index to a code. The current prefix grows while it is found, and
// a miss emits it. The width grows from 9 up to 12 bits once next reaches 1<<size. At 4095 a clear
// code resets the dictionary instead of adding an entry.
std::vector<unsigned char> Lzw(const std::vector<unsigned char>& indices) {
  const int clear = 256, eoi = 257;
  BitWriter out;
  std::unordered_map<int, int> dict;
  int size = 9, next = 258;
  out.Put(clear, size);
  int prefix = indices[0];
  for (std::size_t i = 1; i < indices.size(); ++i) {
    int k = indices[i];
    int key = prefix * 256 + k;
    auto it = dict.find(key);
    if (it != dict.end()) {
      prefix = it->second;
      continue;
    }
    out.Put(prefix, size);
    if (next >= (1 << size) && size < 12) ++size;
    if (next >= 4095) {
      out.Put(clear, size);
      dict.clear();
      size = 9;
      next = 258;
    } else {
      dict[key] = next++;
    }
    prefix = k;
  }
  out.Put(prefix, size);
  out.Put(eoi, size);
  return out.Finish();
}

}  // namespace

bool SaveGif(const std::string& path, const std::vector<const Painter*>& frames, int delay_cs) {
  if (frames.empty()) return false;
  // Every frame is written with the first frame's size.
  const int w = frames[0]->Width(), h = frames[0]->Height();
  // Palette: the 256 most used colours at 4 bits per channel, averaged inside each bin.
  std::map<int, std::array<double, 4>> bins;  // r, g, b sums and count
  // Quantises each channel to 0..15 and packs them into a 12-bit key, ignoring alpha; for example,
  // (1, 0.5, 0) gives 15, 8, 0, which is key 0xF80.
  auto bin_of = [](const float* p) {
    int r = static_cast<int>(std::clamp(p[0], 0.0f, 1.0f) * 15.0f + 0.5f);
    int g = static_cast<int>(std::clamp(p[1], 0.0f, 1.0f) * 15.0f + 0.5f);
    int b = static_cast<int>(std::clamp(p[2], 0.0f, 1.0f) * 15.0f + 0.5f);
    return (r << 8) | (g << 4) | b;
  };
  for (const Painter* f : frames)
    for (std::size_t i = 0; i < f->Pixels().size(); i += 4) {
      const float* p = &f->Pixels()[i];
      auto& s = bins[bin_of(p)];
      s[0] += p[0];
      s[1] += p[1];
      s[2] += p[2];
      s[3] += 1;
    }
  std::vector<std::pair<double, int>> order;
  // Counts are negated so the ascending sort puts the most used bins first; equal counts fall back
  // to the key order.
  for (auto& [k, s] : bins) order.emplace_back(-s[3], k);
  std::sort(order.begin(), order.end());
  std::vector<std::array<float, 3>> palette;
  for (std::size_t i = 0; i < order.size() && palette.size() < 256; ++i) {
    auto& s = bins[order[i].second];
    palette.push_back({static_cast<float>(s[0] / s[3]), static_cast<float>(s[1] / s[3]),
                       static_cast<float>(s[2] / s[3])});
  }
  while (palette.size() < 256) palette.push_back({0, 0, 0});
  // Caches the palette index for each bin, so every later pixel in a bin reuses the index found
  // for the first one. The search weights squared channel differences 0.3/0.59/0.11.
  std::unordered_map<int, unsigned char> nearest;
  auto index_of = [&](const float* p) {
    int key = bin_of(p);
    auto it = nearest.find(key);
    if (it != nearest.end()) return it->second;
    float best = 1e9f;
    unsigned char bi = 0;
    for (int i = 0; i < 256; ++i) {
      float dr = palette[i][0] - p[0], dg = palette[i][1] - p[1], db = palette[i][2] - p[2];
      float d = dr * dr * 0.3f + dg * dg * 0.59f + db * db * 0.11f;
      if (d < best) {
        best = d;
        bi = static_cast<unsigned char>(i);
      }
    }
    nearest[key] = bi;
    return bi;
  };

  // GIF89a signature, then the logical screen width and height, little-endian.
  std::vector<unsigned char> g = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](int v) {
    g.push_back(static_cast<unsigned char>(v & 0xFF));
    g.push_back(static_cast<unsigned char>(v >> 8));
  };
  u16(w);
  u16(h);
  g.push_back(0xF7);  // global colour table of 256 entries
  // Background colour index 0 and pixel aspect ratio 0.
  g.push_back(0);
  g.push_back(0);
  for (auto& c : palette)
    for (float v : c)
      g.push_back(static_cast<unsigned char>(std::clamp(v * 255.0f + 0.5f, 0.0f, 255.0f)));
  // Loop for ever.
  const unsigned char loop[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S',  'C',  'A', 'P',
                                'E',  '2',  '.',  '0', 0x03, 0x01, 0x00, 0x00, 0x00};
  g.insert(g.end(), std::begin(loop), std::end(loop));
  for (const Painter* f : frames) {
    // A graphic control extension before each frame carries the delay in hundredths of a second;
    // the two trailing zeros are the transparent index and the block terminator.
    g.insert(g.end(), {0x21, 0xF9, 0x04, 0x04});
    u16(delay_cs);
    g.insert(g.end(), {0x00, 0x00});
    // The image descriptor covers the whole canvas from (0,0), and its zero flags byte means no
    // local colour table.
    g.push_back(0x2C);
    u16(0);
    u16(0);
    u16(w);
    u16(h);
    g.push_back(0);
    std::vector<unsigned char> indices;
    for (std::size_t i = 0; i < f->Pixels().size(); i += 4)
      indices.push_back(index_of(&f->Pixels()[i]));
    // The LZW minimum code size, matching the 256 literal codes Lzw uses.
    g.push_back(8);
    auto data = Lzw(indices);
    // Data is split into sub-blocks of at most 255 bytes, each preceded by its length; the zero
    // after them ends the frame.
    for (std::size_t i = 0; i < data.size(); i += 255) {
      std::size_t n = std::min<std::size_t>(255, data.size() - i);
      g.push_back(static_cast<unsigned char>(n));
      g.insert(g.end(), data.begin() + i, data.begin() + i + n);
    }
    g.push_back(0);
  }
  // The GIF trailer; the result reflects the stream's state after the write.
  g.push_back(0x3B);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(g.data()), static_cast<std::streamsize>(g.size()));
  return static_cast<bool>(out);
}

}  // namespace pictures
