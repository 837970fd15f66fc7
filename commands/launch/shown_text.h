// Host names as messages show them: a folder's name may hold any byte,
// and a terminal would act on its control characters.
#pragma once
#include <string>
#include <string_view>

// text with each control character, DEL, C1 control and byte of no UTF-8
// character written as \xHH; backslashes stay, DOS paths are full of them.
std::string ShownText(std::string_view text);

// text as one word for a POSIX shell: bare when every byte is safe, in
// single quotes otherwise; a name holding anything ShownText escapes in
// bash's $'...' form, so the hint itself stays printable.
std::string ShellQuoted(std::string_view text);
