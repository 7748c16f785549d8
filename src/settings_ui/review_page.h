// The bottle moderation page: the review queue as a list (reported bottles marked), the anonymous replies as a second
// (read-only) list, the details of the selected bottle,
// approving and rejecting it with the mouse, and the two decision settings ("机器设置.ini"
// [审核通过通知类型]) as check boxes that are written when clicked.
#pragma once

#include <cstddef>

#include "settings_ui/panel_model.h"

namespace razi::settings_ui {

inline constexpr const char* kReviewList = "漂流瓶列表框";
inline constexpr const char* kReviewInfo = "漂流瓶信息";
// The selected bottle's picture (served to the page as the control's picture, bytes as stored).
inline constexpr const char* kReviewPicture = "图片_漂流瓶";
// The anonymous replies of every bottle, newest first (read only), with its caption.
inline constexpr const char* kReplyList = "回复列表框";
inline constexpr const char* kReplyCaption = "标签_回复列表";
// Shown a page at a time, the newest page first, with a button to each side.
inline constexpr std::size_t kShownReplies = 200;
inline constexpr const char* kOlderReplies = "按钮_回复下一页";
inline constexpr const char* kNewerReplies = "按钮_回复上一页";

void InitialiseReviewPage(PanelModel& model);
// The row button: shows the page, ticks the boxes whose setting is "真" (never unticks one) and
// fills the list.
void OpenReviewPage(PanelModel& model);
// "刷新列表": fills the list; an empty queue gets a message box.
void RefreshReviewList(PanelModel& model);
// A list row picked: its details in the information box (with the reports' count and moment for
// a bottle the reports sent back) and its picture: the file kept since the throw, or the picture
// it had in the sea for a bottle the reports sent back; none otherwise.
void SelectReviewRow(PanelModel& model, int index);
// A reply row picked: the message with both sides' numbers in the information box.
void SelectReplyRow(PanelModel& model, int index);
// "下一页" / "上一页" of the replies list: the next older or newer page.
void ShowOlderReplies(PanelModel& model);
void ShowNewerReplies(PanelModel& model);
// A decision check box clicked: it flips and its setting is written at once.
void ToggleDecisionSetting(PanelModel& model, const char* control);
// "√通过" / "╳拒绝" on the selected row. A row whose bottle no longer waits in the queue (decided
// in the chat meanwhile) is refused with a message box and the list is filled again; nothing is
// published and nobody is told. The decision itself (picture download, mail) runs as a long
// action.
void ApproveSelectedBottle(PanelModel& model);
void RejectSelectedBottle(PanelModel& model);

}  // namespace razi::settings_ui
