/*
 * Tests the usage counters, the per-day message figures and the per-user notice list against a
 * fresh data folder from StoreTest, checking both the values returned and the bytes that reach
 * disk.
 */
#include "store/usage_stats.h"

#include <gtest/gtest.h>

#include "store/notices.h"
#include "support/store_fixture.h"

namespace razi::test {
namespace {

using UsageStatsTest = StoreTest;

// A value that is not a number counts as 0, so the add gives 1. A stored INT64_MAX-1 can still
// reach INT64_MAX. One more add returns nullopt and leaves the text unchanged. A value beyond the
// int64 range is refused and kept as it is, and ReadCounter reads it as 0.
TEST_F(UsageStatsTest, CountersIncrementAndRefuseOverflow) {
  EXPECT_EQ(AddToCounter("c.ini", "S", "n"), 1);
  EXPECT_EQ(AddToCounter("c.ini", "S", "n", 41), 42);
  IniStore::WriteValue("c.ini", "S", "n", "abc");
  EXPECT_EQ(AddToCounter("c.ini", "S", "n"), 1);
  IniStore::WriteValue("c.ini", "S", "n", "9223372036854775806");
  EXPECT_EQ(AddToCounter("c.ini", "S", "n"), INT64_MAX);
  EXPECT_EQ(AddToCounter("c.ini", "S", "n"), std::nullopt);
  EXPECT_EQ(IniStore::ReadValue("c.ini", "S", "n", ""), "9223372036854775807");
  IniStore::WriteValue("c.ini", "S", "n", "99999999999999999999");
  EXPECT_EQ(AddToCounter("c.ini", "S", "n"), std::nullopt);
  EXPECT_EQ(IniStore::ReadValue("c.ini", "S", "n", ""), "99999999999999999999");
  EXPECT_EQ(ReadCounter("c.ini", "S", "n"), 0);
  // Nothing can be written in a missing folder.
  EXPECT_EQ(AddToCounter("missing\\c.ini", "S", "n"), std::nullopt);
}

// Ten messages from sender1 and one from sender2 give 11 messages but 2 users, because each sender
// is marked once per day in the daily file. The lifetime total sits in the settings file, so
// deleting the daily file zeroes the daily figures while that total stays at 11.
TEST_F(UsageStatsTest, ProcessedMessagesCountOncePerSenderPerDay) {
  for (int i = 0; i < 10; ++i) CountProcessedMessage("sender1", "group1");
  CountProcessedMessage("sender2", "group1");
  TodayFigures today = ReadTodayFigures();
  EXPECT_EQ(today.messages, 11);
  EXPECT_EQ(today.users, 2);
  EXPECT_EQ(today.groups, 1);
  EXPECT_EQ(ReadCounter(kSettingsFile, "总处理消息", "数量"), 11);

  CountHostEvent(kGroupJoinedKey);
  CountRegistrationLifetime();
  CountRegistrationToday();
  IniStore::FlushPendingWrites();
  EXPECT_EQ(Disk("当天数据删除.ini"),
            "[今日处理消息]\r\n数量=11\r\n[今日使用用户]\r\nsender1=真\r\nsender2=真\r\n"
            "[今日使用群聊]\r\ngroup1=真\r\n[数据统计]\r\n加入群聊=1\r\n[今日注册]\r\n数量=1\r\n");
  EXPECT_EQ(ReadCounter(kSettingsFile, kStatsSection, kGroupJoinedKey), 1);
  EXPECT_EQ(ReadCounter(kSettingsFile, "服务器人数", "注册人数"), 1);

  // After the day rollover every daily figure starts again.
  IniStore::DeleteFile(kDailyFile);
  today = ReadTodayFigures();
  EXPECT_EQ(today.messages, 0);
  EXPECT_EQ(today.users, 0);
  EXPECT_EQ(today.groups_joined, 0);
  EXPECT_EQ(ReadCounter(kSettingsFile, "总处理消息", "数量"), 11);
}

// Each notice is prefixed with "#", then the date with month and day unpadded and hour:minute
// zero-padded, then "->". It is put in front of the older ones. The CR LF inside the second text
// comes back as a single space.
TEST_F(UsageStatsTest, NoticesGoInFrontNewestFirst) {
  EXPECT_EQ(ReadNotifications("10001"), "");
  AddNotification("10001", "漂流瓶ID：1007正在审核中...", {2024, 9, 20, 9, 12, 5});
  EXPECT_EQ(ReadNotifications("10001"), "#2024/9/20 09:12->漂流瓶ID：1007正在审核中...");
  AddNotification("10001", "漂流瓶ID：1007审核已通过！\r\n[x]", {2024, 9, 21, 14, 5, 0});
  EXPECT_EQ(ReadNotifications("10001"),
            "#2024/9/21 14:05->漂流瓶ID：1007审核已通过！ [x]"
            "#2024/9/20 09:12->漂流瓶ID：1007正在审核中...");
  EXPECT_EQ(ReadNotifications("10002"), "");
}

// The old list holds 12000 bytes. The stored value is the new 21-byte entry followed by only the
// first 10239 bytes of the old list, so the oldest tail is dropped.
TEST_F(UsageStatsTest, LongNoticeListKeepsTheNewest) {
  const DateTime now{2024, 9, 21, 14, 5, 0};
  std::string old(12000, 'o');
  IniStore::WriteValue(kNoticeFile, kNoticeSection, "u", old);
  AddNotification("u", "new", now);
  std::string stored = IniStore::ReadWholeValue(kNoticeFile, kNoticeSection, "u", "");
  EXPECT_EQ(stored, "#2024/9/21 14:05->new" + old.substr(0, 10239));
}

}  // namespace
}  // namespace razi::test
