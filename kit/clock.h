// A clock for waits too short to be pauses: the FM probe's counting loops
// are lengthened with it to the chip's minimum access times.
#pragma once
#include <cstdint>

// Nanoseconds from an arbitrary start; never goes back.
int64_t ElapsedNanoseconds();
// Returns once ElapsedNanoseconds() has reached deadline_ns.
void WaitUntilNanoseconds(int64_t deadline_ns);
