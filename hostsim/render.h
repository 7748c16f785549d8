// Turns the plugin's GBK texts into readable UTF-8 for the console.
#pragma once

#include <string>
#include <string_view>

namespace razi::sim {

// GBK -> UTF-8, with the host's character tags ("[uc=\u2764]") shown as the characters and
// CR LF as line breaks.
std::string Readable(std::string_view gbk);
// Decodes "\r", "\n" and "\\" escapes of a script text.
std::string Unescape(std::string_view text);

}  // namespace razi::sim
