// Host names as messages show them: a folder's name may hold any byte,
// and a terminal would act on its control characters.
#pragma once
#include <string>
#include <string_view>

// text with each control character (a newline too), DEL, C1 control and
// byte of no UTF-8 character written as \xHH; backslashes stay, DOS paths
// are full of them.
std::string ShownText(std::string_view text);

// Whether ShownText escapes the character.
bool IsControl(char32_t c);
