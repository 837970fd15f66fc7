#include <fcntl.h>

#include "platform/terminal/terminal_output.h"

int ReopenStandardOutput() { return open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }
