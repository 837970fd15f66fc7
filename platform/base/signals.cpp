#include "platform/base/signals.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/base/system_calls.h"

namespace {

// One flag per signal number: a handler sets one, nothing else.
volatile sig_atomic_t arrived[SignalSlots] = {};
// Set while WaitReadable waits. A signal let through anywhere else (a
// write waiting for room) is owed to the next WaitReadable, which hands
// it back at once instead of waiting for another.
volatile sig_atomic_t reading = 0;
volatile sig_atomic_t owed = 0;

// Acted on by the program rather than ending it.
constexpr int ProgramSignals[] = {SIGINT, SIGWINCH, SIGTSTP, SIGCONT};
// Those whose default action ends the process, apart from the faults, the
// two ignored, the system's own (SystemEndingSignals) and the real-time
// ones (taken from SIGRTMIN at run time).
constexpr int EndingSignals[] = {SIGTERM, SIGHUP,    SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                                 SIGXCPU, SIGVTALRM, SIGPROF, SIGSYS,  SIGTRAP, SIGIO};
constexpr int IgnoredSignals[] = {SIGPIPE, SIGXFSZ};
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

sigset_t blocked_set;
sigset_t wait_set;  // what is blocked during a wait: the original mask

void NoteSignal(int signo) {
  arrived[signo] = 1;
  if (!reading) owed = 1;
}

void (*restore_before_dying)() = nullptr;

void FatalSignal(int signo) {
  if (restore_before_dying) restore_before_dying();
  signal(signo, SIG_DFL);
  raise(signo);
}

bool IsEnding(int signo) {
  for (int s : EndingSignals)
    if (s == signo) return true;
  for (int s : SystemEndingSignals())
    if (s == signo) return true;
  return IsRealTimeSignal(signo);
}

bool IsHandled(int signo) {
  for (int s : ProgramSignals)
    if (s == signo) return true;
  return IsEnding(signo);
}

// After a wait that returned at once: the poll lets no signal through when
// the descriptor is ready, so input that keeps coming (or a pipe that
// keeps taking) would hold a SIGTERM off for good. True when one came.
bool TookPendingSignal() {
  sigset_t pending;
  if (sigpending(&pending) != 0) return false;
  for (int s = 1; s < SignalLimit(); ++s) {
    if (!IsHandled(s) || !sigismember(&pending, s)) continue;
    struct timespec now = {0, 0};
    PollWithMask(nullptr, 0, &now, &wait_set);
    return true;
  }
  return false;
}

WaitResult Wait(int fd, short events, int timeout_ms) {
  struct pollfd pfd = {fd, events, 0};
  struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  int n = PollWithMask(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, timeout_ms < 0 ? nullptr : &limit, &wait_set);
  if (n < 0) return errno == EINTR ? WaitResult::Signal : WaitResult::Unreadable;
  if (n == 0) return WaitResult::TimedOut;
  if (TookPendingSignal()) return WaitResult::Signal;
  if ((pfd.revents & events) != 0) return WaitResult::Readable;
  // A hang-up still reads its end; for writing it is the reader gone.
  if ((pfd.revents & POLLHUP) != 0 && events == POLLIN) return WaitResult::Readable;
  // POLLNVAL (a closed descriptor) and POLLERR would come back at once,
  // for ever: that is the end, not a wait to repeat.
  return WaitResult::Unreadable;
}

}  // namespace

bool EndsByDefault(int signo) {
  for (int s : IgnoredSignals)
    if (s == signo) return true;
  return IsEnding(signo);
}

void InstallSignalHandling(void (*restore_from_handler)()) {
  restore_before_dying = restore_from_handler;
  for (int s : IgnoredSignals) signal(s, SIG_IGN);
  sigemptyset(&blocked_set);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsHandled(s)) sigaddset(&blocked_set, s);
  sigprocmask(SIG_BLOCK, &blocked_set, &wait_set);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsHandled(s)) sigdelset(&wait_set, s);

  struct sigaction sa = {};
  sa.sa_handler = NoteSignal;
  sigfillset(&sa.sa_mask);
  for (int s = 1; s < SignalLimit(); ++s)
    if (IsHandled(s)) sigaction(s, &sa, nullptr);

  struct sigaction fatal = {};
  fatal.sa_handler = FatalSignal;
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : FatalSignals) sigaction(s, &fatal, nullptr);
}

WaitResult WaitReadable(int fd, int timeout_ms) {
  if (owed) {
    owed = 0;
    return WaitResult::Signal;
  }
  reading = 1;
  WaitResult result = Wait(fd, POLLIN, timeout_ms);
  reading = 0;
  return result;
}

WaitResult WaitWritable(int fd, int timeout_ms) { return Wait(fd, POLLOUT, timeout_ms); }

SignalSet TakeArrivedSignals() {
  // Signals are blocked here, so nothing can slip in between read and reset.
  SignalSet set = 0;
  for (int s = 1; s < SignalLimit() && s <= 64; ++s) {
    if (!arrived[s]) continue;
    arrived[s] = 0;
    set |= SignalSet{1} << (s - 1);
  }
  return set;
}

bool SignalNoted(int signo) { return signo > 0 && signo < SignalLimit() && arrived[signo] != 0; }

bool EndingSignalArrived() {
  for (int s = 1; s < SignalLimit(); ++s)
    if (arrived[s] && IsEnding(s)) return true;
  return false;
}

int EndingSignalOf(SignalSet set) {
  // The usual ones first, in the order a user sends them.
  for (int s : EndingSignals)
    if (SignalIn(set, s)) return s;
  for (int s : SystemEndingSignals())
    if (SignalIn(set, s)) return s;
  for (int s = FirstRealTimeSignal(); s <= LastRealTimeSignal() && s <= 64; ++s)
    if (SignalIn(set, s)) return s;
  return 0;
}

void StopSelf(int signo) {
  signal(signo, SIG_DFL);
  sigset_t just;
  sigemptyset(&just);
  sigaddset(&just, signo);
  sigprocmask(SIG_UNBLOCK, &just, nullptr);
  raise(signo);  // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &just, nullptr);
  struct sigaction sa = {};
  sa.sa_handler = NoteSignal;
  sigfillset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
}
