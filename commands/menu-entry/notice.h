// What a command said, on the 80x25 screen: a title bar, the text, and a
// last line saying that a key closes it. In a window, the window lingers
// on it until a key, as after every program.
#pragma once
#include <string_view>

[[noreturn]] void ShowNotice(std::string_view title, std::string_view text);
