/*
 * Thin wrappers over glibc's program name, its signal macros and ppoll, keeping no state of their
 * own.
 */
#include <errno.h>

#include "platform/base/system_calls.h"

static_assert(_NSIG <= SignalSlots);

const char* ProgramName() { return program_invocation_short_name; }

void SetProgramName(char* name) { program_invocation_short_name = name; }

int SignalLimit() { return _NSIG; }

int FirstRealTimeSignal() { return SIGRTMIN; }

int LastRealTimeSignal() { return SIGRTMAX; }

bool IsRealTimeSignal(int signo) { return signo >= SIGRTMIN && signo <= SIGRTMAX; }

std::span<const int> SystemEndingSignals() {
  // Static, because the returned span only points at the array, which must outlive the call.
  static constexpr int Signals[] = {SIGSTKFLT, SIGPWR};
  return Signals;
}

int PollWithMask(pollfd* fds, nfds_t count, const timespec* limit, const sigset_t* mask) {
  return ppoll(fds, count, limit, mask);
}
