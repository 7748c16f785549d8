// The basic settings page: loading, saving and the owner's avatar.
#include <gtest/gtest.h>

#include "common/text.h"
#include "pipeline/identity.h"
#include "settings_ui/basic_page.h"
#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

// The body the fake service answers for "/g". A fetched avatar must equal it byte for byte.
constexpr const char* kJpeg = "\xFF\xD8\xFF\xE0-avatar-";

class BasicPageTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    web_.Answer("/g", Reply(kJpeg));
  }
  // The query strings of the avatar requests, in the order they were made.
  std::vector<std::string> AvatarQueries() {
    std::vector<std::string> queries;
    for (const auto& request : web_.Requests())
      if (request.Path() == "/g") queries.push_back(request.Query());
    return queries;
  }
};

TEST_F(BasicPageTest, WithoutASettingsFileTheLoadDefaultsAreShown) {
  Click("侧边按钮_基本设置");
  EXPECT_EQ(model_.MainPage(), 2);
  // With no settings file these defaults are shown.
  EXPECT_EQ(model_.Text("编辑框_主人QQ"), "未绑定");
  EXPECT_EQ(model_.Text("编辑框_超管QQ"), "设置");
  EXPECT_EQ(model_.Text("编辑框_消息小尾巴"), "");
  EXPECT_EQ(model_.Text("编辑框_添加好友"), "");
  EXPECT_EQ(model_.Text("编辑框_添加群"), "");
  EXPECT_EQ(model_.Text("编辑框_绑定QQ提示"), DefaultBindingPrompt());
  // "未绑定" is no QQ number: no avatar request, an empty picture.
  EXPECT_TRUE(AvatarQueries().empty());
  EXPECT_TRUE(model_.Get("主人头像").picture.empty());
}

TEST_F(BasicPageTest, SavingUnchangedDefaultsStoresThem) {
  Click("侧边按钮_基本设置");
  Click("按钮_保存基本设置", {{"编辑框_主人QQ", "未绑定"},
                              {"编辑框_超管QQ", "设置"},
                              {"编辑框_消息小尾巴", ""},
                              {"编辑框_添加好友", ""},
                              {"编辑框_添加群", ""},
                              {"编辑框_绑定QQ提示", model_.Text("编辑框_绑定QQ提示")}});
  // The sections are written in this order, each line ends in CRLF, and the prompt's line breaks
  // are stored as "[换行]".
  EXPECT_EQ(SettingsOnDisk(),
            "[主人QQ]\r\nQQ=未绑定\r\n[超管QQ]\r\nQQ=设置\r\n[消息小尾巴]\r\n内容=\r\n"
            "[被添加好友]\r\n内容=\r\n[被添加到群]\r\n内容=\r\n[绑定QQ提示]\r\n内容=" +
                ReplaceAll(DefaultBindingPrompt(), "\r\n", "[换行]") + "\r\n");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"保存主页|保存成功！"});
}

TEST_F(BasicPageTest, LineBreaksAreStoredAsPlaceholdersAndShownAgain) {
  Click("侧边按钮_基本设置");
  Click("按钮_保存基本设置", {{"编辑框_主人QQ", "123456"},
                              {"编辑框_超管QQ", "1#2"},
                              {"编辑框_消息小尾巴", "第一行\r\n第二行"},
                              {"编辑框_添加好友", "你好"},
                              {"编辑框_添加群", "大家好\r\n\r\n！"},
                              {"编辑框_绑定QQ提示", "请绑定"}});
  EXPECT_EQ(Setting("主人QQ", "QQ"), "123456");
  EXPECT_EQ(Setting("超管QQ", "QQ"), "1#2");
  EXPECT_EQ(Setting("消息小尾巴", "内容"), "第一行[换行]第二行");
  // Every CRLF in a text becomes "[换行]" when stored, and a blank line gives two placeholders in a
  // row.
  EXPECT_EQ(Setting("被添加到群", "内容"), "大家好[换行][换行]！");
  EXPECT_EQ(Setting("绑定QQ提示", "内容"), "请绑定");
  TakeMessages();

  // A new model reads the file back from disk, and the placeholders are shown as line breaks
  // again.
  settings_ui::PanelModel fresh;
  settings_ui::InitialiseFrame(fresh);
  settings_ui::HandleEvent(fresh, {"侧边按钮_基本设置", "click", -1, {}});
  EXPECT_EQ(fresh.Text("编辑框_消息小尾巴"), "第一行\r\n第二行");
  EXPECT_EQ(fresh.Text("编辑框_添加群"), "大家好\r\n\r\n！");
  EXPECT_EQ(fresh.Text("编辑框_主人QQ"), "123456");
}

TEST_F(BasicPageTest, TheAvatarIsFetchedAt140OnLoadAndSaveAnd100FromTheRowButton) {
  // The settings file points services at the fake web service and sets the owner to 10001.
  Put(std::string(kSettingsFile),
      "[接口地址]\r\n全部=" + web_.BaseUrl() + "\r\n[主人QQ]\r\nQQ=10001\r\n");
  Click("侧边按钮_基本设置");
  EXPECT_EQ(model_.Get("主人头像").picture, kJpeg);
  Click("按钮_签到设置");
  // Coming back through the row button fetches the avatar at size 100.
  Click("按钮_基本设置");
  EXPECT_EQ(model_.InnerPage(2), "基本设置");
  Click("按钮_保存基本设置", {{"编辑框_主人QQ", "10002"}});
  // The load fetches at 140, the row button at 100, and the save fetches the new owner at 140.
  EXPECT_EQ(AvatarQueries(), (std::vector<std::string>{"b=qq&nk=10001&s=140", "b=qq&nk=10001&s=100",
                                                       "b=qq&nk=10002&s=140"}));
}

TEST_F(BasicPageTest, AFailedAvatarDownloadLeavesTheBoxEmpty) {
  // A 404 answer leaves the picture empty, and the save still reports success.
  web_.Answer("/g", Reply("", 404));
  Click("侧边按钮_基本设置");
  Click("按钮_保存基本设置", {{"编辑框_主人QQ", "10001"}});
  EXPECT_TRUE(model_.Get("主人头像").picture.empty());
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"保存主页|保存成功！"});
}

TEST_F(BasicPageTest, TextsThatCouldBreakTheFileAreStoredOnOneLine) {
  Click("按钮_保存基本设置", {{"编辑框_主人QQ", "1\n[主人QQ]"}, {"编辑框_超管QQ", "x\ry"}});
  // The line breaks inside the values did not start any new section, so the file holds only these
  // sections.
  EXPECT_EQ(IniStore::ListSectionNames(kSettingsFile),
            (std::vector<std::string>{"接口地址", "主人QQ", "超管QQ", "消息小尾巴", "被添加好友",
                                      "被添加到群", "绑定QQ提示"}));
}

}  // namespace
}  // namespace razi::test
