// The console's backend calls, passed to the host chosen at start, with
// the trace and the speaker beside them. Whatever a host's wait hands back
// that is no key is acted on here, and the host is asked again.
#include "kit/console_backend.h"

#include "platform/base/clock.h"
#include "platform/program/program.h"
#include "platform/program/trace.h"
#include "platform/speaker/speaker.h"
#include "platform/terminal/screen_writes.h"

namespace {

// A Ctrl-Break that came during a pause or while writing, acted on by the
// console at its next text or key.
bool break_noted = false;

}  // namespace

void BackendFlush() { ActiveHost().Flush(); }

// Noted whichever host runs: a cheap store, and the terminal's tests
// present what the console wrote on the script host.
void BackendCellStored(int column, int row) { NoteCellStored(column, row); }

void BackendScrolledUp() { NoteScrolledUp(); }

int BackendNextKeyCode() {
  TraceRead();
  // The first tone always follows a key: the device opens while the user reads.
  SpeakerPrepare();
  int code;
  while ((code = ActiveHost().NextKeyCode()) == HostKeySignal) {
    if (ActOnSignals()) {
      code = HostKeyBreak;
      break;
    }
  }
  SpeakerAwake();
  if (code == HostKeyBreak) return BackendKeyBreak;
  TraceKey(static_cast<uint8_t>(code));
  return code;
}

bool BackendTakeBreak() {
  // A Ctrl-Break while the program draws or copies waits for the next wait.
  bool noted = break_noted;
  break_noted = false;
  return noted;
}

void BackendDiscardKeys() { ActiveHost().DiscardKeys(); }

void BackendBell() { ActiveHost().Bell(); }

void BackendTone(int hz) {
  TraceTone(hz);
  SpeakerTone(hz);
}

void BackendSilence() {
  TraceSilence();
  SpeakerSilence();
}

void BackendPause(int ms) {
  TracePause(ms);
  int64_t deadline_ms = MonotonicMs() + ms;
  for (;;) {
    PauseEnd end = ActiveHost().PauseUntil(deadline_ms);
    if (end == PauseEnd::Elapsed) return;
    if (end == PauseEnd::Break || ActOnSignals()) break_noted = true;
  }
}
