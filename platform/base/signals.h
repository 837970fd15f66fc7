// Signals reach the program only inside its waits: they stay blocked while
// it draws or copies, and WaitReadable lets them through atomically. So
// every way out runs the one ordinary cleanup path, never a handler's.
#pragma once
#include <csignal>

// Blocks the signals the program acts on and installs their handlers.
// A fatal signal calls restore_from_handler (async-signal-safe calls only)
// and then takes its default action.
void InstallSignalHandling(void (*restore_from_handler)());

enum class WaitResult {
  Readable,  // fd has bytes, or its end, to read
  TimedOut,
  Signal,      // a signal came through: TakeArrivedSignals tells which
  Unreadable,  // fd is closed or broken: nothing will ever come from it
};

// Waits until fd is readable (fd < 0: no fd) or timeout_ms has passed
// (timeout_ms < 0: no limit), with the signals let through.
WaitResult WaitReadable(int fd, int timeout_ms);
// Signals that arrived since the last call, as a bit set (1 << signo).
unsigned long TakeArrivedSignals();
// Lets a stop signal act: default action, unblocked, raised; back to the
// blocked state with the handler once the program is continued.
void StopSelf(int signo);
