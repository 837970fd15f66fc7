#include "platform/base/signals.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace {

volatile sig_atomic_t arrived_mask = 0;

constexpr int HandledSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

sigset_t blocked_set;
sigset_t wait_set;  // what is blocked during a wait: the original mask

void NoteSignal(int signo) { arrived_mask = arrived_mask | (1 << signo); }

void (*restore_before_dying)() = nullptr;

void FatalSignal(int signo) {
  if (restore_before_dying) restore_before_dying();
  signal(signo, SIG_DFL);
  raise(signo);
}

}  // namespace

void InstallSignalHandling(void (*restore_from_handler)()) {
  restore_before_dying = restore_from_handler;
  sigemptyset(&blocked_set);
  for (int s : HandledSignals) sigaddset(&blocked_set, s);
  sigprocmask(SIG_BLOCK, &blocked_set, &wait_set);
  for (int s : HandledSignals) sigdelset(&wait_set, s);

  struct sigaction sa = {};
  sa.sa_handler = NoteSignal;
  sigfillset(&sa.sa_mask);
  for (int s : HandledSignals) sigaction(s, &sa, nullptr);

  struct sigaction fatal = {};
  fatal.sa_handler = FatalSignal;
  fatal.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int s : FatalSignals) sigaction(s, &fatal, nullptr);
}

WaitResult WaitReadable(int fd, int timeout_ms) {
  struct pollfd pfd = {fd, POLLIN, 0};
  struct timespec limit = {timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
  int n = ppoll(fd >= 0 ? &pfd : nullptr, fd >= 0 ? 1 : 0, timeout_ms < 0 ? nullptr : &limit, &wait_set);
  if (n < 0) return errno == EINTR ? WaitResult::Signal : WaitResult::Unreadable;
  if (n == 0) return WaitResult::TimedOut;
  // ppoll lets no signal through when input is ready at once, so keys
  // that keep coming would hold a SIGTERM off for good: take it now.
  sigset_t pending;
  if (sigpending(&pending) == 0) {
    for (int s : HandledSignals) {
      if (!sigismember(&pending, s)) continue;
      struct timespec now = {0, 0};
      ppoll(nullptr, 0, &now, &wait_set);
      return WaitResult::Signal;
    }
  }
  if ((pfd.revents & POLLIN) != 0 || (pfd.revents & POLLHUP) != 0) return WaitResult::Readable;
  // POLLNVAL (a closed descriptor) and POLLERR would come back at once,
  // for ever: that is the end of the input, not a wait to repeat.
  return WaitResult::Unreadable;
}

unsigned long TakeArrivedSignals() {
  // Signals are blocked here, so nothing can slip in between read and reset.
  unsigned long mask = static_cast<unsigned long>(arrived_mask);
  arrived_mask = 0;
  return mask;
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
