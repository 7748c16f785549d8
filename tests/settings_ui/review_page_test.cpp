// The bottle moderation page: the list of waiting bottles, the details of a row, approving and
// rejecting with the mouse (window texts for the author's notice and mail), stale rows, and the
// two decision check boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "bottles/bottle_replies.h"
#include "bottles/moderation.h"
#include "platform/platform.h"
#include "settings_ui/panel_fixture.h"
#include "settings_ui/review_page.h"
#include "store/notices.h"
#include "support/fake_smtp_server.h"

namespace razi::test {
namespace {

using ::testing::HasSubstr;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kQueue = "漂流瓶审核数据.ini";
constexpr const char* kSea = "漂流瓶数据.ini";
constexpr const char* kHeader = ">>>>>漂流瓶审核信息<<<<<";

// Bottles 1007, 1008 and 1009 wait; 1007 is 123456's, with a line break and no picture.
class ReviewPageTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    Queue("1007", "123456", "第一行【换行】第二行", "2024年9月21日14时5分30秒");
    Queue("1008", "222222", "今天天气不错", "2024年9月21日15时0分0秒");
    Queue("1009", "333333", "大海真蓝", "2024年9月21日16时0分0秒");
    IniStore::WriteValue(kSea, "漂流瓶数量", "数量", "3");
    IniStore::WriteValue("用户QQ取昵称.ini", "QQ取昵称", "123456", "小明");
    IniStore::FlushPendingWrites();
  }
  static void Queue(const std::string& number, const std::string& author, const std::string& text,
                    const std::string& thrown_at) {
    IniStore::WriteValue(kQueue, number, "用户QQ", author);
    IniStore::WriteValue(kQueue, number, "瓶子内容", text);
    IniStore::WriteValue(kQueue, number, "扔出时间", thrown_at);
  }
  void Decisions(bool notice, bool mail) {
    IniStore::WriteValue(kSettingsFile, "审核通过通知类型", "发送通知", notice ? "真" : "假");
    IniStore::WriteValue(kSettingsFile, "审核通过通知类型", "发送邮件", mail ? "真" : "假");
  }
  void PointMailboxAt(const FakeSmtpServer& smtp) {
    for (const auto& [key, value] : smtp.MailSettings())
      IniStore::WriteValue(kSettingsFile, "邮箱配置", key, value);
    IniStore::WriteValue(kSettingsFile, "邮箱配置", "收信域名", "mail.example.org");
  }
  std::vector<std::string> Numbers() {
    std::vector<std::string> numbers;
    for (const auto& row : model_.Get(settings_ui::kReviewList).rows) numbers.push_back(row.at(1));
    return numbers;
  }
  std::string Sea(const std::string& number, const std::string& key) {
    return IniStore::ReadValue(kSea, number, key, "<none>");
  }
  std::string Queued(const std::string& number) {
    return IniStore::ReadValue(kQueue, number, "用户QQ", "<none>");
  }
  void Open() {
    Click("侧边按钮_游戏设定");
    Click("按钮_审核漂流瓶");
  }
};

TEST_F(ReviewPageTest, OpeningFillsOneRowPerWaitingBottleInFileOrder) {
  Open();
  EXPECT_EQ(model_.InnerPage(3), "审核漂流瓶");
  EXPECT_TRUE(model_.Get("按钮_审核漂流瓶").selected);
  EXPECT_FALSE(model_.Get("按钮_游戏设定").selected);
  EXPECT_EQ(model_.Get(settings_ui::kReviewList).rows,
            (Rows{{"1", "1007", "第一行【换行】第二行", ""},
                  {"2", "1008", "今天天气不错", ""},
                  {"3", "1009", "大海真蓝", ""}}));
  EXPECT_EQ(model_.Text(settings_ui::kReviewInfo), kHeader);
  EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(ReviewPageTest, AnEmptyQueueShowsTheMessageOnlyOnRefresh) {
  IniStore::DeleteFile(kQueue);
  Open();
  EXPECT_TRUE(model_.Get(settings_ui::kReviewList).rows.empty());
  EXPECT_TRUE(TakeMessages().empty());
  Click("按钮_漂流瓶刷新列表");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|当前没有要审核的漂流瓶！"});
}

TEST_F(ReviewPageTest, ARowShowsItsDetails) {
  Open();
  Select(settings_ui::kReviewList, 0);
  EXPECT_EQ(model_.Get(settings_ui::kReviewList).index, 0);
  EXPECT_EQ(model_.Text(settings_ui::kReviewInfo),
            std::string(kHeader) +
                "\r\n\r\n漂流瓶编号：1007\r\n漂流瓶内容：第一行\r\n第二行\r\n用户QQ：123456\r\n"
                "用户昵称：小明\r\n扔出时间：2024年9月21日14时5分30秒\r\n图片地址：暂无");
  Select(settings_ui::kReviewList, 1);
  EXPECT_THAT(model_.Text(settings_ui::kReviewInfo), HasSubstr("用户昵称：无\r\n"));
}

// The selected bottle's picture comes by its number only: the file kept since the throw (any of
// the four types, bytes as kept), or, for a bottle the reports sent back, the picture it had in
// the sea. A bottle that is neither shows none, even when a picture file of its number exists.
TEST_F(ReviewPageTest, TheSelectedBottleShowsItsPicture) {
  const std::string gif = std::string("GIF89a\x02\x00\x02\x00", 10) + "frames";
  const std::string png = "\x89PNG\r\n\x1a\nkept";
  const std::string jpeg = "\xFF\xD8\xFF\xE0sea";
  std::filesystem::create_directories(File("漂流瓶待审图片"));
  std::filesystem::create_directories(File("漂流瓶内容图片"));
  Put("漂流瓶待审图片/编号1007.gif", gif);
  Put("漂流瓶待审图片/编号1008.png", png);
  Put("漂流瓶内容图片/编号1009.jpg", jpeg);  // 1009 was never in the sea: not its picture
  Queue("1010", "444444", "被举报的瓶子", "2024年9月20日10时0分0秒");
  IniStore::WriteValue("漂流瓶举报记录.ini", "1010", "222222", "已审");
  Put("漂流瓶内容图片/编号1010.jpg", jpeg);
  IniStore::FlushPendingWrites();
  Open();

  struct Case {
    int row;
    std::string picture;
  };
  const Case cases[] = {{0, gif}, {1, png}, {2, ""}, {3, jpeg}};
  for (const Case& c : cases) {
    const std::uint64_t before = model_.Get(settings_ui::kReviewPicture).picture_version;
    Select(settings_ui::kReviewList, c.row);
    const settings_ui::Control shown = model_.Get(settings_ui::kReviewPicture);
    EXPECT_EQ(shown.picture, c.picture) << c.row;
    EXPECT_GT(shown.picture_version, before) << c.row;  // the page fetches it again
  }
  // A kept picture wins over the sea's one.
  Put("漂流瓶待审图片/编号1010.png", png);
  Select(settings_ui::kReviewList, 3);
  EXPECT_EQ(model_.Get(settings_ui::kReviewPicture).picture, png);

  // Refreshing, picking a reply and deciding the bottle leave no picture behind.
  Click("按钮_漂流瓶刷新列表");
  EXPECT_EQ(model_.Get(settings_ui::kReviewPicture).picture, "");
  Select(settings_ui::kReviewList, 1);
  Click("按钮_拒绝漂流瓶");  // 1008 goes; the second row below it, 1010, is selected
  TakeMessages();
  EXPECT_EQ(model_.Get(settings_ui::kReviewPicture).picture, png);
  Select(settings_ui::kReviewList, 0);
  Click("按钮_通过漂流瓶");
  EXPECT_EQ(model_.Get(settings_ui::kReviewPicture).picture, "");
}

// A bottle the reports sent back is marked in the list and shows the reports' count and moment;
// one sent back before razi kept the moment shows the count of its reviewed reports only.
TEST_F(ReviewPageTest, BottlesSentBackByReportsShowTheirReports) {
  IniStore::WriteValue("漂流瓶举报移回.ini", "1008", "举报次数", "3");
  IniStore::WriteValue("漂流瓶举报移回.ini", "1008", "移回时间", "2024年9月22日8时0分0秒");
  for (const char* reporter : {"111111", "222222", "333333"})
    IniStore::WriteValue("漂流瓶举报记录.ini", "1008", reporter, "已审");
  IniStore::WriteValue("漂流瓶举报记录.ini", "1009", "111111", "已审");
  IniStore::WriteValue("漂流瓶举报记录.ini", "1009", "222222", "已审");
  IniStore::WriteValue("漂流瓶举报记录.ini", "1007", "222222", "真");  // reported, still in the sea
  Open();
  const Rows rows = model_.Get(settings_ui::kReviewList).rows;
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at(3), "");
  EXPECT_EQ(rows[1].at(3), "被举报");
  EXPECT_EQ(rows[2].at(3), "被举报");

  Select(settings_ui::kReviewList, 1);
  EXPECT_THAT(model_.Text(settings_ui::kReviewInfo),
              ::testing::EndsWith("\r\n图片地址：暂无\r\n举报次数：3次，已移出大海\r\n"
                                  "移回时间：2024年9月22日8时0分0秒"));
  Select(settings_ui::kReviewList, 2);
  EXPECT_THAT(model_.Text(settings_ui::kReviewInfo),
              ::testing::EndsWith("\r\n图片地址：暂无\r\n举报次数：2次，已移出大海"));
  Select(settings_ui::kReviewList, 0);
  EXPECT_THAT(model_.Text(settings_ui::kReviewInfo), ::testing::EndsWith("\r\n图片地址：暂无"));

  // Deciding the bottle ends the record.
  Select(settings_ui::kReviewList, 1);
  Click("按钮_拒绝漂流瓶");
  TakeMessages();
  EXPECT_TRUE(IniStore::ListSectionNames("漂流瓶举报移回.ini").empty());
}

TEST_F(ReviewPageTest, ApprovingPublishesTheSelectedBottleAndTellsTheAuthorInWindowWords) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailboxAt(smtp);
  Decisions(true, true);
  Open();
  Select(settings_ui::kReviewList, 0);
  Click("按钮_通过漂流瓶");

  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_FALSE(model_.Busy());
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1008", "1009"}));
  EXPECT_EQ(model_.Get(settings_ui::kReviewList).rows.at(0).at(0), "2");  // rows keep their texts
  EXPECT_EQ(model_.Text(settings_ui::kReviewInfo), kHeader);
  EXPECT_EQ(Sea("1007", "用户QQ"), "123456");
  EXPECT_EQ(Sea("1007", "瓶子内容"), "第一行【换行】第二行");
  EXPECT_EQ(Sea("1007", "扔出时间"), "2024年9月21日14时5分30秒");
  EXPECT_EQ(Queued("1007"), "<none>");
  EXPECT_EQ(IniStore::ReadValue("用户使用次数.ini", "通过审核", "123456", ""), "1");
  EXPECT_EQ(IniStore::ReadValue("最新发布.ini", "最新发布编号", "123456", ""), "1007");
  EXPECT_THAT(ReadNotifications("123456"), HasSubstr("->漂流瓶ID：1007审核已通过！"));
  ASSERT_EQ(smtp.Mails().size(), 1u);
  EXPECT_EQ(smtp.Mails()[0].to, std::vector<std::string>{"123456@mail.example.org"});
  EXPECT_EQ(smtp.Mails()[0].body, platform::GbkToUtf8("漂流瓶ID：1007审核已通过！"));
  EXPECT_TRUE(smtp.StartTlsBeforeAuth());
  // What the window decided is on disk when the action returns.
  EXPECT_THAT(Disk(kSea), HasSubstr("[1007]\r\n用户QQ=123456\r\n"));
}

TEST_F(ReviewPageTest, RejectingRemovesTheBottleSelectsTheSecondRowBelowAndTellsTheAuthor) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailboxAt(smtp);
  Decisions(true, true);
  Queue("1010", "444444", "第四个瓶子", "2024年9月21日17时0分0秒");
  Open();
  Select(settings_ui::kReviewList, 0);
  Click("按钮_拒绝漂流瓶");

  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|1007 漂流瓶审核已拒绝并删除！"});
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1008", "1009", "1010"}));
  EXPECT_EQ(model_.Get(settings_ui::kReviewList).index, 1);
  EXPECT_THAT(model_.Text(settings_ui::kReviewInfo), HasSubstr("漂流瓶编号：1009\r\n"));
  EXPECT_EQ(Queued("1007"), "<none>");
  EXPECT_EQ(Sea("1007", "用户QQ"), "<none>");
  EXPECT_THAT(ReadNotifications("123456"),
              HasSubstr("->漂流瓶ID：1007 审核已拒绝通过，请检查内容重新上传！"));
  ASSERT_EQ(smtp.Mails().size(), 1u);
  EXPECT_EQ(smtp.Mails()[0].body,
            platform::GbkToUtf8("漂流瓶ID：1007 审核已拒绝通过，请检查内容重新上传！"));
}

TEST_F(ReviewPageTest, WithBothSettingsOffNobodyIsToldAndNoMailIsSent) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailboxAt(smtp);
  Open();
  Select(settings_ui::kReviewList, 1);
  Click("按钮_通过漂流瓶");
  Select(settings_ui::kReviewList, 0);
  Click("按钮_拒绝漂流瓶");
  EXPECT_EQ(Sea("1008", "用户QQ"), "222222");
  EXPECT_EQ(Queued("1007"), "<none>");
  EXPECT_EQ(ReadNotifications("123456"), "");
  EXPECT_EQ(ReadNotifications("222222"), "");
  EXPECT_EQ(smtp.Connections(), 0);
}

TEST_F(ReviewPageTest, WithoutASelectedRowNothingIsDecided) {
  Open();
  Click("按钮_通过漂流瓶");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|你还没有选择审核通过的漂流瓶！"});
  Click("按钮_拒绝漂流瓶");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|你还没有选择拒绝的漂流瓶！"});
  EXPECT_EQ(Numbers().size(), 3u);
}

TEST_F(ReviewPageTest, ANumberAlreadyInTheSeaIsRefusedAndTheRowStays) {
  IniStore::WriteValue(kSea, "1008", "瓶子内容", "早先的瓶子");
  Open();
  Select(settings_ui::kReviewList, 1);
  Click("按钮_通过漂流瓶");
  EXPECT_EQ(TakeMessages(), std::vector<std::string>{"提示|漂流瓶编号重复！"});
  EXPECT_EQ(Numbers().size(), 3u);
  EXPECT_EQ(Queued("1008"), "222222");
  EXPECT_EQ(Sea("1008", "瓶子内容"), "早先的瓶子");
}

// A row filled before the bottle was decided in the chat: its queue record is gone. Neither
// button publishes, counts or tells anyone; the message says why and the list is filled afresh.
struct StaleCase {
  const char* name;
  const char* button;
  bool published_meanwhile;  // approved in the chat (else rejected there)
};
class StaleRowTest : public ReviewPageTest, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleRowTest, IsRefusedAndNothingIsPublished) {
  RAZI_NEEDS_FAKE_SMTP();
  FakeSmtpServer smtp;
  PointMailboxAt(smtp);
  Decisions(true, true);
  Open();
  Select(settings_ui::kReviewList, 0);
  // Decided in the chat meanwhile.
  IniStore::DeleteSection(kQueue, "1007");
  if (GetParam().published_meanwhile) {
    IniStore::WriteValue(kSea, "1007", "用户QQ", "123456");
    IniStore::WriteValue(kSea, "1007", "瓶子内容", "第一行【换行】第二行");
  }
  const std::string sea_before = IniStore::Document(kSea)->Serialize();

  Click(GetParam().button);

  EXPECT_EQ(TakeMessages(),
            std::vector<std::string>{
                "提示|1007 漂流瓶已不在审核队列中（可能已在聊天中处理），列表已刷新！"});
  EXPECT_EQ(Numbers(), (std::vector<std::string>{"1008", "1009"}));
  EXPECT_EQ(IniStore::Document(kSea)->Serialize(), sea_before);
  EXPECT_EQ(IniStore::ReadValue("用户使用次数.ini", "通过审核", "123456", "0"), "0");
  EXPECT_EQ(ReadNotifications("123456"), "");
  EXPECT_EQ(smtp.Connections(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    ReviewPage, StaleRowTest,
    ::testing::Values(StaleCase{"ApproveAfterChatReject", "按钮_通过漂流瓶", false},
                      StaleCase{"ApproveAfterChatApprove", "按钮_通过漂流瓶", true},
                      StaleCase{"RejectAfterChatReject", "按钮_拒绝漂流瓶", false},
                      StaleCase{"RejectAfterChatApprove", "按钮_拒绝漂流瓶", true}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

// The window decides on the panel's threads while the chat decides on the host's: each bottle
// leaves the queue once, so it is counted and published once.
TEST_F(ReviewPageTest, TheWindowAndTheChatDecidingAtOnceDecideEachBottleOnce) {
  std::vector<std::string> numbers;
  for (int n = 2000; n < 2150; ++n) {
    numbers.push_back(std::to_string(n));
    Queue(numbers.back(), "555555", "并发的瓶子", "2024年9月21日17时0分0秒");
  }
  int approved[2] = {0, 0};
  auto decide = [&](int side) {
    for (const std::string& number : numbers) {
      const auto entry = side == 0 ? ModerationEntry::kChat : ModerationEntry::kWindow;
      if (ApproveBottle(number, entry).result == ApproveOutcome::Result::kApproved)
        ++approved[side];
    }
  };
  std::thread chat(decide, 0);
  std::thread window(decide, 1);
  chat.join();
  window.join();
  EXPECT_EQ(approved[0] + approved[1], 150);
  EXPECT_EQ(IniStore::ReadValue("用户使用次数.ini", "通过审核", "555555", ""), "150");
}

TEST_F(ReviewPageTest, TheCheckBoxesWriteAtOnceAndOpeningNeverUnticksThem) {
  Decisions(false, true);
  Open();
  EXPECT_FALSE(model_.Get("选择框_发送通知").selected);
  EXPECT_TRUE(model_.Get("选择框_发送邮件").selected);

  Click("选择框_发送通知");
  EXPECT_EQ(Setting("审核通过通知类型", "发送通知"), "真");
  Click("选择框_发送邮件");
  EXPECT_EQ(Setting("审核通过通知类型", "发送邮件"), "假");
  EXPECT_THAT(SettingsOnDisk(), HasSubstr("[审核通过通知类型]\r\n发送通知=真\r\n发送邮件=假\r\n"));

  // Changed elsewhere: a ticked box stays ticked when the page opens again.
  Decisions(false, false);
  Click("按钮_游戏设定");
  Click("按钮_审核漂流瓶");
  EXPECT_TRUE(model_.Get("选择框_发送通知").selected);
}

// The replies list: the messages of all bottles, newest first, 200 to a page, with the count of
// all; a row whose bottle took its threads along meanwhile fills the list again, keeping the page
// while it still exists.
TEST_F(ReviewPageTest, TheRepliesListShowsEveryMessageAPageAtATimeNewestFirst) {
  const char* file = "漂流瓶回复.ini";
  std::string lists[2];
  for (int n = 1; n <= 250; ++n) {
    const std::string bottle = n % 2 ? "1001" : "1002";
    lists[n % 2] += std::to_string(n) + "*222222*" + (n % 3 ? "回复者" : "作者") +
                    "*2024/9/21 14:05*第" + std::to_string(n) + "条#";
    IniStore::WriteValue(file, "回复编号", std::to_string(n), bottle);
  }
  IniStore::WriteValue(file, "回复内容", "1001", lists[1]);
  IniStore::WriteValue(file, "回复内容", "1002", lists[0]);
  IniStore::WriteValue(file, "回复举报", "250", "123456");
  IniStore::WriteValue(kSea, "1001", "用户QQ", "123456");
  IniStore::WriteValue(kSea, "1002", "用户QQ", "123456");
  Open();
  const Rows rows = model_.Get(settings_ui::kReplyList).rows;
  ASSERT_EQ(rows.size(), 200u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{"250", "1002", "回复者", "第250条", "被举报"}));
  EXPECT_EQ(rows[1], (std::vector<std::string>{"249", "1001", "作者", "第249条", ""}));
  EXPECT_EQ(rows[199][0], "51");
  EXPECT_EQ(model_.Text(settings_ui::kReplyCaption),
            "漂流瓶回复：共250条，第1/2页（选中查看双方QQ）");
  EXPECT_FALSE(model_.Get(settings_ui::kNewerReplies).enabled);
  EXPECT_TRUE(model_.Get(settings_ui::kOlderReplies).enabled);

  // The older page holds the rest; the newer one comes back.
  Click(settings_ui::kOlderReplies);
  Rows older = model_.Get(settings_ui::kReplyList).rows;
  ASSERT_EQ(older.size(), 50u);
  EXPECT_EQ(older[0][0], "50");
  EXPECT_EQ(older[49][0], "1");
  EXPECT_EQ(model_.Text(settings_ui::kReplyCaption),
            "漂流瓶回复：共250条，第2/2页（选中查看双方QQ）");
  EXPECT_TRUE(model_.Get(settings_ui::kNewerReplies).enabled);
  EXPECT_FALSE(model_.Get(settings_ui::kOlderReplies).enabled);
  Click(settings_ui::kOlderReplies);  // past the last page: it stays
  EXPECT_EQ(model_.Get(settings_ui::kReplyList).rows, older);
  Click(settings_ui::kNewerReplies);
  EXPECT_EQ(model_.Get(settings_ui::kReplyList).rows, rows);

  Select(settings_ui::kReplyList, 1);
  EXPECT_EQ(model_.Text(settings_ui::kReviewInfo),
            std::string(kHeader) +
                "\r\n\r\n回复编号：249\r\n漂流瓶编号：1001\r\n作者QQ：123456\r\n回复者QQ：222222"
                "\r\n发送方：作者（123456）\r\n发送时间：2024/9/21 14:05\r\n回复内容：第249条\r\n举报：无");
  // Row 0 of the older page is gone with its bottle: the list fills again, on the page that is
  // left.
  Click(settings_ui::kOlderReplies);
  RemoveBottleReplies("1002");
  Select(settings_ui::kReplyList, 0);
  EXPECT_EQ(model_.Get(settings_ui::kReplyList).rows.size(), 125u);
  EXPECT_EQ(model_.Get(settings_ui::kReplyList).rows[0][0], "249");
  EXPECT_EQ(model_.Text(settings_ui::kReplyCaption),
            "漂流瓶回复：共125条，第1/1页（选中查看双方QQ）");
  EXPECT_FALSE(model_.Get(settings_ui::kOlderReplies).enabled);
}

}  // namespace
}  // namespace razi::test
