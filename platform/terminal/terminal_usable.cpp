#include "platform/terminal/terminal_usable.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/terminal/terminal_caps.h"

std::string TerminalProblem() {
  bool keys = isatty(STDIN_FILENO) != 0;
  bool screen = isatty(STDOUT_FILENO) != 0;
  if (!keys && !screen) return "neither standard input nor standard output is a terminal";
  if (!keys) return "standard input is not a terminal";
  if (!screen) return "standard output is not a terminal";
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
  return std::string("the terminal type \"") + term + "\" cannot place the cursor, which the screen needs";
}
