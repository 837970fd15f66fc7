/*
 * Starts a child program and watches it from outside by parsing the text files Linux keeps under
 * /proc. The readers look for a key or a fixed position, convert the number or letter found there,
 * and turn a process that has vanished into a neutral answer (false, -1, 0 or an empty list)
 * rather than an error. ThreadUse builds on them by keeping a first and a last figure per thread.
 * LayOutWork has to run before the two session builders, whose settings and folders point into
 * what it made.
 */
#include "bench/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bench/bench_table.h"

Child StartProgram(const Program& p, int stdin_fd) {
  Child child;
  // The clock is read before the spawn, so the cost of creating the process is part of any time
  // measured from started_ns.
  child.started_ns = NowNs();
  child.process = spawn::Spawn({.program = p.binary,
                                .cwd = p.cwd,
                                .clean = true,
                                .keep = {"PATH", "HOME", "LANG", "LC_ALL", "TMPDIR"},
                                .set = p.env,
                                .in = spawn::Shared(stdin_fd),
                                .out = spawn::Null(),
                                .err = spawn::Null()});
  return child;
}

namespace {

// The state letter of /proc/pid/stat: R running, S sleeping, ...
char StateOf(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[512];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return 0;
  text[n] = 0;
  // The program name stands in parentheses and may itself hold spaces or a ')', so the last ')' is
  // sought: in "412 (a) b) S 1" that is the one before " S", and the letter two places on is the
  // state.
  const char* after_name = std::strrchr(text, ')');
  return after_name && after_name[1] == ' ' ? after_name[2] : 0;
}

}  // namespace

bool InKeyWait(pid_t pid) {
  // /proc/pid/syscall waits for a running task to come off its CPU, which
  // would slow the child down; the state is read first, without that.
  if (StateOf(pid) != 'S') return false;
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", pid);
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[256];
  ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = 0;
  // "<number> <args...>": ppoll on one descriptor without a time-out (a
  // pause waits with one), or a read of descriptor 0.
  long number = -1;
  unsigned long first = 0, second = 0, third = 0;
  // A line with fewer than four values, such as "running", is no key wait. For ppoll the arguments
  // are the descriptor array, its count and the time-out pointer, so second == 1 with a null third
  // means one descriptor and no limit; for read the first is the descriptor.
  if (std::sscanf(text, "%ld %lx %lx %lx", &number, &first, &second, &third) != 4) return false;
  return (number == SYS_ppoll && second == 1 && third == 0) || (number == SYS_read && first == 0);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

long StatusField(pid_t pid, const char* field) {
  std::string status = ReadWhole("/proc/" + std::to_string(pid) + "/status");
  // The newline ties the key to the start of a line, so a field name inside another one cannot
  // match. For VmRSS the key is "\nVmRSS:", and strtol skips the blanks after it and stops before
  // the unit.
  std::string key = "\n";
  key += field;
  key += ':';
  size_t at = status.find(key);
  if (at == std::string::npos) return -1;
  return std::strtol(status.c_str() + at + key.size(), nullptr, 10);
}

namespace {

std::vector<std::string> TasksOf(pid_t pid) {
  std::vector<std::string> tasks;
  std::string dir = "/proc/";
  dir += std::to_string(pid);
  dir += "/task/";
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* entry = readdir(d)) {
      if (entry->d_name[0] == '.') continue;
      std::string task = dir;
      task += entry->d_name;
      tasks.push_back(task);
    }
    closedir(d);
  }
  return tasks;
}

}  // namespace

namespace {

long SwitchesOf(const std::string& task) {
  // The added newline lets a key match on the first line too. The keys need theirs, because
  // "voluntary_ctxt_switches:" is also the end of "nonvoluntary_ctxt_switches:" and would
  // otherwise be found there.
  std::string status = "\n";
  status += ReadWhole(task + "/status");
  long total = 0;
  for (const char* key : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"}) {
    size_t at = status.find(key);
    if (at != std::string::npos) total += std::strtol(status.c_str() + at + std::strlen(key), nullptr, 10);
  }
  return total;
}

}  // namespace

ThreadUse::ThreadUse(pid_t pid) : pid_(pid) { Sample(); }

void ThreadUse::Sample() {
  for (const std::string& task : TasksOf(pid_)) {
    std::string schedstat = ReadWhole(task + "/schedstat");
    if (schedstat.empty()) continue;  // ended while listed
    // The first number of schedstat is the time spent on a CPU, in nanoseconds; strtoll stops at
    // the blank after it.
    int64_t cpu = std::strtoll(schedstat.c_str(), nullptr, 10);
    long switches = SwitchesOf(task);
    // try_emplace leaves a known thread's entry alone, so its first figures stay the baseline. A
    // thread at 5 ms in the first sample and 8 ms in the last adds 3 ms; one first seen later at 2
    // ms adds all 2.
    auto [entry, added] = threads_.try_emplace(task, Seen{cpu, cpu, switches, switches});
    // A thread born after the first sample counts from nothing.
    if (added && started_) {
      entry->second.first_cpu_ns = 0;
      entry->second.first_switches = 0;
    }
    entry->second.last_cpu_ns = cpu;
    entry->second.last_switches = switches;
  }
  // Set only after the loop, so that the threads found by the constructor's sample keep their
  // current figures as baseline.
  started_ = true;
}

int64_t ThreadUse::CpuNs() const {
  int64_t total = 0;
  for (const auto& [task, seen] : threads_) total += seen.last_cpu_ns - seen.first_cpu_ns;
  return total;
}

long ThreadUse::Switches() const {
  long total = 0;
  for (const auto& [task, seen] : threads_) total += seen.last_switches - seen.first_switches;
  return total;
}

int TaskCount(pid_t pid) { return static_cast<int>(TasksOf(pid).size()); }

std::string LayOutWork(const std::string& demo_dir, const std::string& prefix) {
  namespace fs = std::filesystem;
  const char* base = std::getenv("HERO_BENCH_DIR");
  fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
  // With an error code this call does not throw; if the parent folder is missing afterwards,
  // mkdtemp fails and the caller gets the empty string.
  std::error_code error;
  fs::create_directories(parent, error);
  std::string pattern = (parent / (prefix + ".XXXXXX")).string();
  if (!mkdtemp(pattern.data())) return "";
  fs::path work = pattern;
  fs::create_directories(work / "cfg");
  fs::create_directories(work / "c");
  fs::copy_file(fs::path(demo_dir) / "SHAPES.BIN", work / "cfg" / "SHAPES.BIN");
  return work.string();
}

Program InstallSession(const std::string& demo_dir, const std::string& work,
                       std::vector<std::pair<std::string, std::string>> env) {
  env.emplace_back("HERO_DRIVE_C", work + "/c");
  return {"INSTALL", demo_dir + "/INSTALL", demo_dir, std::move(env), "\r\r\r "};
}

Program HerocfgSession(const std::string& demo_dir, const std::string& work,
                       std::vector<std::pair<std::string, std::string>> env) {
  return {"HEROCFG", demo_dir + "/HEROCFG.EXE", work + "/cfg", std::move(env), "\r\r\r\r\r\r"};
}
