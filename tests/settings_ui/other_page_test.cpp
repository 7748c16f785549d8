// The other settings page: the mailbox settings (the authorisation code write-only), the
// connection test and the test mail against the local fake mail server with STARTTLS, the
// binding lookup, the broadcast page, and long actions running off the request thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "settings_ui/other_page.h"
#include "settings_ui/panel_fixture.h"
#include "settings_ui/panel_front.h"
#include "support/fake_smtp_server.h"
#include "web/mail.h"

namespace razi::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Fields = std::vector<std::pair<std::string, std::string>>;

constexpr const char* kStoredCode = "Stored-Code-51f";

class OtherPageTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    ForgetMailConnection();  // the connection opened last is the process's
  }
  void TearDown() override {
    ForgetMailConnection();
    PanelTest::TearDown();
  }
  // The mailbox's port, certificate and sender domain from the fake server; server, user and
  // code as the boxes hold them.
  void PointMailAt(const FakeSmtpServer& smtp) {
    for (const auto& [key, value] : smtp.MailSettings()) {
      if (key == "端口" || key == "证书文件" || key == "发信域名")
        IniStore::WriteValue(kSettingsFile, "邮箱配置", key, value);
    }
  }
  static Fields MailBoxes(const std::string& code) {
    return {{"编辑框_邮箱服务器地址", "127.0.0.1"},
            {"编辑框_邮箱用户名", "razibot"},
            {"编辑框_邮箱授权码", code},
            {"编辑框_收信地址", "friend@example.org"},
            {"编辑框_邮件标题", "测试可用"},
            {"编辑框_邮件内容", "第一行\r\n第二行"}};
  }
  std::string State() { return settings_ui::PanelFront::StateJson(model_); }
};

TEST_F(OtherPageTest, SavedSettingsAreShownAgainAndTheCodeOnlyAsStored) {
  Click("侧边按钮_其他设置");
  EXPECT_EQ(model_.MainPage(), 6);
  EXPECT_EQ(model_.Text("编辑框_邮箱服务器地址"), "");
  EXPECT_EQ(model_.Text("编辑框_邮箱用户名"), "");
  EXPECT_EQ(model_.Text("标签_邮箱授权码状态"), "未保存授权码");
  EXPECT_EQ(model_.Text("编辑框_收信地址"), "收信人（测试用）");
  EXPECT_EQ(model_.Text("编辑框_邮件标题"), "测试可用");

  Click("按钮_保存邮箱配置", MailBoxes(kStoredCode));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱配置保存成功！"});
  EXPECT_EQ(SettingsOnDisk(),
            std::string("[邮箱配置]\r\n邮箱服务器地址=127.0.0.1\r\n邮箱用户名=razibot\r\n"
                        "邮箱授权码=") +
                kStoredCode + "\r\n");

  settings_ui::PanelModel reopened;
  settings_ui::InitialiseFrame(reopened);
  settings_ui::HandleEvent(reopened, {"侧边按钮_其他设置", "click", -1, {}});
  EXPECT_EQ(reopened.Text("编辑框_邮箱服务器地址"), "127.0.0.1");
  EXPECT_EQ(reopened.Text("编辑框_邮箱用户名"), "razibot");
  EXPECT_EQ(reopened.Text("编辑框_邮箱授权码"), "");
  EXPECT_EQ(reopened.Text("标签_邮箱授权码状态"), "已保存授权码（不显示；留空保存则保留原授权码）");
}

TEST_F(OtherPageTest, AnEmptyCodeBoxKeepsTheStoredCode) {
  IniStore::WriteValue(kSettingsFile, "邮箱配置", "邮箱授权码", kStoredCode);
  Click("侧边按钮_其他设置");
  Click("按钮_保存邮箱配置", MailBoxes(""));
  EXPECT_EQ(Setting("邮箱配置", "邮箱授权码"), kStoredCode);
  EXPECT_EQ(Setting("邮箱配置", "邮箱用户名"), "razibot");
}

// "删除授权码" removes only the stored code (a code typed but not saved goes with it); the other
// mail settings stay. With none stored it says so.
TEST_F(OtherPageTest, TheStoredCodeCanBeDeleted) {
  Put(std::string(kSettingsFile), "[邮箱配置]\r\n邮箱服务器地址=smtp.163.com\r\n邮箱用户名=razibot\r\n邮箱授权码=" +
                         std::string(kStoredCode) + "\r\n端口=465\r\n");
  Click("侧边按钮_其他设置");
  EXPECT_EQ(model_.Text("标签_邮箱授权码状态"), "已保存授权码（不显示；留空保存则保留原授权码）");
  Click("按钮_删除授权码", {{"编辑框_邮箱授权码", "Typed-Code-77c"}});
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱授权码已删除！"});
  EXPECT_EQ(SettingsOnDisk(),
            "[邮箱配置]\r\n邮箱服务器地址=smtp.163.com\r\n邮箱用户名=razibot\r\n端口=465\r\n");
  EXPECT_EQ(model_.Text("编辑框_邮箱授权码"), "");
  EXPECT_EQ(model_.Text("标签_邮箱授权码状态"), "未保存授权码");

  Click("按钮_删除授权码");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|没有已保存的授权码！"});
  // Saving with the box empty afterwards stores no code.
  Click("按钮_保存邮箱配置", MailBoxes(""));
  EXPECT_EQ(Setting("邮箱配置", "邮箱授权码"), "<none>");
}

// Whatever the page typed or the file holds, the code is in no answer the page gets.
TEST_F(OtherPageTest, TheCodeNeverReachesThePage) {
  IniStore::WriteValue(kSettingsFile, "邮箱配置", "邮箱授权码", kStoredCode);
  Click("侧边按钮_其他设置");
  EXPECT_THAT(State(), Not(HasSubstr(kStoredCode)));
  Click("按钮_保存邮箱配置", MailBoxes("Typed-Code-77c"));
  EXPECT_EQ(model_.Text("编辑框_邮箱授权码"), "Typed-Code-77c");  // the handlers see it
  EXPECT_THAT(State(), Not(HasSubstr("Typed-Code-77c")));
  EXPECT_THAT(State(), Not(HasSubstr(kStoredCode)));
  EXPECT_EQ(model_.Get("编辑框_邮箱授权码").text, "");
}

TEST_F(OtherPageTest, TheConnectionTestUsesTheBoxesOverStartTls) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailAt(smtp);
  Click("侧边按钮_其他设置");
  Click("按钮_连接邮箱", MailBoxes(FakeSmtpServer::kCode));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱服务器连接成功！"});
  ASSERT_EQ(smtp.Logins().size(), 1u);
  EXPECT_EQ(smtp.Logins()[0].user, "razibot");
  EXPECT_TRUE(smtp.Logins()[0].over_tls);
  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  // Nothing is stored by a test.
  EXPECT_EQ(Setting("邮箱配置", "邮箱用户名"), "<none>");
}

TEST_F(OtherPageTest, AnEmptyCodeBoxTestsWithTheStoredCodeUntilItIsDeleted) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailAt(smtp);
  IniStore::WriteValue(kSettingsFile, "邮箱配置", "邮箱授权码", FakeSmtpServer::kCode);
  Click("侧边按钮_其他设置");
  Click("按钮_连接邮箱", MailBoxes(""));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱服务器连接成功！"});
  ASSERT_EQ(smtp.Logins().size(), 1u);
  EXPECT_EQ(smtp.Logins()[0].password, FakeSmtpServer::kCode);

  // Deleting the code forgets the connection tested with it: no test mail goes over it.
  Click("按钮_删除授权码");
  TakeMessages();
  Click("按钮_发送邮件", MailBoxes(""));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"发送邮件失败日志|未连接邮箱服务器"});
  EXPECT_TRUE(smtp.Mails().empty());
}

TEST_F(OtherPageTest, ARefusedLoginFailsTheTest) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer::Options options;
  options.accept_login = false;
  FakeSmtpServer smtp(options);
  PointMailAt(smtp);
  Click("按钮_连接邮箱", MailBoxes("wrong"));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱服务器连接失败！"});
}

TEST_F(OtherPageTest, TheTestMailGoesOverTheConnectionTestedLast) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailAt(smtp);
  Click("侧边按钮_其他设置");
  // Without a tested connection the mail fails and says why.
  Click("按钮_发送邮件", MailBoxes(FakeSmtpServer::kCode));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"发送邮件失败日志|未连接邮箱服务器"});
  EXPECT_TRUE(smtp.Mails().empty());

  Click("按钮_连接邮箱", MailBoxes(FakeSmtpServer::kCode));
  TakeMessages();
  Click("按钮_发送邮件", MailBoxes(""));
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮件发送成功！"});
  ASSERT_EQ(smtp.Mails().size(), 1u);
  const auto mail = smtp.Mails()[0];
  EXPECT_EQ(mail.from, "razibot@163.com");
  EXPECT_EQ(mail.to, std::vector<std::string>{"friend@example.org"});
  EXPECT_EQ(mail.subject, platform::GbkToUtf8("测试可用"));
  EXPECT_EQ(mail.body, platform::GbkToUtf8("第一行\r\n第二行"));
  EXPECT_TRUE(mail.over_tls);
}

TEST_F(OtherPageTest, ABadRecipientShowsTheErrorWithoutTheCode) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailAt(smtp);
  Click("按钮_连接邮箱", MailBoxes(FakeSmtpServer::kCode));
  TakeMessages();
  Fields boxes = MailBoxes("");
  boxes[3].second = "收信人（测试用）";
  Click("按钮_发送邮件", boxes);
  const auto shown = TakeMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("发送邮件失败日志|", 0), 0u);
  EXPECT_THAT(shown[0], Not(HasSubstr(FakeSmtpServer::kCode)));
}

// ---- Binding lookup ----

struct LookupCase {
  const char* name;
  const char* number;
  const char* answer;  // nullptr: the endpoint answers 404 with nothing
  bool found;
};
class BindingLookupTest : public OtherPageTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(BindingLookupTest, FillsTheResultBoxes) {
  const LookupCase& c = GetParam();
  IniStore::WriteValue(kSettingsFile, "接口地址", "号码查询", web_.BaseUrl());
  if (c.answer) web_.AnswerText("/api/chaq.php", platform::GbkToUtf8(c.answer));
  Click("按钮_查绑", {{"编辑框_查绑QQ", c.number},
                      {"编辑框_查绑手机号", "旧的"},
                      {"编辑框_查绑手机号地区", "旧的"}});
  EXPECT_EQ(model_.Text("编辑框_查绑状态"), c.found ? "查询成功" : "查询失败");
  EXPECT_EQ(model_.Text("编辑框_查绑手机号"), c.found ? "13800000000" : "");
  EXPECT_EQ(model_.Text("编辑框_查绑手机号地区"), c.found ? "广东深圳" : "");
  ASSERT_EQ(web_.Requests().size(), 1u);
  EXPECT_EQ(web_.Requests()[0].Path(), "/api/chaq.php");
}

constexpr const char* kFound = R"({"status":"200","phone":"13800000000","phonediqu":"广东深圳"})";
INSTANTIATE_TEST_SUITE_P(
    OtherPage, BindingLookupTest,
    ::testing::Values(
        LookupCase{"Found", "123456", kFound, true},
        LookupCase{"NumericStatus", "123456",
                   R"({"status":200,"phone":"13800000000","phonediqu":"广东深圳"})", true},
        LookupCase{"NotFound", "123456", R"({"status":"404","phone":"","phonediqu":""})", false},
        LookupCase{"NotJson", "123456", "<html>bad gateway</html>", false},
        LookupCase{"NoAnswer", "123456", nullptr, false},
        LookupCase{"TheDevelopersNumberNeverShows", "1000000001", kFound, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(OtherPageTest, TheLookupSendsTheNumberEncodedSoItCannotAddToTheQuery) {
  IniStore::WriteValue(kSettingsFile, "接口地址", "号码查询", web_.BaseUrl());
  web_.AnswerText("/api/chaq.php", kFound);
  Click("按钮_查绑", {{"编辑框_查绑QQ", "123456"}});
  Click("按钮_查绑", {{"编辑框_查绑QQ", "1&key=x#y"}});
  ASSERT_EQ(web_.Requests().size(), 2u);
  EXPECT_EQ(web_.Requests()[0].Query(), "qq=123456");
  EXPECT_EQ(web_.Requests()[1].Query(), "qq=1%26key%3Dx%23y");
}

// The endpoint has no default address: unconfigured, the lookup fails without a request.
TEST_F(OtherPageTest, AnUnconfiguredLookupFailsWithoutARequest) {
  IniStore::DeleteKey(kSettingsFile, "接口地址", "全部");
  Click("按钮_查绑", {{"编辑框_查绑QQ", "123456"}});
  EXPECT_EQ(model_.Text("编辑框_查绑状态"), "查询失败");
  EXPECT_TRUE(web_.Requests().empty());
}

// ---- Broadcast page and long actions ----

TEST_F(OtherPageTest, TheBroadcastPageOnlyAnnounces) {
  Click("侧边按钮_其他设置");
  Click("按钮_群发广播");
  EXPECT_EQ(model_.InnerPage(6), "群发广播");
  EXPECT_EQ(model_.Text("标签_群发广播"),
            "正在规划，敬请期待\r\n\r\n未来规划>群发好友/群聊/邮箱，帮助开发者更快的通知用户，"
            "提升dua等！");
  Click("按钮_其他设置");
  EXPECT_EQ(model_.InnerPage(6), "其他设置");
}

// A long action leaves the request at once with the busy layer shown; until it ends the window
// takes no other action; then the layer goes and the result box shows.
TEST_F(OtherPageTest, ALongActionRunsOffTheRequestAndShowsItIsBusy) {
  RAZI_NEEDS_FAKE_SMTP();
  std::vector<settings_ui::PanelModel::Task> waiting;
  model_.SetTaskRunner(
      [&](settings_ui::PanelModel::Task task) { waiting.push_back(std::move(task)); });
  FakeSmtpServer smtp;
  PointMailAt(smtp);
  Click("侧边按钮_其他设置");
  Click("按钮_连接邮箱", MailBoxes(FakeSmtpServer::kCode));
  ASSERT_EQ(waiting.size(), 1u);
  EXPECT_TRUE(model_.Busy());
  EXPECT_EQ(model_.Text(settings_ui::kBusyControl), "正在连接邮箱服务器……");
  EXPECT_EQ(smtp.Connections(), 0);

  Click("按钮_保存邮箱配置", MailBoxes("other"));
  Click("按钮_连接邮箱", MailBoxes(FakeSmtpServer::kCode));
  EXPECT_EQ(waiting.size(), 1u);
  EXPECT_EQ(Setting("邮箱配置", "邮箱授权码"), "<none>");
  EXPECT_TRUE(model_.Messages().empty());

  waiting[0]();
  EXPECT_FALSE(model_.Busy());
  EXPECT_FALSE(model_.Get(settings_ui::kBusyControl).visible);
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|邮箱服务器连接成功！"});
}

}  // namespace
}  // namespace razi::test
