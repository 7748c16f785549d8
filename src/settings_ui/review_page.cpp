#include "settings_ui/review_page.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bottles/bottle_pictures.h"
#include "bottles/bottle_places.h"
#include "bottles/bottle_replies.h"
#include "bottles/bottle_store.h"
#include "bottles/moderation.h"
#include "common/number.h"
#include "common/text.h"
#include "pipeline/identity.h"
#include "platform/platform.h"
#include "settings_ui/frame.h"
#include "store/ini_store.h"

namespace razi::settings_ui {

namespace {

constexpr const char* kInfoHeader = ">>>>>漂流瓶审核信息<<<<<";
constexpr const char* kTitle = "提示";
constexpr std::string_view kDecisionSection = "审核通过通知类型";

struct DecisionBox {
  const char* control;
  const char* key;
  const char* caption;
};
constexpr DecisionBox kDecisionBoxes[] = {{"选择框_发送通知", "发送通知", "审核结果发送通知"},
                                          {"选择框_发送邮件", "发送邮件", "审核结果发送邮件"}};

using Rows = std::vector<std::vector<std::string>>;

// How a queued bottle came back from the sea by reports: the reports that did it and when (empty
// for a bottle sent back before razi kept the moment, which shows the reviewed reports' count).
struct SentBack {
  std::string count;
  std::string when;
};

// The two files that tell it, read once for a whole list.
struct ReportFiles {
  std::shared_ptr<const IniDocument> returned = IniStore::Document(kReportReturnFile);
  std::shared_ptr<const IniDocument> reports = IniStore::Document(kReportFile);
};

std::optional<SentBack> SentBackByReports(const ReportFiles& files, std::string_view number) {
  if (auto count = files.returned->Find(number, kReportReturnCountKey)) {
    return SentBack{std::string(*count),
                    std::string(files.returned->Find(number, kReportReturnTimeKey).value_or(""))};
  }
  const std::optional<IniDocument::SectionView> section = files.reports->FindSection(number);
  if (!section) return std::nullopt;
  int reviewed = 0;
  for (const IniDocument::Entry& entry : section->Entries()) {
    if (entry.has_value && entry.value == kReviewedReport) ++reviewed;
  }
  if (reviewed == 0) return std::nullopt;
  return SentBack{std::to_string(reviewed), ""};
}

// Rows of the review queue in file order: position from 1, bottle number, text as stored, and
// "被举报" for a bottle the reports sent back.
Rows QueueRows() {
  Rows rows;
  auto queue = IniStore::Document(kReviewQueueFile);
  const ReportFiles report_files;
  int position = 0;
  for (const IniDocument::SectionView& section : queue->Sections()) {
    rows.push_back({std::to_string(++position), std::string(section.Name()),
                    std::string(section.Find(kBottleContentKey).value_or("404")),
                    SentBackByReports(report_files, section.Name()) ? "被举报" : ""});
  }
  return rows;
}

// The picture of a waiting bottle, found by its number only: the file kept since the throw, or
// for a bottle the reports sent back, the picture it had in the sea. Empty when there is none.
std::string ReviewPicture(std::string_view number, bool sent_back) {
  std::string path = WaitingPicturePath(number);
  if (path.empty() && sent_back) path = BottlePicturePath(number);
  if (path.empty()) return {};
  return platform::ReadWholeFile(path).value_or("");
}

// The replies page shown, from 0 for the newest (kept for the handlers).
constexpr std::string_view kReplyPageKey = "回复页";

std::size_t ReplyPage(const PanelModel& model) {
  return static_cast<std::size_t>(ParseLeadingInteger(model.Stored(kReplyPageKey)).value_or(0));
}

// The replies list at the page kept (the last page when it has become shorter).
void FillReplies(PanelModel& model) {
  std::size_t page = ReplyPage(model);
  std::size_t total = 0;
  std::vector<StoredReply> replies = NewestReplies(page * kShownReplies, kShownReplies, total);
  const std::size_t pages = std::max<std::size_t>(1, (total + kShownReplies - 1) / kShownReplies);
  if (page >= pages) {
    page = pages - 1;
    replies = NewestReplies(page * kShownReplies, kShownReplies, total);
  }
  Rows rows;
  for (const StoredReply& reply : replies) {
    rows.push_back({reply.number, reply.bottle, reply.by_author ? "作者" : "回复者", reply.text,
                    reply.reported_by.empty() ? "" : "被举报"});
  }
  model.SetStored(kReplyPageKey, std::to_string(page));
  model.SetText(kReplyCaption, "漂流瓶回复：共" + std::to_string(total) + "条，第" +
                                   std::to_string(page + 1) + "/" + std::to_string(pages) +
                                   "页（选中查看双方QQ）");
  model.SetRows(kReplyList, std::move(rows));
  model.SetIndex(kReplyList, -1);
  model.SetEnabled(kNewerReplies, page > 0);
  model.SetEnabled(kOlderReplies, page + 1 < pages);
}

void TurnReplyPage(PanelModel& model, bool older) {
  const std::size_t page = ReplyPage(model);
  if (!older && page == 0) return;
  model.SetStored(kReplyPageKey, std::to_string(older ? page + 1 : page - 1));
  FillReplies(model);
}

void FillList(PanelModel& model) {
  model.SetText(kReviewInfo, kInfoHeader);
  model.SetPicture(kReviewPicture, "");
  model.SetRows(kReviewList, QueueRows());
  FillReplies(model);
}

// The bottle number of the selected row, empty when none is selected.
std::string SelectedNumber(const Control& list) {
  if (list.index < 0 || list.index >= static_cast<int>(list.rows.size())) return {};
  const auto& row = list.rows[static_cast<std::size_t>(list.index)];
  return row.size() > 1 ? row[1] : std::string();
}

// Whether a bottle of that number still waits (its record has its author, as the decisions
// themselves require).
bool StillQueued(const std::string& number) {
  return IniStore::Document(kReviewQueueFile)->Find(number, kBottleAuthorKey).has_value();
}

void RefuseStaleRow(PanelModel& model, const std::string& number) {
  FillList(model);
  model.ShowMessage(kTitle, number + " 漂流瓶已不在审核队列中（可能已在聊天中处理），列表已刷新！");
}

// The list without the row at `index`; the other rows keep their texts.
void RemoveRow(PanelModel& model, int index) {
  Rows rows = model.Get(kReviewList).rows;
  if (index >= 0 && index < static_cast<int>(rows.size())) rows.erase(rows.begin() + index);
  model.SetText(kReviewInfo, kInfoHeader);
  model.SetPicture(kReviewPicture, "");
  model.SetRows(kReviewList, std::move(rows));
}

}  // namespace

void InitialiseReviewPage(PanelModel& model) {
  model.SetText(kReviewInfo, std::string(kInfoHeader) + "\r\n");
  model.SetText("按钮_漂流瓶刷新列表", "刷新列表");
  model.SetText("按钮_通过漂流瓶", "√通过");
  model.SetText(kNewerReplies, "上一页");
  model.SetText(kOlderReplies, "下一页");
  model.SetText("按钮_拒绝漂流瓶", "╳拒绝");
  for (const DecisionBox& box : kDecisionBoxes) model.SetText(box.control, box.caption);
}

void OpenReviewPage(PanelModel& model) {
  ShowInnerPage(model, 3, "审核漂流瓶");
  for (const DecisionBox& box : kDecisionBoxes) {
    if (IniStore::ReadValue(kSettingsFile, kDecisionSection, box.key, "假") == "真")
      model.SetSelected(box.control, true);
  }
  FillList(model);
}

void ShowOlderReplies(PanelModel& model) { TurnReplyPage(model, true); }
void ShowNewerReplies(PanelModel& model) { TurnReplyPage(model, false); }

void RefreshReviewList(PanelModel& model) {
  FillList(model);
  if (model.Get(kReviewList).rows.empty()) model.ShowMessage(kTitle, "当前没有要审核的漂流瓶！");
}

void SelectReviewRow(PanelModel& model, int index) {
  const Control list = model.Get(kReviewList);
  if (index < 0 || index >= static_cast<int>(list.rows.size())) return;
  model.SetIndex(kReviewList, index);
  const auto& row = list.rows[static_cast<std::size_t>(index)];
  const std::string number = row.size() > 1 ? row[1] : "";
  const std::string text = row.size() > 2 ? row[2] : "";
  const auto read = [&](std::string_view key, std::string_view fallback) {
    return IniStore::ReadValue(kReviewQueueFile, number, key, fallback);
  };
  const std::string author = read(kBottleAuthorKey, "错误1002");
  const std::optional<SentBack> reported = SentBackByReports(ReportFiles(), number);
  std::string reports;
  if (reported) {
    reports = "\r\n举报次数：" + reported->count + "次，已移出大海";
    if (!reported->when.empty()) reports += "\r\n移回时间：" + reported->when;
  }
  model.SetText(kReviewInfo, std::string(kInfoHeader) + "\r\n\r\n漂流瓶编号：" + number +
                                 "\r\n漂流瓶内容：" + ReplaceAll(text, kBottleLineBreak, "\r\n") +
                                 "\r\n用户QQ：" + author + "\r\n用户昵称：" + GetNickname(author) +
                                 "\r\n扔出时间：" + read(kBottleThrownAtKey, "错误1002") +
                                 "\r\n图片地址：" + read(kBottlePictureUrlKey, "暂无") + reports);
  model.SetPicture(kReviewPicture,
                   number.empty() ? std::string() : ReviewPicture(number, reported.has_value()));
}

void SelectReplyRow(PanelModel& model, int index) {
  const Control list = model.Get(kReplyList);
  if (index < 0 || index >= static_cast<int>(list.rows.size())) return;
  model.SetIndex(kReplyList, index);
  const std::optional<StoredReply> reply =
      FindStoredReply(list.rows[static_cast<std::size_t>(index)][0]);
  if (!reply) return FillReplies(model);  // gone with its bottle meanwhile
  model.SetPicture(kReviewPicture, "");
  const std::string writer = reply->by_author ? reply->author : reply->replier;
  model.SetText(kReviewInfo, std::string(kInfoHeader) + "\r\n\r\n回复编号：" + reply->number +
                                 "\r\n漂流瓶编号：" + reply->bottle + "\r\n作者QQ：" +
                                 reply->author + "\r\n回复者QQ：" + reply->replier +
                                 "\r\n发送方：" + (reply->by_author ? "作者" : "回复者") + "（" +
                                 writer + "）" + "\r\n发送时间：" + reply->time + "\r\n回复内容：" +
                                 reply->text + "\r\n举报：" +
                                 (reply->reported_by.empty() ? "无" : reply->reported_by));
}

void ToggleDecisionSetting(PanelModel& model, const char* control) {
  for (const DecisionBox& box : kDecisionBoxes) {
    if (std::string_view(box.control) != control) continue;
    const bool ticked = !model.Get(box.control).selected;
    model.SetSelected(box.control, ticked);
    IniStore::WriteValue(kSettingsFile, kDecisionSection, box.key, ticked ? "真" : "假");
  }
}

void ApproveSelectedBottle(PanelModel& model) {
  const Control list = model.Get(kReviewList);
  const std::string number = SelectedNumber(list);
  if (number.size() <= 3) return model.ShowMessage(kTitle, "你还没有选择审核通过的漂流瓶！");
  if (!StillQueued(number)) return RefuseStaleRow(model, number);
  if (IniStore::ReadValue(kPublishedFile, number, kBottleContentKey, "无") != "无")
    return model.ShowMessage(kTitle, "漂流瓶编号重复！");
  RemoveRow(model, list.index);
  const bool started = model.StartTask("正在审核通过漂流瓶 " + number + "……", [&model, number] {
    const ApproveOutcome outcome = ApproveBottle(number, ModerationEntry::kWindow);
    if (outcome.result == ApproveOutcome::Result::kNotQueued) {
      RefuseStaleRow(model, number);
    } else if (outcome.result == ApproveOutcome::Result::kAlreadyPublished) {
      FillList(model);
      model.ShowMessage(kTitle, "漂流瓶编号重复！");
    }
    IniStore::FlushPendingWrites();
    IniStore::Commit();
  });
  if (!started) FillList(model);  // another long action won the race: the row comes back
}

void RejectSelectedBottle(PanelModel& model) {
  const Control list = model.Get(kReviewList);
  const std::string number = SelectedNumber(list);
  if (number.size() <= 3) return model.ShowMessage(kTitle, "你还没有选择拒绝的漂流瓶！");
  if (!StillQueued(number)) return RefuseStaleRow(model, number);
  RemoveRow(model, list.index);
  // The selection goes to the removed row's position plus one (the second row below it).
  const int next = list.index + 1;
  if (next < static_cast<int>(model.Get(kReviewList).rows.size())) SelectReviewRow(model, next);
  const bool started = model.StartTask("正在拒绝漂流瓶 " + number + "……", [&model, number] {
    const RejectOutcome outcome = RejectBottle(number, ModerationEntry::kWindow);
    if (outcome.result == RejectOutcome::Result::kRejected) {
      model.ShowMessage(kTitle, number + " 漂流瓶审核已拒绝并删除！");
    } else {
      RefuseStaleRow(model, number);
    }
    IniStore::FlushPendingWrites();
    IniStore::Commit();
  });
  if (!started) FillList(model);  // another long action won the race: the row comes back
}

}  // namespace razi::settings_ui
