// libwayland, which SDL loads to try a Wayland display, prints a line of
// its own when XDG_RUNTIME_DIR is missing, before SDL goes on to its next
// video driver and the program tells why no window opened: that line is
// kept back, the library's other words are not.
#pragma once

void QuietWaylandLog();
