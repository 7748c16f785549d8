// Effects made from the sender's own avatar: "我的头像", "素描头像", "油画头像", "随机头像框",
// "重影头像" and the profile card "个性资料卡".
#pragma once

#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

void SendAvatarEffect(const GroupMessage& msg, std::string_view word);

}  // namespace razi::content
