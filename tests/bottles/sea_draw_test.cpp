// The filtered draw of the sea on its own: uniform among the bottles that qualify, with every
// filter on (a fixed seed, a chi-square bound), and the index built again after a change it was
// not told of.
#include <gtest/gtest.h>

#include <map>

#include "bottle_fixture.h"
#include "bottles/sea_index.h"
#include "common/random.h"
#include "store/ini_store.h"

namespace razi::test {
namespace {

class SeaDrawTest : public BottleTest {
 protected:
  static void Bottle(int i, const std::string& author, const std::string& group, int day) {
    const std::string number = std::to_string(5000 + i);
    Publish(number, author, "瓶子", "2024年9月" + std::to_string(day) + "日15时0分0秒");
    if (!group.empty()) IniStore::WriteValue("漂流瓶所在群.ini", "群号", number, group);
  }
  static SeaPick PickFor(const std::string& user, const std::string& group) {
    SeaPick pick;
    pick.user = user;
    pick.group = group;
    pick.settings.scope = SeaScope::kGroupOnly;
    pick.settings.no_repeat = true;
    pick.settings.keep_days = 10;
    pick.now = SecondsOf(2024, 9, 21, 14, 5, 30);  // keeps bottles from 9月11日14时5分30秒 on
    return pick;
  }
};

TEST_F(SeaDrawTest, EveryQualifyingBottleIsEquallyLikelyWithTheFiltersOn) {
  // 80 bottles: group g1 or g2 or none, days 1 to 20 (the first 10 days expired), every fourth
  // one the picker's own. The picker's history names 5 of the rest.
  std::vector<std::string> qualifying;
  std::string history;
  for (int i = 0; i < 80; ++i) {
    const int day = 1 + i % 20;
    const std::string group = i % 3 == 0 ? "g2" : i % 7 == 0 ? "" : "g1";
    const std::string author = i % 4 == 0 ? "123456" : "2000" + std::to_string(i % 5);
    Bottle(i, author, group, day);
    if (group != "g1" || day < 11 || author == "123456") continue;
    const std::string number = std::to_string(5000 + i);
    if (history.size() < 5 * 5) {
      history += number + "#";
    } else {
      qualifying.push_back(number);
    }
  }
  ASSERT_EQ(qualifying.size(), 13u);
  SeedRandom(20240921);
  std::map<std::string, int> counts;
  const int draws = 400 * static_cast<int>(qualifying.size());
  for (int n = 0; n < draws; ++n) {
    IniStore::WriteValue("漂流瓶捡过记录.ini", "捡过", "123456", history);
    const std::optional<std::string> number = DrawFromSea(PickFor("123456", "g1"));
    ASSERT_TRUE(number);
    ++counts[*number];
  }
  ASSERT_EQ(counts.size(), qualifying.size());
  double chi_square = 0;
  const double expected = 400;
  for (const std::string& number : qualifying) {
    ASSERT_TRUE(counts.contains(number)) << number;
    chi_square += (counts[number] - expected) * (counts[number] - expected) / expected;
  }
  // The 0.1% point of the chi-square distribution with 12 degrees of freedom.
  EXPECT_LT(chi_square, 32.9);
}

TEST_F(SeaDrawTest, AChangeTheIndexWasNotToldOfIsReadFromTheFiles) {
  Bottle(1, "2001", "g1", 15);
  EXPECT_EQ(DrawFromSea(PickFor("123456", "g1")), "5001");
  // Written straight to the store, past the bottle commands.
  IniStore::DeleteSection("漂流瓶数据.ini", "5001");
  EXPECT_EQ(DrawFromSea(PickFor("123456", "g1")), std::nullopt);
  Bottle(2, "2001", "g1", 16);
  EXPECT_EQ(DrawFromSea(PickFor("123456", "g1")), "5002");
  IniStore::WriteValue("漂流瓶所在群.ini", "群号", "5002", "g2");
  EXPECT_EQ(DrawFromSea(PickFor("123456", "g1")), std::nullopt);
  EXPECT_EQ(DrawFromSea(PickFor("123456", "g2")), "5002");
}

}  // namespace
}  // namespace razi::test
