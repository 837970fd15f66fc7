// Starting the built programs for the whole-process figures: a child with
// its own environment, working folder and standard streams, and what
// /proc tells about it while it runs.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Child {
  pid_t pid = -1;
  int64_t started_ns = 0;  // just before the spawn
};

struct SpawnOptions {
  std::string program;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;  // set over a clean base
  int stdin_fd = -1;   // -1: /dev/null
  int stdout_fd = -1;  // -1: /dev/null
  int stderr_fd = -1;  // -1: /dev/null
  int fd3 = -1;        // >= 0: given to the child as descriptor 3
  bool new_session_on_stdin = false;  // stdin is a terminal: make it the controlling one
};

// posix_spawn with the options; pid -1 on failure.
Child SpawnChild(const SpawnOptions& options);
// Waits for the child; its exit code (128 + signal when killed).
int WaitChild(const Child& child);

// True while the child sleeps in ppoll on one descriptor without a time-out,
// or in a read of standard input: blocked at a key wait.
bool InKeyWait(pid_t pid);
// A number of /proc/pid/status (VmHWM and VmRSS are in KiB), -1 when unknown.
long StatusField(pid_t pid, const char* field);
// CPU time the child used so far, all its threads, in nanoseconds.
int64_t CpuNs(pid_t pid);
// Voluntary plus involuntary context switches so far, all its threads.
long ContextSwitches(pid_t pid);

std::string ReadWhole(const std::string& path);
