// What each system's places file gives the shared reading of it.
#pragma once
#include <string>
#include <string_view>

namespace launch {

// The file's text into *text; false when there is none to use (missing,
// or refused and told in name's words).
bool ReadPlacesText(std::string_view name, std::string* text);

}  // namespace launch
