// The console in a window of its own, the VGA's text picture through SDL2.
#pragma once
#include "platform/base/host.h"

// end_program is the program's one way out, taken with EXIT_FAILURE when
// the window's display is lost inside Xlib, which lets no call return.
Host& WindowHost(void (*end_program)(int exit_code));
