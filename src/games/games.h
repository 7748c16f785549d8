// The mini games the game dispatcher offers every message to, in its order after the newbie
// gift. Each recognises its own command word and replies through SendReply.
#pragma once

#include <string>

#include "pipeline/group_pipeline.h"

namespace razi {

// "打坐": announces the start, waits 1 to 100 seconds, announces the end.
void Meditation(const GroupMessage& message);
// "敲木鱼": strikes the wooden fish for 1 to 10 merit ("敲木鱼数据.ini").
void WoodenFish(const GroupMessage& message);
// "猜数字" + a number from 1 to 20: a right guess wins 20 points.
void NumberGuessing(const GroupMessage& message);
// The daily superpower vote: "今日超能力", "选择按下", "选择不按", "超能力评论",
// "查看超能力评论", "超能力数据".
void SuperpowerVote(const GroupMessage& message);

// A picture of the operator's picture folder ("图片素材") by file name.
std::string PictureMaterialPath(const std::string& file_name);

}  // namespace razi
