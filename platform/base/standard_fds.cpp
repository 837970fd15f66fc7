#include "platform/base/standard_fds.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

void OpenStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is this one: those below are open by now.
    int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened == fd) continue;
    // Without /dev/null the next file opened would take the number: stop.
    if (opened >= 0) close(opened);
    std::_Exit(71);  // EX_OSERR
  }
}

namespace {

// Before main and before the constructors of other objects (101 is the
// first priority open to programs): a library's static start-up may open a
// file too.
__attribute__((constructor(101))) void OpenStandardDescriptorsAtStart() { OpenStandardDescriptors(); }

}  // namespace
