// Bottle pictures fetched at the throw: kept as they came, published from the kept file once the
// chat's link is gone, refused (at no cost) when they cannot be had, gone with a rejection.
#include <filesystem>

#include <gtest/gtest.h>

#include "bottles/bottle_pictures.h"
#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

namespace fs = std::filesystem;
using Replies = std::vector<std::string>;

// The bytes of a literal, NULs included.
template <std::size_t N>
std::string Bytes(const char (&text)[N]) {
  return std::string(text, N - 1);
}

const std::string kJpeg = Bytes("\xFF\xD8\xFF\xE0\0\x10JFIF a picture of the sea");

// A 1 x 1 GIF with two frames (black, then white) that loops: the smallest animation.
const std::string kAnimatedGif = Bytes(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00"                            // screen 1 x 1, two colours
    "\x00\x00\x00\xFF\xFF\xFF"                                      // black, white
    "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00"                   // loop for ever
    "\x21\xF9\x04\x00\x0A\x00\x00\x00"                              // 0.1 s
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00"  // frame 1: colour 0
    "\x21\xF9\x04\x00\x0A\x00\x00\x00"
    "\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x4C\x01\x00"  // frame 2: colour 1
    "\x3B");

// The frames of a GIF, counted by walking its blocks; 0 when it is no whole GIF.
int GifFrames(const std::string& bytes) {
  if (bytes.size() < 13 || bytes.compare(0, 3, "GIF") != 0) return 0;
  auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t pos = 13;
  if (at(10) & 0x80) pos += 3u << ((at(10) & 7) + 1);  // the global colour table
  // Skips data sub-blocks (each a length byte and that many bytes, up to a zero length).
  auto skip_blocks = [&] {
    while (pos < bytes.size() && at(pos) != 0) pos += at(pos) + 1u;
    ++pos;
  };
  int frames = 0;
  while (pos < bytes.size()) {
    const unsigned char kind = at(pos);
    if (kind == 0x3B) return frames;
    if (kind == 0x21) {
      pos += 2;
      skip_blocks();
    } else if (kind == 0x2C && pos + 10 <= bytes.size()) {
      const unsigned char flags = at(pos + 9);
      pos += 10;
      if (flags & 0x80) pos += 3u << ((flags & 7) + 1);  // a local colour table
      ++pos;                                              // the LZW code size
      skip_blocks();
      ++frames;
    } else {
      return 0;
    }
  }
  return 0;
}

std::string ThrowReply(const std::string& number) {
  return "瓶子编号：【" + number +
         "】\r\n【消耗10积分】漂流瓶正在扔出，内容审核中...\r\n审核通过后即可被大家捡到！\r\n"
         "发送【我的通知】查看审核结果\r\n[uc=\\ud83d\\udca1]指令：捡漂流瓶";
}

class BottlePictureTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");
    Bind("author", "123456");
    Bind("member", "234567");
    Bind("boss", "900001");
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
    SetIni("积分数据.ini", "积分数量", "123456", "45");
  }
  std::vector<std::string> Say(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    return SentTexts(TakeRequests());
  }
  void Serve(const std::string& path, const std::string& body, int status = 200) {
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.content_type = "image/jpeg";
    web_.Answer(path, response);
  }
  std::string ThrowText(const std::string& path) const {
    return "扔漂流瓶[pic=8F3A,url=" + web_.Url(path) + "]看看大海的照片";
  }
  int Fetches(const std::string& path) const {
    int count = 0;
    for (const auto& request : web_.Requests()) count += request.Path() == path;
    return count;
  }
  fs::path Waiting(const std::string& name) const {
    return DataDir() / PathFromGbk("漂流瓶待审图片") / PathFromGbk(name);
  }
  fs::path Published(const std::string& number) const {
    return DataDir() / PathFromGbk("漂流瓶内容图片") / PathFromGbk("编号" + number + ".jpg");
  }
  // The names of the kept pictures waiting for review.
  std::vector<std::string> WaitingFiles() const {
    std::vector<std::string> names;
    if (!fs::exists(DataDir() / PathFromGbk("漂流瓶待审图片"))) return names;
    for (const auto& entry : fs::directory_iterator(DataDir() / PathFromGbk("漂流瓶待审图片")))
      names.push_back(platform::Utf8ToGbk(entry.path().filename().string()));
    return names;
  }
  // The picture file the host was handed with the reply to "查看" + number.
  std::string ViewedPicture(const std::string& number) {
    Host().GroupMessage("g1", "member", "查看" + number);
    for (const auto& request : TakeRequests()) {
      if (request.code == 34 && request.fields.size() > 4 && !request.fields[4].empty()) {
        return ReadFileBytes(PathFromGbk(request.fields[4]));
      }
    }
    return "<no picture>";
  }

  FakeWebService web_;
};

TEST_F(BottlePictureTest, TheApprovedBottleShowsThePictureKeptAtTheThrow) {
  Serve("/pic/sea.jpg", kJpeg);
  EXPECT_EQ(Say("author", ThrowText("/pic/sea.jpg")), Replies{ThrowReply("1000")});
  EXPECT_EQ(Fetches("/pic/sea.jpg"), 1);
  EXPECT_EQ(ReadFileBytes(Waiting("编号1000.jpg")), kJpeg);
  // The review record is the one it always was, the address included.
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "图片地址"), web_.Url("/pic/sea.jpg"));
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "瓶子内容"), "看看大海的照片");

  // The chat's link has expired by the time the owner decides.
  Serve("/pic/sea.jpg", "<html>expired</html>", 404);
  EXPECT_EQ(Say("boss", "通过1000"), Replies{"编号：【1000】\r\n[uc=\\u2705]漂流瓶审核已通过！"});
  EXPECT_EQ(Fetches("/pic/sea.jpg"), 1);
  EXPECT_EQ(ReadFileBytes(Published("1000")), kJpeg);
  EXPECT_EQ(WaitingFiles(), Replies{});
  EXPECT_EQ(ViewedPicture("1000"), kJpeg);
}

TEST_F(BottlePictureTest, AnAnimatedGifStaysAnimated) {
  ASSERT_EQ(GifFrames(kAnimatedGif), 2);
  Serve("/pic/wave.gif", kAnimatedGif);
  EXPECT_EQ(Say("author", ThrowText("/pic/wave.gif")), Replies{ThrowReply("1000")});
  EXPECT_EQ(ReadFileBytes(Waiting("编号1000.gif")), kAnimatedGif);
  Serve("/pic/wave.gif", "", 404);
  Say("boss", "通过1000");
  const std::string shown = ViewedPicture("1000");
  EXPECT_EQ(shown, kAnimatedGif);
  EXPECT_EQ(GifFrames(shown), 2);
}

TEST_F(BottlePictureTest, APictureThatCannotBeHadStopsTheThrowAtNoCost) {
  std::string big_jpeg = kJpeg;
  big_jpeg.resize(5120 * 1024 + 1, 'x');
  std::string kilobyte_jpeg = kJpeg;
  kilobyte_jpeg.resize(1024, 'x');
  struct Case {
    const char* name;
    std::string limit_kb;  // "附加设置.ini" [漂流瓶] 图片上限KB; empty: the default
    int status;
    std::string body;
    bool chunked;
    std::string reply;
  };
  const std::string unreachable =
      "漂流瓶图片获取失败，瓶子没有扔出，未消耗积分！\r\n请重新发送图片再试。";
  const Case cases[] = {
      {"web page", "", 200, "<html><body>登录后查看图片</body></html>", false,
       "漂流瓶图片不是JPG、PNG、GIF或BMP图片，瓶子没有扔出，未消耗积分！"},
      {"text that starts like a bitmap", "", 200, "BMP pictures are not this", false,
       "漂流瓶图片不是JPG、PNG、GIF或BMP图片，瓶子没有扔出，未消耗积分！"},
      {"error status", "", 404, kJpeg, false, unreachable},
      {"over the default limit", "", 200, big_jpeg, false,
       "漂流瓶图片超过5120KB，瓶子没有扔出，未消耗积分！"},
      {"over a set limit", "1", 200, kilobyte_jpeg + "x", false,
       "漂流瓶图片超过1KB，瓶子没有扔出，未消耗积分！"},
      {"over a set limit, sent without a length", "1", 200, kilobyte_jpeg + "x", true,
       "漂流瓶图片超过1KB，瓶子没有扔出，未消耗积分！"},
  };
  for (const Case& c : cases) {
    SetIni("附加设置.ini", "漂流瓶", "图片上限KB", c.limit_kb);
    FakeResponse response;
    response.status = c.status;
    response.body = c.body;
    response.chunked = c.chunked;
    web_.Answer("/pic/p.jpg", response);
    EXPECT_EQ(Say("author", ThrowText("/pic/p.jpg")), Replies{c.reply}) << c.name;
  }
  // An address nobody answers.
  EXPECT_EQ(Say("author", "扔漂流瓶[pic=1,url=http://127.0.0.1:1/pic/closed.jpg]看看大海的照片"),
            Replies{unreachable});

  for (const char* file : {"漂流瓶审核数据.ini", "漂流瓶数据.ini", "用户使用次数.ini",
                           "游戏限制次数.ini", "用户通知.ini"}) {
    EXPECT_FALSE(DataFileExists(file)) << file;
  }
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "45");
  EXPECT_EQ(WaitingFiles(), Replies{});

  // A picture of exactly the limit is taken.
  SetIni("附加设置.ini", "漂流瓶", "图片上限KB", "1");
  Serve("/pic/p.jpg", kilobyte_jpeg);
  EXPECT_EQ(Say("author", ThrowText("/pic/p.jpg")), Replies{ThrowReply("1000")});
  EXPECT_EQ(ReadFileBytes(Waiting("编号1000.jpg")), kilobyte_jpeg);
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "35");
}

TEST_F(BottlePictureTest, ARejectedOrWithdrawnBottleLeavesNoPictureBehind) {
  const std::string png = Bytes("\x89PNG\r\n\x1A\n\0\0\0\rIHDR");
  Serve("/pic/a.png", png);
  SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "0");
  EXPECT_EQ(Say("author", ThrowText("/pic/a.png")).size(), 1u);
  EXPECT_EQ(WaitingFiles(), Replies{"编号1000.png"});
  EXPECT_EQ(Say("boss", "拒绝1000"),
            Replies{"编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！"});
  EXPECT_EQ(WaitingFiles(), Replies{});
  EXPECT_FALSE(fs::exists(Published("1000")));

  // The author takes a waiting bottle back: its kept picture goes with it.
  EXPECT_EQ(Say("author", ThrowText("/pic/a.png")).size(), 1u);
  EXPECT_EQ(WaitingFiles(), Replies{"编号1001.png"});
  EXPECT_EQ(Say("author", "撤回漂流瓶1001"), Replies{"编号：【1001】\r\n漂流瓶已撤回！"});
  EXPECT_EQ(WaitingFiles(), Replies{});
  EXPECT_FALSE(fs::exists(Published("1001")));
}

TEST(PictureFormatTest, TheFirstBytesDecide) {
  const std::string bmp_header =
      Bytes("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0");
  const struct {
    std::string bytes;
    PictureFormat format;
  } cases[] = {
      {"\xFF\xD8\xFF\xDB", PictureFormat::kJpeg},
      {Bytes("\x89PNG\r\n\x1A\n"), PictureFormat::kPng},
      {"GIF87a", PictureFormat::kGif},
      {"GIF89a", PictureFormat::kGif},
      {bmp_header, PictureFormat::kBmp},
      {"", PictureFormat::kNone},
      {"\xFF\xD8", PictureFormat::kNone},
      {"\x89PNG\r\n", PictureFormat::kNone},
      {"GIF8", PictureFormat::kNone},
      {"BM", PictureFormat::kNone},
      {"BMW and other cars with long names", PictureFormat::kNone},
      {"<!DOCTYPE html>", PictureFormat::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(PictureFormatOf(c.bytes), c.format) << c.bytes;
}

}  // namespace
}  // namespace razi::test
