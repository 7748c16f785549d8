// The drawing layer on pixels: decoding and encoding, pictures scaled into fractional, negative
// and partly outside rectangles with alpha, the circular crop, resizing and text.
#include <gtest/gtest.h>

#include <cstdlib>

#include "image/avatar_layouts.h"
#include "image/canvas.h"
#include "image/picture.h"
#include "platform/fonts.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/picture_checks.h"
#include "support/store_fixture.h"

namespace razi::image {
namespace {

// Colours are packed with alpha in the top byte, then red, green and blue; Halves turns kRed into
// kBlue by rewriting bytes 0 and 2 of each RGBA pixel.
constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

// Each channel within `tolerance`.
::testing::AssertionResult Near(std::uint32_t got, std::uint32_t want, int tolerance = 3) {
  // Walks the four 8-bit channels from the low byte up; with tolerance 3, 0xFFFF8080 is near
  // 0xFFFF8083 but not near 0xFFFF8084.
  for (int shift = 0; shift <= 24; shift += 8) {
    int a = static_cast<int>((got >> shift) & 0xFF), b = static_cast<int>((want >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure() << std::hex << "0x" << got << " is not near 0x" << want;
  }
  return ::testing::AssertionSuccess();
}

// Left half red, right half blue.
Picture Halves(int w, int h) {
  Picture p(w, h, kRed);
  for (int y = 0; y < h; ++y)
    for (int x = w / 2; x < w; ++x) {
      // Pixels are stored row by row as four bytes R, G, B, A, so pixel (x, y) starts at (y * w +
      // x) * 4; the size_t cast keeps the product out of int arithmetic.
      auto* px = &p.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      px[0] = 0;
      px[2] = 255;
    }
  return p;
}

TEST(PictureCoding, EveryFormatDecodesToItsPixels) {
  const Picture halves = Halves(8, 4);
  struct Case {
    const char* what;
    std::string bytes;
    int tolerance;
  };
  // A 1 x 1 GIF whose only colour is red.
  const std::string gif(
      "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\x00"
      ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
      36);
  // JPEG is lossy, so it gets a larger 64 x 32 picture and a tolerance of 40 per channel, while
  // PNG and BMP must match exactly.
  const Case cases[] = {{"png", EncodePng(halves), 0},
                        {"bmp", EncodeBmp(halves), 0},
                        {"jpeg", EncodeJpeg(Halves(64, 32)), 40}};
  for (const Case& c : cases) {
    auto decoded = DecodePicture(c.bytes);
    ASSERT_TRUE(decoded) << c.what;
    EXPECT_TRUE(Near(decoded->Pixel(1, 1), kRed, c.tolerance)) << c.what;
    // Samples one pixel in from the right edge, inside the blue half, whatever width the decoded
    // picture has.
    EXPECT_TRUE(Near(decoded->Pixel(decoded->width - 2, 1), kBlue, c.tolerance)) << c.what;
  }
  auto red = DecodePicture(gif);
  ASSERT_TRUE(red);
  EXPECT_EQ(red->width, 1);
  EXPECT_TRUE(Near(red->Pixel(0, 0), kRed, 0));

  // An empty buffer, plain text and a PNG cut to its first 40 bytes must all fail to decode.
  for (std::string bad :
       {std::string(), std::string("not a picture"), EncodePng(halves).substr(0, 40)})
    EXPECT_FALSE(DecodePicture(bad));
}

TEST(PictureCoding, AHugeClaimedSizeIsRefusedBeforeDecoding) {
  // A PNG header claiming 30000 x 30000 pixels.
  std::string png = EncodePng(Picture(1, 1, kRed));
  // Bytes 16 to 19 of a PNG file are the IHDR width and bytes 20 to 23 its height, both
  // big-endian.
  png[16] = 0, png[17] = 0, png[18] = 0x75, png[19] = 0x30;
  png[20] = 0, png[21] = 0, png[22] = 0x75, png[23] = 0x30;
  EXPECT_FALSE(DecodePicture(png));
}

TEST(PictureCoding, JpegLaysTransparencyOnWhite) {
  // A fully transparent black picture saved as JPEG, which has no alpha, must come back white
  // rather than black.
  auto decoded = DecodePicture(EncodeJpeg(Picture(16, 16, 0x00000000)));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(Near(decoded->Pixel(8, 8), kWhite, 2));
}

class SavePictureTest : public test::StoreTest {};

TEST_F(SavePictureTest, TheExtensionChoosesTheEncoding) {
  const Picture halves = Halves(8, 8);
  // Extension matching ignores case, as b.JPEG shows, and both jpg and JPEG choose JPEG.
  for (const char* name : {"a.jpg", "b.JPEG", "c.png", "d.bmp"}) {
    const std::string path = dir_.GbkPath() + name;
    ASSERT_TRUE(SavePicture(halves, path)) << name;
    auto decoded = DecodePicture(*platform::ReadWholeFile(path));
    ASSERT_TRUE(decoded) << name;
    EXPECT_EQ(decoded->width, 8) << name;
  }
  // File signatures on disk: PNG holds PNG at bytes 1 to 3, JPEG starts with FF D8 and BMP with
  // BM.
  EXPECT_EQ(Disk("c.png").substr(1, 3), "PNG");
  EXPECT_EQ(Disk("a.jpg").substr(0, 2), "\xFF\xD8");
  EXPECT_EQ(Disk("d.bmp").substr(0, 2), "BM");
  // An unsupported extension and an empty picture both fail, and the failed save leaves no file
  // behind.
  EXPECT_FALSE(SavePicture(halves, dir_.GbkPath() + "e.gif"));
  EXPECT_FALSE(SavePicture(Picture(), dir_.GbkPath() + "f.png"));
  EXPECT_FALSE(std::filesystem::exists(File("f.png")));
}

TEST(CanvasDrawing, PicturesScaleIntoFractionalRectanglesWithPartialEdges) {
  Canvas canvas(40, 20);
  canvas.DrawPicture(Picture(2, 2, kRed), 10.5, 4, 5, 5);  // x from 10.5 to 15.5
  const Picture out = canvas.Snapshot();
  EXPECT_TRUE(Near(out.Pixel(9, 6), kWhite));
  // Half coverage blends red with the white background, giving about 255, 128, 128.
  EXPECT_TRUE(Near(out.Pixel(10, 6), 0xFFFF8080, 2)) << "half of the pixel is covered";
  EXPECT_TRUE(Near(out.Pixel(12, 6), kRed));
  EXPECT_TRUE(Near(out.Pixel(15, 6), 0xFFFF8080, 2));
  EXPECT_TRUE(Near(out.Pixel(16, 6), kWhite));
  // Vertically the rectangle spans y 4 to 9, so rows 3 and 9 stay white.
  EXPECT_TRUE(Near(out.Pixel(12, 3), kWhite));
  EXPECT_TRUE(Near(out.Pixel(12, 9), kWhite));
}

TEST(CanvasDrawing, NegativeSizesMirrorAndOutsideRectanglesAreCut) {
  Canvas canvas(20, 10);
  canvas.DrawPicture(Halves(10, 10), 20, 0, -20, 10);     // mirrored: blue left, red right
  canvas.DrawPicture(Picture(4, 4, kRed), -2, -2, 4, 4);  // only its last quarter shows
  // A rectangle wholly off the canvas draws nothing.
  canvas.DrawPicture(Picture(4, 4, kRed), 1000, 1000, 4, 4);
  const Picture out = canvas.Snapshot();
  EXPECT_TRUE(Near(out.Pixel(5, 5), kBlue, 6));
  EXPECT_TRUE(Near(out.Pixel(15, 5), kRed, 6));
  // Pixel (0,0) lies under the red square drawn from -2,-2, while (3,3) lies outside it and shows
  // the blue of the mirrored halves.
  EXPECT_TRUE(Near(out.Pixel(0, 0), kRed));
  EXPECT_TRUE(Near(out.Pixel(3, 3), kBlue, 6));
}

TEST(CanvasDrawing, TransparentPixelsLetTheLowerLayerShowAndLaterLayersCover) {
  Picture holed(10, 10, kRed);
  for (int y = 3; y < 7; ++y)
    for (int x = 3; x < 7; ++x) holed.rgba[(static_cast<std::size_t>(y) * 10 + x) * 4 + 3] = 0;
  Picture half_blue(10, 10, 0x800000FF);
  Canvas canvas(10, 10);
  canvas.DrawPicture(holed, 0, 0, 10, 10);
  // 0x800000FF is blue at alpha 128, drawn over the left half only, x 0 to 5.
  canvas.DrawPicture(half_blue, 0, 0, 5, 10);
  const Picture out = canvas.Snapshot();
  // The hole at (5,5) lies right of the blue layer, so the white canvas shows through.
  EXPECT_TRUE(Near(out.Pixel(5, 5), kWhite));
  EXPECT_TRUE(Near(out.Pixel(8, 1), kRed));
  // Half blue over red gives about 127 red and 128 blue; at (4,5), inside the hole, half blue over
  // white gives 127, 127, 255.
  EXPECT_TRUE(Near(out.Pixel(1, 1), 0xFF7F0080, 2)) << "half blue over red";
  EXPECT_TRUE(Near(out.Pixel(4, 5), 0xFF7F7FFF, 2)) << "half blue over white";
}

TEST(CanvasDrawing, ALargePictureDrawnSmallIsAveraged) {
  // One-pixel stripes of red and blue, reduced eightfold, become an even purple.
  Picture stripes(400, 400, kRed);
  for (int y = 0; y < 400; ++y)
    for (int x = 1; x < 400; x += 2) {
      auto* px = &stripes.rgba[(static_cast<std::size_t>(y) * 400 + x) * 4];
      px[0] = 0;
      px[2] = 255;
    }
  Canvas canvas(50, 50);
  canvas.DrawPicture(stripes, 0, 0, 50, 50);
  // Each output pixel covers eight source columns, four red and four blue, so averaging gives
  // about 128 red and 128 blue, where taking a single source pixel would give pure red or pure
  // blue.
  EXPECT_TRUE(Near(canvas.Snapshot().Pixel(25, 25), 0xFF800080, 3));
}

TEST(CanvasDrawing, SnapshotScalesToTheAskedSize) {
  // The fill is given without an alpha byte, yet the scaled snapshot reads back as opaque kBlue.
  Canvas canvas(20, 10, 0x0000FF);
  // Snapshot with a size scales the 20 x 10 canvas to 40 x 5, changing its aspect ratio.
  const Picture out = canvas.Snapshot(40, 5);
  EXPECT_EQ(out.width, 40);
  EXPECT_EQ(out.height, 5);
  EXPECT_TRUE(Near(out.Pixel(39, 4), kBlue));
}

TEST(CircleAvatarTest, CornersBecomeTransparentWithASoftEdge) {
  auto circle = DecodePicture(CircleAvatar(EncodePng(Picture(100, 100, kRed))));
  ASSERT_TRUE(circle);
  EXPECT_EQ(circle->Pixel(50, 50), kRed);
  // Alpha is the top byte: the corners fall outside the circle and are fully transparent, while
  // (50,1) near the top edge is inside.
  EXPECT_EQ(circle->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(circle->Pixel(99, 99) >> 24, 0u);
  EXPECT_EQ(circle->Pixel(50, 1) >> 24, 255u);
  // Row 20 crosses the circle's edge twice, so exactly two pixels in it must be partly
  // transparent.
  int partial = 0;
  for (int x = 0; x < 100; ++x) {
    const std::uint32_t alpha = circle->Pixel(x, 20) >> 24;
    partial += alpha > 0 && alpha < 255;
  }
  EXPECT_EQ(partial, 2) << "one soft pixel at each side of a row";
  // Input that does not decode gives an empty string.
  EXPECT_EQ(CircleAvatar("junk"), "");
}

TEST(CircleAvatarTest, ANonSquarePictureBecomesAnEllipseStretchedIntoTheSquare) {
  auto ellipse = DecodePicture(CircleAvatar(EncodePng(Picture(200, 100, kRed))));
  ASSERT_TRUE(ellipse);
  // The ellipse reaches x 5 at mid height, while (30,10) near the top-left corner lies outside it.
  EXPECT_EQ(ellipse->Pixel(5, 50) >> 24, 255u) << "the ellipse reaches the left edge";
  EXPECT_EQ(ellipse->Pixel(100, 1) >> 24, 255u);
  EXPECT_EQ(ellipse->Pixel(30, 10) >> 24, 0u);
  Canvas canvas(100, 100);
  // Drawn over the white canvas, the transparent corners show white and the middle stays red.
  canvas.DrawPicture(*ellipse, 0, 0, 100, 100);
  const Picture out = canvas.Snapshot();
  EXPECT_TRUE(Near(out.Pixel(50, 50), kRed));
  EXPECT_TRUE(Near(out.Pixel(4, 4), kWhite));
}

TEST(ResizeToPngTest, TheSizeIsTheAskedOneAndAlphaIsKept) {
  Picture holed(10, 10, kRed);
  // Clears the alpha of pixel (0,0) only; after scaling to 40 x 30, the top-left output pixel must
  // still be fully transparent.
  holed.rgba[3] = 0;
  auto resized = DecodePicture(ResizeToPng(EncodePng(holed), 40, 30));
  ASSERT_TRUE(resized);
  EXPECT_EQ(resized->width, 40);
  EXPECT_EQ(resized->height, 30);
  EXPECT_EQ(resized->Pixel(0, 0) >> 24, 0u);
  EXPECT_EQ(resized->Pixel(20, 15), kRed);
  // A zero dimension or undecodable input gives an empty string.
  EXPECT_EQ(ResizeToPng(EncodePng(holed), 0, 10), "");
  EXPECT_EQ(ResizeToPng("junk", 10, 10), "");
}

// ---- Text --------------------------------------------------------------------------------

class CanvasTextTest : public test::StoreTest {};
using test::DarkPixels;

TEST_F(CanvasTextTest, TheHistoryPictureHoldsItsLinesAndCutsTheRest) {
  // Skipped when the named font cannot be found, since the checks below need real glyphs.
  if (platform::FindFontFile("微软雅黑").empty()) GTEST_SKIP() << "no Chinese font on this machine";
  std::string text = "历史上的今天\r\n";
  // Makes the second line very long, then adds 40 short lines, so the picture must cut the text
  // both at the right and at the bottom.
  for (int i = 0; i < 5; ++i) text += "一二三四五六七八九十";  // far wider than the canvas
  for (int i = 0; i < 40; ++i) text += "\r\n第" + std::to_string(i) + "行";  // far more than fit
  const Picture p = HistoryTextPicture(text);
  // The size stays 600 x 700 for this much text: lines that do not fit are cut rather than growing
  // the picture.
  ASSERT_EQ(p.width, 600);
  ASSERT_EQ(p.height, 700);
  // 21 points at 96 dpi: 28 pixels per em; the first line sits below y = 30.
  EXPECT_GT(DarkPixels(p, 20, 30, 200, 62), 100) << "the first line";
  EXPECT_EQ(DarkPixels(p, 0, 0, 600, 30), 0) << "nothing above the first line";
  EXPECT_EQ(DarkPixels(p, 0, 0, 19, 700), 0) << "nothing left of the text";
  EXPECT_GT(DarkPixels(p, 560, 62, 600, 110), 0) << "the long line reaches the right edge";
  EXPECT_GT(DarkPixels(p, 20, 660, 200, 700), 0) << "lines go on to the bottom edge";
}

TEST_F(CanvasTextTest, AMissingFontDrawsNothing) {
  // Points the font setting at a file that does not exist; drawing must then leave no dark pixels.
  Put("机器设置.ini", "[图片设置]\r\n字体文件=" + dir_.GbkPath() + "none.ttf\r\n");
  const Picture p = HistoryTextPicture("你好\r\nhello");
  EXPECT_EQ(DarkPixels(p, 0, 0, 600, 700), 0);
  Put("none.ttf", "not a font at all, just some bytes");
  // Resets the settings cache before drawing again, now with a file that exists but is not a font.
  IniStore::ResetCache();
  EXPECT_EQ(DarkPixels(HistoryTextPicture("你好"), 0, 0, 600, 700), 0);
}

TEST_F(CanvasTextTest, TheFontSettingChoosesTheFile) {
  const std::string file = platform::FindFontFile("微软雅黑");
  if (file.empty()) GTEST_SKIP() << "no Chinese font on this machine";
  Put("机器设置.ini", "[图片设置]\r\n字体文件=" + file + "\r\n");
  Canvas canvas(100, 40);
  // The face name matches no font, yet glyphs are drawn, so the configured font file is used.
  canvas.SetFont("no such face", 12);
  canvas.DrawText(2, 2, "字");
  EXPECT_GT(DarkPixels(canvas.Snapshot(), 0, 0, 100, 40), 5);
}

}  // namespace
}  // namespace razi::image
