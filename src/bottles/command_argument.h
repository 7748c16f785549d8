// The argument of razi's own bottle commands: the command word followed by nothing or by a
// bottle number or page (ASCII letters and digits only).
#pragma once

#include <string>
#include <string_view>

namespace razi {

// True when the cleaned text is `word` followed only by ASCII letters and digits; `argument`
// then holds them (empty when the word stands alone). Anything else is not the command.
bool BottleCommandArgument(std::string_view text, std::string_view word, std::string& argument);

}  // namespace razi
