/*
 * Implements the canvas on a premultiplied RGBA buffer. Pictures come in with straight alpha and
 * are premultiplied, or read in place when opaque. When much larger than their rectangle they are
 * first shrunk by pair-averaging, then bilinearly sampled with edge coverage and laid on by
 * source-over. Text goes from GBK to UTF-8 to code points, and each glyph's coverage darkens
 * pixels toward black. The font loads lazily at the first text call after SetFont; TakePicture
 * empties the canvas, so it comes last.
 */
#include "image/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/font.h"
#include "platform/platform.h"

namespace razi::image {
namespace {

// Premultiplied RGBA, 8 bits per channel.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> p;
};

// Read access to premultiplied pixels: an opaque picture is used as it is, others are
// premultiplied into `storage`.
struct SurfaceRef {
  int width = 0;
  int height = 0;
  const std::uint8_t* p = nullptr;
};

// Rounds a float channel to the nearest byte, clamped to 0..255; e.g. 254.6 gives 255 and -3 gives
// 0.
std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// The result may point into picture.rgba or into storage, so both must outlive its use. Example:
// pixel (200, 0, 0, 128) gets red (200*128+127)/255 = 100, with alpha unchanged.
SurfaceRef Premultiplied(const Picture& picture, Surface& storage) {
  bool opaque = true;
  for (std::size_t i = 3; i < picture.rgba.size() && opaque; i += 4)
    opaque = picture.rgba[i] == 255;
  if (opaque) return {picture.width, picture.height, picture.rgba.data()};
  storage.width = picture.width;
  storage.height = picture.height;
  storage.p.resize(picture.rgba.size());
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned a = picture.rgba[i + 3];
    for (std::size_t c = 0; c < 3; ++c)
      storage.p[i + c] = static_cast<std::uint8_t>((picture.rgba[i + c] * a + 127u) / 255u);
    storage.p[i + 3] = static_cast<std::uint8_t>(a);
  }
  return {storage.width, storage.height, storage.p.data()};
}

// Undoes premultiplication on the moved buffer, rounding to nearest and capping at 255; alpha 0
// gives black. Example: red 100 at alpha 128 becomes (100*255+64)/128 = 199.
Picture Straight(Surface s) {
  Picture picture;
  picture.width = s.width;
  picture.height = s.height;
  picture.rgba = std::move(s.p);
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    const unsigned a = picture.rgba[i + 3];
    if (a == 255) continue;
    for (std::size_t c = 0; c < 3; ++c)
      picture.rgba[i + c] =
          a == 0
              ? 0
              : static_cast<std::uint8_t>(std::min(255u, (picture.rgba[i + c] * 255u + a / 2) / a));
  }
  return picture;
}

// Halves the width (averaging pixel pairs); a last odd column is dropped.
Surface HalveWidth(SurfaceRef s) {
  Surface h;
  h.width = s.width / 2;
  h.height = s.height;
  h.p.resize(static_cast<std::size_t>(h.width) * static_cast<std::size_t>(h.height) * 4);
  for (int y = 0; y < h.height; ++y) {
    const std::uint8_t* in =
        s.p + static_cast<std::size_t>(y) * static_cast<std::size_t>(s.width) * 4;
    std::uint8_t* out = &h.p[static_cast<std::size_t>(y) * static_cast<std::size_t>(h.width) * 4];
    // Steps two source pixels per output pixel; the +1 rounds halves up, e.g. 3 and 4 give 4.
    for (int x = 0; x < h.width; ++x, in += 8, out += 4)
      for (int c = 0; c < 4; ++c) out[c] = static_cast<std::uint8_t>((in[c] + in[c + 4] + 1) / 2);
  }
  return h;
}

// Halves the height by averaging row pairs byte by byte; an odd last row is dropped, e.g. 5 rows
// give 2.
Surface HalveHeight(SurfaceRef s) {
  Surface h;
  h.width = s.width;
  h.height = s.height / 2;
  const std::size_t row = static_cast<std::size_t>(s.width) * 4;
  h.p.resize(row * static_cast<std::size_t>(h.height));
  for (int y = 0; y < h.height; ++y) {
    const std::uint8_t* a = s.p + static_cast<std::size_t>(2 * y) * row;
    const std::uint8_t* b = a + row;
    std::uint8_t* out = &h.p[static_cast<std::size_t>(y) * row];
    for (std::size_t i = 0; i < row; ++i) out[i] = static_cast<std::uint8_t>((a[i] + b[i] + 1) / 2);
  }
  return h;
}

struct Tap {
  int i0 = 0, i1 = 0;
  float f = 0.0f;   // weight of i1
  float cover = 0;  // share of the destination pixel inside the rectangle
};

// Per destination column (or row): the two source samples and the coverage.
std::vector<Tap> Taps(int first, int last, double start, double length, int source_size,
                      bool mirror) {
  std::vector<Tap> taps;
  taps.reserve(static_cast<std::size_t>(std::max(0, last - first)));
  for (int d = first; d < last; ++d) {
    Tap t;
    t.cover =
        static_cast<float>(std::min<double>(d + 1, start + length) - std::max<double>(d, start));
    // Maps the destination pixel centre into source coordinates. Example: start 10.25, length 2,
    // source_size 4, d = 10: cover = min(11, 12.25) - max(10, 10.25) = 0.75, and u = (10.5 -
    // 10.25) / 2 * 4 - 0.5 = 0, so i0 = 0, i1 = 1, f = 0. Mirrored, u = 3 and both taps are 3.
    double u = (d + 0.5 - start) / length * source_size - 0.5;
    if (mirror) u = source_size - 1 - u;
    // Clamping holds samples near the edges to the border pixel, and i1 is capped at the last
    // index.
    u = std::clamp(u, 0.0, static_cast<double>(source_size - 1));
    t.i0 = static_cast<int>(std::floor(u));
    t.i1 = std::min(t.i0 + 1, source_size - 1);
    t.f = static_cast<float>(u - t.i0);
    taps.push_back(t);
  }
  return taps;
}

// Draws `source` scaled into the rectangle of `target` (source-over).
void Blend(Surface& target, SurfaceRef source, double x, double y, double w, double h) {
  if (source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0) return;
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
  if (w == 0.0 || h == 0.0) return;
  // A negative size becomes a positive rectangle ending at the given corner, with sampling
  // reversed.
  const bool mirror_x = w < 0, mirror_y = h < 0;
  if (mirror_x) {
    x += w;
    w = -w;
  }
  if (mirror_y) {
    y += h;
    h = -h;
  }
  // x0..x1 and y0..y1 are the target pixels the rectangle touches, cut to the canvas.
  const int x0 = static_cast<int>(std::max(0.0, std::floor(x)));
  const int x1 = static_cast<int>(std::min<double>(target.width, std::ceil(x + w)));
  const int y0 = static_cast<int>(std::max(0.0, std::floor(y)));
  const int y1 = static_cast<int>(std::min<double>(target.height, std::ceil(y + h)));
  if (x0 >= x1 || y0 >= y1) return;
  // Strong reductions average neighbours first, so a large picture drawn small stays smooth.
  Surface reduced;
  // Example: 400 columns drawn 100 wide halve to 200, then 100, and stop because 100 < 200.
  // `source` then points into `reduced`, which must stay alive until the drawing ends.
  while (source.width >= 4 && source.width >= 2.0 * w) {
    reduced = HalveWidth(source);
    source = {reduced.width, reduced.height, reduced.p.data()};
  }
  while (source.height >= 4 && source.height >= 2.0 * h) {
    reduced = HalveHeight(source);
    source = {reduced.width, reduced.height, reduced.p.data()};
  }

  // Drawn at its own size on whole pixels: each pixel is laid over its place as it is.
  if (!mirror_x && !mirror_y && w == source.width && h == source.height && x == std::floor(x) &&
      y == std::floor(y)) {
    // sx and sy skip the source pixels left of or above the canvas; e.g. x = -3 starts at source
    // column 3. Opaque pixels are copied; others use premultiplied source-over.
    const int sx = x0 - static_cast<int>(x), sy = y0 - static_cast<int>(y);
    for (int ty = y0; ty < y1; ++ty) {
      const std::uint8_t* in =
          source.p + (static_cast<std::size_t>(sy + ty - y0) * source.width + sx) * 4;
      std::uint8_t* out = &target.p[(static_cast<std::size_t>(ty) * target.width + x0) * 4];
      for (int tx = x0; tx < x1; ++tx, in += 4, out += 4) {
        const unsigned a = in[3];
        if (a == 255) {
          std::memcpy(out, in, 4);
        } else if (a != 0) {
          for (int k = 0; k < 4; ++k)
            out[k] = static_cast<std::uint8_t>(in[k] + (out[k] * (255u - a) + 127u) / 255u);
        }
      }
    }
    return;
  }
  const auto cols = Taps(x0, x1, x, w, source.width, mirror_x);
  const auto rows = Taps(y0, y1, y, h, source.height, mirror_y);
  const std::size_t stride = static_cast<std::size_t>(source.width) * 4;
  for (int ty = y0; ty < y1; ++ty) {
    const Tap& r = rows[static_cast<std::size_t>(ty - y0)];
    const std::uint8_t* row0 = source.p + static_cast<std::size_t>(r.i0) * stride;
    const std::uint8_t* row1 = source.p + static_cast<std::size_t>(r.i1) * stride;
    std::uint8_t* out = &target.p[(static_cast<std::size_t>(ty) * target.width + x0) * 4];
    for (int tx = x0; tx < x1; ++tx, out += 4) {
      const Tap& c = cols[static_cast<std::size_t>(tx - x0)];
      const float cover = c.cover * r.cover;
      // Bilinear weights of the four neighbours, each scaled by the share of this target pixel the
      // rectangle covers, so partly covered edge pixels blend in by that share.
      const float w00 = (1 - c.f) * (1 - r.f) * cover, w01 = c.f * (1 - r.f) * cover;
      const float w10 = (1 - c.f) * r.f * cover, w11 = c.f * r.f * cover;
      const std::uint8_t* a = row0 + c.i0 * 4;
      const std::uint8_t* b = row0 + c.i1 * 4;
      const std::uint8_t* d = row1 + c.i0 * 4;
      const std::uint8_t* e = row1 + c.i1 * 4;
      float s[4];
      for (int k = 0; k < 4; ++k) s[k] = a[k] * w00 + b[k] * w01 + d[k] * w10 + e[k] * w11;
      const float keep = 1.0f - s[3] / 255.0f;
      for (int k = 0; k < 4; ++k) out[k] = Byte(s[k] + out[k] * keep);
    }
  }
}

// Code points of a UTF-8 text; broken sequences become U+FFFD.
std::vector<int> CodePoints(std::string_view utf8) {
  std::vector<int> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4. A
    // stray continuation byte or a byte above 0xF7 gives 0.
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + static_cast<std::size_t>(len) > utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // 0x7F >> len keeps the lead byte's payload bits, and each continuation byte adds its low six;
    // e.g. C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    int cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace

Canvas::Canvas(int width, int height, std::uint32_t background_rgb)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  // An opaque colour is the same premultiplied or straight, so the picture's bytes serve as the
  // buffer directly.
  pixels_ = Picture(width_, height_, 0xFF000000u | background_rgb).rgba;
  SetFont("宋体", 9.0);
}

Canvas::~Canvas() = default;

void Canvas::DrawPicture(const Picture& picture, double x, double y, double width, double height) {
  if (picture.empty()) return;
  Surface target{width_, height_, {}};
  // Swapping the buffer into a Surface and back lends it to Blend without a copy.
  target.p.swap(pixels_);
  Surface storage;
  Blend(target, Premultiplied(picture, storage), x, y, width, height);
  pixels_.swap(target.p);
}

bool Canvas::DrawEncoded(std::string_view bytes, double x, double y, double width, double height) {
  auto picture = DecodePicture(bytes);
  if (!picture) return false;
  DrawPicture(*picture, x, y, width, height);
  return true;
}

void Canvas::SetFont(std::string_view face, double points) {
  font_face_ = std::string(face);
  font_points_ = points;
  font_.reset();
  font_loaded_ = false;
}

// Loads once per SetFont. A failed load is remembered too, so a missing face is not searched again
// until the next SetFont.
const Font* Canvas::LoadedFont() {
  if (!font_loaded_) {
    font_ = Font::ForFace(font_face_);
    font_loaded_ = true;
  }
  return font_.get();
}

void Canvas::FillRect(int x, int y, int width, int height, std::uint32_t rgb) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  // 64-bit sums keep x + width from overflowing; a zero or negative size leaves the loops empty.
  const int x1 = static_cast<int>(std::min<std::int64_t>(width_, std::int64_t{x} + width));
  const int y1 = static_cast<int>(std::min<std::int64_t>(height_, std::int64_t{y} + height));
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) {
      std::uint8_t* out = &pixels_[(static_cast<std::size_t>(row) * width_ + col) * 4];
      out[0] = static_cast<std::uint8_t>(rgb >> 16);
      out[1] = static_cast<std::uint8_t>(rgb >> 8);
      out[2] = static_cast<std::uint8_t>(rgb);
      out[3] = 255;
    }
  }
}

double Canvas::TextWidth(std::string_view gbk_text) {
  const Font* font = LoadedFont();
  if (!font || !(font_points_ > 0)) return 0;
  // Points to pixels at 96 dpi; e.g. 21 points are 28 pixels to the em.
  const double scale =
      static_cast<double>(font->ScaleForEm(static_cast<float>(font_points_ * kScreenDpi / 72.0)));
  // Only the text before the first "\r\n" is measured. Each code point adds its advance plus
  // kerning to the next one; the last adds no kerning.
  const auto points = CodePoints(platform::GbkToUtf8(gbk_text.substr(0, gbk_text.find("\r\n"))));
  double width = 0;
  for (std::size_t i = 0; i < points.size(); ++i)
    width += font->Advance(points[i], i + 1 < points.size() ? points[i + 1] : 0) * scale;
  return width;
}

void Canvas::DrawText(double x, double y, std::string_view gbk_text) {
  LoadedFont();
  if (!font_ || !(font_points_ > 0) || !std::isfinite(x) || !std::isfinite(y)) return;
  const float em = static_cast<float>(font_points_ * kScreenDpi / 72.0);
  const float scale = font_->ScaleForEm(em);
  const double scale_d = static_cast<double>(scale);
  const double line_height =
      static_cast<double>(font_->Ascent() - font_->Descent() + font_->LineGap()) * scale_d;
  const double ascent = static_cast<double>(font_->Ascent()) * scale_d;
  double top = y;
  std::size_t start = 0;
  // Lines whose top is at or below the canvas bottom are not drawn.
  while (start <= gbk_text.size() && top < height_) {
    std::size_t end = gbk_text.find("\r\n", start);
    if (end == std::string_view::npos) end = gbk_text.size();
    const auto points = CodePoints(platform::GbkToUtf8(gbk_text.substr(start, end - start)));
    const int baseline = static_cast<int>(std::lround(top + ascent));
    double pen = x;
    for (std::size_t i = 0; i < points.size() && pen < width_; ++i) {
      const int cp = points[i];
      const int next = i + 1 < points.size() ? points[i + 1] : 0;
      // Code points below 0x20 draw nothing but still advance the pen.
      if (cp >= 0x20) {
        // The glyph is rendered with the pen's fractional part as a subpixel shift and placed at
        // the whole pixel, so spacing follows the unrounded pen.
        const double pen_floor = std::floor(pen);
        const auto glyph = font_->Render(cp, scale, static_cast<float>(pen - pen_floor));
        const int gx = static_cast<int>(pen_floor) + glyph.x_offset;
        const int gy = baseline + glyph.y_offset;
        for (int row = 0; row < glyph.height; ++row) {
          const int ty = gy + row;
          if (ty < 0 || ty >= height_) continue;
          for (int col = 0; col < glyph.width; ++col) {
            const int tx = gx + col;
            if (tx < 0 || tx >= width_) continue;
            const float cover =
                static_cast<unsigned char>(
                    glyph.coverage[static_cast<std::size_t>(row) * glyph.width + col]) /
                255.0f;
            if (cover <= 0.0f) continue;
            std::uint8_t* out = &pixels_[(static_cast<std::size_t>(ty) * width_ + tx) * 4];
            // Black over a premultiplied pixel: colour scaled by 1 - cover, alpha = cover + alpha
            // * (1 - cover). Example: cover 0.5 over opaque white gives 128 in each colour and
            // alpha 255.
            for (int k = 0; k < 3; ++k) out[k] = Byte(out[k] * (1.0f - cover));  // black
            out[3] = Byte(cover * 255.0f + out[3] * (1.0f - cover));
          }
        }
      }
      pen += static_cast<double>(font_->Advance(cp, next)) * scale_d;
    }
    if (end == gbk_text.size()) break;
    // Skips the two bytes of "\r\n". The next top is one line height lower, which is ascent minus
    // descent plus line gap, scaled.
    start = end + 2;
    top += line_height;
  }
}

Picture Canvas::Snapshot(int width, int height) const {
  // The same size copies and unpremultiplies the buffer. Otherwise the canvas is scaled onto a
  // transparent surface of the asked size; negative sizes give an empty picture.
  if (width == width_ && height == height_) return Straight(Surface{width_, height_, pixels_});
  Surface out{std::max(width, 0), std::max(height, 0), {}};
  out.p.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height) * 4, 0);
  Blend(out, SurfaceRef{width_, height_, pixels_.data()}, 0, 0, out.width, out.height);
  return Straight(std::move(out));
}

Picture Canvas::TakePicture() && {
  Picture picture = Straight(Surface{width_, height_, std::move(pixels_)});
  // Clearing after the move leaves pixels_ empty in a known state.
  pixels_.clear();
  return picture;
}

Picture CircleCrop(const Picture& picture) {
  Picture out = picture;
  const double a = picture.width / 2.0, b = picture.height / 2.0;
  if (a <= 0 || b <= 0) return out;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // nx and ny place the pixel centre in units of the half-axes, so f < 1 is inside the
      // ellipse. Dividing f - 1 by f's gradient per pixel estimates the signed distance to the
      // edge, and coverage is 0.5 minus that. Example, 100 x 100 at (99, 49): f = 0.9802, gradient
      // 0.0396, distance -0.5, cover 1.
      const double nx = (x + 0.5 - a) / a, ny = (y + 0.5 - b) / b;
      const double f = nx * nx + ny * ny;
      // The gradient is zero only at the exact centre of an odd-sized picture, where coverage is
      // taken as 1.
      const double gradient = 2.0 * std::sqrt(nx * nx / (a * a) + ny * ny / (b * b));
      // Signed distance to the edge in pixels (first order), turned into pixel coverage.
      const double cover =
          gradient < 1e-12 ? 1.0 : std::clamp(0.5 - (f - 1.0) / gradient, 0.0, 1.0);
      std::uint8_t& alpha = out.rgba[(static_cast<std::size_t>(y) * picture.width + x) * 4 + 3];
      // Only alpha is scaled, so colour is kept and already transparent pixels stay transparent.
      alpha = static_cast<std::uint8_t>(std::lround(alpha * cover));
    }
  }
  return out;
}

std::string CircleAvatar(std::string_view bytes) {
  auto picture = DecodePicture(bytes);
  if (!picture) return {};
  return EncodePng(CircleCrop(*picture));
}

std::string ResizeToPng(std::string_view bytes, int width, int height) {
  // The size is bounded before decoding. The target starts fully transparent, so translucent
  // source pixels keep their alpha.
  if (width <= 0 || height <= 0 || static_cast<std::int64_t>(width) * height > kMaxDecodedPixels)
    return {};
  auto picture = DecodePicture(bytes);
  if (!picture) return {};
  Surface out{width, height, {}};
  out.p.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
  Surface storage;
  Blend(out, Premultiplied(*picture, storage), 0, 0, width, height);
  return EncodePng(Straight(std::move(out)));
}

}  // namespace razi::image
