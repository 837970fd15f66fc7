// The console's events as they arrive in the waits: no stop, no continue;
// a console's new size is the host's own input.
#include <csignal>

#include "kit/console_backend.h"
#include "platform/base/signals.h"
#include "platform/program/program.h"

bool ActOnSignals() {
  SignalSet arrived = TakeArrivedSignals();
  if (arrived == 0) return false;
  if (int signo = EndingSignalOf(arrived); signo != 0) BackendEnd(128 + signo, ProgramEnd::BySignal);
  return SignalIn(arrived, SIGINT);
}
