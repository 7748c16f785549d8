// Composed avatars through the exports, checked on the pixels of the saved JPEG. The same check
// (hostsim/composition_check) runs against razi.dll under Wine.
#include <gtest/gtest.h>

#include "composition_check.h"
#include "platform/platform.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

class CompositionTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    FakeResponse avatar;
    avatar.body = sim::PlainAvatarPng();
    avatar.content_type = "image/png";
    web_.Answer("/g", avatar);
    Bind("s1", "123456");
  }
  // Replaces (or, with nothing, removes) every template of the picture-material folder.
  void PlaceTemplates(bool present) {
    for (const auto& [name, bytes] : sim::PlainTemplates()) {
      const auto path = DataDir() / PathFromGbk("图片素材") / name;
      if (present) {
        WriteFileBytes(path, bytes);
      } else {
        std::filesystem::remove(path);
      }
    }
  }
  // Runs the command and returns the bytes of the picture it sent.
  std::string Compose(const std::string& utf8_command) {
    Host().GroupMessage("g1", "s1", platform::Utf8ToGbk(utf8_command));
    for (const auto& r : TakeRequests())
      if (r.code == 34 && r.fields.size() > 4 && !r.fields[4].empty())
        return ReadFileBytes(PathFromGbk(r.fields[4]));
    return {};
  }

  FakeWebService web_;
};

TEST_F(CompositionTest, EveryLayoutOnItsTemplate) {
  PlaceTemplates(true);
  for (const auto& c : sim::CompositionCases(true))
    EXPECT_EQ(sim::CheckComposition(c, Compose(c.command)), "") << c.command;
  for (const auto& r : web_.Requests())
    if (r.Path() == "/g") {
      EXPECT_EQ(r.target, "/g?b=qq&nk=123456&s=140") << "the sender's avatar";
    }
}

TEST_F(CompositionTest, AMissingTemplateLeavesTheBareAvatarOnWhite) {
  PlaceTemplates(false);
  for (const auto& c : sim::CompositionCases(false))
    EXPECT_EQ(sim::CheckComposition(c, Compose(c.command)), "") << c.command;
}

}  // namespace
}  // namespace razi::test
