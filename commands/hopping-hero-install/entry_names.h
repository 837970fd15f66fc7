// Archive entry names Windows would not write as they are spelled: a
// device (CON, NUL, COM1, ...), a stream of another file ("a:b"), a
// wildcard or control character, or a name Windows cuts at a trailing dot
// or space, so that two entries could land on one file.
#pragma once
#include <string_view>

namespace unpack {

// '/' and '\' both separate folders; empty and "." steps are passed over.
bool UnfitOnWindows(std::string_view name);

}  // namespace unpack
