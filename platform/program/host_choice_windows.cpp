// On Windows the console host takes the place of the terminal host; the
// VGA window is not built for Windows.
#include <cstdlib>
#include <string>

#include "platform/base/host_environment.h"
#include "platform/base/tell_user.h"
#include "platform/console_windows/console_host.h"
#include "platform/program/host_choice.h"
#include "platform/script/script_host.h"

// An explicit choice comes first; without one, the console is taken only when both standard input
// and output are consoles.
Host& ChooseHost() {
  ConsoleChoice choice = HostEnv().console;
  if (choice == ConsoleChoice::Script) return ScriptHost();
  if (choice == ConsoleChoice::Window) {
    TellUser(
        "HERO_CONSOLE=window, but the VGA window is not available on Windows; HERO_CONSOLE=terminal for the console");
    std::exit(1);
  }
  bool forced = choice == ConsoleChoice::Terminal;
  // Forcing the console skips the test of both ends, but not the ConsoleUsable check below.
  if (forced || (ConsoleOnStandardInput() && ConsoleOnStandardOutput())) {
    if (std::string problem; !ConsoleUsable(&problem)) {
      TellUser(forced ? "HERO_CONSOLE=terminal, but " + problem : problem);
      std::exit(1);
    }
    return ConsoleHost();
  }
  // Getting here with a console as input means the output is redirected, which the user may not
  // expect, so it is told. With redirected input the script console starts without a message.
  if (ConsoleOnStandardInput()) {
    TellUser(
        "standard output is not a console: the script console runs, the screen written there at the end; "
        "HERO_CONSOLE=terminal for the console");
  }
  return ScriptHost();
}

void RestoreHostFromSignal() { RestoreConsoleFromSignal(); }
