// The identity gate, the binding command and registration, through the exports; the member
// information and time services are the fake web service.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

constexpr const char* kSep = "%@#bee#@%";

class BindingTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");
    MemberName("小明");
    // The numbers these tests register already had their one-time usage tip, which the chain
    // would otherwise send after its wait.
    for (const char* qq :
         {"123456", "123456789012", "334455", "234567", "345678", "456789", "999999", "1000000001"})
      SetIni("用户使用提示.ini", "提示", qq, "假");
  }
  // The member-information service answers with this name (a GBK text).
  void MemberName(const std::string& gbk_name) {
    FakeResponse info;
    info.body = R"({"code":200,"data":{"name":")" + platform::GbkToUtf8(gbk_name) + R"("}})";
    info.content_type = "application/json";
    web_.Answer("/API/QQMemberInfo/", info);
  }
  // Sends a group message and returns the texts the bot replied.
  std::vector<std::string> Say(const std::string& sender, const std::string& text,
                               int* result = nullptr) {
    int r = Host().GroupMessage("g1", sender, text);
    if (result != nullptr) *result = r;
    return SentTexts(TakeRequests());
  }

  FakeWebService web_;
};

const char* const kBadNumber =
    "你输入的QQ号好像有点问题，请重新发送！\r\n例如：\r\n＠razi 绑定1000000001";

TEST_F(BindingTest, TheNumberMustHaveSixToTwelveDigits) {
  struct Case {
    const char* command;
    const char* bound;  // nullptr: refused
  };
  const Case cases[] = {
      {"绑定", nullptr},
      {"绑定12345", nullptr},
      {"绑定123456", "123456"},
      {"绑定123456789012", "123456789012"},
      {"绑定1234567890123", nullptr},
      {"/绑 定 3 3 4 4 5 5", "334455"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string sender = "s" + std::to_string(++n);
    int result = -1;
    auto replies = Say(sender, c.command, &result);
    ASSERT_EQ(replies.size(), 1u) << c.command;
    if (c.bound == nullptr) {
      EXPECT_EQ(result, 1) << c.command;
      EXPECT_EQ(replies[0], kBadNumber) << c.command;
      EXPECT_EQ(Ini("用户绑定QQ.ini", "绑定的QQ", sender), "<none>") << c.command;
    } else {
      EXPECT_EQ(result, 0) << c.command;
      EXPECT_EQ(replies[0].rfind("[绑定提示]\r\n", 0), 0u) << c.command;
      EXPECT_EQ(Ini("用户绑定QQ.ini", "绑定的QQ", sender), c.bound) << c.command;
    }
  }
}

TEST_F(BindingTest, LettersBetweenTheDigitsAreIgnored) {
  Say("s1", "绑定12a34b56");
  EXPECT_EQ(Ini("用户绑定QQ.ini", "绑定的QQ", "s1"), "123456");
}

TEST_F(BindingTest, RegistrationWritesEverythingAndRepliesExactly) {
  SetIni("机器设置.ini", "服务器人数", "注册人数", "41");
  int result = -1;
  auto replies = Say("s1", "绑定123456", &result);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0],
            "[绑定提示]\r\n[uc=\\ud83c\\udf89]恭喜你绑定成功！\r\n[uc=\\ud83c\\udf0d]用户昵称：小明"
            "\r\n[uc=\\ud83d\\udd12]绑定扣扣：123456\r\n[uc=\\ud83d\\udda5]用户数量：42\r\n________"
            "\r\n[uc=\\u2764]领取新手礼包\r\n[uc=\\u2764]设置性别（男/女）\r\n[uc=\\u2764]"
            "设置介绍（内容）");
  EXPECT_EQ(Ini("用户绑定QQ.ini", "绑定的QQ", "s1"), "123456");
  EXPECT_EQ(Ini("用户是否绑定.ini", "绑定QQ", "123456"), "已绑定");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), "小明");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "小明"), "123456");
  EXPECT_EQ(Ini("机器设置.ini", "服务器人数", "注册人数"), "42");
  EXPECT_EQ(Ini("用户注册时间.ini", "注册时间", "123456"), "2023年11月21日14时5分30秒");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日注册", "数量"), "1");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "123456"),
            "#2023/11/21 14:05->你可以通过（设置昵称/设置性别/设置介绍）来完善自己的用户信息！"
            "#2023/11/21 14:05->你注册绑定了QQ账号！");
  // The binding message goes on through the chain and is counted there.
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "1");
  const auto asked = web_.Requests();
  bool fetched = false;
  for (const auto& r : asked)
    fetched |= r.Path() == "/API/QQMemberInfo/" && r.Query() == "uin=123456";
  EXPECT_TRUE(fetched);
}

TEST_F(BindingTest, BoundSendersAndTakenNumbers) {
  Say("s1", "绑定123456");
  int result = -1;
  auto again = Say("s1", "绑定999999", &result);
  EXPECT_EQ(result, 0) << "an already-bound sender reaches the handlers";
  EXPECT_EQ(again, std::vector<std::string>{
                       "你已经绑过定QQ了呢！\r\n绑定扣扣：123456\r\n如果不对请发送：问题反馈"});

  auto taken = Say("s2", "绑定123456", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(taken, std::vector<std::string>{
                       "该QQ号已经被别人绑定过了，\r\n如果不是本人操作绑定请火树发送：问题反馈"});
  EXPECT_EQ(Ini("用户绑定QQ.ini", "绑定的QQ", "s2"), "<none>");
  EXPECT_EQ(Ini("机器设置.ini", "服务器人数", "注册人数"), "1");
}

TEST_F(BindingTest, ShortOrMissingNamesBecomeNumberedNames) {
  SetIni("机器设置.ini", "服务器人数", "注册人数", "7");
  MemberName("a");
  Say("s1", "绑定123456");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), "plp8");

  // No name from the service: the host is asked; its answer is used.
  web_.AnswerText("/API/QQMemberInfo/", "not found", 404);
  Host().SetAnswer(40, "小红");
  Say("s2", "绑定234567");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "234567"), "小红");

  // Neither knows a name.
  Host().SetAnswer(40, "");
  Say("s3", "绑定345678");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "345678"), "plp10");
  // Names longer than twelve bytes are numbered too.
  MemberName("一二三四五六七");
  Say("s4", "绑定456789");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "456789"), "plp11");
}

TEST_F(BindingTest, AUserCountAtTheTopOfTheRangeRefusesTheRegistration) {
  SetIni("机器设置.ini", "服务器人数", "注册人数", "9223372036854775807");
  MemberName("a");  // too short: the numbered name would be needed
  int result = -1;
  auto replies = Say("s1", "绑定123456", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(replies, std::vector<std::string>{"[绑定提示]\r\n用户数量已达上限，暂时无法绑定QQ！"
                                              "\r\n如果不对请发送：问题反馈"});
  EXPECT_EQ(Ini("机器设置.ini", "服务器人数", "注册人数"), "9223372036854775807");
  for (const char* file : {"用户绑定QQ.ini", "用户是否绑定.ini", "用户QQ取昵称.ini",
                           "用户昵称取QQ.ini", "用户注册时间.ini"}) {
    EXPECT_FALSE(DataFileExists(file)) << Utf8(file);
  }

  // One below the top still registers, with the last number.
  SetIni("机器设置.ini", "服务器人数", "注册人数", "9223372036854775806");
  Say("s1", "绑定123456", &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), "plp9223372036854775807");
  EXPECT_EQ(Ini("机器设置.ini", "服务器人数", "注册人数"), "9223372036854775807");
}

TEST_F(BindingTest, AHostileNameCannotCorruptRequestsOrFiles) {
  // The JSON escapes \r\n put a real line break into the name.
  MemberName(std::string("a") + kSep + "b\\r\\n[x]=y?");
  Say("s1", "绑定123456");
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "123456"), "ab[x]y");
  EXPECT_EQ(Ini("用户昵称取QQ.ini", "昵称取QQ", "ab[x]y"), "123456");
  IniDocument names =
      IniDocument::Parse(ReadFileBytes(DataDir() / PathFromGbk("用户昵称取QQ.ini")));
  EXPECT_EQ(names.SectionCount(), 1u);
  EXPECT_EQ(names.KeyNames("昵称取QQ").size(), 1u);

  // The host's answer is cleaned the same way, and a request stays nine fields long.
  web_.AnswerText("/API/QQMemberInfo/", "{}");
  Host().SetAnswer(40, std::string("[小") + kSep + "红\r\n=");
  Host().GroupMessage("g1", "s2", "绑定234567");
  for (const auto& r : TakeRequests()) {
    if (r.code == 34) {
      EXPECT_EQ(r.fields.size(), 9u) << r.text;
    }
  }
  EXPECT_EQ(Ini("用户QQ取昵称.ini", "QQ取昵称", "234567"), "小红");
}

TEST_F(BindingTest, UnboundSendersGetThePromptAndAreCounted) {
  int result = -1;
  auto replies = Say("u9", "签到", &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(replies,
            std::vector<std::string>{
                "[绑定提示]\r\n请先使用指令：\r\n绑定+QQ号绑定后再使用。\r\n-\r\n示例：\r\n"
                "绑定123456\r\n-\r\nTips：需要艾特我"});
  EXPECT_EQ(Ini("机器设置.ini", "总处理消息", "数量"), "1");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日处理消息", "数量"), "1");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日使用用户", "u9"), "真");
  EXPECT_EQ(Ini("当天数据删除.ini", "今日使用群聊", "g1"), "真");

  // The operator's prompt, with its picture once the file exists.
  SetIni("机器设置.ini", "绑定QQ提示", "内容", "请绑定[换行]谢谢");
  Host().GroupMessage("g1", "u9", "你好");
  auto first = TakeRequests();
  std::filesystem::create_directories(DataDir() / PathFromGbk("图片素材"));
  WriteFileBytes(DataDir() / PathFromGbk("图片素材") / PathFromGbk("绑定提示1.jpg"), "jpeg");
  Host().GroupMessage("g1", "u9", "你好");
  auto second = TakeRequests();
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_EQ(first[0].code, 34);
  EXPECT_EQ(first[0].fields[3], "请绑定\r\n谢谢");
  EXPECT_EQ(first[0].fields[4], "");
  ASSERT_EQ(second[0].code, 34);
  EXPECT_EQ(platform::GbkToUtf8(second[0].fields[4]),
            (DataDir() / PathFromGbk("图片素材") / PathFromGbk("绑定提示1.jpg")).string());
  EXPECT_EQ(Ini("机器设置.ini", "总处理消息", "数量"), "3");
  // The prompt's processing time is logged.
  EXPECT_EQ(second.back().code, 1);
  EXPECT_EQ(second.back().fields[2].rfind("消息处理耗时>", 0), 0u);
}

}  // namespace
}  // namespace razi::test
