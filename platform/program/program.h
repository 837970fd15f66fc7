// Start and end of a program on the host: the host chosen, signals, the
// speaker and the trace set up, and the one way out that every ending
// takes.
#pragma once
#include "platform/base/host.h"

// The host chosen at start.
Host& ActiveHost();

// Acts on the signals that arrived since the last call: SIGTERM, SIGHUP and
// SIGQUIT end the program, a resize or a stop goes to the host. True when
// a Ctrl-Break (SIGINT) was among them.
bool ActOnSignals();
