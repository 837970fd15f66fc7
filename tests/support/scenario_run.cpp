// Runs a program through the script console on a POSIX system: keys on a
// pipe, the trace through a FIFO, signals sent at the moments asked for.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stddef.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "tests/support/scenario.h"
#include "tests/support/scenario_trace.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace scenario {
namespace {

int CountReads(const std::string& trace) {
  int reads = 0;
  for (size_t at = trace.find("{\"event\":\"read\""); at != std::string::npos;
       at = trace.find("{\"event\":\"read\"", at + 1))
    ++reads;
  return reads;
}

constexpr std::string_view PauseEvent = "{\"event\":\"pause\"";

// Reads the trace pipe chunk by chunk until the wanted pause has begun;
// true then, with the program still inside that pause's trace write
// (its line is longer than the pipe holds and what was read of it).
bool DrainToPause(int fd, std::string& into, int wanted, int& seen, size_t& searched) {
  char chunk[4096];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return false;
    into.append(chunk, static_cast<size_t>(n));
    for (size_t at = into.find(PauseEvent, searched); at != std::string::npos; at = into.find(PauseEvent, at + 1)) {
      searched = at + 1;
      if (++seen == wanted) return true;
    }
    if (into.size() >= PauseEvent.size()) searched = std::max(searched, into.size() - PauseEvent.size() + 1);
  }
}

// Takes what the trace pipe holds now.
void Drain(int fd, std::string& into) {
  char chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) return;
    into.append(chunk, static_cast<size_t>(n));
  }
}

}  // namespace

// The state letter of a process in /proc: R, S, D, ...
char ProcessState(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

int CountKeys(const std::string& trace) {
  int n = 0;
  for (size_t at = trace.find("\"event\":\"key\""); at != std::string::npos;
       at = trace.find("\"event\":\"key\"", at + 1))
    ++n;
  return n;
}

Run RunProgram(const RunOptions& options) {
  TempDir work;
  // The trace comes through a FIFO: a file-size limit on the program must
  // not cut it short.
  std::string trace_path = work.path + "/trace.fifo";
  if (mkfifo(trace_path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
  int trace_fd = open(trace_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  std::string trace;
  std::string out_path = work.path + "/stdout";
  std::string err_path = work.path + "/stderr";
  std::string home = work.Sub("home");

  // A small pipe holds a program at a pause line until the line is read.
  if (options.holdAtPause > 0 && fcntl(trace_fd, F_SETPIPE_SZ, 4096) < 0)
    throw std::runtime_error("F_SETPIPE_SZ failed");

  int output[2] = {-1, -1};
  if (options.output != RunOptions::Output::File) {
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (options.output == RunOptions::Output::BrokenPipe) {
      close(output[0]);
      output[0] = -1;
    } else {
      // Filled to the brim, then blocking again for the program.
      fcntl(output[1], F_SETFL, O_NONBLOCK);
      static const char fill[4096] = {};
      while (write(output[1], fill, sizeof fill) > 0) {
      }
      fcntl(output[1], F_SETFL, 0);
    }
  }
  spawn::Options start = {.program = options.program,
                          .arguments = options.args,
                          .cwd = options.cwd,
                          .clean = true,
                          .set = {{"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"HERO_CONSOLE", "script"}},
                          .in = spawn::Piped(),
                          .out = output[1] >= 0 ? spawn::Shared(output[1]) : spawn::OnFile(out_path),
                          .err = spawn::OnFile(err_path),
                          .fileSizeLimit = options.fileSizeLimit,
                          .closed = options.closedFds,
                          .refuseKernelCopy = options.refuseKernelCopy};
  if (options.traced) start.set.emplace_back("HERO_TRACE", trace_path);
  start.set.insert(start.set.end(), options.env.begin(), options.env.end());
  spawn::Process child = spawn::Spawn(start);
  if (output[1] >= 0) close(output[1]);
  if (!child.started()) {
    close(trace_fd);
    if (output[0] >= 0) close(output[0]);
    throw std::runtime_error("cannot start " + options.program + ": " + std::strerror(child.error));
  }
  signal(SIGPIPE, SIG_IGN);
  fcntl(child.in, F_SETFL, O_NONBLOCK);
  size_t sent = 0;
  bool killed = false;
  bool held = false;
  int pauses_seen = 0;
  size_t pauses_searched = 0;
  // Far beyond any run; one that hangs ends as killed, and its row fails.
  bool ended = WaitFor(
      [&] {
        if (child.in >= 0 && sent < options.keys.size()) {
          ssize_t n = write(child.in, options.keys.data() + sent, options.keys.size() - sent);
          if (n > 0) sent += static_cast<size_t>(n);
          if (n < 0 && errno != EAGAIN) sent = options.keys.size();
        }
        bool hold = (options.killSignalAfterReads > 0 || options.killSignalWhenStuckAfterKeys > 0) && !killed;
        if (child.in >= 0 && sent >= options.keys.size() && !hold) child.CloseInput();
        if (options.holdAtPause > 0 && !held) {
          if (DrainToPause(trace_fd, trace, options.holdAtPause, pauses_seen, pauses_searched)) {
            held = true;
            if (options.atPause) options.atPause(child.pid);
          }
        } else {
          Drain(trace_fd, trace);
        }
        if (hold && options.killSignalAfterReads > 0 && CountReads(trace) >= options.killSignalAfterReads) {
          child.Signal(options.killSignal);
          killed = true;
        }
        if (hold && options.killSignalWhenStuckAfterKeys > 0 &&
            CountKeys(trace) >= options.killSignalWhenStuckAfterKeys && ProcessState(child.pid) == 'S') {
          child.Signal(options.killSignal);
          killed = true;
        }
        return child.TryWait();
      },
      std::chrono::seconds(60));
  if (!ended) {
    child.Signal(SIGKILL);
    child.Wait();
  }
  child.CloseInput();
  if (output[0] >= 0) close(output[0]);
  Drain(trace_fd, trace);
  close(trace_fd);

  Run run;
  run.exitCode = child.ExitCode();
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  ReadTrace(trace, run);
  return run;
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "hero-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Undo read-only bits tests set, so everything can go.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (!it->is_symlink(ignored))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ignored);
  }
  std::filesystem::remove_all(path, ignored);
}

std::string TempDir::Sub(const std::string& name) const {
  std::string p = path + "/" + name;
  std::filesystem::create_directories(p);
  return p;
}

std::map<std::string, std::string> FolderTree(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string name = fs::relative(it->path(), folder, ec).string();
    if (it->is_symlink(ec)) {
      entries[name] = "-> " + fs::read_symlink(it->path(), ec).string();
    } else if (it->is_regular_file(ec)) {
      struct stat st;
      lstat(it->path().c_str(), &st);
      entries[name] = std::to_string(st.st_mode) + ":" + ReadFile(it->path().string());
    } else {
      entries[name] = it->is_directory(ec) ? "<dir>" : "<other>";
    }
  }
  return entries;
}

}  // namespace scenario
