/*
 * Answers each question with a single Linux kernel call and leaves failures to the caller, as an
 * empty result, false or -1.
 */
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>

#include "commands/launch/process_calls.h"

namespace launch {

bool PathOfThisProgram(std::string* path) {
  char link[4096];
  ssize_t n = readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) return false;
  // readlink writes no terminator, so the length comes from n.
  path->assign(link, static_cast<size_t>(n));
  return true;
}

int MakePipe(int fds[2]) { return pipe2(fds, O_CLOEXEC); }

void HangUpWhenParentEnds() { prctl(PR_SET_PDEATHSIG, SIGHUP); }

void KilledWhenParentEnds() { prctl(PR_SET_PDEATHSIG, SIGKILL); }

int OpenProcessHandle(pid_t pid) { return static_cast<int>(syscall(SYS_pidfd_open, pid, 0)); }

}  // namespace launch
