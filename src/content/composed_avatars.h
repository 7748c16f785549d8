// Avatars composed with the template pictures: the frames "好运头像", "国庆头像", "新年头像" and
// the emotes "赞", "单身狗", "咸鱼"; and the history text picture for the lookups.
#pragma once

#include <string>
#include <string_view>

#include "image/avatar_layouts.h"
#include "pipeline/group_pipeline.h"

namespace razi::content {

// The picture-material folder of the data folder, with a trailing separator.
std::string MaterialFolder();

// Composes a layout from the avatars of one or two QQ numbers (fetched from the avatar service)
// and the layout's template in the picture-material folder (one of them drawn at random when the
// layout has several), and saves it as a new working JPEG. Returns the file's path, empty when
// it could not be saved.
std::string ComposeAvatarFile(image::AvatarLayout layout, std::string_view qq,
                              std::string_view second_qq = {});

// The history text picture saved as a new working JPEG; returns the file's path (empty when it
// could not be saved).
std::string SaveHistoryPicture(std::string_view gbk_text);

void SendComposedAvatar(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
