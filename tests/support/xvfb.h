// A private X server for the window's tests and benchmarks.
#pragma once
#include <string>

#include "tests/support/spawn.h"

// Xvfb on a display number the server picks itself: it takes a number
// only once its lock is free, and a finished server removes its socket
// before its lock, so no other run's cleanup can take this one's socket
// (a number chosen here could still be another run's, live or going).
// Its keys never repeat: a key typed once (xdotool's press and release)
// arrives once, however late a loaded machine lets the release follow.
// The display's name (":N") once the server is ready; "" when it did not
// start.
std::string StartXvfb(spawn::Process& server);
