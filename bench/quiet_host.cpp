// A console host for in-process benchmarks: nothing is presented, no key
// is ever waited for, and pauses return at once but are counted, so what
// is timed is the programs' own work between the pauses.
#include <cstdlib>

#include "bench/quiet_host.h"
#include "kit/console.h"
#include "kit/console_host.h"
#include "kit/screen.h"

namespace {
int pauses = 0;
long paused_ms = 0;
}  // namespace

int QuietPauseCount() { return pauses; }
long QuietPausedMs() { return paused_ms; }

void HostStart() {
  for (auto& row : Screen.cells)
    for (TextCell& cell : row) cell = {' ', 0x07};
  Screen.cursorColumn = 1;
  Screen.cursorRow = 1;
}

void HostFlush() {}
int HostNextKeyCode() { return 13; }
void HostKeyTaken(uint8_t) {}
bool HostTakeBreak() { return false; }
void HostDiscardKeys() {}
void HostBell() {}
void HostTone(int) {}
void HostSilence() {}

void HostPause(int ms) {
  ++pauses;
  paused_ms += ms;
}

void HostBreakEnding() {}

void EndProgram(int exit_code) { std::exit(exit_code); }
