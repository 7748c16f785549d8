/*
 * Wraps stb_truetype. FromBytes keeps a font file's bytes and its parsed info together on the heap
 * and caches the vertical metrics. ForFace finds the bytes. The query methods pass straight to stb
 * on those fields; Canvas calls ScaleForEm once per text, then Advance and Render per code point.
 */
#include "image/font.h"

#include <stb/stb_truetype.h>

#include "platform/fonts.h"
#include "platform/platform.h"
#include "store/ini_store.h"

namespace razi::image {

struct FontData {
  std::string bytes;
  stbtt_fontinfo info{};
  int ascent = 0, descent = 0, line_gap = 0;
};

std::shared_ptr<const Font> Font::FromBytes(std::string bytes) {
  // Inputs under 12 bytes are refused before stb reads any header.
  if (bytes.size() < 12) return nullptr;
  auto data = std::make_unique<FontData>();
  data->bytes = std::move(bytes);
  // stb reads the bytes in place and keeps pointing at them. raw is therefore taken after the move
  // into FontData, whose heap address stays fixed for the font's life.
  const auto* raw = reinterpret_cast<const unsigned char*>(data->bytes.data());
  if (stbtt_GetNumberOfFonts(raw) < 1) return nullptr;
  const int offset = stbtt_GetFontOffsetForIndex(raw, 0);
  // An offset past the end is refused before InitFont reads there.
  if (offset < 0 || static_cast<std::size_t>(offset) >= data->bytes.size()) return nullptr;
  if (!stbtt_InitFont(&data->info, raw, offset)) return nullptr;
  stbtt_GetFontVMetrics(&data->info, &data->ascent, &data->descent, &data->line_gap);
  std::shared_ptr<Font> font(new Font());
  font->data_ = std::move(data);
  return font;
}

std::shared_ptr<const Font> Font::ForFace(std::string_view gbk_face) {
  std::string path = IniStore::ReadValue(kSettingsFile, "图片设置", "字体文件", "");
  // A set path replaces the platform search for every face, so the face name is then ignored.
  if (path.empty()) path = platform::FindFontFile(gbk_face);
  if (path.empty()) return nullptr;
  auto bytes = platform::ReadWholeFile(path);
  if (!bytes) return nullptr;
  return FromBytes(std::move(*bytes));
}

Font::~Font() = default;

float Font::ScaleForEm(float pixels) const {
  return stbtt_ScaleForMappingEmToPixels(&data_->info, pixels);
}
int Font::Ascent() const { return data_->ascent; }
int Font::Descent() const { return data_->descent; }
int Font::LineGap() const { return data_->line_gap; }

int Font::Advance(int codepoint, int next_codepoint) const {
  int advance = 0, bearing = 0;
  stbtt_GetCodepointHMetrics(&data_->info, codepoint, &advance, &bearing);
  // Kerning is added only for a real next code point; 0 marks the end of a line.
  if (next_codepoint > 0)
    advance += stbtt_GetCodepointKernAdvance(&data_->info, codepoint, next_codepoint);
  return advance;
}

Font::Glyph Font::Render(int codepoint, float scale, float shift_x) const {
  Glyph glyph;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBoxSubpixel(&data_->info, codepoint, scale, scale, shift_x, 0.0f, &x0,
                                      &y0, &x1, &y1);
  // An empty box (a blank glyph) or a box over 4096 pixels a side gives an empty glyph, which
  // DrawText draws as nothing.
  if (x1 <= x0 || y1 <= y0 || x1 - x0 > 4096 || y1 - y0 > 4096) return glyph;
  glyph.width = x1 - x0;
  glyph.height = y1 - y0;
  glyph.x_offset = x0;
  glyph.y_offset = y0;
  glyph.coverage.assign(
      static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.height), '\0');
  stbtt_MakeCodepointBitmapSubpixel(
      &data_->info, reinterpret_cast<unsigned char*>(glyph.coverage.data()), glyph.width,
      glyph.height, glyph.width, scale, scale, shift_x, 0.0f, codepoint);
  return glyph;
}

}  // namespace razi::image
