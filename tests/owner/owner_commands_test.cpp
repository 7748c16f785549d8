// Owner commands through the exports: rights, the grant, the lookups and the version check.
#include <gtest/gtest.h>

#include <span>

#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {
namespace {

using Texts = std::vector<std::string>;

// The owner number 900001 is bound to "boss" and 300 to the member "m". The four numbers used here
// are marked as already tipped, so no one-time tip is mixed into the replies.
class OwnerCommandsTest : public InProcessPluginTest {
 protected:
  void SetUp() override {
    InProcessPluginTest::SetUp();
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    Bind("boss", "900001");
    Bind("m", "300");
    for (const char* qq : {"900001", "2000000002", "300", "400"})
      SetIni("用户使用提示.ini", "提示", qq, "假");
  }
  // The picture field of the send requests of the last message.
  std::vector<std::string> pictures_;
  Texts Owner(const std::string& text) { return Send("boss", text); }
  // Sends a group message in "g1" and returns the texts sent in answer.
  Texts Send(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    auto requests = TakeRequests();
    // Cleared on every call, so `pictures_` only ever holds the last message's picture fields.
    pictures_.clear();
    for (const auto& r : requests)
      if (r.code == 34) pictures_.push_back(r.fields.at(4));
    return SentTexts(requests);
  }
};

// The owner commands of the group chat and the refusal each answers to anyone else.
constexpr std::pair<const char*, const char*> kOwnerCommands[] = {
    {"运行状态", "无权限！"},
    {"QQ绑定12345", "无权限！"},
    {"发图 http://p.test/a.jpg", "无权限！"},
    {"复读 你好", "无权限！"},
    {"检测更新", "无权限！"},
    {"更新日志", "无权限！"},
    {"加积分300*50", "你无权限操作！"},
};

// The refusal text differs per command, and the administrator number 300 gets no owner rights.
TEST_F(OwnerCommandsTest, EveryOwnerCommandRefusesOthersWithItsOwnText) {
  // The administrator number has no rights either.
  SetIni("机器设置.ini", "超管QQ", "QQ", "300");
  SetIni("积分数据.ini", "积分数量", "300", "5");
  for (const auto& [text, refusal] : kOwnerCommands)
    EXPECT_EQ(Send("m", text), Texts{refusal}) << text;
  // The balance is unchanged, so the refused grant wrote nothing.
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "300"), "5");
}

TEST_F(OwnerCommandsTest, TheConfiguredOwnerIsTheOnlyOwner) {
  // Only the configured number counts: once it is 300, "m" may repeat and "boss" (900001) is
  // refused.
  SetIni("机器设置.ini", "主人QQ", "QQ", "300");
  EXPECT_EQ(Send("m", "复读 你好"), Texts{"你好"});
  EXPECT_EQ(Owner("复读 你好"), Texts{"无权限！"});
}

// Binding is unverified, so the described fallback owner number is anybody's: with no owner set
// (or the settings page's "未绑定" stored), every owner tool refuses it and changes nothing.
TEST_F(OwnerCommandsTest, TheFallbackNumberIsNobodysOwner) {
  Bind("f", "2000000002");
  // These entries are what the grant, the review and the delete commands would change; the end of
  // the test checks that none of them moved.
  SetIni("积分数据.ini", "积分数量", "300", "5");
  SetIni("漂流瓶审核数据.ini", "1000", "用户QQ", "300");
  SetIni("漂流瓶数据.ini", "1001", "用户QQ", "300");
  // The owner commands, then the backup and the review commands.
  const std::pair<const char*, const char*> more_commands[] = {
      {"备份数据", "你无权限操作！"}, {"审核列表", "你无权限操作！"},
      {"通过1000", "你无权限操作！"}, {"拒绝1000", "你无权限操作！"},
      {"删除1001", "你无权限操作！"}, {"推荐1001", "你无权限操作！"},
  };
  // An empty value, "未绑定" and a single space must all leave the bot with no owner.
  for (const char* owner_setting : {"", "未绑定", " "}) {
    SetIni("机器设置.ini", "主人QQ", "QQ", owner_setting);
    using Commands = std::span<const std::pair<const char*, const char*>>;
    // Spans let both arrays, which have different lengths, run through one loop.
    for (Commands commands : {Commands(kOwnerCommands), Commands(more_commands)})
      for (const auto& [text, refusal] : commands)
        EXPECT_EQ(Send("f", text), Texts{refusal}) << text << " / " << owner_setting;
    Host().PrivateMessage("f", "循环漂流瓶3");
    Texts whispered;
    for (const auto& r : TakeRequests())
      if (r.code == 52) whispered.push_back(r.fields.at(3));
    EXPECT_EQ(whispered, Texts{"循环漂流瓶是主人专用的任务，你没有使用权限！"}) << owner_setting;
  }
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "300"), "5");
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "用户QQ"), "300");
  EXPECT_EQ(Ini("漂流瓶数据.ini", "1001", "用户QQ"), "300");
  EXPECT_EQ(Ini("推荐漂流瓶数据.ini", "1001", "用户QQ"), "<none>");
  EXPECT_EQ(Ini("漂流瓶被捡次数.ini", "被捡次数", "1001"), "<none>");
  EXPECT_FALSE(std::filesystem::exists(DataDir() / platform::GbkToUtf8("数据备份")));
}

TEST_F(OwnerCommandsTest, GrantingPoints) {
  SetIni("积分数据.ini", "积分数量", "300", "10");
  struct Case {
    const char* text;
    const char* reply;
    const char* balance_after;
  };
  // Starting from 10: +50 gives 60; -100 gives -40; "abc" adds 0. Number 400 has no points entry,
  // and a command without "*" is refused as an unknown user. A 20-digit amount is out of range,
  // and in every refused case the balance stays -40.
  const Case cases[] = {
      {"加积分300*50", "积分数量成功＋50", "60"},
      {"加积分 300 * -100", "积分数量成功＋-100", "-40"},
      {"加积分300*abc", "积分数量成功＋0", "-40"},
      {"加积分400*50", "该用户不存在！", "-40"},
      {"加积分300", "该用户不存在！", "-40"},
      {"加积分300*99999999999999999999", "积分数量超出范围，本次加积分未执行！", "-40"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Owner(c.text), Texts{c.reply}) << c.text;
    EXPECT_EQ(Ini("积分数据.ini", "积分数量", "300"), c.balance_after) << c.text;
  }
  // 9223372036854775800 + 8 would pass the largest 64-bit value 9223372036854775807, so that grant
  // is refused. Adding 7 reaches exactly that largest value and is accepted.
  SetIni("积分数据.ini", "积分数量", "300", "9223372036854775800");
  EXPECT_EQ(Owner("加积分300*8"), Texts{"积分数量超出范围，本次加积分未执行！"});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "300"), "9223372036854775800");
  EXPECT_EQ(Owner("加积分300*7"), Texts{"积分数量成功＋7"});
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "300"), "9223372036854775807");
}

TEST_F(OwnerCommandsTest, PictureAndRepeat) {
  // The address after "发图" is passed on unchanged, query included, in the picture field.
  EXPECT_EQ(Owner("发图 http://p.test/a/b.jpg?x=1"), Texts{"测试图片"});
  EXPECT_EQ(pictures_, Texts{"http://p.test/a/b.jpg?x=1"});
  // The repeated text comes back with its spaces and the trailing "/" removed, and with an empty
  // picture field.
  EXPECT_EQ(Owner("复读 你 好 /"), Texts{"你好"});
  EXPECT_EQ(pictures_, Texts{""});
  // A picture tag is stripped from the text, and its url becomes the picture.
  EXPECT_EQ(Owner("复读 看图[pic=abc,url=http://p.test/x.jpg]"), Texts{"看图"});
  EXPECT_EQ(pictures_, Texts{"http://p.test/x.jpg"});
}

TEST_F(OwnerCommandsTest, UnconfiguredAnnouncementServiceGivesTheFailureText) {
  const std::string failure =
      "[查询失败]\r\n当前版本：1.0.4\r\n服务器连接失败，请加群联系开发者解决：700000007";
  // No address for the announcement service at all (the network clock stays at a closed port).
  SetIni("机器设置.ini", "接口地址", "全部", "");
  // Port 1 on the loopback address is expected to refuse connections, so the time lookup cannot
  // succeed either.
  SetIni("机器设置.ini", "接口地址", "网络时间", "http://127.0.0.1:1");
  // Both commands first send the waiting text and then the failure text, which names the current
  // version.
  EXPECT_EQ(Owner("检测更新"), (Texts{"请稍等正在查询...", failure}));
  EXPECT_EQ(Owner("更新日志"), (Texts{"请稍等正在查询...", failure}));
}

class OwnerWebCommandsTest : public OwnerCommandsTest {
 protected:
  void SetUp() override {
    OwnerCommandsTest::SetUp();
    PointServicesAt(web_.BaseUrl());
  }
  // The announcement is written as GBK text and served as UTF-8 at the path the version commands
  // read.
  void Announce(const std::string& gbk_json) {
    web_.AnswerText("/231897.json", platform::GbkToUtf8(gbk_json));
  }
  FakeWebService web_;
};

TEST_F(OwnerWebCommandsTest, VersionCheckAndUpdateLog) {
  const std::string wait = "请稍等正在查询...";
  // "code" is accepted both as the number 200 and as the string "200". The log holds a backslash
  // followed by "n", which the reply shows as "\r\n".
  Announce(R"({"code":200,"zxbb":"1.0.5","gxrz":"1.修复\\n2.新增"})");
  EXPECT_EQ(Owner("检测更新"), (Texts{wait,
                                      "[查询成功]\r\n当前版本：1.0.4\r\n最新版本：1.0.5\r\n"
                                      "检测到有新版本可以更新了！请加插件官方群：700000007"}));
  EXPECT_EQ(Owner("更新日志"), (Texts{wait, "[查询成功]\r\n1.修复\r\n2.新增"}));
  Announce(R"({"code":"200","zxbb":"1.0.4"})");
  EXPECT_EQ(Owner("检测更新"),
            (Texts{wait, "[查询成功]\r\n当前版本：1.0.4\r\n最新版本：1.0.4\r\n你已经是最新版！"}));
  // Any other code, here 404, gives the failure reply.
  Announce(R"({"code":404,"zxbb":"1.0.4"})");
  EXPECT_EQ(Owner("检测更新")[1].rfind("[查询失败]", 0), 0u);
}

TEST_F(OwnerWebCommandsTest, NumberLookupRepliesWithTheAnswer) {
  web_.AnswerText("/api/chaq.php", platform::GbkToUtf8("手机号：138****0000"));
  // Letters are dropped from the number, so "12a345" queries qq=12345, and the service's text is
  // relayed as the reply.
  EXPECT_EQ(Owner("QQ绑定 12a345"), Texts{"手机号：138****0000"});
  ASSERT_FALSE(web_.Requests().empty());
  EXPECT_EQ(web_.Requests().back().Query(), "qq=12345");
}

}  // namespace
}  // namespace razi::test
