// A program's start and its one way out, whatever ends it: the host is
// chosen, signals, the speaker and the trace are set up, and at the end
// each is finished in turn before the exit code goes back to the caller.
#include "platform/program/program.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "kit/console_backend.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/standard_fds.h"
#include "platform/base/tell_user.h"
#include "platform/program/cwd_handoff.h"
#include "platform/program/trace.h"
#include "platform/script/script_host.h"
#include "platform/speaker/speaker.h"
#include "platform/terminal/terminal_host.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_usable.h"
#include "platform/vga_window/window_host.h"

namespace {

Host* active = nullptr;
bool ending = false;

// The way out for a host that learns inside a call that cannot return
// (the window's, when Xlib loses the display) that the program must end.
void EndFromHost(int exit_code) { BackendEnd(exit_code, ProgramEnd::Finished); }

// HERO_CONSOLE picks a host; without it a terminal on both ends gets the
// terminal, anything else the script console. A terminal that cannot show
// the screen ends the program before anything is drawn.
Host& ChooseHost() {
  ConsoleChoice choice = HostEnv().console;
  if (choice == ConsoleChoice::Script) return ScriptHost();
  if (choice == ConsoleChoice::Window) return WindowHost(EndFromHost);
  bool forced = choice == ConsoleChoice::Terminal;
  if (forced || (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO))) {
    if (std::string problem; !TerminalUsable(&problem)) {
      TellUser(forced ? "HERO_CONSOLE=terminal, but " + problem : problem);
      std::exit(1);
    }
    return TerminalHost();
  }
  if (isatty(STDIN_FILENO)) {
    TellUser(
        "standard output is not a terminal: the script console runs, the screen written there at the end; "
        "HERO_CONSOLE=terminal for the terminal");
  }
  return ScriptHost();
}

}  // namespace

Host& ActiveHost() { return *active; }

bool ActOnSignals() {
  SignalSet arrived = TakeArrivedSignals();
  if (arrived == 0) return false;
  if (int signo = EndingSignalOf(arrived); signo != 0) BackendEnd(128 + signo, ProgramEnd::BySignal);
  if (SignalIn(arrived, SIGTSTP)) active->Suspend();
  if (SignalIn(arrived, SIGWINCH) || SignalIn(arrived, SIGCONT)) active->Resized();
  return SignalIn(arrived, SIGINT);
}

void BackendStart() {
  // Already done before main; named here so that no program can do without it.
  OpenStandardDescriptors();
  LoadHostEnvironment();
  active = &ChooseHost();
  InstallSignalHandling(RestoreTerminalFromSignal);
  SpeakerStart(active == &ScriptHost());
  if (!HostEnv().trace_path.empty()) TraceOpen(HostEnv().trace_path.c_str());
  if (!active->Start()) std::exit(EXIT_FAILURE);
}

void BackendEnd(int exit_code, ProgramEnd how) {
  if (ending) std::_Exit(exit_code);  // a signal while ending: already on the way out
  ending = true;
  SpeakerSilence();
  active->Flush();
  if (how == ProgramEnd::ByBreak) TraceBreak();
  // The last output may wait on a reader that takes nothing; a signal
  // that ends the program cuts it short and is the way out from there.
  bool by_signal = how == ProgramEnd::BySignal;
  active->Finish(exit_code, how != ProgramEnd::Finished);
  if (int signo = EndingSignalOf(TakeArrivedSignals()); signo != 0) exit_code = 128 + signo;
  TraceExit(exit_code);
  SpeakerClose();
  HandOffDirectory();
  TraceClose();
  active->Linger(by_signal);
  std::exit(exit_code);
}
