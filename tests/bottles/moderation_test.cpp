// ApproveBottle and RejectBottle as the settings window calls them, and the owner's commands'
// edge cases through the exports.
#include <gtest/gtest.h>

#include "bottles/bottle_store.h"
#include "bottles/moderation.h"
#include "platform/platform.h"
#include "store/ini_store.h"
#include "web/network_clock.h"
#include "store/notices.h"
#include "support/core_fixture.h"
#include "support/fake_web_service.h"
#include "support/plugin_fixture.h"

namespace razi::test {
namespace {

using Approve = ApproveOutcome::Result;
using Reject = RejectOutcome::Result;

// Calls ApproveBottle and RejectBottle directly, with no chat around them. The fake web service
// answers every service address, and the time comes from its Date header: 06:05:30 GMT appears in
// notices as 2023/11/21 14:05, eight hours later.
class DecisionTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The clock is reset before the Date answer is set up, so each test reads the fake server's
    // date from a fresh start.
    ResetNetworkClock();
    web_.AnswerDate("/", "Tue, 21 Nov 2023 06:05:30 GMT");
    Setting("接口地址", "全部", web_.BaseUrl());
  }
  void TearDown() override {
    // Reset again on the way out, so no later test starts from this test's clock.
    ResetNetworkClock();
    CoreTest::TearDown();
  }
  // ASSERT_TRUE inside a void helper returns only from the helper, but the failed write still
  // fails the test.
  static void Setting(const char* section, const char* key, const std::string& value) {
    ASSERT_TRUE(IniStore::WriteValue(kSettingsFile, section, key, value));
  }
  // Writes one review-queue record with a fixed content and time. The picture key is written only
  // for a non-empty URL, so the default argument means a bottle with no picture key at all.
  static void Queue(const std::string& number, const std::string& author,
                    const std::string& picture_url = "") {
    IniStore::WriteValue(kReviewQueueFile, number, kBottleAuthorKey, author);
    IniStore::WriteValue(kReviewQueueFile, number, kBottleContentKey, "今天天气不错");
    IniStore::WriteValue(kReviewQueueFile, number, kBottleThrownAtKey, "2023年11月21日14时");
    if (!picture_url.empty())
      IniStore::WriteValue(kReviewQueueFile, number, kBottlePictureUrlKey, picture_url);
  }
  static bool Queued(const std::string& number) {
    return IniStore::Document(kReviewQueueFile)->FindSection(number).has_value();
  }
  // Where an approval stores a bottle's picture: 编号<number>.jpg in the 漂流瓶内容图片 folder.
  std::filesystem::path PictureFile(const std::string& number) const {
    return File("漂流瓶内容图片/编号" + number + ".jpg");
  }

  FakeWebService web_;
};

// Both notice settings are on. The approval callback must run, and neither decision may send a
// chat request.
TEST_F(DecisionTest, WindowDecisionsTellTheAuthorWithTheirOwnWording) {
  Setting("审核通过通知类型", "发送通知", "真");
  Setting("审核通过通知类型", "发送邮件", "真");
  Queue("1000", "123456");
  Queue("1001", "123456");
  bool announced = false;
  const ApproveOutcome approved =
      ApproveBottle("1000", ModerationEntry::kWindow, [&] { announced = true; });
  EXPECT_EQ(approved.result, Approve::kApproved);
  EXPECT_EQ(approved.author, "123456");
  EXPECT_EQ(approved.picture, PictureOutcome::kNone);
  EXPECT_TRUE(announced);
  const RejectOutcome rejected = RejectBottle("1001", ModerationEntry::kWindow);
  EXPECT_EQ(rejected.result, Reject::kRejected);
  EXPECT_EQ(rejected.author, "123456");
  EXPECT_FALSE(Queued("1000"));
  EXPECT_FALSE(Queued("1001"));
  // Newest first, so the rejection comes before the approval. The window's rejection wording has a
  // space after the number; the chat wording has none.
  EXPECT_EQ(ReadNotifications("123456"),
            "#2023/11/21 14:05->漂流瓶ID：1001 审核已拒绝通过，请检查内容重新上传！"
            "#2023/11/21 14:05->漂流瓶ID：1000审核已通过！");
  // Decisions are not chat replies.
  EXPECT_TRUE(host_.Requests().empty());
}

// With neither 发送通知 nor 发送邮件 set, no notice is written. The approval still publishes the bottle,
// counts it for the author and records it as the author's latest.
TEST_F(DecisionTest, WithTheSettingsOffTheAuthorIsNotNotified) {
  Queue("1007", "123456");
  Queue("1008", "123456");
  EXPECT_EQ(ApproveBottle("1007", ModerationEntry::kChat).result, Approve::kApproved);
  EXPECT_EQ(RejectBottle("1008", ModerationEntry::kChat).result, Reject::kRejected);
  EXPECT_EQ(ReadNotifications("123456"), "");
  EXPECT_EQ(IniStore::ReadValue(kPublishedFile, "1007", kBottleAuthorKey, ""), "123456");
  EXPECT_EQ(IniStore::ReadValue(kUserBottleCountsFile, kApprovedCountSection, "123456", ""), "1");
  EXPECT_EQ(IniStore::ReadValue(kLatestPublishedFile, kLatestPublishedSection, "123456", ""),
            "1007");
}

TEST_F(DecisionTest, ARowWhoseRecordIsGoneCannotBeDecided) {
  // The review page still shows 1000, but the record was decided or removed meanwhile; 1001 lost
  // its author line.
  IniStore::WriteValue(kReviewQueueFile, "1001", kBottleContentKey, "没有作者");
  // Each of these lacks a queued record with an author line: 1000 was never queued, 1001 has only
  // content, "" is empty, and 漂流瓶数量 is the published file's counter section, not a bottle. Neither
  // callback may run for any of them.
  for (const char* number : {"1000", "1001", "", "漂流瓶数量"}) {
    bool announced = false;
    EXPECT_EQ(ApproveBottle(number, ModerationEntry::kWindow, [&] { announced = true; }).result,
              Approve::kNotQueued)
        << number;
    EXPECT_EQ(RejectBottle(number, ModerationEntry::kWindow, [&] { announced = true; }).result,
              Reject::kNotQueued)
        << number;
    EXPECT_FALSE(announced) << number;
  }
  EXPECT_TRUE(IniStore::ListSectionNames(kPublishedFile).empty());
  EXPECT_TRUE(Queued("1001"));
}

// A number that already has a section in the published file is refused with kAlreadyPublished. The
// published record is not overwritten, and the queued one stays.
TEST_F(DecisionTest, ANumberAlreadyPublishedStaysQueued) {
  IniStore::WriteValue(kPublishedFile, kBottleCountSection, kBottleCountKey, "1");
  IniStore::WriteValue(kPublishedFile, "1000", kBottleContentKey, "先到的瓶子");
  Queue("1000", "123456");
  EXPECT_EQ(ApproveBottle("1000", ModerationEntry::kWindow).result, Approve::kAlreadyPublished);
  EXPECT_TRUE(Queued("1000"));
  EXPECT_EQ(IniStore::ReadValue(kPublishedFile, "1000", kBottleContentKey, ""), "先到的瓶子");
}

// With no published file yet, the counter section is written before the bottle's own section, so
// the file's sections come in that order.
TEST_F(DecisionTest, ASeaStartedAfreshGetsItsCounterFirst) {
  Queue("1003", "123456");
  EXPECT_EQ(ApproveBottle("1003", ModerationEntry::kWindow).result, Approve::kApproved);
  EXPECT_EQ(IniStore::ListSectionNames(kPublishedFile),
            (std::vector<std::string>{"漂流瓶数量", "1003"}));
}

// These are four fates of a picture. 1000 is saved. 1001's empty body is kFailed. 1002 points at a
// closed port, so it is kFailed but still approved. 1003's address is never fetched, so it is
// kNone.
TEST_F(DecisionTest, PictureDownloads) {
  FakeResponse picture;
  picture.body = "JPEG bytes";
  web_.Answer("/pic/ok.jpg", picture);
  web_.AnswerText("/pic/empty.jpg", "");
  Queue("1000", "1", web_.Url("/pic/ok.jpg"));
  Queue("1001", "1", web_.Url("/pic/empty.jpg"));
  Queue("1002", "1", "http://127.0.0.1:1/pic/closed.jpg");
  Queue("1003", "1", "http://a.b/c.jpg");  // 16 bytes: too short to be fetched
  // An older picture of a reused number must not stay with the new bottle.
  std::filesystem::create_directories(PictureFile("1001").parent_path());
  // After 1001's download fails, this older file must be gone too.
  WriteFileBytes(PictureFile("1001"), "an older picture");

  EXPECT_EQ(ApproveBottle("1000", ModerationEntry::kWindow).picture, PictureOutcome::kSaved);
  EXPECT_EQ(ReadFileBytes(PictureFile("1000")), "JPEG bytes");
  EXPECT_EQ(ApproveBottle("1001", ModerationEntry::kWindow).picture, PictureOutcome::kFailed);
  EXPECT_FALSE(std::filesystem::exists(PictureFile("1001")));
  const ApproveOutcome closed = ApproveBottle("1002", ModerationEntry::kWindow);
  EXPECT_EQ(closed.result, Approve::kApproved);
  EXPECT_EQ(closed.picture, PictureOutcome::kFailed);
  EXPECT_FALSE(std::filesystem::exists(PictureFile("1002")));
  EXPECT_EQ(ApproveBottle("1003", ModerationEntry::kWindow).picture, PictureOutcome::kNone);
  // Only 1000 and 1001 reach the fake service. 1002's address is another port, and 1003 is never
  // requested.
  int fetched = 0;
  for (const auto& request : web_.Requests()) fetched += request.Path().starts_with("/pic/");
  EXPECT_EQ(fetched, 2);
}

// A number that cannot be a file name still gets approved. Its picture is kFailed, and its URL is
// never requested.
TEST_F(DecisionTest, ANumberThatIsNoFileNameGetsNoPicture) {
  FakeResponse picture;
  picture.body = "JPEG bytes";
  web_.Answer("/pic/ok.jpg", picture);
  const std::string url = web_.Url("/pic/ok.jpg");
  Queue("..", "1", url);
  Queue("a\\..\\..\\b", "1", url);
  for (const char* number : {"..", "a\\..\\..\\b"}) {
    const ApproveOutcome outcome = ApproveBottle(number, ModerationEntry::kWindow);
    EXPECT_EQ(outcome.result, Approve::kApproved) << number;
    EXPECT_EQ(outcome.picture, PictureOutcome::kFailed) << number;
  }
  for (const auto& request : web_.Requests()) EXPECT_NE(request.Path(), "/pic/ok.jpg");
  // BottlePicturePath gives "" for each of these: empty, dot names, either slash, a colon and the
  // wildcards.
  for (const char* number : {"", ".", "..", "a/b", "a\\b", "c:d", "a*", "a?b"}) {
    EXPECT_EQ(BottlePicturePath(number), "") << number;
  }
  // Only the tail is compared. Using platform::kPathSeparator lets the check hold with either
  // separator.
  const std::string path = BottlePicturePath("1000");
  EXPECT_EQ(path.substr(path.size() - std::string("漂流瓶内容图片/编号1000.jpg").size()),
            std::string("漂流瓶内容图片") + platform::kPathSeparator + "编号1000.jpg");
}

// ---- The commands' edge cases through the exports ------------------------------------------

class ModerationCommandTest : public PluginTest {
 protected:
  // Binds "boss" to the configured owner number 900001, so its commands pass the permission check.
  void SetUp() override {
    PluginTest::SetUp();
    Bind("boss", "900001");
    SetIni("机器设置.ini", "主人QQ", "QQ", "900001");
  }
  std::vector<std::string> Say(const std::string& text) {
    Host().GroupMessage("g1", "boss", text);
    return SentTexts(TakeRequests());
  }
};

// The counter section name, a missing number and an unknown number all give the same failure and
// leave the counter at 4. A space before the number is allowed.
TEST_F(ModerationCommandTest, DeleteNeedsAPublishedBottle) {
  SetIni("漂流瓶数据.ini", "漂流瓶数量", "数量", "4");
  SetIni("漂流瓶数据.ini", "1003", "用户QQ", "123456");
  const std::vector<std::string> failed{"[uc=\\u274c]删除失败！请检查瓶子编号是否正确。"};
  // The counter section is not a bottle; an unknown or missing number is no success.
  EXPECT_EQ(Say("删除漂流瓶数量"), failed);
  EXPECT_EQ(Say("删除"), failed);
  EXPECT_EQ(Say("删除1009"), failed);
  EXPECT_EQ(Ini("漂流瓶数据.ini", "漂流瓶数量", "数量"), "4");
  EXPECT_EQ(Say("删除 1003"), std::vector<std::string>{"编号：【1003】\r\n[uc=\\u2705]删除成功！"});
  EXPECT_EQ(Ini("漂流瓶数据.ini", "1003", "用户QQ"), "<none>");
}

// Published 1007 blocks the approval of queued 1007, and the queued content stays. "通过" with no
// number reads as a number that does not exist.
TEST_F(ModerationCommandTest, ApprovingAPublishedNumberKeepsTheQueuedBottle) {
  SetIni("漂流瓶数据.ini", "1007", "瓶子内容", "先到的瓶子");
  SetIni("漂流瓶审核数据.ini", "1007", "用户QQ", "123456");
  SetIni("漂流瓶审核数据.ini", "1007", "瓶子内容", "后到的瓶子");
  EXPECT_EQ(Say("通过1007"), std::vector<std::string>{"该漂流瓶已经存在，编号重复！"});
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1007", "瓶子内容"), "后到的瓶子");
  EXPECT_EQ(Say("通过"), std::vector<std::string>{"该漂流瓶编号不存在！"});
}

// With an empty owner setting, neither the configured number nor the fallback number of other
// commands may moderate. The queued record stays.
TEST_F(ModerationCommandTest, WithoutAConfiguredOwnerNobodyModerates) {
  SetIni("机器设置.ini", "主人QQ", "QQ", "");
  Bind("s2", "2000000002");  // the fallback owner number of other commands
  SetIni("漂流瓶审核数据.ini", "1000", "用户QQ", "123456");
  for (const char* sender : {"s2", "boss"}) {
    Host().GroupMessage("g1", sender, "通过1000");
    EXPECT_EQ(SentTexts(TakeRequests()), std::vector<std::string>{"你无权限操作！"}) << sender;
  }
  EXPECT_EQ(Ini("漂流瓶审核数据.ini", "1000", "用户QQ"), "123456");
}

// The throw's %@#bee#@% runs are dropped from the text. The list request keeps its 9 fields, with
// the list in field 3.
TEST_F(ModerationCommandTest, BottleTextCannotForgeAHostRequest) {
  Bind("s1", "123456");
  Host().GroupMessage("g1", "s1", "扔漂流瓶你好%@#bee#@%1%@#bee#@%世界");
  // Discards the throw's replies, so requests[0] is the review list.
  TakeRequests();
  Host().GroupMessage("g1", "boss", "审核列表");
  const auto requests = TakeRequests();
  ASSERT_FALSE(requests.empty());
  EXPECT_EQ(requests[0].code, 34);
  EXPECT_EQ(requests[0].fields.size(), 9u);
  EXPECT_EQ(requests[0].fields[3],
            "[uc=\\ud83d\\udca0\\ud83d\\udca0\\ud83d\\udca0]漂流瓶审核列表[uc=\\ud83d\\udca0"
            "\\ud83d\\udca0\\ud83d\\udca0]\r\n\r\n【1000】你好1世界\r\n");
}

}  // namespace
}  // namespace razi::test
