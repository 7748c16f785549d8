/*
 * Tests SendReply, EmojiText, WriteLog, ReplaceAll and ExpandLineBreaks against a simulated host
 * that records every request with a numeric code and a list of fields. Each test gets its own
 * temporary data folder and an empty ini cache, and it takes a fresh context from the host. A send
 * request has code 34, with the target in field 2, the text in field 3 and the picture in field 4.
 * The tail is read from the 消息小尾巴 setting in 机器设置.ini. A failure answer from the host makes
 * SendReply send a second request, a notice, to the same target.
 */
#include "pipeline/reply.h"

#include <gtest/gtest.h>

#include "common/text.h"
#include "host/plugin.h"
#include "pipeline/current_context.h"
#include "sim_host.h"
#include "store/ini_store.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

class ReplyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The cache is reset before the data folder is set, so no value read in another test's folder
    // survives.
    IniStore::ResetCache();
    SetDataDir(dir_.GbkPath());
    context_ = host_.NextContext();
  }
  void TearDown() override {
    IniStore::ResetCache();
    // The current context is cleared, so WriteLog in a later test writes nothing until that test
    // sets a context.
    SetDataDir("");
    SetCurrentContext("");
  }
  void SetTail(const std::string& tail) {
    ASSERT_TRUE(IniStore::WriteValue("机器设置.ini", "消息小尾巴", "内容", tail));
  }
  // Target and text of every send request, in order.
  std::vector<std::pair<std::string, std::string>> Sent() const {
    std::vector<std::pair<std::string, std::string>> sent;
    for (const sim::Request& r : host_.Requests()) {
      EXPECT_EQ(r.code, 34);
      EXPECT_GE(r.fields.size(), 6u);
      if (r.fields.size() >= 6) sent.emplace_back(r.fields[2], r.fields[3]);
    }
    return sent;
  }

  TempDir dir_;
  sim::SimHost host_;
  std::string context_;
};

TEST_F(ReplyTest, WithoutTailTheTextIsSentUnchanged) {
  std::string text = "你好";
  EXPECT_TRUE(SendReply(context_, "g1", text, "pic.jpg"));
  EXPECT_EQ(text, "你好");
  ASSERT_EQ(host_.Requests().size(), 1u);
  const sim::Request& r = host_.Requests()[0];
  EXPECT_EQ(r.fields[2], "g1");
  EXPECT_EQ(r.fields[3], "你好");
  EXPECT_EQ(r.fields[4], "pic.jpg");
  // With no tail, text and picture pass through unchanged, and field 5 is "0".
  EXPECT_EQ(r.fields[5], "0");
}

TEST_F(ReplyTest, TailWithLineBreaksExtendsTheCallersText) {
  // "[换行]" in the tail becomes CRLF, and the tail is joined to the text by one more CRLF.
  SetTail("[换行]签名[换行]");
  std::string text = "你好";
  EXPECT_TRUE(SendReply(context_, "g1", text));
  // The text is passed by reference and gets the tail appended, so the caller sees exactly what
  // was sent.
  EXPECT_EQ(text, "你好\r\n\r\n签名\r\n");
  EXPECT_EQ(Sent(), (std::vector<std::pair<std::string, std::string>>{{"g1", text}}));
}

TEST_F(ReplyTest, FailureAnswersSendOneNotice) {
  struct Case {
    std::string answer;
    std::string failure_text;
    bool fails;
    std::string notice;  // when it fails
  };
  const std::string built_prefix =
      "[uc=\\u274c]本次机器人发送文字/图片消息失败！\r\n[uc=\\ud83d\\udcac]msg：";
  const std::string json = R"({"retcode":100,"msg":"invalid file_info"})";
  // Both a JSON answer with "invalid file_info" and a "发送失败" answer count as failures. "INVALID
  // FILE_INFO", "ok" and an empty answer do not. A failure text given by the caller replaces the
  // built notice once it is long enough.
  const Case cases[] = {
      {json, "", true, built_prefix + json},
      {"发送失败：数据异常", "", true, built_prefix + "发送失败：数据异常"},
      // Two bytes are too short to replace the notice; three are enough.
      {json, "错", true, built_prefix + json},
      {json, "错!", true, "错!"},
      {json, "图片发送失败", true, "图片发送失败"},
      {"", "", false, ""},
      {"ok", "", false, ""},
      {"INVALID FILE_INFO", "", false, ""},
  };
  // With a tail set, the test can check that the first send carries it and the notice does not.
  SetTail("尾巴");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer + " / " + c.failure_text);
    // Drops the requests of the previous case, so Sent shows only this case's requests.
    host_.TakeRequests();
    host_.SetSendAnswer(c.answer);
    std::string text = "t";
    // SendReply returns false when the answer counts as a failure.
    EXPECT_EQ(SendReply(context_, "g9", text, "", c.failure_text), !c.fails);
    auto sent = Sent();
    ASSERT_EQ(sent.size(), c.fails ? 2u : 1u);
    EXPECT_EQ(sent[0].second, "t\r\n尾巴");
    // The notice goes to the same target, without the tail and without a picture.
    if (c.fails) {
      EXPECT_EQ(sent[1], std::make_pair(std::string("g9"), c.notice));
      EXPECT_EQ(host_.Requests()[1].fields[4], "");
    }
  }
}

TEST_F(ReplyTest, EmojiTextIsTheHostTag) {
  // The escaped code points are wrapped in the host's uc tag unchanged, and a surrogate pair stays
  // one tag.
  EXPECT_EQ(EmojiText("\\u2764"), "[uc=\\u2764]");
  EXPECT_EQ(EmojiText("\\ud83c\\udf89"), "[uc=\\ud83c\\udf89]");
}

TEST_F(ReplyTest, WriteLogNeedsAHandledMessage) {
  SetCurrentContext("");
  // With no context set, WriteLog sends nothing to the host.
  WriteLog("早了");
  EXPECT_TRUE(host_.Requests().empty());
  SetCurrentContext(context_);
  WriteLog("删除月时间");
  ASSERT_EQ(host_.Requests().size(), 1u);
  const sim::Request& r = host_.Requests()[0];
  EXPECT_EQ(r.code, 1);
  // A log entry is a code 1 request with fields "1", the name "razi", the text and an empty last
  // field.
  EXPECT_EQ(r.fields, (std::vector<std::string>{"1", "razi", "删除月时间", ""}));
}

TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  struct Case {
    const char *text, *from, *to, *expected;
  };
  // Matches are replaced left to right without overlap, and the inserted text is not searched
  // again. "aaa" with "aa" becomes "ba". Matching is case sensitive. An empty pattern leaves the
  // text as it is.
  const Case cases[] = {
      {"a[换行]b[换行]", "[换行]", "\r\n", "a\r\nb\r\n"},
      {"aaa", "a", "aa", "aaaaaa"},
      {"aaaa", "aa", "b", "bb"},
      {"aaa", "aa", "b", "ba"},
      {"[换行]", "[换行]", "[换行][换行]", "[换行][换行]"},
      {"Abc", "a", "x", "Abc"},
      {"abc", "", "x", "abc"},
      {"", "a", "x", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ReplaceAll(c.text, c.from, c.to), c.expected) << c.text;
  // Only the exact "[换行]" becomes CRLF, so a variant with a space inside stays.
  EXPECT_EQ(ExpandLineBreaks("一[换行]二[换 行]"), "一\r\n二[换 行]");
}

}  // namespace
}  // namespace razi::test
