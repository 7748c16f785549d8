// The owner's decisions in chat as the author's mailbox sees them: the plugin's own exports send
// to the local fake mail server, so each case shows which mail arrives (address, subject, body as
// decoded, STARTTLS before the login) or that none does, and a mailbox that cannot be reached
// leaves the decision complete.
#include <gtest/gtest.h>


#include <ostream>

#include "platform/platform.h"
#include "support/closed_port.h"
#include "support/fake_smtp_server.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {


using Replies = std::vector<std::string>;

// Bottle 1000 waits for review, bottle 1001 is in the sea; both are the author 123456's.
class ModerationMailFixture : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");

    Bind("boss", "900001");
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    SetIni("机器设置.ini", "审核通过通知类型", "发送通知", "真");
    SetIni("机器设置.ini", "邮箱配置", "收信域名", "mail.example.org");

    SetIni("漂流瓶审核数据.ini", "1000", "用户QQ", "123456");
    SetIni("漂流瓶审核数据.ini", "1000", "瓶子内容", "尽情享受每一天！");
    SetIni("漂流瓶审核数据.ini", "1000", "扔出时间", "2023年11月21日14时5分30秒");
    SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "2");
    SetIni("漂流瓶数据.ini", "1001", "用户QQ", "123456");
    SetIni("漂流瓶数据.ini", "1001", "瓶子内容", "看看大海 的照片");
    SetIni("漂流瓶数据.ini", "1001", "扔出时间", "2023年11月20日8时30分");
  }
  void SendMailSwitch(bool on) const {
    SetIni("机器设置.ini", "审核通过通知类型", "发送邮件", on ? "真" : "假");
  }
  void PointMailboxAt(const FakeSmtpServer& smtp) const {
    for (const auto& [key, value] : smtp.MailSettings())
      SetIni("机器设置.ini", "邮箱配置", key, value);
  }
  Replies Say(const std::string& text) {
    Host().GroupMessage("g1", "boss", text);
    return SentTexts(TakeRequests());
  }

  FakeWebService web_;
};

constexpr const char* kRecommendMail =
    "⊙ω⊙你的漂流瓶上热门啦！！！\r\n瓶子编号：1001\r\n漂流瓶内容：看看大海 的照片\r\n"
    "由于你发布的漂流瓶内容优质，自动被系统推荐热门增加流量曝光机会！";

struct DecisionCase {
  const char* name;
  const char* command;
  bool mail_switch;  // "发送邮件"
  const char* reply;
  const char* mail_body;  // nullptr: no mail
};

void PrintTo(const DecisionCase& decision, std::ostream* os) { *os << decision.name; }

const DecisionCase kDecisionCases[] = {
    {"ApproveMails", "通过1000", true, "编号：【1000】\r\n[uc=\\u2705]漂流瓶审核已通过！",
     "漂流瓶ID：1000 审核已通过！"},
    {"ApproveWithMailOffSendsNone", "通过1000", false,
     "编号：【1000】\r\n[uc=\\u2705]漂流瓶审核已通过！", nullptr},
    {"RejectMails", "拒绝1000", true, "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！",
     "漂流瓶ID：1000审核已拒绝通过，请检查内容重新上传！"},
    {"RejectWithMailOffSendsNone", "拒绝1000", false,
     "编号：【1000】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！", nullptr},
    // Recommending always mails, whatever "发送邮件" says.
    {"RecommendMailsWithMailOff", "推荐 1001", false,
     "编号：1001\r\n已成功添加至漂流瓶推荐热门列表！", kRecommendMail},
    {"RecommendMailsWithMailOn", "推荐 1001", true,
     "编号：1001\r\n已成功添加至漂流瓶推荐热门列表！", kRecommendMail},
};

class ModerationMailTest : public ModerationMailFixture,
                           public ::testing::WithParamInterface<DecisionCase> {};

TEST_P(ModerationMailTest, TheAuthorGetsTheDecisionsMail) {
  const DecisionCase& c = GetParam();
  FakeSmtpServer smtp;
  PointMailboxAt(smtp);
  SendMailSwitch(c.mail_switch);

  EXPECT_EQ(Say(c.command), Replies{c.reply});

  const auto mails = smtp.Mails();
  if (c.mail_body == nullptr) {
    EXPECT_TRUE(mails.empty());
    EXPECT_EQ(smtp.Connections(), 0);
    return;
  }
  ASSERT_EQ(mails.size(), 1u);
  const auto& mail = mails[0];
  EXPECT_EQ(mail.from, "razibot@163.com");
  EXPECT_EQ(mail.to, std::vector<std::string>{"123456@mail.example.org"});
  EXPECT_EQ(mail.subject, platform::GbkToUtf8("【razi】"));
  EXPECT_EQ(mail.body, platform::GbkToUtf8(c.mail_body));
  EXPECT_TRUE(mail.over_tls);
  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  const auto commands = smtp.Commands();
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(Replies(commands.begin(), commands.begin() + 4),
            (Replies{"EHLO", "STARTTLS", "EHLO", "AUTH"}));
}

INSTANTIATE_TEST_SUITE_P(ModerationMail, ModerationMailTest, ::testing::ValuesIn(kDecisionCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// A fully configured mailbox whose server does not answer (nothing listens on its port): the
// mail fails and is logged, the approval is complete all the same.
TEST_F(ModerationMailFixture, AnUnreachableMailboxLeavesTheApprovalComplete) {
  const FakeSmtpServer trusted;  // only for its certificate file
  PointMailboxAt(trusted);
  SetIni("机器设置.ini", "邮箱配置", "端口", std::to_string(ClosedPort()));
  SendMailSwitch(true);

  Host().GroupMessage("g1", "boss", "通过1000");
  const auto requests = TakeRequests();
  EXPECT_EQ(SentTexts(requests), Replies{"编号：【1000】\r\n[uc=\\u2705]漂流瓶审核已通过！"});
  bool logged = false;
  for (const auto& request : requests)
    logged |= request.text.find("邮件发送失败>") != std::string::npos;
  EXPECT_TRUE(logged);

  EXPECT_EQ(trusted.Connections(), 0);
  EXPECT_EQ(Ini("漂流瓶数据.ini", "1000", "用户QQ"), "123456");
  EXPECT_EQ(Ini("漂流瓶数据.ini", "1000", "瓶子内容"), "尽情享受每一天！");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "用户QQ"), "<none>");
  EXPECT_EQ(Ini("用户使用次数.ini", "通过审核", "123456"), "1");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "123456"),
            "#2023/11/21 14:05->漂流瓶ID：1000审核已通过！");
}

}  // namespace
}  // namespace razi::test
