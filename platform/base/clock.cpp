/*
 * Reads CLOCK_MONOTONIC, which setting the wall clock does not move; milliseconds round down.
 */
#include "platform/base/clock.h"

#include <time.h>

int64_t MonotonicNs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

int64_t MonotonicMs() { return MonotonicNs() / 1'000'000; }
