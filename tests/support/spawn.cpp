/*
 * Prepares a program's environment, streams and terminal in the caller, starts it with posix_spawn
 * and returns a Process that owns the pid and the caller's descriptors. The file actions run in
 * the child in the order they were added: terminal, streams, closings, then the folder change. A
 * failed start is told by pid -1 and error, not by an exception. Waiting stores the status,
 * because waitpid hands it out only once, and ExitCode reads the stored value.
 */
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace spawn {
namespace {

std::string NameOf(const char* entry) {
  const char* equals = std::strchr(entry, '=');
  return equals ? std::string(entry, equals) : std::string(entry);
}

std::vector<std::string> EnvironmentFor(const Options& options) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    std::string name = NameOf(*entry);
    // keep matters only with clean; unset wins over keep.
    bool kept = !options.clean || std::find(options.keep.begin(), options.keep.end(), name) != options.keep.end();
    bool removed = std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end();
    if (kept && !removed) env.emplace_back(*entry);
  }
  for (const std::pair<std::string, std::string>& setting : options.set) {
    // Removing the old entries first leaves one per name, so the last setting wins: A=1 followed
    // by A=2 leaves just A=2.
    std::erase_if(env, [&](const std::string& entry) { return NameOf(entry.c_str()) == setting.first; });
    env.push_back(setting.first + "=" + setting.second);
  }
  return env;
}

// The -1 makes a second call harmless: Release after CloseInput cannot close a number that has
// since been reused.
void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Opens what the program's descriptor target is to be; for a pipe, the
// caller's end goes to mine. -1 with errno on failure.
int ChildSide(const Stream& stream, int target, int& mine) {
  // Descriptors opened here are close-on-exec. The program keeps only the dup2 copies, which lose
  // that flag, and never the caller's end of a pipe.
  switch (stream.kind) {
    case Stream::Default:
    case Stream::Null:
      return open("/dev/null", O_RDWR | O_CLOEXEC);
    case Stream::Pipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0) return -1;
      mine = target == STDIN_FILENO ? ends[1] : ends[0];
      return target == STDIN_FILENO ? ends[0] : ends[1];
    }
    case Stream::File:
      return target == STDIN_FILENO ? open(stream.path.c_str(), O_RDONLY | O_CLOEXEC)
                                    : open(stream.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    case Stream::Descriptor:
      // The copy is numbered 3 or higher, so the dup2 for an earlier stream cannot overwrite it:
      // with out on a pipe and err sharing descriptor 1, err still gets the caller's old 1. It
      // also means Spawn closes the copy and not the caller's own descriptor.
      return fcntl(stream.fd, F_DUPFD_CLOEXEC, 3);
  }
  return -1;
}

}  // namespace

Process Spawn(const Options& options) {
  Process process;
  std::vector<std::string> env = EnvironmentFor(options);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {options.program};
  args.insert(args.end(), options.arguments.begin(), options.arguments.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int slave = -1;
  char slave_name[64] = {};
  if (options.terminalColumns > 0 && options.terminalRows > 0) {
    winsize size = {};
    size.ws_col = static_cast<unsigned short>(options.terminalColumns);
    size.ws_row = static_cast<unsigned short>(options.terminalRows);
    if (openpty(&process.terminal, &slave, nullptr, nullptr, &size) != 0 ||
        ptsname_r(process.terminal, slave_name, sizeof slave_name) != 0) {
      process.error = errno;
      CloseIfOpen(slave);
      return process;
    }
    // The program opens the terminal by name, so it needs neither descriptor; a master side left
    // open in it would keep the terminal from hanging up.
    fcntl(process.terminal, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    tcgetattr(slave, &process.settingsBefore);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // Blocked and ignored signals survive exec, so without these two settings the program would
  // inherit the caller's.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  const Stream* streams[] = {&options.in, &options.out, &options.err};
  int* mine[] = {&process.in, &process.out, &process.err};
  if (slave >= 0) {
    // A new session, whose first terminal opened becomes its controlling
    // one; the streams left at Default are that terminal.
    flags |= POSIX_SPAWN_SETSID;
    // Opened even when standard input goes elsewhere, because this open gives the session its
    // controlling terminal. A later dup2 then replaces descriptor 0.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, slave_name, O_RDWR, 0);
    for (int target = 1; target < 3; ++target) {
      if (streams[target]->kind == Stream::Default) posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, target);
    }
  }
  // A session leader already leads its own group, and setpgid fails for one, so this is left out
  // with a terminal.
  if (options.ownProcessGroup && slave < 0) {
    flags |= POSIX_SPAWN_SETPGROUP;
    // 0 makes the group id equal to the program's pid, which SignalGroup relies on.
    posix_spawnattr_setpgroup(&attributes, 0);
  }
  posix_spawnattr_setflags(&attributes, flags);

  int child_side[3] = {-1, -1, -1};
  bool ready = true;
  for (int target = 0; target < 3 && ready; ++target) {
    if (slave >= 0 && streams[target]->kind == Stream::Default) continue;
    child_side[target] = ChildSide(*streams[target], target, *mine[target]);
    if (child_side[target] < 0) {
      process.error = errno;
      ready = false;
    } else {
      posix_spawn_file_actions_adddup2(&actions, child_side[target], target);
    }
  }
  // Added after the dup2 actions, so a descriptor listed here ends up closed even if a stream was
  // put on it.
  for (int fd : options.closed) posix_spawn_file_actions_addclose(&actions, fd);
  // Stream files were already opened relative to the caller's folder, but a relative program path
  // is looked up after this change.
  if (!options.cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
  if (options.refuseKernelCopy) {
    // The filter has to be set in the program's own process, so a small
    // program of the tests' sets it and then becomes the program.
    args.insert(args.begin(), REFUSE_KERNEL_COPY_BINARY);
    // The insertion moved the strings, so the old pointers are stale and the list is built again.
    // The program's path is now argv[1].
    argv.clear();
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
  }

  // posix_spawn has no limits of its own: the program is given the
  // caller's soft limit, which is set for the spawn alone.
  rlimit saved = {};
  bool limited = ready && options.fileSizeLimit && getrlimit(RLIMIT_FSIZE, &saved) == 0;
  if (limited) {
    // A soft limit above the hard one would be refused: 1000 asked under a hard limit of 500 gives
    // 500. The hard limit stays as it was, so the old soft limit can be put back.
    rlimit lowered = {std::min(*options.fileSizeLimit, saved.rlim_max), saved.rlim_max};
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  if (ready) {
    const char* path = options.refuseKernelCopy ? REFUSE_KERNEL_COPY_BINARY : options.program.c_str();
    int failed = posix_spawn(&process.pid, path, &actions, &attributes, argv.data(), envp.data());
    // posix_spawn returns the error number itself.
    if (failed != 0) {
      process.pid = -1;
      process.error = failed;
    }
  }
  if (limited) setrlimit(RLIMIT_FSIZE, &saved);

  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Closed after a successful start too: a writing end kept here would stop the caller from ever
  // reading the end of the output.
  for (int& fd : child_side) CloseIfOpen(fd);
  CloseIfOpen(slave);
  if (!process.started()) {
    CloseIfOpen(process.in);
    CloseIfOpen(process.out);
    CloseIfOpen(process.err);
    CloseIfOpen(process.terminal);
  }
  return process;
}

Process::Process(Process&& other) noexcept { *this = std::move(other); }

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    // A program this object still holds is killed and reaped before the new one is taken over. The
    // other object is left with pid -1, so its destructor kills nothing.
    Release();
    pid = std::exchange(other.pid, -1);
    error = other.error;
    in = std::exchange(other.in, -1);
    out = std::exchange(other.out, -1);
    err = std::exchange(other.err, -1);
    terminal = std::exchange(other.terminal, -1);
    settingsBefore = other.settingsBefore;
    waited_ = other.waited_;
    status_ = other.status_;
  }
  return *this;
}

Process::~Process() { Release(); }

void Process::Release() {
  if (started() && !waited_) {
    kill(pid, SIGKILL);
    Wait();
  }
  CloseIfOpen(in);
  CloseIfOpen(out);
  CloseIfOpen(err);
  CloseIfOpen(terminal);
  pid = -1;
}

bool Process::TryWait() {
  // Gives the stored answer after the first success, and false for a program that never started.
  if (waited_ || !started()) return waited_;
  int status = 0;
  pid_t done;
  while ((done = waitpid(pid, &status, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (done != pid) return false;
  waited_ = true;
  status_ = status;
  return true;
}

int Process::Wait() {
  if (!waited_ && started()) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
      // An interrupted wait is tried again; any other failure gives -1 and leaves the status
      // unset.
      if (errno != EINTR) return -1;
    }
    waited_ = true;
    status_ = status;
  }
  return ExitCode();
}

bool Process::exited() const { return waited_ && WIFEXITED(status_); }

int Process::ExitCode() const {
  if (!waited_) return -1;
  // A program ended by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

void Process::Signal(int signo) const {
  if (started() && !waited_) kill(pid, signo);
}

void Process::SignalGroup(int signo) const {
  // A negative pid addresses the group. waited_ is not checked, because processes in the group can
  // outlive their leader.
  if (started()) kill(-pid, signo);
}

void Process::CloseInput() { CloseIfOpen(in); }

bool Process::TerminalSettings(termios& now) const { return terminal >= 0 && tcgetattr(terminal, &now) == 0; }

}  // namespace spawn
