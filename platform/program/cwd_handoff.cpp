#include "platform/program/cwd_handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"
#include "platform/program/open_output.h"

void HandOffDirectory() {
  const char* target = getenv("HERO_CWD_FILE");
  if (!target || !*target) return;
  char* cwd = getcwd(nullptr, 0);
  int error = cwd ? 0 : errno;
  if (cwd) {
    errno = 0;
    // Not blocking: a FIFO without a reader fails here instead of holding
    // the end off; one with a reader that takes nothing still lets a
    // signal through.
    int fd = OpenWithoutWaiting(target);
    std::string line = std::string(cwd) + "\n";
    if (fd < 0 || !WriteAllUnlessEnded(fd, line)) error = errno ? errno : EIO;
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
  }
  if (error != 0) {
    TellUser(std::string("cannot write the current directory to ") + target +
             " (HERO_CWD_FILE): " + OpenProblem(error));
  }
  free(cwd);
}
