// The picture and avatar commands (slot "图片命令" of the group chain): random pictures, avatar
// effects, interaction emotes, picture search and composed avatars.
#pragma once

#include "pipeline/group_pipeline.h"

namespace razi::content {

// Offers the message to every picture command in the fixed order; each command whose word
// matches runs.
void PictureCommands(const GroupMessage& msg);

}  // namespace razi::content
