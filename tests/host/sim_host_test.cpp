// The substitute host: every host answers the requests made with its own contexts, so hosts made
// and destroyed by one test never take requests away from another's.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sim_host.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

using Entry = const char* (*)(const char*);

const char* Call(const sim::SimHost& host, const char* request) {
  return reinterpret_cast<Entry>(host.EntryAddress())(request);
}

TEST(SimHostTest, EachHostAnswersOnlyItsOwnEntry) {
  sim::SimHost first;
  auto second = std::make_unique<sim::SimHost>();
  ASSERT_NE(first.EntryAddress(), second->EntryAddress());
  first.SetAnswer(40, "first");
  second->SetAnswer(40, "second");

  EXPECT_STREQ(Call(first, "40%@#bee#@%razi"), "first");
  EXPECT_STREQ(Call(*second, "40%@#bee#@%razi"), "second");
  EXPECT_EQ(first.Requests().size(), 1u);
  EXPECT_EQ(second->Requests().size(), 1u);

  // A host that goes away leaves the others answering.
  second.reset();
  EXPECT_STREQ(Call(first, "40%@#bee#@%razi"), "first");
  EXPECT_EQ(first.Requests().size(), 2u);
  // Its entry is free for the next host, which starts with no requests.
  sim::SimHost third;
  EXPECT_STREQ(Call(third, "1%@#bee#@%razi%@#bee#@%log"), "");
  EXPECT_EQ(third.Requests().size(), 1u);
  EXPECT_EQ(first.Requests().size(), 2u);
}

using SimHostBesidePluginTest = PluginTest;

TEST_F(SimHostBesidePluginTest, AHostOfATestsOwnLeavesThePluginsHostWorking) {
  { sim::SimHost own; }
  Host().GroupMessage("g1", "u1", "hello");
  EXPECT_FALSE(TakeRequests().empty());
}

}  // namespace
}  // namespace razi::test
