#include "platform/base/clock.h"

#include <time.h>

#include "kit/clock.h"

int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t MonotonicMs() { return MonotonicNs() / 1'000'000; }

int64_t ElapsedNanoseconds() { return MonotonicNs(); }

void WaitUntilNanoseconds(int64_t deadline_ns) {
  // The waits are tens of microseconds: a sleep would overshoot them by far
  // more than that, so spin on the clock.
  while (MonotonicNs() < deadline_ns) {
  }
}
