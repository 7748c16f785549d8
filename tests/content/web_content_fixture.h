// The plugin against the fake web service, for the web content commands: each case says which
// requests a message makes and which host requests it produces, byte for byte. In-process, so
// the plugin's waits are recorded (waits_), never waited.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/fake_web_service.h"
#include "support/in_process_plugin.h"

namespace razi::test {

enum class Facility { kPlainGet, kWeb, kInet, kWinHttp };

struct Fetch {
  std::string target;  // path and query as sent ("GET" unless the method says otherwise)
  Facility facility = Facility::kPlainGet;
  std::string method = "GET";
};

// One host request: its code and its fields after the plugin id up to the flag. A field
// "@picture:BYTES" ("@voice:", "@video:") stands for a new working file of that kind holding
// BYTES; a field starting with "BASE" has the fake service's address in its place.
struct HostCall {
  int code = 34;
  std::vector<std::string> fields;
  bool flag = true;  // the request ends its fields with the flag "0" (cards do not)
};

HostCall Say(std::string group, std::string text, std::string picture = "");

class WebContentTest : public InProcessPluginTest {
 protected:
  void SetUp() override;

  // The expected send of a text (and picture) to a group; hides the fixture's Say(sender, text).
  static HostCall Say(std::string group, std::string text, std::string picture = "") {
    return test::Say(std::move(group), std::move(text), std::move(picture));
  }

  // A JSON answer (UTF-8 body).
  void Json(const std::string& path, const std::string& utf8_body, int status = 200);
  // A GBK text answered as UTF-8.
  void Text(const std::string& path, const std::string& gbk_body, int status = 200);

  // The web requests made since the last call, the network clock's left out.
  std::vector<RecordedRequest> Fetches();

  // Sends the message to group "g1" from "s1" and checks the requests against the case.
  void Run(const std::string& message, const std::vector<Fetch>& fetches,
           const std::vector<HostCall>& calls);
  // Checks the recorded requests against the expected ones.
  void ExpectFetches(const std::vector<Fetch>& expected);
  void ExpectCalls(const std::vector<sim::Request>& requests, const std::vector<HostCall>& calls);

  FakeWebService web_;
};

}  // namespace razi::test
