#include "commands/launch/program_end.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "commands/launch/launch.h"
#include "platform/base/host_environment.h"
#include "platform/base/write_all.h"

namespace launch {

namespace {

// The user's HERO_CWD_FILE, written as the program writes it.
void HandOn(std::string_view name, const std::string& path, const std::string& folder) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  bool written = fd >= 0 && WriteAll(fd, folder) && WriteAll(fd, "\n");
  int error = errno;
  if (fd >= 0 && close(fd) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written)
    Complain(name, "cannot write the current directory to " + path + " (HERO_CWD_FILE): " + strerror(error));
}

}  // namespace

ProgramEnd RunToEnd(std::string_view name, const std::string& program, const std::string& users_cwd_file) {
  // A file of this run's own, empty until the program reaches its end: a
  // file the user named may hold an earlier run's folder.
  std::string own_file = HostEnv().temp_folder + "/hopping-hero-cwd.XXXXXX";
  int fd = mkstemp(own_file.data());
  if (fd >= 0) {
    close(fd);
    setenv("HERO_CWD_FILE", own_file.c_str(), 1);
  } else {
    own_file.clear();  // the program writes the user's file, if any, itself
  }
  setenv("HERO_OUTCOME_EXIT", "1", 1);

  ProgramEnd end;
  end.outcome = RunChild(name, program, {});
  end.status = end.outcome;
  if (!own_file.empty()) {
    std::string unread;
    if (!ReadCwdFile(own_file, &end.folder, &unread)) end.folder.clear();
    unlink(own_file.c_str());
    if (!end.folder.empty() && !users_cwd_file.empty()) HandOn(name, users_cwd_file, end.folder);
  }
  if (end.folder.empty()) {
    // Ended before its end (no window, not started): its status is no outcome.
    end.outcome = -1;
    return end;
  }
  // The DOS program ends with 0 after every outcome; the command tells a
  // failed one by 1, or by the outcome itself when the user asked for it.
  if (!HostEnv().outcome_exit && end.outcome > 0 && end.outcome < 128) end.status = FailedStatus;
  return end;
}

}  // namespace launch
