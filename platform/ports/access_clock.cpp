// kit/clock.h on the monotonic clock: the probe's waits for the chip's
// access times belong with the ports it waits on.
#include "kit/clock.h"

#include "platform/base/clock.h"

int64_t ElapsedNanoseconds() { return MonotonicNs(); }

void WaitUntilNanoseconds(int64_t deadline_ns) {
  // The waits are tens of microseconds: a sleep would overshoot them by far
  // more than that, so spin on the clock.
  while (MonotonicNs() < deadline_ns) {
  }
}
