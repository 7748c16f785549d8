/*
 * Checks how service addresses are chosen and reported. ResolveServiceUrl joins a base address
 * from a setting lookup with a path. UnconfiguredServices lists the services that a settings text
 * leaves without an address. ParseDownloadLimit reads a size given in megabytes. RandomOneLiner
 * must send no request when its service has no address; a counting transport swapped in through
 * SetTransport records any request made.
 */
#include "web/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "web/http_client.h"
#include "web/http_transport.h"

namespace razi::web {
namespace {

// Builds a lookup over a captured copy of the map. A missing key gives an empty string, which
// counts as unset.
ServiceSettingLookup Settings(std::map<std::string, std::string> values) {
  return [values](std::string_view key) {
    auto it = values.find(std::string(key));
    return it == values.end() ? std::string() : it->second;
  };
}

TEST(ResolveServiceUrl, ChoosesTheBaseAddress) {
  struct Case {
    std::map<std::string, std::string> settings;
    std::string_view key;
    const char* path;
    const char* expected;
  } cases[] = {
      // No setting: the public default, or nothing.
      {{}, service::kQQAvatar, "/g?b=qq&nk=1&s=140", "http://q1.qlogo.cn/g?b=qq&nk=1&s=140"},
      {{}, service::kOneLiner, "/api/za/yiyan.php", ""},
      // The service's own key.
      {{{"随机一言", "https://yy.example"}},
       service::kOneLiner,
       "/api/za/yiyan.php",
       "https://yy.example/api/za/yiyan.php"},
      {{{"随机一言", " yy.example:8080/ "}}, service::kOneLiner, "/a", "http://yy.example:8080/a"},
      {{{"随机一言", "http://h/prefix//"}}, service::kOneLiner, "/a?b=1", "http://h/prefix/a?b=1"},
      // "全部" wins over every other key.
      {{{"全部", "http://127.0.0.1:5000"}, {"随机一言", "https://yy.example"}},
       service::kOneLiner,
       "/api/za/yiyan.php",
       "http://127.0.0.1:5000/api/za/yiyan.php"},
      {{{"全部", "http://127.0.0.1:5000/"}}, service::kQQAvatar, "/g", "http://127.0.0.1:5000/g"},
      {{{"全部", "http://127.0.0.1:5000"}}, service::kNetworkTime, "/", "http://127.0.0.1:5000/"},
      {{}, "未知服务", "/x", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolveServiceUrl(c.key, c.path, Settings(c.settings)), c.expected) << c.path;
}

TEST(ServiceTable, EveryKeyIsListedOnce) {
  const auto& services = KnownServices();
  for (std::size_t i = 0; i < services.size(); ++i) {
    EXPECT_FALSE(services[i].key.empty());
    // 全部 is reserved as the override for every service, so no service may use it as its own key.
    EXPECT_NE(services[i].key, kAllServicesKey);
    for (std::size_t j = i + 1; j < services.size(); ++j)
      EXPECT_NE(services[i].key, services[j].key);
  }
}

TEST(UnconfiguredServices, ListsWhatHasNoAddress) {
  const std::size_t all = KnownServices().size();
  // A new install: every service but the two with public defaults.
  const auto fresh = UnconfiguredServices("");
  EXPECT_EQ(fresh.size(), all - 2);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), "QQ头像"), 0);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), "随机一言"), 1);
  // One service set (a blank value counts as unset), then "全部".
  const auto one = UnconfiguredServices("[接口地址]\r\n随机一言=yy.example\r\n天气= \r\n");
  // all minus 3 covers the two services with defaults plus 随机一言. 天气 holds only a space, so it
  // stays listed.
  EXPECT_EQ(one.size(), all - 3);
  EXPECT_EQ(std::count(one.begin(), one.end(), "随机一言"), 0);
  EXPECT_EQ(std::count(one.begin(), one.end(), "天气"), 1);
  EXPECT_TRUE(UnconfiguredServices("[接口地址]\r\n全部=http://127.0.0.1:5000\r\n").empty());
}

TEST(DownloadLimit, ParsesMegabytes) {
  // Megabytes are shifted left by 20 into bytes. Blank, zero, negative, non-numeric, exponent and
  // overflowing inputs fall back to 64, and large values are capped at 4096.
  EXPECT_EQ(ParseDownloadLimit("64"), 64ull << 20);
  EXPECT_EQ(ParseDownloadLimit(" 8 "), 8ull << 20);
  for (const char* fallback : {"", "0", "-1", "abc", "1e3", "99999999999"})
    EXPECT_EQ(ParseDownloadLimit(fallback), 64ull << 20) << fallback;
  EXPECT_EQ(ParseDownloadLimit("100000"), 4096ull << 20);
  // In this test setup, DownloadLimitBytes also yields the 64 megabyte fallback.
  EXPECT_EQ(DownloadLimitBytes(), 64ull << 20);
}

class CountingTransport : public HttpTransport {
 public:
  HttpResult Perform(const HttpExchange&) override {
    ++calls;
    return {};
  }
  int calls = 0;
};

TEST(RandomOneLiner, UnconfiguredServiceFailsWithoutARequest) {
  CountingTransport transport;
  // SetTransport returns the transport it replaces, and that transport is put back so later tests
  // use it again.
  HttpTransport* previous = SetTransport(&transport);
  EXPECT_EQ(RandomOneLiner(), "");
  EXPECT_EQ(transport.calls, 0);
  SetTransport(previous);
}

}  // namespace
}  // namespace razi::web
