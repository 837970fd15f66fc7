// A private X server for the window's tests and benchmarks.
#pragma once
#include <string>

#include "tests/support/launch.h"

// Xvfb on a display number of this process's own (attempt picks another):
// a number that another run's server has just given up can still lose its
// socket to that server's cleanup, so numbers are not taken over from a
// finished run. The display's name (":N") once the server is ready; ""
// when it did not start.
std::string StartXvfb(launch::Process& server, int attempt = 0);
