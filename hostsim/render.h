// Turns the plugin's GBK texts into readable UTF-8 for the console.
#pragma once

#include <string>
#include <string_view>

namespace razi::sim {

// GBK -> UTF-8, with the host's character tags ("[uc=\u2764]") shown as the characters and
// CR LF as line breaks.
std::string Readable(std::string_view gbk);
// Whether the console colours its output: only on a terminal, and not when the environment
// variable NO_COLOR is set to a non-empty text (`no_color` is its value, null when unset).
bool ConsoleColour(bool output_is_terminal, const char* no_color);
// The escape sequence `code` when colour is on, otherwise nothing.
inline std::string_view Paint(bool colour, std::string_view code) { return colour ? code : ""; }

// Decodes "\r", "\n" and "\\" escapes of a script text.
std::string Unescape(std::string_view text);

}  // namespace razi::sim
