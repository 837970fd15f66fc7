/*
 * Opens output files with flags that avoid waiting, and words errno through strerror except for
 * ENXIO.
 */
#include "platform/program/open_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

int OpenWithoutWaiting(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
}

std::string OpenProblem(int error) {
  if (error == ENXIO) return "nothing reads it (a FIFO without a reader)";
  return std::strerror(error);
}
