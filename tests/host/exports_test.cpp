#include <gtest/gtest.h>

#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

using ExportsTest = PluginTest;

TEST_F(ExportsTest, InitReturnsThePluginRecord) {
  EXPECT_EQ(plugin_info_,
            R"({"name":"razi","author":"vu","ver":"1.0.4","text":"这是一个漂流瓶以及综合娱乐插件！"})");
}

}  // namespace
}  // namespace razi::test
