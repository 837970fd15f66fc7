// Host names in messages (ShownText, from platform/base) and in the
// commands' advice for a shell.
#pragma once
#include <string>
#include <string_view>

#include "platform/base/shown_text.h"

// text as one word for a POSIX shell: bare when every byte is safe, in
// single quotes otherwise; a name holding anything ShownText escapes in
// bash's $'...' form, so the hint itself stays printable.
std::string ShellQuoted(std::string_view text);
