#include "platform/program/cwd_handoff.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/settings.h"
#include "platform/base/tell_user.h"
#include "platform/base/write_all.h"

void HandOffDirectory() {
  const std::string& target = Settings().cwd_file;
  if (target.empty()) return;
  char* cwd = getcwd(nullptr, 0);
  int error = cwd ? 0 : errno;
  if (cwd) {
    errno = 0;
    int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 || !WriteAll(fd, cwd) || !WriteAll(fd, "\n")) error = errno ? errno : EIO;
    if (fd >= 0 && close(fd) != 0 && error == 0) error = errno;
  }
  if (!cwd && error == ENOENT) {
    // No path to hand over, and a relative name would have nothing to be relative to.
    TellUser("the current directory was removed: nothing written to " + target + " (HERO_CWD_FILE)");
  } else if (error != 0) {
    TellUser("cannot write the current directory to " + target + " (HERO_CWD_FILE): " + strerror(error));
  }
  free(cwd);
}
