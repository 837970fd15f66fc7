/*
 * Polls a condition against a steady-clock deadline, so that a change to the system time neither
 * cuts a wait short nor stretches it.
 */
#include "tests/support/wait_for.h"

#include <thread>

namespace scenario {

bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds patience,
             std::chrono::milliseconds between) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (between.count() > 0) std::this_thread::sleep_for(between);
  }
}

}  // namespace scenario
