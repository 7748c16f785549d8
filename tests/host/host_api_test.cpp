// Request texts of the host client, byte for byte, and its local operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/event_context.h"
#include "host/host_api.h"
#include "sim_host.h"

namespace razi {
namespace {

// Separator the host protocol puts between request fields; the tests build expected texts with it
// and also plant it inside fields to check that it is stripped.
constexpr const char* kSep = "%@#bee#@%";

// Puts kSep between neighbouring parts and none at the ends, so a trailing empty part, as in
// {"45", path, ""}, leaves the text ending in the separator, and an empty vector gives an empty
// string.
std::string Join(const std::vector<std::string>& parts) {
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) text += kSep;
    text += parts[i];
  }
  return text;
}

class HostApiTest : public ::testing::Test {
 protected:
  // JSON event context whose api member is this fixture's simulated host entry address as a
  // decimal number, so requests made with it reach host_; its ids p, m and e reappear as fields in
  // the expected texts.
  std::string Context() const {
    return R"({"api":)" + std::to_string(host_.EntryAddress()) +
           R"(,"plugin_id":"p","msg_id":"m","event_id":"e"})";
  }
  std::string LastRequest() const {
    return host_.Requests().empty() ? std::string("<none>") : host_.Requests().back().text;
  }
  sim::SimHost host_;
};

TEST_F(HostApiTest, RequestTextsMatchTheProtocol) {
  const std::string ctx = Context();
  struct Case {
    const char* name;
    // Captureless lambdas convert to this plain function pointer; each takes the context text and
    // returns the call's answer, which this test ignores.
    std::string (*make)(const std::string&);
    std::string expected;
  };
  // Most expected texts put the operation number first and plugin id p second (upload has no
  // plugin id); the send operations end with m, e and an empty field, while the avatar and
  // nickname queries do not.
  const Case cases[] = {
      {"group text", [](const std::string& c) { return Host().SendGroupMessage(c, "g1", "hi"); },
       Join({"34", "p", "g1", "hi", "", "0", "m", "e", ""})},
      {"group text and picture",
       [](const std::string& c) { return Host().SendGroupMessage(c, "g1", "hi", "C:\\a.jpg"); },
       Join({"34", "p", "g1", "hi", "C:\\a.jpg", "0", "m", "e", ""})},
      {"log",
       [](const std::string& c) {
         // LogOutput returns nothing, so this case returns an empty string and is judged only by
         // the recorded request.
         Host().LogOutput(c, "x");
         return std::string();
       },
       Join({"1", "p", "x", ""})},
      {"upload", [](const std::string& c) { return Host().UploadImageFile(c, "D:\\p.png"); },
       Join({"45", "D:\\p.png", ""})},
      {"avatar", [](const std::string& c) { return Host().GetUserAvatar(c, "12345"); },
       Join({"49", "p", "12345", "0"})},
      {"nickname", [](const std::string& c) { return Host().GetUserNickname(c, "12345"); },
       Join({"40", "p", "12345"})},
      {"video", [](const std::string& c) { return Host().SendGroupVideo(c, "g", "v.mp4"); },
       Join({"35", "p", "g", "v.mp4", "0", "m", "e", ""})},
      {"voice", [](const std::string& c) { return Host().SendGroupVoice(c, "g", "a.silk"); },
       Join({"36", "p", "g", "a.silk", "0", "m", "e", ""})},
      {"text card", [](const std::string& c) { return Host().SendGroupTextCard(c, "g", "t", "b"); },
       Join({"39", "p", "g", "t", "b", "m", "e", ""})},
      {"big image card",
       [](const std::string& c) {
         return Host().SendGroupBigImageCard(c, "g", {"1", "2", "3", "4", "5"});
       },
       Join({"41", "p", "g", "1", "2", "3", "4", "5", "m", "e", ""})},
      {"thumbnail card",
       [](const std::string& c) {
         return Host().SendGroupThumbnailCard(c, "g", {"a", "b", "c", "d", "e5"});
       },
       Join({"43", "p", "g", "a", "b", "c", "d", "e5", "m", "e", ""})},
      {"private text", [](const std::string& c) { return Host().SendPrivateMessage(c, "u", "hi"); },
       Join({"52", "p", "u", "hi", "", "0", "m", "e", ""})},
      {"private video", [](const std::string& c) { return Host().SendPrivateVideo(c, "u", "v"); },
       Join({"53", "p", "u", "v", "0", "m", "e", ""})},
  };
  for (const Case& c : cases) {
    c.make(ctx);
    EXPECT_EQ(LastRequest(), c.expected) << c.name;
  }
}

TEST_F(HostApiTest, AnswersComeBackAsText) {
  // SetSendAnswer sets the reply to send operations and SetAnswer the reply to one operation
  // number, here 40 as in the nickname request; both replies must come back unchanged.
  host_.SetSendAnswer("invalid file_info");
  EXPECT_EQ(Host().SendGroupMessage(Context(), "g", "t"), "invalid file_info");
  host_.SetAnswer(40, "昵称");
  EXPECT_EQ(Host().GetUserNickname(Context(), "1"), "昵称");
}

TEST_F(HostApiTest, FieldsCannotForgeARequest) {
  // Every field is stripped of the separator, even when removing one occurrence forms another.
  const std::string sep = kSep;
  // Removing the four separators gives "a0forged%@#bee#@%b", which contains a new separator;
  // removing that too gives the expected "a0forgedb".
  const std::string hostile = "a" + sep + "0" + sep + "forged" + sep + "%@#bee" + sep + "#@%b";
  // The target and picture fields carry separators as well: the target becomes gx, and a picture
  // that is only a separator becomes empty.
  Host().SendGroupMessage(Context(), "g" + sep + "x", hostile, sep);
  ASSERT_EQ(host_.Requests().size(), 1u);
  const auto& fields = host_.Requests().back().fields;
  // Nine fields, as in the group text case, show that no planted separator split a field; the
  // request text is printed on failure.
  ASSERT_EQ(fields.size(), 9u) << host_.Requests().back().text;
  EXPECT_EQ(fields[2], "gx");
  EXPECT_EQ(fields[3], "a0forgedb");
  EXPECT_EQ(fields[4], "");

  // Context fields are stripped as well: a plugin id with a separator inside is sent as pq.
  const std::string ctx = R"({"api":)" + std::to_string(host_.EntryAddress()) +
                          R"(,"plugin_id":"p%@#bee#@%q","msg_id":"m","event_id":"e"})";
  Host().LogOutput(ctx, "line");
  EXPECT_EQ(host_.Requests().back().text, Join({"1", "pq", "line", ""}));
}

TEST_F(HostApiTest, ContextWithoutApiMakesNoRequest) {
  // The api member is missing, non-numeric text, zero or only partly numeric, plus an empty and a
  // non-JSON text; each must give an empty answer.
  const std::vector<std::string> contexts = {R"({"plugin_id":"p","msg_id":"m","event_id":"e"})",
                                             R"({"api":"abc","plugin_id":"p"})",
                                             R"({"api":0})",
                                             "",
                                             "not json",
                                             R"({"api":"12x"})"};
  for (const std::string& ctx : contexts) {
    EXPECT_EQ(Host().SendGroupMessage(ctx, "g", "t"), "") << ctx;
    Host().LogOutput(ctx, "x");
    EXPECT_EQ(Host().GetUserAvatar(ctx, "1"), "") << ctx;
  }
  // None of the three calls reached the host for any of the six contexts.
  EXPECT_TRUE(host_.Requests().empty());
}

TEST(EventContextTest, ReadsMembersAsTexts) {
  EventFields text_api = ReadEventContext(R"({"api":"4660","plugin_id":"p","msg_id":7})");
  EXPECT_EQ(text_api.api, 4660u);
  EXPECT_EQ(text_api.plugin_id, "p");
  EXPECT_EQ(text_api.msg_id, "7");
  EXPECT_EQ(text_api.event_id, "");

  EventFields number_api = ReadEventContext(R"({"api":4660,"event_id":"事件"})");
  EXPECT_EQ(number_api.api, 4660u);
  EXPECT_EQ(number_api.event_id, "事件");

  EventFields broken = ReadEventContext("{\"api\":");
  EXPECT_EQ(broken.api, 0u);
  EXPECT_EQ(broken.plugin_id, "");
}

TEST(HostLocalOperationsTest, Tags) {
  EXPECT_EQ(HostApi::MentionTag("123"), "<@!123>");
  EXPECT_EQ(HostApi::MentionedId("你好<@!456>和<@!789>"), "456");
  EXPECT_EQ(HostApi::MentionedId("<@!456"), "");
  EXPECT_EQ(HostApi::PictureAddress("[pic,hash=1,url=http://x/y.jpg]tail]"), "http://x/y.jpg");
  EXPECT_EQ(HostApi::PictureAddress("no picture"), "");
  EXPECT_EQ(HostApi::FaceTag("12"), "[bq12]");
  EXPECT_EQ(HostApi::UnicodeTag("\\ud83d\\udcac"), "[uc=\\ud83d\\udcac]");
  EXPECT_EQ(HostApi::InlineCommandLink("签到", "签到", false),
            "[签到] (mqqapi://aio/inlinecmd?command=%E7%AD%BE%E5%88%B0&reply=false&enter=false)");
  EXPECT_EQ(HostApi::InlineCommandLink("a", "a b", true),
            "[a] (mqqapi://aio/inlinecmd?command=a%20b&reply=false&enter=true)");
}

TEST(HostLocalOperationsTest, RestartCommandLine) {
  EXPECT_EQ(HostApi::RestartCommandLine(42, "C:\\bot", "host.exe"),
            "taskkill /f /pid 42 &start \"\" \"C:\\bot\\host.exe\" &exit");
  EXPECT_EQ(HostApi::RestartCommandLine(0, "C:\\bot", "host.exe"),
            "taskkill /f /im \"host.exe\" &start \"\" \"host.exe\" &exit");
}

}  // namespace
}  // namespace razi
