// Starting the built programs for the whole-process figures: a child with
// its own environment, working folder and standard streams, and what
// /proc tells about it while it runs.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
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
  int stdin_fd = -1;                                     // -1: /dev/null
  int stdout_fd = -1;                                    // -1: /dev/null
  int stderr_fd = -1;                                    // -1: /dev/null
  int fd3 = -1;                                          // >= 0: given to the child as descriptor 3
  bool new_session_on_stdin = false;                     // stdin is a terminal: make it the controlling one
};

// posix_spawn with the options; pid -1 on failure.
Child SpawnChild(const SpawnOptions& options);
// Waits for the child; its exit code (128 + signal when killed).
int WaitChild(const Child& child);

// True while the child sleeps in ppoll on one descriptor without a time-out,
// or in a read of standard input: blocked at a key wait.
bool InKeyWait(pid_t pid);
// How many threads the process has now.
int TaskCount(pid_t pid);
// A number of /proc/pid/status (VmHWM and VmRSS are in KiB), -1 when unknown.
long StatusField(pid_t pid, const char* field);

std::string ReadWhole(const std::string& path);

// A complete default session of one of the kit's programs.
struct Program {
  std::string name;
  std::string binary;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
  std::string keys;
};

// A scratch folder for the runs, under HERO_BENCH_DIR or the temporary
// folder: c/ stands for drive C, cfg/ holds a copy of the kit's SHAPES.BIN.
// Empty when it cannot be made.
std::string LayOutWork(const std::string& kit_dir, const std::string& prefix);
// INSTALL from the kit onto the work folder's drive C (Enter three times,
// Space at the end), with the console settings given.
Program InstallSession(const std::string& kit_dir, const std::string& work,
                       std::vector<std::pair<std::string, std::string>> env);
// HEROCFG in the work folder's cfg/ with the emulated FM chip: language,
// effects, port, IRQ, DMA, save.
Program HerocfgSession(const std::string& kit_dir, const std::string& work,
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
