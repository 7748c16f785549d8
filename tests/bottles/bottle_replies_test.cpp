// Anonymous replies through the exports: a reply to a picked and to a numbered bottle, the
// author answering, each side's view of the thread, the refusals, blocking, reporting, threads
// leaving with their bottle, the bound per bottle and private notices.
#include <gtest/gtest.h>

#include "bottles/sea_fixture.h"

namespace razi::test {
namespace {

using V = std::vector<std::string>;

constexpr const char* kFile = "漂流瓶回复.ini";
constexpr const char* kNotices = "用户通知.ini";

// 1001 of 小红 (111111, s4) and 1002 of 小明 (123456, s1) are in the sea; 小明 picked 1001 last.
class RepliesTest : public SeaTest {
 protected:
  void SetUp() override {
    SeaTest::SetUp();
    Publish("1001", "111111", "今天的海风很温柔", "2023年11月20日8时30分");
    Publish("1002", "123456", "明天去看日出吧", "2023年11月20日9时0分");
    SetIni("用户最新捡到.ini", "瓶子编号", "123456", "1001");
  }
  std::string Notices(const std::string& qq) const { return Ini(kNotices, "通知内容", qq); }
  // No reply of these commands and no notice names a member: neither side's number or nickname.
  static void ExpectNeitherSideShown(const std::string& text) {
    for (const char* shown : {"123456", "小明", "111111", "小红", "222222", "小刚"}) {
      EXPECT_EQ(text.find(shown), std::string::npos) << shown << " in: " << text;
    }
  }
  // A group message; its replies are checked as above.
  V Talk(const std::string& sender, const std::string& text) {
    V replies = Say(sender, text);
    for (const std::string& reply : replies) ExpectNeitherSideShown(reply);
    return replies;
  }
};

TEST_F(RepliesTest, AThreadBetweenTheReplierAndTheAuthor) {
  // 小明 answers the bottle he picked last; its author gets a notice that names no one.
  EXPECT_EQ(
      Talk("s1", "回复漂流瓶 你好呀，陌生人"),
      V{"回复成功！\r\n回复编号：1\r\n对方回复后会发到【我的通知】\r\n查看对话：查看回复 1001"});
  EXPECT_EQ(Notices("111111"),
            "#2023/11/21 14:05->漂流瓶ID：1001收到回复【1】：你好呀，陌生人（发送：回复1 内容）");
  // The author answers by the reply number; the replier is told.
  EXPECT_EQ(Talk("s4", "回复1 谢谢你的回复"),
            V{"回复成功！\r\n回复编号：2\r\n查看对话：查看回复 1001"});
  EXPECT_EQ(Notices("123456"),
            "#2023/11/21 14:05->你回复的漂流瓶ID：1001的作者回复了你【2】：谢谢你的回复"
            "（发送：回复2 内容）");
  // A blank keeps a text that starts with digits apart from the number; "#" and "*" go.
  EXPECT_EQ(Talk("s1", "回复 2 12点见*#"),
            V{"回复成功！\r\n回复编号：3\r\n查看对话：查看回复 1001"});

  // Each side sees the thread with its own labels, newest last; nobody else sees it.
  EXPECT_EQ(Talk("s1", "查看回复1001"),
            V{">>>漂流瓶回复<<<\r\n瓶子编号：1001\r\n【1】你 2023/11/21 14:05\r\n你好呀，陌生人"
              "\r\n【2】作者 2023/11/21 14:05\r\n谢谢你的回复\r\n【3】你 2023/11/21 14:05\r\n12点见"
              "\r\n发送【回复+编号+内容】继续对话"});
  EXPECT_EQ(Talk("s4", "查看回复 1001"),
            V{">>>漂流瓶回复<<<\r\n瓶子编号：1001\r\n——对话1——\r\n【1】对方 2023/11/21 14:05\r\n"
              "你好呀，陌生人\r\n【2】你 2023/11/21 14:05\r\n谢谢你的回复\r\n【3】对方 2023/11/21 "
              "14:05\r\n12点见\r\n发送【回复+编号+内容】继续对话"});
  EXPECT_EQ(Talk("s2", "查看回复1001"), V{"你在这个漂流瓶还没有回复对话哦！"});
  EXPECT_EQ(Talk("s2", "回复2 我也来"), V{"未找到这条回复！\r\n例如：回复 5 谢谢你"});
  EXPECT_EQ(Talk("boss", "查看回复1001"), V{"你在这个漂流瓶还没有回复对话哦！"});
  // "查看" + number is still the view of the bottle.
  EXPECT_EQ(Say("s2", "查看1001").size(), 1u);

  // A reply by number to another bottle starts a thread of its own.
  EXPECT_EQ(
      Talk("s2", "回复漂流瓶1002#日出很美"),
      V{"回复成功！\r\n回复编号：4\r\n对方回复后会发到【我的通知】\r\n查看对话：查看回复 1002"});
  EXPECT_TRUE(
      Notices("123456").starts_with("#2023/11/21 14:05->漂流瓶ID：1002收到回复【4】：日出很美"));

  EXPECT_EQ(Ini(kFile, "回复内容", "1001"),
            "1*123456*回复者*2023/11/21 14:05*你好呀，陌生人#2*123456*作者*2023/11/21 14:05*"
            "谢谢你的回复#3*123456*回复者*2023/11/21 14:05*12点见#");
  EXPECT_EQ(Ini(kFile, "回复编号", "2"), "1001");
  EXPECT_EQ(Ini(kFile, "回复数量", "数量"), "4");
  EXPECT_EQ(Ini(kFile, "今日回复", "123456"), "2023/11/21*2");

  ExpectNeitherSideShown(Notices("123456"));
  ExpectNeitherSideShown(Notices("111111"));
}

TEST_F(RepliesTest, RefusalsWriteNothing) {
  Queue("1003", "111111", "等待审核的瓶子", "2023年11月21日9时0分");
  SetIni("机器设置.ini", "瓶子配置", "违禁词", "##广告#");
  SetIni("用户最新捡到.ini", "瓶子编号", "222222", "1002");
  struct Case {
    const char* sender;
    const char* text;
    const char* reply;
  };
  const Case cases[] = {
      {"s1", "回复漂流瓶1002 自己的瓶子", "不能回复自己的漂流瓶哦！"},
      {"s1", "回复漂流瓶9999 你好", "请检查瓶子编号是否正确！\r\n例如：回复漂流瓶 10093 你好呀"},
      {"s1", "回复漂流瓶1003 你好", "这个漂流瓶正在审核中，暂时不能回复！"},
      {"s1", "回复漂流瓶1001 看广告吗", "回复包含敏感内容，请修改后再发送！"},
      {"s1", "回复漂流瓶1001 ",
       "回复内容不可过短或过长（最多20个字）\r\n例如：回复漂流瓶 10093 你好呀"},
      {"s1", "回复漂流瓶1001 一二三四五六七八九十一二三四五六七八九十一",
       "回复内容不可过短或过长（最多20个字）\r\n例如：回复漂流瓶 10093 你好呀"},
      {"s3", "回复漂流瓶 没捡过", "未找到这个瓶子信息！\r\n例如：回复漂流瓶 10093 你好呀"},
      {"s1", "回复9 没有这条", "未找到这条回复！\r\n例如：回复 5 谢谢你"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Say(c.sender, c.text), V{c.reply}) << c.text;
  }
  EXPECT_EQ(Talk("s1", "回复一下"), V{});  // no reply number: not the command
  EXPECT_FALSE(DataFileExists(kFile));
  EXPECT_EQ(Notices("111111"), "<none>");

  // Exactly twenty characters pass; the daily limit counts every message sent.
  SetIni("附加设置.ini", "漂流瓶", "每日回复上限", "1");
  EXPECT_EQ(Talk("s1", "回复漂流瓶1001 一二三四五六七八九十一二三四五六七八九十").size(), 1u);
  EXPECT_EQ(Ini(kFile, "回复数量", "数量"), "1");
  EXPECT_EQ(Talk("s1", "回复1 再来一条"), V{"今天的回复次数已用完（每天最多1条），明天再来吧！"});
  EXPECT_EQ(Talk("s2", "回复漂流瓶 自己捡到的").size(), 1u);  // 小刚's own count
  // The next day counts afresh.
  SetClock("Wed, 22 Nov 2023 06:05:30 GMT");
  EXPECT_EQ(Talk("s1", "回复1 第二天了"),
            V{"回复成功！\r\n回复编号：3\r\n查看对话：查看回复 1001"});
  EXPECT_EQ(Ini(kFile, "今日回复", "123456"), "2023/11/22*1");

  // Replies switched off: nothing is sent, viewing still works.
  SetIni("附加设置.ini", "漂流瓶", "允许回复", "假");
  EXPECT_EQ(Talk("s4", "回复3 关掉了"), V{"漂流瓶回复功能已关闭！"});
  EXPECT_EQ(Talk("s1", "回复漂流瓶1001 关掉了"), V{"漂流瓶回复功能已关闭！"});
  EXPECT_EQ(Talk("s1", "查看回复1001").size(), 1u);
  EXPECT_EQ(Ini(kFile, "回复数量", "数量"), "3");
}

TEST_F(RepliesTest, BlockingAndUnblocking) {
  Talk("s1", "回复漂流瓶 你好");  // reply 1, 小明 to 小红
  EXPECT_EQ(Talk("s2", "屏蔽回复1"), V{"未找到这条回复！\r\n例如：屏蔽回复 5"});
  EXPECT_EQ(
      Talk("s4", "屏蔽回复1"),
      V{"屏蔽成功！\r\n回复编号【1】的对方不能再给你发送回复。\r\n发送【解除屏蔽1】可以解除"});
  EXPECT_EQ(Talk("s4", "屏蔽回复 1"), V{"你已经屏蔽过对方了！"});
  EXPECT_EQ(Ini(kFile, "屏蔽", "111111"), "123456*1#");
  // The blocked member can write to the author neither in the thread nor on a new bottle.
  EXPECT_EQ(Talk("s1", "回复1 还在吗"), V{"对方已屏蔽你的回复，无法发送！"});
  Publish("1004", "111111", "另一个瓶子", "2023年11月21日8时0分");
  EXPECT_EQ(Talk("s1", "回复漂流瓶1004 换个瓶子"), V{"对方已屏蔽你的回复，无法发送！"});
  EXPECT_EQ(Talk("s4", "回复1 你好"), V{"你已屏蔽对方，发送【解除屏蔽1】后才能回复！"});
  EXPECT_EQ(Ini(kFile, "回复数量", "数量"), "1");

  EXPECT_EQ(Talk("s4", "解除屏蔽"), V{"你屏蔽的对话（回复编号）：1\r\n发送【解除屏蔽+编号】解除"});
  EXPECT_EQ(Talk("s4", "解除屏蔽7"), V{"你没有屏蔽回复编号【7】的对方！"});
  EXPECT_EQ(Talk("s4", "解除屏蔽1"), V{"已解除屏蔽！\r\n回复编号【1】的对方可以再给你发送回复。"});
  EXPECT_EQ(Ini(kFile, "屏蔽", "111111"), "");
  EXPECT_EQ(Talk("s4", "解除屏蔽"), V{"你没有屏蔽任何对话！"});
  EXPECT_EQ(Talk("s1", "回复1 还在吗"), V{"回复成功！\r\n回复编号：2\r\n查看对话：查看回复 1001"});
}

TEST_F(RepliesTest, AReportedReplyReachesTheOwner) {
  Talk("s1", "回复漂流瓶 你好");  // reply 1
  EXPECT_EQ(Talk("s1", "举报回复1"), V{"不能举报自己的回复哦！"});
  EXPECT_EQ(Talk("s2", "举报回复1"), V{"未找到这条回复！\r\n例如：举报回复 5"});
  EXPECT_EQ(Talk("s4", "举报回复1"), V{"举报成功！\r\n回复编号：[1]\r\n感谢你的反馈！"});
  EXPECT_EQ(Talk("s4", "举报回复1"), V{"这条回复已经举报过了，请等待主人处理！"});
  EXPECT_EQ(Ini(kFile, "回复举报", "1"), "111111");
  EXPECT_EQ(Notices("900001"),
            "#2023/11/21 "
            "14:05->漂流瓶ID：1001的回复【1】被举报，内容：你好。请在设置的审核漂流瓶页面查看");
  ExpectNeitherSideShown(Notices("900001"));
}

TEST_F(RepliesTest, ThreadsGoWithTheirBottle) {
  Publish("1004", "111111", "第三个瓶子呀", "2023年11月21日8时0分");
  Talk("s1", "回复漂流瓶1001 给一号");  // 1
  Talk("s1", "回复漂流瓶1004 给四号");  // 2
  Talk("s2", "回复漂流瓶1002 给二号");  // 3
  Talk("s4", "举报回复1");

  EXPECT_EQ(Talk("s4", "撤回漂流瓶1001"), V{"编号：【1001】\r\n漂流瓶已撤回！"});
  EXPECT_EQ(Say("boss", "删除1002"), V{"编号：【1002】\r\n[uc=\\u2705]删除成功！"});
  for (const char* gone : {"1", "3"}) {
    EXPECT_EQ(Ini(kFile, "回复编号", gone), "<none>") << gone;
    EXPECT_EQ(Ini(kFile, "回复举报", gone), "<none>") << gone;
  }
  EXPECT_EQ(Ini(kFile, "回复内容", "1001"), "<none>");
  EXPECT_EQ(Ini(kFile, "回复内容", "1002"), "<none>");
  EXPECT_EQ(Talk("s4", "回复1 还在吗"), V{"未找到这条回复！\r\n例如：回复 5 谢谢你"});

  // A bottle reported back to review keeps its threads, which cannot go on meanwhile; rejecting
  // it removes them.
  SetIni("附加设置.ini", "漂流瓶", "举报移出次数", "1");
  Talk("s2", "举报漂流瓶1004");
  EXPECT_EQ(Talk("s4", "回复2 审核中"), V{"这个漂流瓶已不在大海中，无法继续回复！"});
  EXPECT_EQ(Ini(kFile, "回复编号", "2"), "1004");
  EXPECT_EQ(Say("boss", "拒绝1004"), V{"编号：【1004】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！"});
  EXPECT_EQ(Ini(kFile, "回复编号", "2"), "<none>");
  EXPECT_EQ(Ini(kFile, "回复内容", "1004"), "<none>");
  // Numbers are never given out twice.
  Talk("s1", "回复漂流瓶1004 不在了");
  Publish("1005", "111111", "第五个瓶子呀", "2023年11月21日8时0分");
  EXPECT_EQ(
      Talk("s1", "回复漂流瓶1005 新的"),
      V{"回复成功！\r\n回复编号：4\r\n对方回复后会发到【我的通知】\r\n查看对话：查看回复 1005"});
}

TEST_F(RepliesTest, ABottleKeepsItsNewestHundredMessages) {
  std::string list;
  for (int n = 1; n <= 100; ++n) {
    list += std::to_string(n) + "*222222*回复者*2023/11/20 10:00*第" + std::to_string(n) + "条#";
    SetIni(kFile, "回复编号", std::to_string(n), "1001");
  }
  SetIni(kFile, "回复内容", "1001", list);
  SetIni(kFile, "回复数量", "数量", "100");
  SetIni(kFile, "回复举报", "1", "111111");
  EXPECT_EQ(
      Talk("s1", "回复漂流瓶 第一百零一条"),
      V{"回复成功！\r\n回复编号：101\r\n对方回复后会发到【我的通知】\r\n查看对话：查看回复 1001"});
  const std::string stored = Ini(kFile, "回复内容", "1001");
  EXPECT_TRUE(stored.starts_with("2*222222*")) << stored.substr(0, 40);
  EXPECT_TRUE(stored.ends_with("101*123456*回复者*2023/11/21 14:05*第一百零一条#"));
  EXPECT_EQ(Ini(kFile, "回复编号", "1"), "<none>");
  EXPECT_EQ(Ini(kFile, "回复举报", "1"), "<none>");
  EXPECT_EQ(Ini(kFile, "回复编号", "2"), "1001");
}

TEST_F(RepliesTest, PrivateNoticesReachFriendsWhenAsked) {
  auto private_texts = [&](const char* sender, const char* text) {
    Host().GroupMessage("g1", sender, text);
    V texts;
    for (const auto& r : TakeRequests()) {
      if (r.code == 52 && r.fields.size() > 3) texts.push_back(r.fields[2] + ":" + r.fields[3]);
    }
    return texts;
  };
  // Off by default.
  EXPECT_EQ(private_texts("s1", "回复漂流瓶 你好"), V{});
  SetIni("附加设置.ini", "漂流瓶", "回复私聊通知", "真");
  // The author is no friend of the bot: the notice alone.
  EXPECT_EQ(private_texts("s1", "回复1 在吗"), V{});
  SetIni("群发列表.ini", "好友列表", "s4", "真");
  EXPECT_EQ(private_texts("s1", "回复1 还在吗"),
            V{"s4:漂流瓶ID：1001收到回复【3】：还在吗（发送：回复3 内容）"});
  SetIni("群发列表.ini", "好友列表", "s1", "真");
  EXPECT_EQ(private_texts("s4", "回复3 在的"),
            V{"s1:你回复的漂流瓶ID：1001的作者回复了你【4】：在的（发送：回复4 内容）"});
}

}  // namespace
}  // namespace razi::test
