// Starting the built programs for the whole-process figures, and what
// /proc tells about them while they run.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/spawn.h"

// True while the child sleeps in ppoll on one descriptor without a time-out,
// or in a read of standard input: blocked at a key wait.
bool InKeyWait(pid_t pid);
// How many threads the process has now.
int TaskCount(pid_t pid);
// A number of /proc/pid/status (VmHWM and VmRSS are in KiB), -1 when unknown.
long StatusField(pid_t pid, const char* field);

std::string ReadWhole(const std::string& path);

// A complete default session of one of the demo distribution's programs.
struct Program {
  std::string name;
  std::string binary;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
  std::string keys;
};

struct Child {
  spawn::Process process;
  int64_t started_ns = 0;  // just before the spawn
};

// Starts the program in its folder with its settings over a clean base (the
// caller's PATH, HOME, LANG, LC_ALL and TMPDIR, nothing of its HERO_*
// settings), stdin_fd as its standard input and its output to /dev/null.
Child StartProgram(const Program& p, int stdin_fd);

// A scratch folder for the runs, under HERO_BENCH_DIR or the temporary
// folder: c/ stands for drive C, cfg/ holds a copy of the demo distribution's SHAPES.BIN.
// Empty when it cannot be made.
std::string LayOutWork(const std::string& demo_dir, const std::string& prefix);
// INSTALL from the demo distribution onto the work folder's drive C (Enter three times,
// Space at the end), with the console settings given.
Program InstallSession(const std::string& demo_dir, const std::string& work,
                       std::vector<std::pair<std::string, std::string>> env);
// HEROCFG in the work folder's cfg/ with the emulated FM chip: language,
// effects, port, IRQ, DMA, save.
Program HerocfgSession(const std::string& demo_dir, const std::string& work,
                       std::vector<std::pair<std::string, std::string>> env);

// CPU time and context switches of a process's threads from the first
// sample on. A thread that ends between samples (a sound device's thread
// when the device closes) keeps what was last seen of it, so its time is
// not lost; sample often enough that the rest is small.
class ThreadUse {
 public:
  explicit ThreadUse(pid_t pid);
  void Sample();
  int64_t CpuNs() const;
  long Switches() const;

 private:
  struct Seen {
    int64_t first_cpu_ns, last_cpu_ns;
    long first_switches, last_switches;
  };
  pid_t pid_;
  bool started_ = false;
  std::map<std::string, Seen> threads_;
};
