// HERO_WRITES_FILE: what the program made on its drives, one line each, as
// it goes, so whoever started it can tell what is there after any end
// (Ctrl-Break, a full disk, a signal):
//   made PATH             a folder was made
//   wrote PATH            a file was written and took its name
//   failed STATUS PATH    a folder or file could not be made or written,
//                         STATUS the DOS error code
// PATH is the DOS path as the program named it, a control character in it
// shown as '?'.
#pragma once
#include <string_view>

namespace dos {

void NoteMade(std::string_view path);
void NoteWritten(std::string_view path);
void NoteFailed(std::string_view path, int status);

// Closes the file, for the test hooks that begin a new run.
void ForgetWritesRecord();

}  // namespace dos
