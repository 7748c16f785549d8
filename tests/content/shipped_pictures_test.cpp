// The shipped pictures are written into the picture-material folder at start-up when missing,
// never over a file the operator put there.
#include "content/shipped_pictures.h"

#include <gtest/gtest.h>

#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

class ShippedPicturesTest : public PluginTest {
 protected:
  std::filesystem::path Material(const std::string& gbk_name) const {
    return DataDir() / PathFromGbk("图片素材") / PathFromGbk(gbk_name);
  }
};

TEST_F(ShippedPicturesTest, StartUpWritesTheMissingOnesAndKeepsTheOperators) {
  for (const auto& p : content::ShippedPictures())
    EXPECT_EQ(ReadFileBytes(Material(std::string(p.name))), p.bytes) << Utf8(std::string(p.name));

  WriteFileBytes(Material("咸鱼.jpg"), "the operator's own fish");
  std::filesystem::remove(Material("打坐.gif"));
  Host().Initialize();
  EXPECT_EQ(ReadFileBytes(Material("咸鱼.jpg")), "the operator's own fish");
  EXPECT_EQ(ReadFileBytes(Material("打坐.gif")).substr(0, 6), "GIF89a");
}

}  // namespace
}  // namespace razi::test
