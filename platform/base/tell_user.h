#pragma once
#include <string_view>

// One line on standard error, in one write, after the program's name and
// a colon, as Linux programs tell their user what went wrong around them;
// its control characters, a newline too, escaped as ShownText escapes them.
void TellUser(std::string_view line);
