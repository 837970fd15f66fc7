/*
 * Both loops drop from the view what each write took, so a short write goes on where it stopped.
 * The first may block in write itself; the second waits in WaitWritable before each write, where
 * signals and the time limit can end it.
 */
#include "platform/base/write_all.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/base/clock.h"
#include "platform/base/signals.h"

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t moved = write(fd, bytes.data(), bytes.size());
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(moved));
  }
  return true;
}

bool WriteAllUnlessEnded(int fd, std::string_view bytes, int stall_ms) {
  int64_t stall_end_ms = stall_ms >= 0 ? MonotonicMs() + stall_ms : -1;
  while (!bytes.empty()) {
    int timeout_ms = -1;
    // Clamped to 0 because a deadline already past would give a negative number, and -1 stands for
    // no limit.
    if (stall_end_ms >= 0) timeout_ms = static_cast<int>(std::max<int64_t>(0, stall_end_ms - MonotonicMs()));
    WaitResult waited = WaitWritable(fd, timeout_ms);
    if (waited == WaitResult::Signal) {
      if (EndingSignalArrived() || SignalNoted(SIGINT)) return false;
      continue;
    }
    if (waited == WaitResult::Unreadable) return false;
    if (waited == WaitResult::TimedOut) {
      errno = ETIMEDOUT;
      return false;
    }
    // A pipe that has room takes PIPE_BUF bytes without blocking.
    ssize_t moved = write(fd, bytes.data(), std::min<size_t>(bytes.size(), PIPE_BUF));
    if (moved < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (moved <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(moved));
    // Progress restarts the limit: with 500, a reader that takes something every 400 ms never
    // times out.
    if (stall_ms >= 0) stall_end_ms = MonotonicMs() + stall_ms;
  }
  return true;
}
