// Bottle tests through the exports with several members, the owner and a network clock the test
// sets: the time service is a local fake answering with the "Date" the test chose, asked at
// every reading.
#pragma once

#include <string>
#include <vector>

#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {

class SeaTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    SetIni("机器设置.ini", "网络时间", "缓存秒数", "0");
    SetClock("Tue, 21 Nov 2023 06:05:30 GMT");  // 2023年11月21日14时5分30秒 in China
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    Member("boss", "900001", "主人");
    Member("s1", "123456", "小明");
    Member("s2", "222222", "小刚");
    Member("s3", "333333", "小丽");
    Member("s4", "111111", "小红");
  }
  void SetClock(const std::string& http_date) { web_.AnswerDate("/", http_date); }
  void Member(const std::string& sender, const std::string& qq, const std::string& nick) const {
    Bind(sender, qq);
    SetIni("用户QQ取昵称.ini", "QQ取昵称", qq, nick);
  }
  // The replies (send requests) to one group message from `sender`.
  std::vector<std::string> Say(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    return SentTexts(TakeRequests());
  }
  void Queue(const std::string& number, const std::string& author, const std::string& content,
             const std::string& thrown) const {
    SetIni("漂流瓶审核数据.ini", number, "用户QQ", author);
    SetIni("漂流瓶审核数据.ini", number, "瓶子内容", content);
    SetIni("漂流瓶审核数据.ini", number, "扔出时间", thrown);
  }
  // A bottle in the sea (or another store) as approval leaves it; the counter section comes
  // first in the sea.
  void Publish(const std::string& number, const std::string& author, const std::string& content,
               const std::string& thrown, const std::string& file = "漂流瓶数据.ini") const {
    if (file == "漂流瓶数据.ini" && Ini(file, "漂流瓶数量", "数量") == "<none>") {
      SetIni(file, "漂流瓶数量", "数量", "0");
    }
    SetIni(file, number, "用户QQ", author);
    SetIni(file, number, "瓶子内容", content);
    SetIni(file, number, "扔出时间", thrown);
  }
  // The section names of a data file on disk, in file order.
  std::vector<std::string> Sections(const std::string& file) const {
    return IniDocument::Parse(ReadFileBytes(DataDir() / PathFromGbk(file))).SectionNames();
  }

  FakeWebService web_;
};

}  // namespace razi::test
