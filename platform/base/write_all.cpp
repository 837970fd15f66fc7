#include "platform/base/write_all.h"

#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

bool WriteAllUnlessEnded(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    WaitResult waited = WaitWritable(fd, -1);
    if (waited == WaitResult::Signal) {
      if (EndingSignalArrived()) return false;
      continue;
    }
    if (waited == WaitResult::Unreadable) return false;
    // A pipe that has room takes PIPE_BUF bytes without blocking.
    ssize_t moved = write(fd, bytes.data(), std::min<size_t>(bytes.size(), PIPE_BUF));
    if (moved < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (moved <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(moved));
  }
  return true;
}
