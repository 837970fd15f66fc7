// A created file is written under a hidden name of its own beside its final
// one (no DOS name can be it) and takes the final name only once it is
// complete, as on Linux; the routines here make that name and put the file
// in place with Windows' own calls.
#pragma once
#include <string>

namespace dos {

// ".hero-PID-N.new": the process id tells a later program whose file it was.
std::wstring MakePendingName();

// Removes the hidden files that programs which ended without tidying up
// left in the folder (a path ending in '\').
void RemoveLeftovers(const std::wstring& folder);

// Renames pending to final_name in the folder. A new name is taken only
// while nothing holds it (MoveFileExW without replacing, written through);
// an existing file is replaced with ReplaceFileW, so it keeps its ACL and
// attributes. 0, or the Windows error; on any error the old file stays as
// it was under its name.
unsigned long PutInPlace(const std::wstring& folder, const std::wstring& pending, const std::wstring& final_name,
                         bool replaces);

}  // namespace dos
