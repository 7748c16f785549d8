// Media delivery: working files, pictures by address and by file, voice and video with their
// failure texts, against the substitute host and the fake web service.
#include "delivery/media.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "common/random.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/core_fixture.h"
#include "support/fake_web_service.h"

namespace razi::delivery {
namespace {

namespace fs = std::filesystem;

// Calls the delivery functions directly against the substitute host. Each send in a test reuses
// the one context taken in SetUp, and host_.Requests() keeps every request the test has made so
// far.
class MediaTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    context_ = host_.NextContext();
  }
  // Files of a working folder (UTF-8 names).
  std::vector<std::string> FilesIn(const std::string& gbk_folder) const {
    std::vector<std::string> names;
    const fs::path folder = File(gbk_folder);
    // Returns an empty list when the folder was never created, so a test can check that nothing
    // was written; fs::directory_iterator would throw on a missing folder.
    if (!fs::exists(folder)) return names;
    // Names come in the directory's own order, so callers compare only empty or single-entry
    // results.
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
  }

  std::string context_;
};

// A working file path is the GBK data folder, then the kind's folder, then the kind's name prefix,
// the number and an extension. The extension defaults to .jpg, .mp3 or .mp4 by kind and can be
// given, as with ".png" here.
TEST_F(MediaTest, WorkingFilesHaveTheirFolderNameAndNumber) {
  const std::string sep(1, platform::kPathSeparator);
  EXPECT_EQ(WorkingFilePath(MediaKind::kPicture, 7),
            dir_.GbkPath() + "图片处理发送" + sep + "发送图片7.jpg");
  EXPECT_EQ(WorkingFilePath(MediaKind::kPicture, 3, ".png"),
            dir_.GbkPath() + "图片处理发送" + sep + "发送图片3.png");
  EXPECT_EQ(WorkingFilePath(MediaKind::kVoice, 50),
            dir_.GbkPath() + "语音处理发送" + sep + "发送语音50.mp3");
  EXPECT_EQ(WorkingFilePath(MediaKind::kVideo, 1),
            dir_.GbkPath() + "视频处理发送" + sep + "发送视频1.mp4");

  struct Case {
    MediaKind kind;
    int count;
    int highest;
  };
  // A count of 0 gives the kind's own highest number: 300 for pictures, 50 for voice and video. A
  // nonzero count, such as 50 for pictures, is itself the highest.
  for (const Case c : {Case{MediaKind::kPicture, 0, 300}, Case{MediaKind::kPicture, 50, 50},
                       Case{MediaKind::kVoice, 0, 50}, Case{MediaKind::kVideo, 0, 50}}) {
    // An out-of-range draw is held to the range: 1000000 with pictures and count 0 gives
    // 发送图片300.jpg, and -5 gives number 1.
    ScriptRandomDraws({1000000});
    const std::string top = NewWorkingFilePath(c.kind, c.count);
    EXPECT_EQ(top, WorkingFilePath(c.kind, c.highest));
    ScriptRandomDraws({-5});
    EXPECT_EQ(NewWorkingFilePath(c.kind, c.count), WorkingFilePath(c.kind, 1));
  }
}

TEST_F(MediaTest, WorkingFilesAreWrittenWholeIntoTheirFolder) {
  const std::string path = WorkingFilePath(MediaKind::kVideo, 4);
  // The video folder does not exist yet, so the write must create it.
  ASSERT_FALSE(fs::exists(File("视频处理发送")));
  // A long write followed by a short one: the file must end up exactly "short", with nothing of
  // the 100000 'a' bytes left after it.
  ASSERT_TRUE(WriteWorkingFile(path, std::string(100000, 'a')));
  ASSERT_TRUE(WriteWorkingFile(path, "short"));
  EXPECT_EQ(Disk("视频处理发送/发送视频4.mp4"), "short");
  // FilesIn returns UTF-8 names, so the expected GBK name is converted before comparing.
  EXPECT_EQ(FilesIn("视频处理发送"), std::vector<std::string>{platform::GbkToUtf8("发送视频4.mp4")})
      << "no temporary file is left beside it";
}

TEST_F(MediaTest, PicturesByAddressWriteNothingAndSendTheAddress) {
  // The address goes to the host as the code-34 request's field 4 and the text as field 3; nothing
  // is downloaded or stored.
  EXPECT_TRUE(SendPictureByUrl(context_, "g1", "图来了", "http://pics.example/a.jpg"));
  ASSERT_EQ(host_.Requests().size(), 1u);
  const auto& r = host_.Requests()[0];
  EXPECT_EQ(r.code, 34);
  EXPECT_EQ(r.fields[3], "图来了");
  EXPECT_EQ(r.fields[4], "http://pics.example/a.jpg");
  EXPECT_TRUE(FilesIn("图片处理发送").empty());
}

// No web address (none at all, or a local file's name from a service's answer): the send fails
// with the failure notice, and neither the text nor the address reaches the host.
TEST_F(MediaTest, OnlyWebAddressesReachTheHostAsPictures) {
  for (const char* address :
       {"", "file:///etc/passwd", "C:\\secret.jpg", "/tmp/a.jpg", "ftp://x/y"}) {
    // Clears the previous address's requests, so each address is checked against exactly one
    // request.
    host_.TakeRequests();
    EXPECT_FALSE(SendPictureByUrl(context_, "g1", "图", address)) << address;
    ASSERT_EQ(host_.Requests().size(), 1u);
    // Instead of the caller's text, field 3 carries the failure notice, and field 4 stays empty.
    EXPECT_EQ(
        host_.Requests()[0].fields[3],
        "[uc=\\u274c]本次机器人发送文字/图片消息失败！\r\n[uc=\\ud83d\\udcac]msg：未取得图片地址")
        << address;
    EXPECT_EQ(host_.Requests()[0].fields[4], "") << address;
  }
}

TEST_F(MediaTest, PictureBytesGoToANewWorkingFile) {
  // The scripted draw picks the file number, so the bytes land in 发送图片17.jpg, and that path is
  // what the host receives.
  ScriptRandomDraws({17});
  EXPECT_TRUE(SendPictureBytes(context_, "g1", "好", "JPEGBYTES"));
  const auto& r = host_.Requests().at(0);
  EXPECT_EQ(r.fields[4], WorkingFilePath(MediaKind::kPicture, 17));
  EXPECT_EQ(Disk("图片处理发送/发送图片17.jpg"), "JPEGBYTES");
}

// Voice goes out as code 36 and video as code 35, with group, path and "0" in fields 2 to 4. In
// these cases an empty or "ok" answer counts as sent. An answer holding "invalid file_info" or
// "数据异常" fails the send and adds one code-34 failure text quoting the whole answer.
TEST_F(MediaTest, VoiceAndVideoReportTheHostsRefusal) {
  // A tail is configured so the test can show that the failure text leaves it off.
  IniStore::WriteValue("机器设置.ini", "消息小尾巴", "内容", "尾巴");
  struct Case {
    bool voice;
    const char* answer;
    bool sent;
  };
  const Case cases[] = {
      {true, "", true},
      {true, "ok", true},
      {true, "{\"err\":\"invalid file_info\"}", false},
      {true, "上传数据异常了", false},
      {false, "", true},
      {false, "invalid file_info", false},
      {false, "数据异常", false},
  };
  for (const Case& c : cases) {
    host_.TakeRequests();
    host_.SetSendAnswer(c.answer);
    const std::string path = WorkingFilePath(c.voice ? MediaKind::kVoice : MediaKind::kVideo, 2);
    const bool sent =
        c.voice ? SendVoiceFile(context_, "g7", path) : SendVideoFile(context_, "g7", path);
    EXPECT_EQ(sent, c.sent) << c.answer;
    const auto requests = host_.Requests();
    ASSERT_EQ(requests.size(), c.sent ? 1u : 2u) << c.answer;
    EXPECT_EQ(requests[0].code, c.voice ? 36 : 35);
    EXPECT_EQ(
        std::vector<std::string>(requests[0].fields.begin() + 2, requests[0].fields.begin() + 5),
        (std::vector<std::string>{"g7", path, "0"}));
    if (!c.sent) {
      EXPECT_EQ(requests[1].code, 34);
      EXPECT_EQ(requests[1].fields[2], "g7");
      EXPECT_EQ(requests[1].fields[3],
                std::string("[uc=\\u274c]") +
                    (c.voice ? "本次机器人发送语音消息失败！" : "本次机器人发送视频消息失败！") +
                    "\r\n[uc=\\ud83d\\udcac]msg：" + c.answer)
          << "no tail on the failure text";
      EXPECT_EQ(requests[1].fields[4], "");
    }
  }
}

TEST_F(MediaTest, AVoiceServiceErrorPageIsSentAndReported) {
  test::FakeWebService web;
  // The service answers 404 with an HTML page; the download still keeps that body as the voice
  // file and sends it, and only the host's refusal makes the call fail.
  web.AnswerText("/voice.mp3", "<html>no such clip</html>", 404);
  // Only the code-36 send is refused; the code-34 notice and failure text get the default answer.
  host_.SetAnswer(36, "invalid file_info");
  // Draw 9 names the working file 发送语音9.mp3.
  ScriptRandomDraws({9});
  EXPECT_FALSE(SendVoiceFromUrl(context_, "g1", web.Url("/voice.mp3")));
  const auto requests = host_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].fields[3], "语音正在上传中，请耐心等待...") << "the notice comes first";
  EXPECT_EQ(requests[1].code, 36);
  EXPECT_EQ(requests[1].fields[3], WorkingFilePath(MediaKind::kVoice, 9));
  EXPECT_EQ(Disk("语音处理发送/发送语音9.mp3"), "<html>no such clip</html>");
  EXPECT_EQ(
      requests[2].fields[3],
      "[uc=\\u274c]本次机器人发送语音消息失败！\r\n[uc=\\ud83d\\udcac]msg：invalid file_info");
  ASSERT_EQ(web.Requests().size(), 1u);
  EXPECT_EQ(web.Requests()[0].version, "HTTP/1.0") << "downloaded with PlainGet";
}

TEST_F(MediaTest, ADownloadAboveTheBoundIsAFailedDownload) {
  // A bound of 1 MB means 1 << 20 = 1048576 bytes: the first body is one byte over and the second
  // is exactly at the bound.
  IniStore::WriteValue("机器设置.ini", "网络设置", "下载上限MB", "1");
  test::FakeWebService web;
  web.AnswerText("/big.mp4", std::string((1 << 20) + 1, 'v'));
  web.AnswerText("/fits.mp4", std::string(1 << 20, 'v'));
  // The two draws name the two files in call order, 5 for big.mp4 and 6 for fits.mp4.
  ScriptRandomDraws({5, 6});
  SendVideoFromUrl(context_, "g1", web.Url("/big.mp4"));
  SendVideoFromUrl(context_, "g1", web.Url("/fits.mp4"));
  EXPECT_EQ(Disk("视频处理发送/发送视频5.mp4"), "") << "nothing of the oversized body is kept";
  // The bound is inclusive: a body of exactly 1048576 bytes is kept whole.
  EXPECT_EQ(Disk("视频处理发送/发送视频6.mp4").size(), std::size_t{1} << 20);
  // The upload notice of the first, failed download is still the first request made.
  EXPECT_EQ(host_.Requests()[0].fields[3], "视频正在上传中，请耐心等待...");
}

}  // namespace
}  // namespace razi::delivery
