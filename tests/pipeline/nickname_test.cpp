// Generated nicknames when the fetched one is taken, with the random draws scripted.
#include <gtest/gtest.h>

#include "common/random.h"
#include "host/plugin.h"
#include "pipeline/current_context.h"
#include "pipeline/identity.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "support/core_fixture.h"
#include "support/fake_web_service.h"
#include "support/temp_dir.h"

namespace razi {
namespace {

class NicknameTest : public test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // Every service address points at the fake web service. The member-info endpoint answers with
    // the nickname 小明.
    IniStore::WriteValue("机器设置.ini", "接口地址", "全部", web_.BaseUrl());
    web_.AnswerText("/API/QQMemberInfo/", platform::GbkToUtf8(R"({"data":{"name":"小明"}})"));
    context_ = host_.NextContext();
    // The identity calls use the current context, so it must be set before IdentityGate runs.
    SetCurrentContext(context_);
  }

  test::FakeWebService web_;
  std::string context_;
};

TEST_F(NicknameTest, ATakenNameIsReplacedByLettersAndOddDigits) {
  // 小明 already belongs to 111111, so the fetched name cannot be used for 123456.
  IniStore::WriteValue("用户昵称取QQ.ini", "昵称取QQ", "小明", "111111");
  // The first three draws are the letters. Each of the next five draws n becomes the odd digit
  // 2n-1, so 1..5 give 13579 and the name is "key13579".
  ScriptRandomDraws({'k', 'e', 'y', 1, 2, 3, 4, 5});
  EXPECT_TRUE(IdentityGate(context_, "g1", "s1", "绑定123456"));
  EXPECT_EQ(GetNickname("123456"), "key13579");
  // The generated name is stored in both directions, QQ to name and name to QQ.
  EXPECT_EQ(GetQQByNickname("key13579"), "123456");
  EXPECT_EQ(LogLines(), std::vector<std::string>{"用户昵称重复重新生成1002"});
}

TEST_F(NicknameTest, ASecondCollisionPutsTheDigitsFirst) {
  IniStore::WriteValue("用户昵称取QQ.ini", "昵称取QQ", "小明", "111111");
  IniStore::WriteValue("用户昵称取QQ.ini", "昵称取QQ", "abc11111", "222222");
  // The first try gives abc + 11111. That name is taken, so a second try puts the digits first:
  // 5,4,3,2,1 become 97531, then come x, y, z. Each try writes its own log line.
  ScriptRandomDraws({'a', 'b', 'c', 1, 1, 1, 1, 1, 5, 4, 3, 2, 1, 'x', 'y', 'z'});
  EXPECT_TRUE(IdentityGate(context_, "g1", "s1", "绑定123456"));
  EXPECT_EQ(GetNickname("123456"), "97531xyz");
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{"用户昵称重复重新生成1002", "用户昵称重复2重新生成1003"}));
}

using IdentityLookupsTest = test::StoreTest;

TEST_F(IdentityLookupsTest, MissingEntriesReadAsNone) {
  // Missing bindings, marks and nicknames read as "无".
  EXPECT_EQ(GetBoundQQ("s"), "无");
  EXPECT_EQ(GetBindingMark("1"), "无");
  EXPECT_EQ(GetNickname("1"), "无");
  EXPECT_EQ(GetQQByNickname("n"), "无");
  // An unset owner and the value "未绑定" both read as "". IsOwner compares the whole number exactly,
  // so "1000" does not match "10001", and "" is never the owner.
  EXPECT_EQ(OwnerQQ(), "");
  EXPECT_FALSE(IsOwner("2000000002"));
  EXPECT_FALSE(IsOwner(""));
  IniStore::WriteValue("机器设置.ini", "主人QQ", "QQ", "未绑定");
  EXPECT_EQ(OwnerQQ(), "");
  EXPECT_FALSE(IsOwner("未绑定"));
  IniStore::WriteValue("机器设置.ini", "主人QQ", "QQ", "10001");
  EXPECT_EQ(OwnerQQ(), "10001");
  EXPECT_TRUE(IsOwner("10001"));
  EXPECT_FALSE(IsOwner("1000"));
  EXPECT_EQ(AvatarUrl("10001"), "http://q1.qlogo.cn/g?b=qq&nk=10001&s=140");
}

TEST(StorableNicknameTest, RemovesWhatStoreAndHostCannotCarry) {
  // '?', ';', '=', CR and LF are removed wherever they occur, and spaces only at the ends. '[' is
  // removed but ']' is kept. The markers "%@#bee" and "#@%" are removed as well. In the last case,
  // removing them leaves only "x".
  const std::pair<const char*, const char*> cases[] = {
      {"小明", "小明"}, {"a?b", "ab"},     {"[x]y", "x]y"},
      {";c", "c"},      {" a b ", "a b"},  {"k=v", "kv"},
      {"a\r\nb", "ab"}, {"%@#bee#@%", ""}, {"%@#bee%@#bee#@%#@%x", "x"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(StorableNickname(in), out) << in;
}

}  // namespace
}  // namespace razi
