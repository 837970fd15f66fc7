// One of the deliverables started from the shell of a tmux pane, in the
// terminal console, with its own trace: the trace tells when it waits for a
// key, and the command line around it records the terminal's settings
// before and after (stty -g) and the exit code.
#pragma once
#include <sys/types.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"
#include "tests/terminal_tmux/tmux_pane.h"

namespace tmux {

struct Launch {
  std::string program;  // the binary
  std::string cwd;      // where it starts
  std::vector<std::pair<std::string, std::string>> env;
  std::string prelude;     // shell commands run in the pane just before it (their output stays)
  bool readAfter = false;  // the shell then reads one line into the file "leak"
  // Run as a child of the launcher rather than as the shell's job itself,
  // so that the shell does not notice when SIGSTOP freezes it (and does not
  // take the terminal back meanwhile). Otherwise it is the job, as when a
  // person runs it.
  bool asChild = false;
};

class PaneProgram {
 public:
  // Types the command line into the pane's shell.
  PaneProgram(Pane& pane, const Launch& launch);
  // A program still running when the test is over (a failed one) is ended.
  ~PaneProgram();
  PaneProgram(const PaneProgram&) = delete;
  PaneProgram& operator=(const PaneProgram&) = delete;

  // Waits until the program's trace holds count events of that name
  // ("read": it waits for its count-th key).
  ::testing::AssertionResult AwaitEvent(const std::string& event, int count);
  // Waits until the shell has run the command line to its end.
  ::testing::AssertionResult AwaitEnd();
  // Waits until the file in the pane's folder holds a whole line.
  ::testing::AssertionResult AwaitFile(const std::string& name);

  int ExitCode() const;
  std::string SettingsBefore() const;  // stty -g in the pane before the run
  std::string SettingsAfter() const;   // and after it
  std::string Leaked() const;          // the line the shell read after the run
  pid_t Pid();
  // The codes GetKey returned, from the trace.
  std::vector<int> Keys();

  std::string File(const std::string& name) const;

 private:
  void ReadTrace();
  int Count(const std::string& event) const;

  Pane& pane_;
  std::string program_;
  std::string trace_path_;
  std::string trace_;  // whole lines only
  std::string partial_;
  off_t trace_offset_ = 0;
};

// The pane shows the screen model: every cell's glyph, foreground and
// background, no bold, colours as 24-bit where `truecolor`, and the cursor
// where the model has it. Captures until it does or a few seconds went by.
// `erasedTails`: the program may erase blanks in colour (ECH, EL), and
// capture-pane reports no cell erased after a row's last glyph: there a
// blank of the terminal's own colours stands for a blank of any.
::testing::AssertionResult PaneShows(Pane& pane, const scenario::Screen& expected, bool truecolor = false,
                                     bool erasedTails = false);

}  // namespace tmux
