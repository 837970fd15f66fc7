/*
 * Converts the performance counter to nanoseconds, and those to milliseconds by truncation; the
 * counter's frequency is queried once, on the first call, and kept.
 */
#include <windows.h>

#include "platform/base/clock.h"

int64_t MonotonicNs() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  int64_t ticks = now.QuadPart;
  // Whole seconds first, so the product cannot overflow.
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

int64_t MonotonicMs() { return MonotonicNs() / 1'000'000; }
