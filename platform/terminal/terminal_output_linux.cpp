/*
 * Reopens descriptors 0 and 1 through /proc, so O_NONBLOCK leaves the inherited ones unchanged.
 */
#include <fcntl.h>

#include "platform/terminal/terminal_output.h"

int ReopenStandardOutput() { return open("/proc/self/fd/1", O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }

int ReopenStandardInput() { return open("/proc/self/fd/0", O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK); }
