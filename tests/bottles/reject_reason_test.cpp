// "拒绝" with a reason after the number: the reply, the author's notice and the mail carry it;
// without one every text is the standard one.
#include <gtest/gtest.h>

#include <ostream>

#include "bottles/reject_reason.h"
#include "bottles/sea_fixture.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/fake_smtp_server.h"
#include "support/store_fixture.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

// One row of the parameterized test: reply is the single text the owner gets back, and notice is
// expected both after the dated prefix in 用户通知.ini and, converted from GBK to UTF-8, as the mail
// body.
struct ReasonCase {
  const char* name;
  const char* command;  // as the owner types it
  const char* reply;
  const char* notice;  // also the mail body
};

// gtest prints parameters through this overload, so a failing row is shown by its name instead of
// its raw bytes.
void PrintTo(const ReasonCase& c, std::ostream* os) { *os << c.name; }

const ReasonCase kReasonCases[] = {
    {"WithoutReason", "拒绝1000", "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！"},
    {"WithoutReasonSpaced", "/拒绝 1000 ", "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！"},
    {"WithReason", "拒绝 1000 含有广告链接",
     "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！\r\n拒绝原因：含有广告链接",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！拒绝原因：含有广告链接"},
    {"ReasonRightAfterTheNumber", "拒绝1000，内容 太短",
     "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！\r\n拒绝原因：内容 太短",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！拒绝原因：内容 太短"},
    // "#" would split the notice list; line breaks would break the one-line notice.
    {"ReasonLosesHashAndLineBreaks", "拒绝 1000 第#1条\r\n不合适",
     "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！\r\n拒绝原因：第1条 不合适",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！拒绝原因：第1条 不合适"},
};

class RejectReasonTest : public SeaTest, public ::testing::WithParamInterface<ReasonCase> {
 protected:
  // SeaTest::SetUp runs first so the members and the clock exist; both approval notice types are
  // then switched on and the mail settings point at the fake server, so one rejection should yield
  // one notice and one mail.
  void SetUp() override {
    SeaTest::SetUp();
    RAZI_NEEDS_FAKE_SMTP();
    SetIni("机器设置.ini", "审核通过通知类型", "发送通知", "真");
    SetIni("机器设置.ini", "审核通过通知类型", "发送邮件", "真");
    SetIni("机器设置.ini", "邮箱配置", "收信域名", "mail.example.org");
    for (const auto& [key, value] : smtp_.MailSettings())
      SetIni("机器设置.ini", "邮箱配置", key, value);
    // Bottle 1000 by 123456 waits in the review queue, so 123456 is the author who receives the
    // notice and the mail.
    Queue("1000", "123456", "尽情享受每一天！", "2023年11月21日14时5分30秒");
  }
  FakeSmtpServer smtp_;
};

TEST_P(RejectReasonTest, TheAuthorReadsTheReason) {
  const ReasonCase& c = GetParam();
  EXPECT_EQ(Say("boss", c.command), V{c.reply});
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{});
  // The prefix comes from the fake clock, 2023年11月21日14时5分30秒, written as 2023/11/21 14:05 with
  // the seconds dropped.
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "123456"),
            std::string("#2023/11/21 14:05->") + c.notice);
  // Exactly one mail is required, so a notice sent twice or not at all fails here.
  const auto mails = smtp_.Mails();
  ASSERT_EQ(mails.size(), 1u);
  // The recipient is the author's QQ joined to the 收信域名 set in SetUp.
  EXPECT_EQ(mails[0].to, V{"123456@mail.example.org"});
  EXPECT_EQ(mails[0].subject, platform::GbkToUtf8("【razi】"));
  EXPECT_EQ(mails[0].body, platform::GbkToUtf8(c.notice));
}

// The generator turns each row's name into the test name, e.g.
// RejectReason/RejectReasonTest.WithReason.
INSTANTIATE_TEST_SUITE_P(RejectReason, RejectReasonTest, ::testing::ValuesIn(kReasonCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

class RejectReasonRefusalTest : public RejectReasonTest {};

// The refusals come first, and each must leave the queue, the notice file and the mailbox
// untouched; only then does a reason of exactly 100 bytes go through, one byte under the refused
// 101.
TEST_F(RejectReasonRefusalTest, ATooLongReasonOrAnUnknownNumberChangesNothing) {
  EXPECT_EQ(Say("boss", "拒绝1000 " + std::string(101, 'x')),
            V{"拒绝原因最多50个字！\r\n例如：拒绝 1007 内容不适合公开"});
  EXPECT_EQ(Say("boss", "拒绝1001 广告"), V{"该漂流瓶编号不存在！"});
  EXPECT_EQ(Say("s1", "拒绝1000 广告"), V{"你无权限操作！"});
  EXPECT_EQ(Sections("漂流瓶审核数据.ini"), V{"1000"});
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "123456"), "<none>");
  EXPECT_TRUE(smtp_.Mails().empty());
  // A hundred bytes are accepted.
  EXPECT_EQ(Say("boss", "拒绝1000 " + std::string(100, 'x')),
            V{"编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！\r\n拒绝原因：" +
              std::string(100, 'x')});
}

class RejectArgumentsTest : public StoreTest {};

// cleaned is the command with the slash and spaces already removed and raw is the text as typed;
// the number and reason are taken from the pair, so "拒绝 1007 ##" has an empty reason once the #
// signs are gone.
TEST_F(RejectArgumentsTest, NumberAndReason) {
  struct Case {
    const char* cleaned;
    const char* raw;
    const char* number;
    const char* reason;
  };
  const Case cases[] = {
      {"拒绝1007", "拒绝1007", "1007", ""},
      {"拒绝1007", "/拒绝  1007　", "1007", ""},
      {"拒绝kqzb915373广告", "拒绝 kqzb915373 广告", "kqzb915373", "广告"},
      {"拒绝1007广告", "拒绝1007广告", "1007", "广告"},
      {"拒绝1007：广告", "拒绝1007：广告　", "1007", "广告"},
      // No space or other character ends the number: it is all number, as before.
      {"拒绝1007abc", "拒绝1007abc", "1007abc", ""},
      {"拒绝", "拒绝", "", ""},
      {"拒绝1007##", "拒绝 1007 ##", "1007", ""},
  };
  for (const Case& c : cases) {
    const RejectArguments arguments = RejectArgumentsOf(c.cleaned, c.raw);
    EXPECT_EQ(arguments.number, c.number) << c.raw;
    EXPECT_EQ(arguments.reason, c.reason) << c.raw;
  }
  // A queued bottle whose number holds other characters keeps being named by the whole text.
  IniStore::WriteValue("漂流瓶审核数据.ini", "10-07", "用户QQ", "123456");
  // The queue section 10-07 is written before this call, so it already exists when the arguments
  // are read.
  const RejectArguments odd = RejectArgumentsOf("拒绝10-07", "拒绝 10-07");
  EXPECT_EQ(odd.number, "10-07");
  EXPECT_EQ(odd.reason, "");
}

}  // namespace
}  // namespace razi::test
