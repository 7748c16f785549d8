// Balances changed from two threads at once: the check-in on one thread, grants (as the settings
// panel makes them) on another. No change may be lost.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "checkin/checkin.h"
#include "checkin/points.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "store/usage_stats.h"
#include "support/fake_web_service.h"
#include "support/store_fixture.h"

namespace razi {
namespace {

// Lets the threads of a round start together. (The std::latch of the Windows build's C++ library,
// which has no futex to wait on, now and then left a thread waiting for good.)
class StartLine {
 public:
  // Holds how many threads must arrive before any is let go; it must equal the number of
  // ArriveAndWait calls, or the early arrivals wait forever.
  explicit StartLine(int threads) : waiting_for_(threads) {}
  // Each arrival lowers the count under the mutex; the one that makes it zero wakes the others and
  // returns at once. With 2 threads, the first brings it to 1 and waits, and the second brings it
  // to 0 and notifies.
  void ArriveAndWait() {
    std::unique_lock lock(mutex_);
    if (--waiting_for_ == 0) {
      all_there_.notify_all();
      return;
    }
    // The count is lowered and checked under the same lock the waiter sleeps on, so a notify can't
    // be missed. The predicate also covers spurious wakeups.
    all_there_.wait(lock, [this] { return waiting_for_ == 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_there_;
  // Guarded by mutex_; it only counts down, so a StartLine serves one round.
  int waiting_for_;
};

class PointsConcurrencyTest : public test::StoreTest {
 protected:
  // Both check-in reward keys are set to 7, which is why every check-in below is expected to add
  // exactly 7 points.
  void SetUp() override {
    StoreTest::SetUp();
    web_.AnswerDate("/", "Tue, 21 Nov 2023 00:05:30 GMT");
    IniStore::WriteValue(kSettingsFile, "接口地址", "全部", web_.BaseUrl());
    IniStore::WriteValue(kSettingsFile, "签到奖励", "积分", "7");
    IniStore::WriteValue(kSettingsFile, "签到奖励", "积分1", "7");
  }
  void TearDown() override {
    // Resets the network clock so state from this fixture does not carry into the next test.
    ResetNetworkClock();
    StoreTest::TearDown();
  }
  // One check-in of user 123456 (no context: nothing is sent to a host).
  void CheckIn(const std::string& group) {
    // The same text fills both message-text fields of the request.
    const std::string context, user = "123456", sender = "s1", text = "签到";
    DailyCheckIn({context, group, user, sender, text, text});
  }

  test::FakeWebService web_;
};

// One thread grants 1 point at a time until the other finishes 150 check-ins. If 40 grants ran,
// the balance must be 7 * 150 + 40 = 1090; a read-modify-write lost to the other thread would
// leave it lower.
TEST_F(PointsConcurrencyTest, CheckInsAndGrantsAtOnceLoseNoPoints) {
  constexpr int kCheckIns = 150;
  // Atomic because the check-in thread writes it and the grant thread reads it.
  std::atomic<bool> check_ins_done = false;
  // Only the grant thread changes it, and it is read only after both joins, so a plain integer is
  // enough.
  std::int64_t granted = 0;
  StartLine start(2);
  std::thread grants([&] {
    start.ArriveAndWait();
    while (!check_ins_done) {
      ASSERT_TRUE(AddPoints("123456", 1));
      ++granted;
    }
  });
  std::thread check_ins([&] {
    start.ArriveAndWait();
    for (int i = 0; i < kCheckIns; ++i) {
      // Without removing the mark, every check-in after the first would be a same-day repeat, and
      // the days counter could not reach kCheckIns.
      IniStore::DeleteKey(kDailyFile, kCheckInMarkSection, "123456");  // a new day
      CheckIn("g1");
    }
    check_ins_done = true;
  });
  check_ins.join();
  grants.join();
  // At least one grant must have run, or the test shows nothing about grants overlapping
  // check-ins.
  EXPECT_GT(granted, 0);
  EXPECT_EQ(GetPoints("123456"), 7 * kCheckIns + granted);
  EXPECT_EQ(ReadCounter(kCheckInDaysFile, kCheckInDaysSection, "123456"), kCheckIns);
}

// Each round clears the mark, then checks the same user in from two groups at once. Only one
// check-in may count, so 100 rounds end at 700 points and 100 days.
TEST_F(PointsConcurrencyTest, TwoCheckInsAtOnceCountOnce) {
  constexpr int kRounds = 100;
  for (int round = 0; round < kRounds; ++round) {
    IniStore::DeleteKey(kDailyFile, kCheckInMarkSection, "123456");
    // A fresh StartLine each round, because its count never goes back up.
    StartLine start(2);
    auto one = [&](const char* group) {
      start.ArriveAndWait();
      CheckIn(group);
    };
    std::thread a(one, "g1"), b(one, "g2");
    a.join();
    b.join();
  }
  EXPECT_EQ(GetPoints("123456"), 7 * kRounds);
  EXPECT_EQ(ReadCounter(kCheckInDaysFile, kCheckInDaysSection, "123456"), kRounds);
}

// Two threads make 600 one-point charge attempts against 500 points. Exactly 500 must succeed and
// the balance must end at 0, so no two charges both took the last point.
TEST_F(PointsConcurrencyTest, ChargesNeverTakeABalanceBelowZero) {
  IniStore::WriteValue("积分数据.ini", "积分数量", "123456", "500");
  // Atomic because both spender threads increment it.
  std::atomic<int> paid = 0;
  StartLine start(2);
  auto spender = [&] {
    start.ArriveAndWait();
    for (int i = 0; i < 300; ++i)
      if (ChargePoints("123456", 1).paid) ++paid;
  };
  std::thread a(spender), b(spender);
  a.join();
  b.join();
  EXPECT_EQ(paid.load(), 500);
  EXPECT_EQ(GetPoints("123456"), 0);
}

// Each case gives the stored text, the amount, the value AddPoints returns and the stored text
// afterwards. "12.9" reads as 12, and 12 + 5 = 17 is written back. "abc" reads as 0, so -3 is
// stored. 9223372036854775800 + 8 passes the int64 maximum, and the 20-digit text does not parse
// at all; both are refused and left untouched.
TEST_F(PointsConcurrencyTest, AddAndChargeRefuseWhatDoesNotFit) {
  struct Case {
    const char* stored;
    std::int64_t amount;
    std::optional<std::int64_t> result;
    const char* after;
  };
  const Case cases[] = {
      {"12.9", 5, 17, "17"},
      {"abc", -3, -3, "-3"},
      {"9223372036854775800", 8, std::nullopt, "9223372036854775800"},
      {"99999999999999999999", 1, std::nullopt, "99999999999999999999"},  // hand-edited
  };
  for (const Case& c : cases) {
    IniStore::WriteValue("积分数据.ini", "积分数量", "u", c.stored);
    EXPECT_EQ(AddPoints("u", c.amount), c.result) << c.stored;
    EXPECT_EQ(IniStore::ReadValue("积分数据.ini", "积分数量", "u", ""), c.after) << c.stored;
  }
  // A charge larger than the balance is refused and reports the balance unchanged (99). A charge
  // equal to the balance pays and leaves 0.
  IniStore::WriteValue("积分数据.ini", "积分数量", "u", "99");
  PointsCharge charge = ChargePoints("u", 100);
  EXPECT_FALSE(charge.paid);
  EXPECT_EQ(charge.balance, 99);
  IniStore::WriteValue("积分数据.ini", "积分数量", "u", "100");
  charge = ChargePoints("u", 100);
  EXPECT_TRUE(charge.paid);
  EXPECT_EQ(charge.balance, 0);
}

}  // namespace
}  // namespace razi
