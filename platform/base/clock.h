// The one monotonic clock every wait, deadline and chip timer runs on.
#pragma once
#include <cstdint>

int64_t MonotonicNs();
int64_t MonotonicMs();
