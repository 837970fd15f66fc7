// A program cannot change its shell's directory, so the final one is handed
// over in a file.
#pragma once

// Writes the host path of the current directory, and a line end, to the
// file HERO_CWD_FILE names, when it is set; a shell function can then
// follow the program into it. A failure is told on one line of stderr.
void HandOffDirectory();
