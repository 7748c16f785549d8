// The data query page: one user's data from the check-in, points, profile and bottle files.
#include <gtest/gtest.h>

#include <map>

#include "settings_ui/panel_fixture.h"

namespace razi::test {
namespace {

// Tests the data query page against ini files written in SetUp and a fake web server that answers
// avatar requests. A query resolves one user number from the nickname, QQ or ID box, in that
// order, then fills every display box from the check-in, points, profile, usage and bottle files,
// using defaults for missing keys, and fetches the avatar. A refused or unknown query keeps the
// previous display and avatar and makes no request. Display gathers all fifteen boxes into a map,
// so a whole state compares in one step.
constexpr const char* kJpeg = "\xFF\xD8\xFF\xE0-avatar-";

// Every display box with what it shows.
using Shown = std::map<std::string, std::string>;

class DataQueryPageTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    // Every avatar request gets kJpeg back, so a good query shows in the picture box byte for
    // byte.
    web_.Answer("/g", Reply(kJpeg));
    // Two users: 10001 with data everywhere, 10002 registered and nothing else.
    Put("用户绑定QQ.ini", "[绑定的QQ]\r\nu-abc=10001\r\nu-bad=无\r\n");
    // The entries bound to 无, naming 无 or holding 10003] back the refusal cases, where a stored
    // value that is not a plain number must not lead to a user.
    Put("用户QQ取昵称.ini", "[QQ取昵称]\r\n10001=小明\r\n10002=小红\r\n10003]=怪\r\n无=无名\r\n");
    Put("用户昵称取QQ.ini", "[昵称取QQ]\r\n小明=10001\r\n小红=10002\r\n怪名=10003]\r\n");
    Put("用户设置信息.ini",
        "[10001]\r\n性别=男\r\n介绍=爱好漂流瓶\r\n[10002]\r\n新手礼包领取=真\r\n");
    Put("积分数据.ini", "[积分数量]\r\n10001=250\r\n");
    Put("签到总天数.ini", "[签到总天数]\r\n10001=12\r\n");
    Put("连续签到.ini", "[连续签到次数]\r\n10001=3\r\n[连续签到时间]\r\n10001=x\r\n");
    Put("用户注册时间.ini", "[注册时间]\r\n10001=2024年9月21日14时5分30秒\r\n");
    Put("用户使用次数.ini",
        "[扔瓶子]\r\n10001=5\r\n[捡瓶子]\r\n10001=7\r\n[通过审核]\r\n10001=4\r\n[瓶子被捡]\r\n"
        "10001=9\r\n[推荐次数]\r\n10001=1\r\n");
    Put("最新发布.ini", "[最新发布编号]\r\n10001=17\r\n");
    Put("漂流瓶数据.ini",
        "[漂流瓶数量]\r\n数量=20\r\n[17]\r\n用户QQ=10001\r\n瓶子内容=你好【换行】世界\r\n");
    Click("侧边按钮_数据查询");
  }

  settings_ui::EventResult Query(const std::string& id, const std::string& qq,
                                 const std::string& nickname) {
    // All three query boxes are set on each call, empty ones too, so text from the previous query
    // never takes part.
    return Click(
        "按钮_个人数据查询",
        {{"编辑框_查询用户ID", id}, {"编辑框_查询用户QQ", qq}, {"编辑框_查询用户昵称", nickname}});
  }
  Shown Display() {
    Shown shown;
    for (const char* box :
         {"编辑框_用户ID", "编辑框_用户QQ", "编辑框_用户昵称", "编辑框_用户性别", "编辑框_积分数量",
          "编辑框_签到天数", "编辑框_连续签到", "编辑框_注册时间", "编辑框_扔出瓶子",
          "编辑框_捡到瓶子", "编辑框_通过审核", "编辑框_瓶子被捡", "编辑框_热门推荐",
          "编辑框_个人介绍", "编辑框_最新发布"})
      shown[box] = model_.Text(box);
    return shown;
  }
  std::vector<std::string> AvatarQueries() {
    std::vector<std::string> queries;
    for (const auto& request : web_.Requests())
      if (request.Path() == "/g") queries.push_back(request.Query());
    return queries;
  }
};

// User 10001 as the SetUp files give it. The latest bottle, number 17, has each 【换行】 turned into
// \r\n, and the ID box shows the same fixed text for both users.
const Shown kFirstUser = {
    {"编辑框_用户ID", "开发中"},
    {"编辑框_用户QQ", "10001"},
    {"编辑框_用户昵称", "小明"},
    {"编辑框_用户性别", "男"},
    {"编辑框_积分数量", "250"},
    {"编辑框_签到天数", "12"},
    {"编辑框_连续签到", "3"},
    {"编辑框_注册时间", "2024年9月21日14时5分30秒"},
    {"编辑框_扔出瓶子", "5"},
    {"编辑框_捡到瓶子", "7"},
    {"编辑框_通过审核", "4"},
    {"编辑框_瓶子被捡", "9"},
    {"编辑框_热门推荐", "1"},
    {"编辑框_个人介绍", "爱好漂流瓶"},
    {"编辑框_最新发布", "最新发布编号【17】\r\n你好\r\n世界"},
};

TEST_F(DataQueryPageTest, AUserWithDataFillsEveryBoxAndTheAvatar) {
  EXPECT_EQ(model_.MainPage(), 5);
  EXPECT_TRUE(model_.Get("侧边按钮_数据查询").selected);
  EXPECT_EQ(Query("", "10001", ""), settings_ui::EventResult::kHandled);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Display(), kFirstUser);
  for (const char* input : {"编辑框_查询用户ID", "编辑框_查询用户QQ", "编辑框_查询用户昵称"})
    EXPECT_EQ(model_.Text(input), "") << input;
  EXPECT_EQ(model_.Get("头像框").picture, kJpeg);
  // One avatar fetch is made, for the found number with s=100. The query boxes are cleared after a
  // successful query.
  EXPECT_EQ(AvatarQueries(), std::vector<std::string>{"b=qq&nk=10001&s=100"});
}

TEST_F(DataQueryPageTest, AUserWithoutDataShowsTheDefaults) {
  Query("", "", "小红");
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(Display(), (Shown{
                           {"编辑框_用户ID", "开发中"},
                           {"编辑框_用户QQ", "10002"},
                           {"编辑框_用户昵称", "小红"},
                           {"编辑框_用户性别", "无"},
                           {"编辑框_积分数量", "0"},
                           {"编辑框_签到天数", "0"},
                           {"编辑框_连续签到", "0"},
                           {"编辑框_注册时间", "未知"},
                           {"编辑框_扔出瓶子", "0"},
                           {"编辑框_捡到瓶子", "0"},
                           {"编辑框_通过审核", "0"},
                           {"编辑框_瓶子被捡", "0"},
                           {"编辑框_热门推荐", "0"},
                           {"编辑框_个人介绍", "该用户还没有设置个人介绍！"},
                           {"编辑框_最新发布",
                            "最新发布编号【暂无！】\r\n该用户太懒了，最近还没有扔一个漂流的瓶子！"},
                       }));
}

TEST_F(DataQueryPageTest, TheNicknameBoxWinsThenTheQQBoxThenTheId) {
  struct Case {
    const char* id;
    const char* qq;
    const char* nickname;
    const char* user;
  };
  // A non-empty nickname decides even when the QQ box holds text that would be refused. The ID is
  // used only when both other boxes are empty, and u-abc reaches 10001 through the binding file.
  const Case cases[] = {
      {"u-abc", "", "", "10001"},
      {"u-abc", "10002", "", "10002"},
      {"", "10001", "小红", "10002"},
      {"u-abc", "not a number", "小红", "10002"},  // a box that loses is not looked at
      {"", " 10001 ", "", "10001"},                // blanks around a typed number
  };
  for (const Case& c : cases) {
    Query(c.id, c.qq, c.nickname);
    EXPECT_TRUE(TakeMessages().empty()) << c.id << "/" << c.qq << "/" << c.nickname;
    EXPECT_EQ(model_.Text("编辑框_用户QQ"), c.user) << c.id << "/" << c.qq << "/" << c.nickname;
  }
}

TEST_F(DataQueryPageTest, AnUnknownUserOrABadQueryGetsAMessageAndChangesNothing) {
  struct Case {
    const char* id;
    const char* qq;
    const char* nickname;
    const char* message;
  };
  // Every case follows a good query of 10001, so an unchanged display, picture and request count
  // show that a refusal changes nothing. QQ text must be plain digits: full-width digits, a sign,
  // ], \r\n, ../ and a 21-digit number are all refused.
  const Case cases[] = {
      {"", "99999", "", "未查询到该用户信息！"},
      {"", "", "没有这个人", "未查询到该用户信息！"},
      {"u-none", "", "", "未查询到该用户信息！"},
      {"u-bad", "", "", "未查询到该用户信息！"},  // bound to no number
      {"", "", "怪名", "未查询到该用户信息！"},   // a stored number that is no number
      {"", "", "", "请输入用户ID、绑定QQ或用户昵称！"},
      {"  ", "", "", "请输入用户ID、绑定QQ或用户昵称！"},
      // A typed number names a key and a section; nothing else can be looked up through it.
      {"", "无", "", "绑定QQ只能填写数字！"},
      {"", "10001]\r\n[x", "", "绑定QQ只能填写数字！"},
      {"", "../10001", "", "绑定QQ只能填写数字！"},
      {"", "１０００１", "", "绑定QQ只能填写数字！"},
      {"", "-10001", "", "绑定QQ只能填写数字！"},
      {"", "123456789012345678901", "", "绑定QQ只能填写数字！"},
  };
  Query("", "10001", "");
  const auto requests = web_.Requests().size();
  for (const Case& c : cases) {
    Query(c.id, c.qq, c.nickname);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{std::string("查询用户数据|") + c.message})
        << c.id << "/" << c.qq << "/" << c.nickname;
    EXPECT_EQ(Display(), kFirstUser) << c.qq;
    EXPECT_EQ(model_.Text("编辑框_查询用户QQ"), c.qq);
    EXPECT_EQ(model_.Text("编辑框_查询用户昵称"), c.nickname);
    EXPECT_EQ(model_.Get("头像框").picture, kJpeg);
  }
  EXPECT_EQ(web_.Requests().size(), requests);
}

TEST_F(DataQueryPageTest, TheLatestBottleFallsBackToTheWishBottles) {
  // 3 is absent from the bottle file but present in the wish file, whose content is used. 40 is in
  // neither, so the fixed 暂无！ follows the number.
  Put("最新发布.ini", "[最新发布编号]\r\n10001=3\r\n10002=40\r\n");
  Put("许愿瓶数据.ini", "[3]\r\n瓶子内容=愿望【换行】成真\r\n");
  Query("", "10001", "");
  EXPECT_EQ(model_.Text("编辑框_最新发布"), "最新发布编号【3】\r\n愿望\r\n成真");
  Query("", "10002", "");  // a number found in neither store
  EXPECT_EQ(model_.Text("编辑框_最新发布"), "最新发布编号【40】\r\n暂无！");
}

TEST_F(DataQueryPageTest, AFailedAvatarDownloadShowsNoPicture) {
  Query("", "10001", "");
  // The 404 makes the second download fail. The first user's picture is not kept, while the text
  // boxes still change.
  web_.Answer("/g", Reply("", 404));
  Query("", "10002", "");
  EXPECT_TRUE(model_.Get("头像框").picture.empty());
  EXPECT_EQ(model_.Text("编辑框_用户昵称"), "小红");
}

TEST_F(DataQueryPageTest, TheSaveButtonDoesNothing) {
  Query("", "10001", "");
  EXPECT_EQ(Click("按钮_个人数据保存", {{"编辑框_用户性别", "女"}}),
            settings_ui::EventResult::kHandled);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(IniStore::ReadValue("用户设置信息.ini", "10001", "性别", ""), "男");
}

}  // namespace
}  // namespace razi::test
