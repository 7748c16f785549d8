// The owner's decisions on bottles: approving and rejecting queued bottles (from the chat or the
// settings window), the review list, recommending and deleting published bottles, and telling
// authors about the decisions by notice and mail.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi {

// Where a decision was made; the author's notice and mail texts differ slightly between the two.
enum class ModerationEntry { kChat, kWindow };

enum class PictureOutcome {
  kNone,    // the bottle came without a picture
  kSaved,   // the picture was downloaded into the bottle's picture file
  kFailed,  // the download failed or gave nothing; the bottle is published without a picture
};

struct ApproveOutcome {
  enum class Result {
    kApproved,
    kNotQueued,         // no such bottle waits in the review queue (nothing published)
    kAlreadyPublished,  // a published bottle has that number; the queued bottle stays queued
  };
  Result result = Result::kNotQueued;
  std::string author;  // the author's UserQQ, when the bottle was queued
  PictureOutcome picture = PictureOutcome::kNone;
};

struct RejectOutcome {
  enum class Result {
    kRejected,
    kNotQueued,  // no such bottle waits in the review queue (nothing changed)
  };
  Result result = Result::kNotQueued;
  std::string author;
};

// Publishes the queued bottle: its record goes to the published store, its picture (when one came
// with it) into its picture file, the author's counters and latest bottle are updated, the queue
// record is removed and the author is told when the decision settings ask for it. `published`,
// when given, runs once the bottle is in the sea and before the author is told (the chat reply).
ApproveOutcome ApproveBottle(std::string_view number, ModerationEntry entry,
                             const std::function<void()>& published = {});

// Removes the queued bottle and tells the author when the decision settings ask for it.
// `rejected`, when given, runs before the record is removed (the chat reply). A `reason`, when
// given, ends the author's notice and mail as "拒绝原因：" + reason.
RejectOutcome RejectBottle(std::string_view number, ModerationEntry entry,
                           const std::function<void()>& rejected = {},
                           std::string_view reason = {});

// The owner's commands "审核列表", "通过", "拒绝", "推荐" and "删除"; others who use them are
// refused. Does nothing for other messages.
void ModerationCommands(const GroupMessage& message);

}  // namespace razi
