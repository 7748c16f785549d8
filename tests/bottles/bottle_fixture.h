// In-process bottle tests: the group chain and the private intake run as the exports run them
// (handlers, then the write-back), with the random draws scripted, the network clock reading a
// fixed "Date" and the stores filled as throwing and approval leave them.
#pragma once

#include <string>
#include <vector>

#include "common/random.h"
#include "host/intake.h"
#include "pipeline/group_pipeline.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "support/core_fixture.h"
#include "support/fake_web_service.h"

namespace razi::test {

class BottleTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    ResetNetworkClock();
    ScriptRandomDraws({});
    // 2024年9月21日14时5分30秒 in China time.
    web_.AnswerDate("/", "Sat, 21 Sep 2024 06:05:30 GMT");
    IniStore::WriteValue("机器设置.ini", "接口地址", "全部", web_.BaseUrl());
    Bind("s1", "123456", "小明");
  }
  void TearDown() override {
    ScriptRandomDraws({});
    ResetNetworkClock();
    CoreTest::TearDown();
  }

  static void Bind(const std::string& sender, const std::string& qq, const std::string& nick) {
    IniStore::WriteValue("用户绑定QQ.ini", "绑定的QQ", sender, qq);
    IniStore::WriteValue("用户是否绑定.ini", "绑定QQ", qq, "已绑定");
    IniStore::WriteValue("用户QQ取昵称.ini", "QQ取昵称", qq, nick);
    // The member already had the one-time usage tip the chain's last handler sends.
    IniStore::WriteValue("用户使用提示.ini", "提示", qq, "假");
  }
  // A published bottle as approval leaves it; the counter section comes first.
  static void Publish(const std::string& number, const std::string& author,
                      const std::string& content,
                      const std::string& thrown = "2024年9月20日8时30分",
                      const std::string& file = "漂流瓶数据.ini") {
    if (file == "漂流瓶数据.ini") {
      const std::int64_t count =
          std::stoll(IniStore::ReadValue(file, "漂流瓶数量", "数量", "0")) + 1;
      IniStore::WriteValue(file, "漂流瓶数量", "数量", std::to_string(count));
    }
    IniStore::WriteValue(file, number, "用户QQ", author);
    IniStore::WriteValue(file, number, "瓶子内容", content);
    IniStore::WriteValue(file, number, "扔出时间", thrown);
  }

  // One group message as the export handles it; the replies it sent (code 34 texts).
  std::vector<std::string> Group(const std::string& text, const std::string& sender = "s1") {
    const std::size_t before = host_.Requests().size();
    RunGroupPipeline(host_.NextContext(), "g1", sender, text);
    IniStore::FlushPendingWrites();
    return Sent(before, 34);
  }
  // One private message as the export handles it; the private texts sent (code 52).
  std::vector<std::string> Private(const std::string& text, const std::string& sender = "s1") {
    const std::size_t before = host_.Requests().size();
    HandlePrivateMessage(host_.NextContext(), sender, text);
    IniStore::FlushPendingWrites();
    return Sent(before, 52);
  }
  // Texts of the requests of that code made since request number `from`.
  std::vector<std::string> Sent(std::size_t from, int code) const {
    std::vector<std::string> texts;
    const auto& requests = host_.Requests();
    for (std::size_t i = from; i < requests.size(); ++i) {
      if (requests[i].code == code && requests[i].fields.size() > 3) {
        texts.push_back(requests[i].fields[3]);
      }
    }
    return texts;
  }
  static std::string Value(const std::string& file, const std::string& section,
                           const std::string& key) {
    return IniStore::ReadWholeValue(file, section, key, "<none>");
  }

  FakeWebService web_;
};

}  // namespace razi::test
