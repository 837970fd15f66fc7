#include "platform/program/cwd_handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/host_environment.h"
#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"
#include "platform/program/open_output.h"

void HandOffDirectory() {
  const std::string& target = HostEnv().cwd_file;
  if (target.empty()) return;
  char* cwd = getcwd(nullptr, 0);
  int error = cwd ? 0 : errno;
  if (cwd) {
    errno = 0;
    // Not blocking: a FIFO without a reader fails here instead of holding
    // the end off; one with a reader that takes nothing still lets a
    // signal through.
    int fd = OpenWithoutWaiting(target.c_str());
    std::string line = std::string(cwd) + "\n";
    if (fd < 0 || !WriteAllUnlessEnded(fd, line)) error = errno ? errno : EIO;
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
  }
  if (!cwd && error == ENOENT) {
    // No path to hand over, and a relative name would have nothing to be relative to.
    TellUser("the current directory was removed: nothing written to " + target + " (HERO_CWD_FILE)");
  } else if (error != 0) {
    TellUser("cannot write the current directory to " + target + " (HERO_CWD_FILE): " + OpenProblem(error));
  }
  free(cwd);
}
