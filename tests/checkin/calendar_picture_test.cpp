// The month calendar picture on its pixels: every day's state colour at its cell, today's frame,
// the text drawn in its places, and the marks still told apart at chat-thumbnail size. With the
// environment variable RAZI_PICTURE_SAMPLES naming a folder, the pictures are also saved there
// ("签到月历.png" and its 200-pixel-wide thumbnail) to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>

#include "checkin/calendar_picture.h"
#include "image/canvas.h"
#include "platform/fonts.h"
#include "support/picture_checks.h"
#include "support/store_fixture.h"

namespace razi {
namespace {

::testing::AssertionResult Near(std::uint32_t got, std::uint32_t want_rgb, int tolerance) {
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = static_cast<int>((got >> shift) & 0xFF);
    const int b = static_cast<int>((want_rgb >> shift) & 0xFF);
    if (std::abs(a - b) > tolerance)
      return ::testing::AssertionFailure()
             << std::hex << "0x" << got << " is not near 0x" << want_rgb;
  }
  return ::testing::AssertionSuccess();
}

using test::DarkPixels;

class CalendarPictureTest : public test::StoreTest {
 protected:
  // December 2026 (the 1st is a Tuesday): the history starts on the 3rd, today is the 20th;
  // checked in on the 4th, 5th, 19th and 31st (a hand-edited future mark), made up on the 6th.
  static CalendarSheet Sheet() {
    CalendarSheet sheet;
    sheet.year = 2026;
    sheet.month = 12;
    sheet.marks = "0001120000000000001000000000001";
    sheet.today = DayNumberOf(2026, 12, 20);
    sheet.history_start = DayNumberOf(2026, 12, 3);
    sheet.streak = 2;
    sheet.total_days = 5;
    sheet.balance = 300;
    return sheet;
  }
  static void SaveSample(const image::Picture& picture, const std::string& name) {
    const char* folder = std::getenv("RAZI_PICTURE_SAMPLES");
    if (folder && *folder) image::SavePicture(picture, std::string(folder) + "/" + name);
  }
};

TEST_F(CalendarPictureTest, EveryDaysMarkIsAtItsCell) {
  const CalendarSheet sheet = Sheet();
  using S = CalendarDayState;
  struct Case {
    int day;
    S state;
  };
  const Case cases[] = {{1, S::kUnknown},    {2, S::kUnknown}, {3, S::kMissed},  {4, S::kCheckedIn},
                        {5, S::kCheckedIn},  {6, S::kMadeUp},  {7, S::kMissed},  {18, S::kMissed},
                        {19, S::kCheckedIn}, {20, S::kToday},  {21, S::kFuture}, {30, S::kFuture},
                        {31, S::kCheckedIn}};
  const image::Picture p = CalendarPicture(sheet);
  SaveSample(p, "签到月历.png");
  ASSERT_EQ(p.width, 600);
  for (const Case& c : cases) {
    EXPECT_EQ(DayState(sheet, c.day), c.state) << "day " << c.day;
    const CellRect cell = CalendarCell(sheet, c.day);
    const std::uint32_t fill = StateColour(c.state);
    // The corners hold the fill (today: its frame outside, the fill inside).
    if (c.state == S::kToday) {
      EXPECT_TRUE(Near(p.Pixel(cell.x + 1, cell.y + 1), 0x1E88E5, 0)) << "day " << c.day;
      EXPECT_TRUE(Near(p.Pixel(cell.x + 6, cell.y + 6), fill, 0)) << "day " << c.day;
    } else {
      EXPECT_TRUE(Near(p.Pixel(cell.x + 2, cell.y + 2), fill, 0)) << "day " << c.day;
      EXPECT_TRUE(Near(p.Pixel(cell.x + cell.width - 3, cell.y + cell.height - 3), fill, 0))
          << "day " << c.day;
    }
    // The gap around the cell is the white background; the day's number sits inside it.
    EXPECT_TRUE(Near(p.Pixel(cell.x + cell.width + 1, cell.y + 2), 0xFFFFFF, 0)) << c.day;
    EXPECT_GT(DarkPixels(p, cell.x, cell.y, cell.x + cell.width, cell.y + cell.height / 2), 10)
        << "number of day " << c.day;
  }
  // Weeks start on Sunday: the 1st (a Tuesday) is in the third column, the 6th (a Sunday) starts
  // the second row under the 29th's column... and the 31st ends the fifth row on a Thursday.
  EXPECT_EQ(CalendarCell(sheet, 6).x, CalendarCell(sheet, 27).x);
  EXPECT_EQ(CalendarCell(sheet, 1).x - CalendarCell(sheet, 6).x, 2 * 80);
  EXPECT_EQ(CalendarCell(sheet, 1).y, CalendarCell(sheet, 5).y);
  EXPECT_EQ(CalendarCell(sheet, 6).y - CalendarCell(sheet, 1).y, 80);
  EXPECT_EQ(p.height, CalendarCell(sheet, 31).y + 80 + 64);
}

TEST_F(CalendarPictureTest, TheTitleStatsAndLegendAreDrawn) {
  if (platform::FindFontFile("微软雅黑").empty()) GTEST_SKIP() << "no Chinese font on this machine";
  const image::Picture p = CalendarPicture(Sheet());
  EXPECT_GT(DarkPixels(p, 0, 10, 600, 60), 200) << "title";
  EXPECT_GT(DarkPixels(p, 0, 66, 600, 100), 100) << "streak, total and balance";
  EXPECT_GT(DarkPixels(p, 0, 124, 600, 160), 50) << "weekday names";
  const int legend = CalendarCell(Sheet(), 31).y + 80 + 14;
  for (int i = 0; i < 4; ++i)
    EXPECT_GT(DarkPixels(p, 22 + i * 140 + 36, legend, 22 + i * 140 + 130, legend + 28), 20) << i;
  EXPECT_TRUE(Near(p.Pixel(22 + 10, legend + 10), StateColour(CalendarDayState::kCheckedIn), 0));
}

TEST_F(CalendarPictureTest, TheMarksAreToldApartAtThumbnailSize) {
  const CalendarSheet sheet = Sheet();
  const image::Picture full = CalendarPicture(sheet);
  constexpr int kThumbWidth = 200;
  const double scale = static_cast<double>(kThumbWidth) / full.width;
  const int thumb_height = static_cast<int>(full.height * scale + 0.5);
  image::Canvas canvas(full.width, full.height);
  canvas.DrawPicture(full, 0, 0, full.width, full.height);
  const image::Picture thumb = canvas.Snapshot(kThumbWidth, thumb_height);
  SaveSample(thumb, "签到月历_缩略图.png");
  // The lower band of each cell holds only the fill and the small label; its left quarter only
  // the fill, which keeps its colour at a third of the size.
  for (int day : {2, 3, 4, 6, 21}) {
    const CellRect cell = CalendarCell(sheet, day);
    const int x = static_cast<int>((cell.x + 8) * scale + 0.5);
    const int y = static_cast<int>((cell.y + cell.height - 8) * scale + 0.5);
    EXPECT_TRUE(Near(thumb.Pixel(x, y), StateColour(DayState(sheet, day)), 12)) << "day " << day;
  }
}

}  // namespace
}  // namespace razi
