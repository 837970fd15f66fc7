// A console host for in-process benchmarks: nothing is presented, no key
// is ever waited for, and pauses return at once but are counted, so what
// is timed is the programs' own work between the pauses.
#include <cstdlib>

#include "bench/quiet_host.h"
#include "kit/console.h"
#include "kit/console_backend.h"
#include "kit/screen.h"

namespace {
int pauses = 0;
long paused_ms = 0;
}  // namespace

int QuietPauseCount() { return pauses; }
long QuietPausedMs() { return paused_ms; }

void BackendStart() { LayStartScreen(0x07); }
void BackendFlush() {}
void BackendCellStored(int, int) {}
void BackendScrolledUp() {}
int BackendNextKeyCode() { return 13; }
bool BackendTakeBreak() { return false; }
void BackendDiscardKeys() {}
void BackendBell() {}
void BackendTone(int) {}
void BackendSilence() {}

void BackendPause(int ms) {
  ++pauses;
  paused_ms += ms;
}

void BackendEnd(int exit_code, ProgramEnd) { std::exit(exit_code); }

int BackendOutcomeExitCode(int) { return 0; }
