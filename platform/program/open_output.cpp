/*
 * Opens output files without blocking and lets a caller restore blocking writes afterwards.
 */
#include "platform/program/open_output.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>

int OpenWithoutWaiting(const char* path) {
  return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0666);
}

// The other status flags are read and written back unchanged.
void WaitOnReader(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK); }

std::string OpenProblem(int error) {
  if (error == ENXIO) return "nothing reads it (a FIFO without a reader)";
  return std::strerror(error);
}
