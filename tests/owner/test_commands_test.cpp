// The test commands any member may use: cards, voice and character tags.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

// Binds "m" to 300 and marks that number as already tipped, so each command's replies are all that
// is sent.
class TestCommandsTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    Bind("m", "300");
    SetIni("用户使用提示.ini", "提示", "300", "假");
  }
};

TEST_F(TestCommandsTest, CharacterTags) {
  // The escape text after the command comes back inside a `[uc=...]` tag; a surrogate pair is kept
  // whole.
  EXPECT_EQ(Say("m", "表情\\u2764"), std::vector<std::string>{"[uc=\\u2764]"});
  EXPECT_EQ(Say("m", "编码 \\ud83d\\udcac"), std::vector<std::string>{"[uc=\\ud83d\\udcac]"});
}

TEST_F(TestCommandsTest, TheCardTestSendsFourThingsInOrder) {
  FakeWebService web;
  PointServicesAt(web.BaseUrl());
  // The host answers the code-45 upload with this address, and the large card (code 41) is
  // expected to carry it in field 7.
  Host().SetAnswer(45, "http://img.test/up.jpg");
  Host().GroupMessage("g1", "m", "卡片测试");
  auto requests = TakeRequests();
  std::vector<int> codes;
  for (const auto& r : requests)
    if (r.code != 1) codes.push_back(r.code);
  ASSERT_EQ(codes, (std::vector<int>{39, 43, 45, 41, 34}));
  // Returns the fields of the first request with the given code, or an empty list when there is
  // none.
  auto find = [&](int code) {
    for (const auto& r : requests)
      if (r.code == code) return r.fields;
    return std::vector<std::string>{};
  };
  const std::string forward = web.BaseUrl() + "/url?url=";
  // "全部" points the avatar service at the fake service as well.
  const std::string second = forward + "http%3A%2F%2F127.0.0.1%3A" + std::to_string(web.Port()) +
                             "%2Fg%3Fb%3Dqq%26nk%3D10002%26s%3D140";
  EXPECT_EQ(find(39)[3], "测试");
  EXPECT_EQ(find(39)[4], "测试卡片文本");
  EXPECT_EQ(find(43)[3], "缩略图卡片\r\n112");
  EXPECT_EQ(find(43)[4], "1111\r\n112\r\n112\r\n112\r\n112");
  EXPECT_EQ(find(43)[5], "1111");
  EXPECT_EQ(find(43)[6].rfind(forward, 0), 0u);
  EXPECT_EQ(find(43)[7], second);
  const std::string sep(1, platform::kPathSeparator);
  // The uploaded picture is a file under the data folder, with its path given as GBK text.
  EXPECT_EQ(find(45)[1],
            platform::Utf8ToGbk(DataDir().string()) + sep + "图片处理发送" + sep + "发送图片5.jpg");
  EXPECT_EQ(find(41)[3], "大图卡片");
  EXPECT_EQ(find(41)[7], "http://img.test/up.jpg");
  EXPECT_EQ(find(34)[3], "链接发送" + second);
}

TEST_F(TestCommandsTest, TheVoiceTestSavesTheSongAndSendsIt) {
  FakeWebService web;
  PointServicesAt(web.BaseUrl());
  // The fake service answers with JSON whose song address points back at itself.
  web.AnswerText("/api/changya.php", R"({"data":{"song_url":")" + web.Url("/song.mp3") + "\"}}");
  FakeResponse song;
  // The song bytes include a NUL, so the length 8 keeps all of them.
  song.body = std::string("ID3\0\x01song", 8);
  song.content_type = "audio/mpeg";
  web.Answer("/song.mp3", song);
  Host().GroupMessage("g1", "m", "语音测试");
  const std::string file =
      platform::Utf8ToGbk(DataDir().string()) + platform::kPathSeparator + "测试语音.mp3";
  bool sent = false;
  for (const auto& r : TakeRequests())
    if (r.code == 36) sent = r.fields.at(3) == file;
  EXPECT_TRUE(sent);
  // The file is saved byte for byte as served.
  EXPECT_EQ(ReadFileBytes(DataDir() / PathFromGbk("测试语音.mp3")),
            std::string("ID3\0\x01song", 8));
}

}  // namespace
}  // namespace razi::test
