// A DOS program run to its end, and what the commands tell from it: the
// program's outcome and the folder it ended in, as its settings hand them
// over (HERO_OUTCOME_EXIT, HERO_CWD_FILE), whatever the user set.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace launch {

// The commands' exit status after a DOS program that ended without doing
// its work (the outcome itself with HERO_OUTCOME_EXIT=1).
constexpr int FailedStatus = 1;

struct ProgramEnd {
  int status = 0;      // the exit status for the user: 0 when it did its work, FailedStatus or the outcome if not
  int outcome = -1;    // 0 to 5 when the program reached its end, 255 after Ctrl-Break, 128 + a signal
  std::string folder;  // where it ended; empty when it never got there (it said why itself)
  // What it made on the drives, whatever ended it: the lines of its
  // HERO_WRITES_FILE record, "made PATH", "wrote PATH", "failed STATUS PATH".
  std::vector<std::string> writes;
};

// Runs program in the current directory as RunChild does. users_cwd_file,
// the HERO_CWD_FILE the user named (none when empty), gets the folder as
// the program would have written it; a HERO_WRITES_FILE the user named gets
// the record's lines as well.
ProgramEnd RunToEnd(std::string_view name, const std::string& program, const std::string& users_cwd_file);

}  // namespace launch
