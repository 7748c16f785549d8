// The video commands (slot "视频命令" of the group chain): random short videos by topic.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi::content {

// Offers the message to every video command in order; each one whose word matches runs.
void VideoCommands(const GroupMessage& msg);

}  // namespace razi::content
