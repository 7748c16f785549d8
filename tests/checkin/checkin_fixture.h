// The check-in through the exports: the fake service's "Date" header drives the clock.
#pragma once

#include <string>
#include <vector>

#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {

class CheckInFixture : public PluginTest {
 protected:
  // Every service at the fake one, the clock read at every message, a reward of exactly 10, the
  // reply sent as text from `reply_template`, and "s1" bound to 123456.
  void SetUpCheckIn(const std::string& reply_template) {
    PointServicesAt(web_.BaseUrl());
    SetIni("机器设置.ini", "网络时间", "缓存秒数", "0");
    SetIni("机器设置.ini", "签到奖励", "积分", "10");
    SetIni("机器设置.ini", "签到奖励", "积分1", "10");
    SetIni("机器设置.ini", "签到发送模式", "模式", "图片");
    SetIni("机器设置.ini", "签到回复", "内容", reply_template);
    Bind("s1", "123456");
  }
  // The time service answers with this "Date" header from now on.
  void ServerDate(const std::string& date) { web_.AnswerDate("/", date); }
  std::vector<std::string> Say(const std::string& text, const std::string& sender = "s1",
                               const std::string& group = "g1") {
    Host().GroupMessage(group, sender, text);
    return SentTexts(TakeRequests());
  }

  FakeWebService web_;
};

}  // namespace razi::test
