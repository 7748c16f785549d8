// Private messages and the host's normal events, through the exports.
#include <gtest/gtest.h>

#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

using IntakeTest = PluginTest;

// A private message puts the sender in the friend list with 真 and creates no daily statistics
// file; its only request is a log line whose text starts with the handling-time prefix.
TEST_F(IntakeTest, APrivateMessageRecordsTheSenderAsAFriendAndCountsNothing) {
  EXPECT_EQ(Host().PrivateMessage("u7", "/签 到"), 0);
  EXPECT_EQ(Ini("群发列表.ini", "好友列表", "u7"), "真");
  EXPECT_FALSE(DataFileExists("当天数据删除.ini"));
  auto requests = TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].fields[2].rfind("消息处理耗时>", 0), 0u);
}

TEST_F(IntakeTest, JoiningAGroupRecordsCountsAndWelcomes) {
  SetIni("机器设置.ini", "被添加到群", "内容", "大家好[换行]我是机器人");
  EXPECT_EQ(Host().NormalEvent("GROUP_ADD_ROBOT", "g9"), 0);
  EXPECT_EQ(Ini("群发列表.ini", "群聊列表", "g9"), "真");
  EXPECT_EQ(Ini("机器设置.ini", "数据统计", "加入群聊"), "1");
  EXPECT_EQ(Ini("当天数据删除.ini", "数据统计", "加入群聊"), "1");
  // The [换行] marker in the configured welcome is sent as CR LF.
  EXPECT_EQ(SentTexts(TakeRequests()), std::vector<std::string>{"大家好\r\n我是机器人"});
}

TEST_F(IntakeTest, WelcomeTextsOfOneByteAreNotSent) {
  struct Case {
    const char* welcome;
    std::size_t sends;
  };
  // Welcomes of zero or one byte are skipped, while a two-byte text is sent, whether it is one GBK
  // character or two ASCII letters.
  const Case cases[] = {{"", 0}, {"x", 0}, {"好", 1}, {"hi", 1}};
  for (const Case& c : cases) {
    SetIni("机器设置.ini", "被添加好友", "内容", c.welcome);
    Host().NormalEvent("FRIEND_ADD", "u1");
    EXPECT_EQ(SentTexts(TakeRequests()).size(), c.sends) << c.welcome;
  }
  // The friend count and the friend list are updated for all four events, whether or not a welcome
  // was sent.
  EXPECT_EQ(Ini("机器设置.ini", "数据统计", "添加好友"), "4");
  EXPECT_EQ(Ini("群发列表.ini", "好友列表", "u1"), "真");
}

TEST_F(IntakeTest, LeavingIsCountedEvenWhenNotListed) {
  Host().NormalEvent("GROUP_ADD_ROBOT", "g1");
  Host().NormalEvent("GROUP_DEL_ROBOT", "g1");
  Host().NormalEvent("GROUP_DEL_ROBOT", "g2");
  Host().NormalEvent("FRIEND_DEL", "u5");
  // Leaving deletes the group entry, shown by the missing-value marker, and the second leave is
  // counted even though g2 was never listed.
  EXPECT_EQ(Ini("群发列表.ini", "群聊列表", "g1"), "<none>");
  EXPECT_EQ(Ini("机器设置.ini", "数据统计", "退出群聊"), "2");
  EXPECT_EQ(Ini("当天数据删除.ini", "数据统计", "退出群聊"), "2");
  EXPECT_EQ(Ini("当天数据删除.ini", "数据统计", "移除好友"), "1");
}

TEST_F(IntakeTest, OtherEventTypesChangeNothing) {
  // Types must match exactly: lower case, a trailing space, an empty type and other types are
  // ignored, and so is a channel event of the same name.
  for (const char* type : {"group_add_robot", "GROUP_ADD_ROBOT ", "", "MESSAGE"}) {
    EXPECT_EQ(Host().NormalEvent(type, "g1"), 0);
  }
  EXPECT_EQ(Host().ChannelEvent("GROUP_ADD_ROBOT"), 0);
  EXPECT_FALSE(DataFileExists("群发列表.ini"));
  EXPECT_FALSE(DataFileExists("当天数据删除.ini"));
  EXPECT_EQ(Ini("机器设置.ini", "数据统计", "加入群聊"), "<none>");
}

}  // namespace
}  // namespace razi::test
