/*
 * Takes the arrived signals as one set, so an ending signal wins over a stop or resize that came
 * with it.
 */
#include <csignal>

#include "kit/console_backend.h"
#include "platform/base/signals.h"
#include "platform/program/program.h"

bool ActOnSignals() {
  SignalSet arrived = TakeArrivedSignals();
  if (arrived == 0) return false;
  // BackendEnd does not return; SIGTERM (15) gives exit code 143.
  if (int signo = EndingSignalOf(arrived); signo != 0) BackendEnd(128 + signo, ProgramEnd::BySignal);
  if (SignalIn(arrived, SIGTSTP)) ActiveHost().Suspend();
  if (SignalIn(arrived, SIGWINCH) || SignalIn(arrived, SIGCONT)) ActiveHost().Resized();
  return SignalIn(arrived, SIGINT);
}
