// Signals reach the program only inside its waits: they stay blocked while
// it draws or copies, and WaitReadable lets them through atomically. So
// every way out runs the one ordinary cleanup path, never a handler's.
#pragma once
#include <csignal>

// Blocks the signals the program acts on and installs their handlers;
// fatal signals restore the terminal through the host and re-raise.
void InstallSignalHandling();
// Waits until fd is readable (fd < 0: no fd) or timeout_ms has passed
// (timeout_ms < 0: no limit), with the signals let through. Returns true
// when fd is readable; false on time-out or when a signal arrived.
bool WaitReadable(int fd, int timeout_ms);
// Signals that arrived since the last call, as a bit set (1 << signo).
unsigned long TakeArrivedSignals();
// Lets a stop signal act: default action, unblocked, raised; back to the
// blocked state with the handler once the program is continued.
void StopSelf(int signo);
