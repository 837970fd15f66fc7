// Starts a program for the tests and the benchmarks, the one way they all
// do: its arguments, working folder and environment, its standard streams on
// pipes, files or descriptors of the caller's, or a pseudo-terminal of a
// given size with the terminal's settings from before the start kept.
#pragma once
#include <sys/resource.h>
#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace spawn {

// Where one of the program's standard streams goes.
struct Stream {
  enum Kind {
    Default,     // the pseudo-terminal when there is one, /dev/null otherwise
    Null,        // /dev/null
    Pipe,        // a pipe; the caller's end is in Process
    File,        // path: read (standard input), or created or emptied
    Descriptor,  // fd: one of the caller's, given as it is
  };
  Kind kind = Default;
  std::string path;
  int fd = -1;
};

inline Stream Null() { return {Stream::Null, "", -1}; }
inline Stream Piped() { return {Stream::Pipe, "", -1}; }
inline Stream OnFile(std::string path) { return {Stream::File, std::move(path), -1}; }
inline Stream Shared(int fd) { return {Stream::Descriptor, "", fd}; }

struct Options {
  std::string program;                 // a path; no search along PATH
  std::vector<std::string> arguments;  // after the program's own name
  std::string cwd;                     // empty: the caller's

  // The environment: the caller's, or with clean only the caller's
  // variables named in keep; then unset removed and set set, in order.
  bool clean = false;
  std::vector<std::string> keep;
  std::vector<std::string> unset;
  std::vector<std::pair<std::string, std::string>> set;

  // > 0: a pseudo-terminal of this size is the program's controlling
  // terminal, and its streams where they are left at Default.
  int terminalColumns = 0, terminalRows = 0;
  Stream in, out, err;

  std::optional<rlim_t> fileSizeLimit;  // RLIMIT_FSIZE for the program
  // Of its standard descriptors: closed when it starts, as a caller's
  // `<&-` leaves them.
  std::vector<int> closed;
  // copy_file_range fails with ENOSYS for the program, as on a kernel
  // without it (the program is started through refuse_kernel_copy).
  bool refuseKernelCopy = false;
  // A process group of its own, so that SignalGroup reaches what it starts.
  bool ownProcessGroup = false;
};

// A started program. Going out of scope, one that was not waited for is
// killed and waited for, and the caller's descriptors are closed.
class Process {
 public:
  Process() = default;
  Process(Process&& other) noexcept;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  pid_t pid = -1;
  int error = 0;                // the errno when it could not be started
  int in = -1;                  // Pipe: the writing end of its standard input
  int out = -1;                 // Pipe: the reading end of its standard output
  int err = -1;                 // Pipe: the reading end of its standard error
  int terminal = -1;            // the pseudo-terminal's master side
  termios settingsBefore = {};  // the terminal's settings before the program ran

  bool started() const { return pid > 0; }
  // True once the program has ended; waits only when it has not yet been asked.
  bool TryWait();
  // Waits for the end; ExitCode().
  int Wait();
  bool waited() const { return waited_; }
  // Once waited for: how it ended, as waitpid told.
  int status() const { return status_; }
  bool exited() const;   // by exit rather than by a signal
  int ExitCode() const;  // the exit code, or 128 + signal; -1 before the end
  void Signal(int signo) const;
  // To its whole process group (ownProcessGroup), whether or not it ended.
  void SignalGroup(int signo) const;
  void CloseInput();
  // The terminal's settings now; false without a terminal.
  bool TerminalSettings(termios& now) const;

 private:
  void Release();
  bool waited_ = false;
  int status_ = 0;
};

// Started with posix_spawn, the standard form: signals at their defaults
// and none blocked. pid -1 and error set when it could not be started.
Process Spawn(const Options& options);

}  // namespace spawn
