// A bottle's whole way through the exports: refusals, throws with and without a picture, the
// review list, the owner's decisions, recommending and deleting, with every reply and every file
// as the users and the operator find them.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "store/ini_document.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"
#include "support/temp_dir.h"

namespace razi::test {
namespace {

// The keys of every section of a data file, one line per section: "[name] key=value|key=value".
std::string FileLayout(const std::filesystem::path& path) {
  const IniDocument doc = IniDocument::Parse(ReadFileBytes(path));
  std::string out;
  for (const auto& section : doc.Sections()) {
    out += "[" + std::string(section.Name()) + "]";
    const char* separator = " ";
    for (const auto& entry : section.Entries()) {
      out += separator + std::string(entry.key) + "=" + std::string(entry.value);
      separator = "|";
    }
    out += "\n";
  }
  return out;
}

class BottleWayTest : public PluginTest {
 protected:
  void SetUp() override {
    PluginTest::SetUp();
    PointServicesAt(web_.BaseUrl());
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");
    FakeResponse picture;
    picture.body = std::string("\xFF\xD8\xFF\xE0 a picture\0 of the sea", 26);
    picture.content_type = "image/jpeg";
    web_.Answer("/pic/sea.jpg", picture);

    Bind("author", "123456");
    Bind("member", "234567");
    Bind("boss", "900001");
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
    SetIni("机器设置.ini", "瓶子配置", "扔瓶子消耗积分", "10");
    SetIni("机器设置.ini", "瓶子配置", "违禁词", "坏词#广告");
    SetIni("机器设置.ini", "审核通过通知类型", "发送通知", "真");
    SetIni("机器设置.ini", "审核通过通知类型", "发送邮件", "真");
    // The mailbox points at a closed local port: every mail fails, every decision completes.
    SetIni("机器设置.ini", "邮箱配置", "邮箱服务器地址", "127.0.0.1");
    SetIni("机器设置.ini", "邮箱配置", "邮箱用户名", "razi");
    SetIni("机器设置.ini", "邮箱配置", "邮箱授权码", "code");
    SetIni("积分数据.ini", "积分数量", "123456", "45");
    SetIni("积分数据.ini", "积分数量", "234567", "3");
  }
  std::vector<std::string> Say(const std::string& sender, const std::string& text) {
    Host().GroupMessage("g1", sender, text);
    return SentTexts(TakeRequests());
  }
  std::string Layout(const std::string& file) const {
    return FileLayout(DataDir() / PathFromGbk(file));
  }
  using Replies = std::vector<std::string>;

  FakeWebService web_;
};

constexpr const char* kLengthReply =
    "漂流瓶里面纸的内容上限最多99字最少5字！\r\n指令为：扔漂流瓶+内容或者图片带文字，如果携带图片，"
    "只支持一张图片+文字\r\n例如：扔漂流瓶 尽情享受每一天！";

std::string ThrowReply(const std::string& number) {
  return "瓶子编号：【" + number +
         "】\r\n【消耗10积分】漂流瓶正在扔出，内容审核中...\r\n审核通过后即可被大家捡到！\r\n"
         "发送【我的通知】查看审核结果\r\n[uc=\\ud83d\\udca1]指令：捡漂流瓶";
}

TEST_F(BottleWayTest, FromThrowToDeletion) {
  // ---- Refusals, in the order of the checks; none of them writes anything.
  EXPECT_EQ(Say("author", "扔漂流瓶 这里有广告哦"), Replies{"包涵敏感内容，请重新上传！"});
  EXPECT_EQ(Say("member", "扔漂流瓶 尽情享受每一天！"),
            Replies{"你的积分不足【10】可以打卡签到获得积分！\r\n剩余积分：3"});
  EXPECT_EQ(Say("author", "扔漂流瓶 你好"), Replies{kLengthReply});  // 4 bytes
  std::string hundred_characters;
  for (int i = 0; i < 100; ++i) hundred_characters += "海";
  EXPECT_EQ(Say("author", "扔漂流瓶" + hundred_characters + "a"), Replies{kLengthReply});
  EXPECT_FALSE(DataFileExists("漂流瓶审核数据.ini"));
  EXPECT_FALSE(DataFileExists("漂流瓶数据.ini"));
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "45");

  // ---- Three throws: text, picture, a second line.
  EXPECT_EQ(Say("author", "扔漂流瓶 尽情享受每一天！"), Replies{ThrowReply("1000")});
  const std::string picture_url = web_.Url("/pic/sea.jpg");
  EXPECT_EQ(Say("author", "扔漂流瓶[pic=8F3A,url=" + picture_url + "]看看大海 的照片"),
            Replies{ThrowReply("1001")});
  EXPECT_EQ(Say("author", "扔漂流瓶 第三个瓶子\r\n要被拒绝"), Replies{ThrowReply("1002")});
  // The daily limit (3 by default).
  EXPECT_EQ(Say("author", "扔漂流瓶 第四个瓶子呀"), Replies{"每天只能扔3次瓶子哦！"});

  EXPECT_EQ(Layout("漂流瓶审核数据.ini"),
            "[1000] 用户QQ=123456|瓶子内容=尽情享受每一天！|扔出时间=2023年11月21日14时5分30秒\n"
            "[1001] 用户QQ=123456|瓶子内容=看看大海 的照片|扔出时间=2023年11月21日14时5分30秒|"
            "图片地址=" +
                picture_url +
                "\n"
                "[1002] 用户QQ=123456|瓶子内容=第三个瓶子【换行】要被拒绝|扔出时间="
                "2023年11月21日14时5分30秒\n");
  EXPECT_EQ(Layout("漂流瓶数据.ini"), "[漂流瓶数量] 数量=3\n");
  EXPECT_EQ(Ini("积分数据.ini", "积分数量", "123456"), "15");
  EXPECT_EQ(Layout("用户使用次数.ini"), "[扔瓶子] 123456=3\n");
  EXPECT_EQ(Layout("游戏限制次数.ini"), "[扔瓶子] 123456=3\n");

  // ---- The review list; members cannot use the owner's commands.
  EXPECT_EQ(
      Say("boss", "审核列表"),
      Replies{"[uc=\\ud83d\\udca0\\ud83d\\udca0\\ud83d\\udca0]漂流瓶审核列表[uc=\\ud83d\\udca0"
              "\\ud83d\\udca0\\ud83d\\udca0]\r\n\r\n【1000】尽情享受每一天！\r\n【1001】看看大海 "
              "的照片\r\n【1002】第三个瓶子【换行】要被拒绝\r\n"});
  for (const char* command :
       {"审核列表", "通过1000", "拒绝1000", "推荐1000", "删除1000", "推荐一下"}) {
    EXPECT_EQ(Say("member", command), Replies{"你无权限操作！"}) << command;
  }
  EXPECT_EQ(Layout("漂流瓶数据.ini"), "[漂流瓶数量] 数量=3\n");

  // ---- Approve (notice and mail switched on), with and without a picture.
  EXPECT_EQ(Say("boss", "通过1000"), Replies{"编号：【1000】\r\n[uc=\\u2705]漂流瓶审核已通过！"});
  EXPECT_EQ(Say("boss", "通过 1001"), Replies{"编号：【1001】\r\n[uc=\\u2705]漂流瓶审核已通过！"});
  EXPECT_EQ(Say("boss", "通过1001"), Replies{"该漂流瓶编号不存在！"});
  EXPECT_EQ(Layout("漂流瓶数据.ini"),
            "[漂流瓶数量] 数量=3\n"
            "[1000] 用户QQ=123456|瓶子内容=尽情享受每一天！|扔出时间=2023年11月21日14时5分30秒\n"
            "[1001] 用户QQ=123456|瓶子内容=看看大海 的照片|扔出时间=2023年11月21日14时5分30秒\n");
  EXPECT_EQ(ReadFileBytes(DataDir() / PathFromGbk("漂流瓶内容图片") / PathFromGbk("编号1001.jpg")),
            std::string("\xFF\xD8\xFF\xE0 a picture\0 of the sea", 26));
  EXPECT_FALSE(std::filesystem::exists(DataDir() / PathFromGbk("漂流瓶内容图片") /
                                       PathFromGbk("编号1000.jpg")));
  EXPECT_EQ(Layout("最新发布.ini"), "[最新发布编号] 123456=1001\n");

  // ---- Reject.
  EXPECT_EQ(Say("boss", "拒绝1002"),
            Replies{"编号：【1002】\r\n[uc=\\u274c]漂流瓶审核已拒绝并删除！"});
  EXPECT_EQ(Say("boss", "拒绝1002"), Replies{"该漂流瓶编号不存在！"});
  EXPECT_EQ(Layout("漂流瓶审核数据.ini"), "");
  EXPECT_EQ(Say("boss", "审核列表"), Replies{"当前没有需要审核的漂流瓶！"});

  // ---- Recommend: always notifies and mails.
  EXPECT_EQ(Say("boss", "推荐12"), Replies{"未找到这个瓶子信息！\r\n例如：推荐 1001"});
  EXPECT_EQ(Say("boss", "推荐 9999"), Replies{"请检查瓶子编号是否正确！\r\n例如：推荐 1003"});
  EXPECT_EQ(Say("boss", "推荐 1000"), Replies{"编号：1000\r\n已成功添加至漂流瓶推荐热门列表！"});
  EXPECT_EQ(Layout("推荐漂流瓶数据.ini"),
            "[1000] 用户QQ=123456|瓶子内容=尽情享受每一天！|扔出时间=2023年11月21日14时5分30秒\n");

  // ---- Delete: only the published record goes.
  EXPECT_EQ(Say("boss", "删除1000"), Replies{"编号：【1000】\r\n[uc=\\u2705]删除成功！"});
  EXPECT_EQ(Say("boss", "删除1000"), Replies{"[uc=\\u274c]删除失败！请检查瓶子编号是否正确。"});
  EXPECT_EQ(Layout("漂流瓶数据.ini"),
            "[漂流瓶数量] 数量=3\n"
            "[1001] 用户QQ=123456|瓶子内容=看看大海 的照片|扔出时间=2023年11月21日14时5分30秒\n");
  EXPECT_EQ(Layout("推荐漂流瓶数据.ini"),
            "[1000] 用户QQ=123456|瓶子内容=尽情享受每一天！|扔出时间=2023年11月21日14时5分30秒\n");

  // ---- The author's counters and notices at the end of the way.
  EXPECT_EQ(Layout("用户使用次数.ini"),
            "[扔瓶子] 123456=3\n[通过审核] 123456=2\n[推荐次数] 123456=1\n");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "123456"),
            "#2023/11/21 14:05->⊙ω⊙你的漂流瓶上热门啦！编号：1000"
            "#2023/11/21 14:05->漂流瓶ID：1002审核已拒绝通过，请检查内容重新上传！"
            "#2023/11/21 14:05->漂流瓶ID：1001审核已通过！"
            "#2023/11/21 14:05->漂流瓶ID：1000审核已通过！"
            "#2023/11/21 14:05->漂流瓶ID：1002正在审核中..."
            "#2023/11/21 14:05->漂流瓶ID：1001正在审核中..."
            "#2023/11/21 14:05->漂流瓶ID：1000正在审核中...");
  EXPECT_EQ(Ini("用户通知.ini", "通知内容", "234567"), "<none>");
  // The picture was fetched once, by the throw.
  int picture_requests = 0;
  for (const auto& request : web_.Requests()) picture_requests += request.Path() == "/pic/sea.jpg";
  EXPECT_EQ(picture_requests, 1);
}

}  // namespace
}  // namespace razi::test
