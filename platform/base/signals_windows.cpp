// The console's control events, taken as signals are on Linux: noted by the
// handler (which Windows runs on a thread of its own) and acted on by the
// program at its next wait. Ctrl-C is SIGINT, the program's Ctrl-Break;
// Ctrl+Break and the console closing (or the session ending) end the
// program the one way, as SIGHUP does on Linux.
#include <io.h>
#include <windows.h>

#include <atomic>

#include "platform/base/clock.h"
#include "platform/base/signals.h"
#include "platform/base/signals_windows.h"

namespace {

// The console went away: its window closed, the user logged off, the
// machine shuts down. Linux's number for a hang-up, which Windows lacks.
constexpr int SignalHangUp = 1;
constexpr int EndingSignals[] = {SignalHangUp, SIGBREAK};
constexpr int HighestSignal = 64;

std::atomic<bool> arrived[HighestSignal + 1];
// Set while a noted signal was not taken: every wait ends on it.
HANDLE arrival = nullptr;
HANDLE main_thread = nullptr;
std::atomic<bool> writing{false};
void (*restore_before_dying)() = nullptr;

// A pipe says nothing of its readiness to a wait: its contents are looked
// at this often instead.
constexpr DWORD PipePollMs = 2;

void Note(int signo) {
  arrived[signo] = true;
  SetEvent(arrival);
}

// A write stuck on a reader that takes nothing is cancelled, so the program
// reaches its end; a write that starts later sees the signal first.
void CancelStuckWrite() {
  for (int tries = 0; tries < 20 && writing; ++tries) {
    CancelSynchronousIo(main_thread);
    Sleep(10);
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event == CTRL_C_EVENT) {
    Note(SIGINT);
    return TRUE;
  }
  if (event == CTRL_BREAK_EVENT) {
    Note(SIGBREAK);
    CancelStuckWrite();
    return TRUE;
  }
  // Closing, logging off, shutting down: returning would end the process
  // at once, so this thread waits while the program takes its way out,
  // whose exit ends it. Windows gives it a few seconds.
  Note(SignalHangUp);
  for (;;) {
    CancelStuckWrite();
    Sleep(50);
  }
}

LONG WINAPI OnFatalException(EXCEPTION_POINTERS*) {
  if (restore_before_dying) restore_before_dying();
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int signo) {
  if (restore_before_dying) restore_before_dying();
  signal(signo, SIG_DFL);
  raise(signo);
}

enum class Readiness { Ready, NotYet, Waitable, Broken };

Readiness ReadinessOf(HANDLE h) {
  DWORD type = GetFileType(h);
  if (type == FILE_TYPE_PIPE) {
    DWORD available = 0;
    if (PeekNamedPipe(h, nullptr, 0, nullptr, &available, nullptr))
      return available > 0 ? Readiness::Ready : Readiness::NotYet;
    // The writer's end closed: a read gives the end. A pipe that cannot be
    // looked into (wine's of a Linux pipe) is read at once, and that read
    // waits.
    DWORD error = GetLastError();
    return error == ERROR_BROKEN_PIPE || error == ERROR_NOT_SUPPORTED ? Readiness::Ready : Readiness::Broken;
  }
  DWORD mode;
  if (type == FILE_TYPE_CHAR && GetConsoleMode(h, &mode)) return Readiness::Waitable;
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return Readiness::Broken;
  return Readiness::Ready;  // a file, NUL: a read never waits
}

}  // namespace

void InstallSignalHandling(void (*restore_from_handler)()) {
  restore_before_dying = restore_from_handler;
  if (arrival == nullptr) arrival = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (main_thread == nullptr)
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &main_thread, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
  // A program started in a new process group has Ctrl-C turned off.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
  SetUnhandledExceptionFilter(OnFatalException);
  signal(SIGABRT, OnAbort);
}

WaitResult WaitReadable(int fd, int timeout_ms) {
  HANDLE h = INVALID_HANDLE_VALUE;
  if (fd >= 0) {
    h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE || h == nullptr) return WaitResult::Unreadable;
  }
  int64_t deadline_ms = timeout_ms < 0 ? -1 : MonotonicMs() + timeout_ms;
  for (;;) {
    if (WaitForSingleObject(arrival, 0) == WAIT_OBJECT_0) return WaitResult::Signal;
    Readiness readiness = fd >= 0 ? ReadinessOf(h) : Readiness::NotYet;
    if (readiness == Readiness::Ready) return WaitResult::Readable;
    if (readiness == Readiness::Broken) return WaitResult::Unreadable;
    DWORD wait_ms = INFINITE;
    if (deadline_ms >= 0) {
      int64_t left_ms = deadline_ms - MonotonicMs();
      if (left_ms <= 0) return WaitResult::TimedOut;
      wait_ms = static_cast<DWORD>(left_ms);
    }
    if (fd >= 0 && readiness == Readiness::NotYet && wait_ms > PipePollMs) wait_ms = PipePollMs;
    HANDLE handles[2] = {arrival, h};
    DWORD count = readiness == Readiness::Waitable ? 2 : 1;
    DWORD waited = WaitForMultipleObjects(count, handles, FALSE, wait_ms);
    if (waited == WAIT_OBJECT_0) return WaitResult::Signal;
    if (waited == WAIT_OBJECT_0 + 1) return WaitResult::Readable;
    if (waited == WAIT_FAILED) return WaitResult::Unreadable;
  }
}

// A pipe tells nothing of its room: the write itself waits, and is
// cancelled by an ending event.
WaitResult WaitWritable(int, int) {
  return WaitForSingleObject(arrival, 0) == WAIT_OBJECT_0 ? WaitResult::Signal : WaitResult::Readable;
}

SignalSet TakeArrivedSignals() {
  // Reset first: a signal noted from here on sets it again.
  ResetEvent(arrival);
  SignalSet set = 0;
  for (int s = 1; s <= HighestSignal; ++s)
    if (arrived[s].exchange(false)) set |= SignalSet{1} << (s - 1);
  return set;
}

bool SignalNoted(int signo) { return signo > 0 && signo <= HighestSignal && arrived[signo]; }

bool EndingSignalArrived() {
  for (int s : EndingSignals)
    if (arrived[s]) return true;
  return false;
}

int EndingSignalOf(SignalSet set) {
  for (int s : EndingSignals)
    if (SignalIn(set, s)) return s;
  return 0;
}

// The console has no job control: nothing stops the program.
void StopSelf(int) {}

void BeginCancellableWrite() { writing = true; }
void EndCancellableWrite() { writing = false; }
