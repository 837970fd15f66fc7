#include "platform/terminal/terminal_usable.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_caps.h"

std::string TerminalProblem() {
  // Keys that come from elsewhere (a script piping them in) are read as
  // they come; only a screen with nowhere to show is a problem.
  if (!isatty(STDOUT_FILENO)) return "standard output is not a terminal";
  TerminalCaps caps;
  const char* term = std::getenv("TERM");
  switch (LoadTerminalCaps(term, caps)) {
    case TermStatus::Found:
    case TermStatus::NoEntry:
      return {};
    case TermStatus::NotSet:
      return "TERM is not set, so the terminal's type is unknown (e.g. TERM=xterm-256color)";
    case TermStatus::Unusable:
      break;
  }
  return std::string("the terminal type \"") + term +
         "\" cannot place the cursor, which the screen needs; a window can show it instead (HERO_CONSOLE=window, "
         "or --window for the hopping-hero commands)";
}
