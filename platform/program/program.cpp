// A program's start and its one way out, whatever ends it: the host is
// chosen, signals, the speaker and the trace are set up, and at the end
// each is finished in turn before the exit code goes back to the caller.
#include "platform/program/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/console_backend.h"
#include "platform/base/signals.h"
#include "platform/base/write_all.h"
#include "platform/program/cwd_handoff.h"
#include "platform/program/trace.h"
#include "platform/speaker/speaker.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_usable.h"

namespace {

Host* active = nullptr;
bool ending = false;

void Say(const std::string& line) {
  WriteAll(STDERR_FILENO, std::string(program_invocation_short_name) + ": " + line + "\n");
}

// HERO_CONSOLE picks a host; without it a terminal on both ends gets the
// terminal, anything else the script console. A terminal that cannot show
// the screen ends the program before anything is drawn.
Host& ChooseHost() {
  const char* choice = std::getenv("HERO_CONSOLE");
  if (choice && std::strcmp(choice, "script") == 0) return ScriptHost();
  bool forced = choice && std::strcmp(choice, "terminal") == 0;
  if (forced || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    if (std::string problem = TerminalProblem(); !problem.empty()) {
      Say(forced ? "HERO_CONSOLE=terminal, but " + problem : problem);
      std::exit(1);
    }
    return TerminalHost();
  }
  if (isatty(STDIN_FILENO)) {
    Say("standard output is not a terminal: the script console runs, the screen written there at the end; "
        "HERO_CONSOLE=terminal for the terminal");
  }
  return ScriptHost();
}

bool Has(unsigned long arrived, int signo) { return (arrived & (1UL << signo)) != 0; }

}  // namespace

Host& ActiveHost() { return *active; }

bool ActOnSignals() {
  unsigned long arrived = TakeArrivedSignals();
  if (arrived == 0) return false;
  for (int signo : {SIGTERM, SIGHUP, SIGQUIT}) {
    if (Has(arrived, signo)) BackendEnd(128 + signo, ProgramEnd::BySignal);
  }
  if (Has(arrived, SIGTSTP)) active->Suspend();
  if (Has(arrived, SIGWINCH) || Has(arrived, SIGCONT)) active->Resized();
  return Has(arrived, SIGINT);
}

void BackendStart() {
  active = &ChooseHost();
  InstallSignalHandling(RestoreTerminalFromSignal);
  SpeakerStart(active == &ScriptHost());
  if (const char* path = std::getenv("HERO_TRACE"); path && *path) TraceOpen(path);
  active->Start();
}

void BackendEnd(int exit_code, ProgramEnd how) {
  if (ending) std::_Exit(exit_code);  // a signal while ending: already on the way out
  ending = true;
  SpeakerSilence();
  active->Flush();
  if (how == ProgramEnd::ByBreak) TraceBreak();
  TraceExit(exit_code);
  active->Finish(exit_code);
  SpeakerClose();
  HandOffDirectory();
  TraceClose();
  std::exit(exit_code);
}
