// Waiting for something a program does, in the tests and the benchmarks.
#pragma once
#include <chrono>
#include <functional>

namespace scenario {

// Asks ready, every `between`, until it holds: true then. False once
// patience has passed without it. The patience is a ceiling for a run gone
// wrong, never a pause: the wait ends the moment ready holds. ready is
// asked at least once, however short the patience.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds patience,
             std::chrono::milliseconds between = std::chrono::milliseconds(1));

}  // namespace scenario
