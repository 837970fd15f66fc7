#include <windows.h>

#include "platform/console_windows/console_host.h"

namespace {

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool ConsoleOnStandardInput() { return IsConsole(STD_INPUT_HANDLE); }
bool ConsoleOnStandardOutput() { return IsConsole(STD_OUTPUT_HANDLE); }

bool ConsoleUsable(std::string* err) {
  *err = "the console host is not ready";
  return false;
}

Host& ConsoleHost() { return ScriptHost(); }

void RestoreConsoleFromSignal() {}
