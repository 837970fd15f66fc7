// UTF-8, the kit's text, to and from UTF-16, the text of Windows' own calls.
#pragma once
#include <string>
#include <string_view>

// Text that is no valid UTF-8 comes out with U+FFFD in place of the bad bytes.
std::wstring WideOf(std::string_view utf8);
// False when text holds an unpaired surrogate: a name no UTF-8 can spell.
bool Utf8Of(std::wstring_view text, std::string& out);
std::string Utf8Of(std::wstring_view text);
