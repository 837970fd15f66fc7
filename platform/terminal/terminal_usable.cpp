#include "platform/terminal/terminal_usable.h"

#include <unistd.h>

#include "platform/base/host_environment.h"
#include "platform/terminal/terminal_caps.h"

bool TerminalUsable(std::string* err) {
  // Keys that come from elsewhere (a script piping them in) are read as
  // they come; only a screen with nowhere to show is a problem.
  if (!isatty(STDOUT_FILENO)) {
    *err = "standard output is not a terminal";
    return false;
  }
  TerminalCaps caps;
  const std::string& term = HostEnv().term;
  switch (LoadTerminalCaps(term.c_str(), caps)) {
    case TermStatus::Found:
    case TermStatus::NoEntry:
      return true;
    case TermStatus::NotSet:
      *err = "TERM is not set, so the terminal's type is unknown (e.g. TERM=xterm-256color)";
      return false;
    case TermStatus::Unusable:
      break;
  }
  *err = "the terminal type \"" + term +
         "\" cannot place the cursor, which the screen needs; a window can show it instead (HERO_CONSOLE=window, "
         "or --window for the hopping-hero commands)";
  return false;
}
