// The drawing command: "绘画" + a description submits a text-to-image task to the drawing
// service, waits 5 seconds, asks once for the result and posts the first finished picture.
//
// The values tied to one visit of the service's page are settings of "机器设置.ini", section
// "AI绘画", with no built-in values: "示例描述" (the sample prompt of the Referer), "lid" (the
// page's 19-digit visit number) and "Cookie" (the cookie header of the result query). While any
// of them is unset no request is made and the command answers its failure reply.
#pragma once

#include <string>
#include <string_view>

#include "pipeline/group_pipeline.h"

namespace razi::content {

inline constexpr std::string_view kDrawingSection = "AI绘画";

// Runs the drawing command for a message that begins with "绘画".
void DrawPicture(const GroupMessage& msg, std::string_view word);

// The picture addresses of a result answer, each followed by "|", or "错误" when there is none.
std::string DrawingAddresses(std::string_view answer);

}  // namespace razi::content
