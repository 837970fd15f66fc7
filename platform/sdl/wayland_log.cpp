#include "platform/sdl/wayland_log.h"

// No Wayland here.
void QuietWaylandLog() {}
