#include "platform/program/host_choice.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "kit/console_backend.h"
#include "platform/base/host_environment.h"
#include "platform/base/tell_user.h"
#include "platform/script/script_host.h"
#include "platform/terminal/terminal_host.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_usable.h"
#include "platform/vga_window/window_host.h"

namespace {

// The way out for a host that learns inside a call that cannot return
// (the window's, when Xlib loses the display) that the program must end.
void EndFromHost(int exit_code) { BackendEnd(exit_code, ProgramEnd::Finished); }

}  // namespace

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

void RestoreHostFromSignal() { RestoreTerminalFromSignal(); }
