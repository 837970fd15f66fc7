// Signals reach the program only inside its waits: they stay blocked while
// it draws or copies, and WaitReadable lets them through atomically. So
// every way out runs the one ordinary cleanup path, never a handler's.
#pragma once
#include <csignal>
#include <cstdint>

// Blocks the signals the program acts on and installs their handlers:
// every signal whose default action ends the process (the real-time ones
// included) is noted and acted on at the next wait. SIGPIPE and SIGXFSZ
// are ignored, so a reader that went away and a file-size limit fail the
// write instead of ending the program. A fault signal (SIGSEGV, SIGBUS,
// SIGFPE, SIGILL, SIGABRT) calls restore_from_handler (async-signal-safe
// calls only) and then takes its default action.
void InstallSignalHandling(void (*restore_from_handler)());

enum class WaitResult {
  Readable,  // fd has bytes, or its end, to read (Writable for WaitWritable)
  TimedOut,
  Signal,      // a signal came through: TakeArrivedSignals tells which
  Unreadable,  // fd is closed or broken: nothing will ever come from it (or go to it)
};

// Waits until fd is readable (fd < 0: no fd) or timeout_ms has passed
// (timeout_ms < 0: no limit), with the signals let through. A signal that
// came through another wait since (a write waiting for room) ends this
// one at once, so it is acted on.
WaitResult WaitReadable(int fd, int timeout_ms);
// The same for room to write.
WaitResult WaitWritable(int fd, int timeout_ms);

// A set of signals: bit signo - 1 for each.
using SignalSet = uint64_t;
constexpr bool SignalIn(SignalSet set, int signo) { return (set >> (signo - 1)) & 1; }
// Signals that arrived since the last call.
SignalSet TakeArrivedSignals();
// True when signo arrived and was not taken yet.
bool SignalNoted(int signo);
// True when a signal arrived that ends the program (not SIGINT, which is
// Ctrl-Break, nor a resize, stop or continue); it stays to be taken.
bool EndingSignalArrived();
// The first signal of the set that ends the program; 0 when none does.
int EndingSignalOf(SignalSet set);
// True for a signal whose default action ends a process that does not
// handle it, apart from the faults (SIGSEGV and the like) and SIGINT: the
// ones this program acts on as its end, the two it ignores, the system's
// own and the real-time ones. What a parent passes on to its child.
bool EndsByDefault(int signo);
// Lets a stop signal act: default action, unblocked, raised; back to the
// blocked state with the handler once the program is continued.
void StopSelf(int signo);
