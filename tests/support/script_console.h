// The console on the script host with nothing on standard input, for tests
// that drive the console's operations in-process and read the model back.
#pragma once
#include <cstdlib>

#include "kit/console.h"

inline void StartScriptConsole() {
  setenv("HERO_CONSOLE", "script", 1);
  setenv("HERO_SCREEN_ATTR", "07", 1);
  setenv("HERO_CURSOR", "1,1", 1);
  unsetenv("HERO_TRACE");
  StartConsole();
}
