// Runs a deliverable on a pseudo-terminal of 80x25, as a user's terminal
// would: keys are typed, the cursor query is answered, and a signal can be
// sent at a key wait or while the program is held at a pause (through its
// trace, as scenario::RunProgram does). Tells whether the terminal's
// settings were given back.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/scenario.h"

namespace pty {

struct Options {
  std::string program;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
  std::vector<std::string> typed;  // typed one after another, gapMs apart
  int gapMs = 100;
  int signalAfterReads = 0;  // >0: signal once the program waits for its Nth key
  int signalAtPause = 0;     // >0: signal while it is held at its Nth pause
  int signal = 0;
};

struct Run {
  int exitCode = -1;
  std::string output;  // what the terminal received, after the cursor query
  std::string err;
  bool settingsRestored = false;
};

inline size_t Count(const std::string& text, std::string_view what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

inline Run RunOnTerminal(const Options& options) {
  using Clock = std::chrono::steady_clock;
  scenario::TempDir work;
  std::string trace_path = work.path + "/trace.fifo";
  std::string err_path = work.path + "/stderr";
  std::string home = work.Sub("home");
  Run run;
  if (mkfifo(trace_path.c_str(), 0600) != 0) return run;
  int trace_fd = open(trace_path.c_str(), O_RDONLY | O_NONBLOCK);
  fcntl(trace_fd, F_SETPIPE_SZ, 4096);  // a pause line then holds the program until it is read

  winsize size = {};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return run;
  termios before = {};
  tcgetattr(slave, &before);
  pid_t child = fork();
  if (child == 0) {
    close(master);
    close(trace_fd);
    login_tty(slave);
    signal(SIGPIPE, SIG_DFL);  // as a shell starts a program, whatever this process ignores
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    clearenv();
    setenv("PATH", "/usr/bin:/bin", 1);
    setenv("HOME", home.c_str(), 1);
    setenv("TERM", "xterm", 1);
    setenv("ESCDELAY", "10", 1);
    setenv("HERO_CONSOLE", "terminal", 1);
    setenv("HERO_TRACE", trace_path.c_str(), 1);
    for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
    execl(options.program.c_str(), options.program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  fcntl(master, F_SETFL, O_NONBLOCK);

  std::string output, trace;
  bool answered = false, signalled = false;
  size_t typed = 0;
  Clock::time_point typing_from{};
  int status = 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
  auto read_output = [&] {
    char chunk[4096];
    for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;) output.append(chunk, static_cast<size_t>(n));
  };
  for (;;) {
    read_output();
    if (!answered && output.find("\x1b[6n") != std::string::npos) {
      answered = true;
      ssize_t ignored = write(master, "\x1b[1;1R", 6);
      (void)ignored;
    }
    // The trace one chunk at a time, so a held pause is seen before it ends.
    char chunk[4096];
    for (ssize_t n; !signalled && (n = read(trace_fd, chunk, sizeof chunk)) > 0;) {
      trace.append(chunk, static_cast<size_t>(n));
      bool at_read = options.signalAfterReads > 0 &&
                     Count(trace, "{\"event\":\"read\"") >= static_cast<size_t>(options.signalAfterReads);
      bool at_pause = options.signalAtPause > 0 &&
                      Count(trace, "{\"event\":\"pause\"") >= static_cast<size_t>(options.signalAtPause);
      if (at_read || at_pause) {
        kill(child, options.signal);
        signalled = true;
      }
    }
    if (signalled) {
      for (ssize_t n; (n = read(trace_fd, chunk, sizeof chunk)) > 0;) {
      }
    }
    // Typing starts once the program waits for its first key.
    if (typing_from == Clock::time_point{} && trace.find("{\"event\":\"read\"") != std::string::npos)
      typing_from = Clock::now();
    if (typing_from != Clock::time_point{} && typed < options.typed.size() &&
        Clock::now() >= typing_from + std::chrono::milliseconds(options.gapMs) * static_cast<int>(typed)) {
      const std::string& keys = options.typed[typed++];
      ssize_t ignored = write(master, keys.data(), keys.size());
      (void)ignored;
    }
    if (waitpid(child, &status, WNOHANG) == child) break;
    if (Clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  read_output();
  termios after = {};
  run.settingsRestored = tcgetattr(master, &after) == 0 && after.c_lflag == before.c_lflag &&
                         after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                         after.c_cc[VMIN] == before.c_cc[VMIN] && after.c_cc[VTIME] == before.c_cc[VTIME];
  close(master);
  close(trace_fd);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  size_t query = output.find("\x1b[6n");
  run.output = query == std::string::npos ? output : output.substr(query + 4);
  run.err = scenario::ReadFile(err_path);
  return run;
}

}  // namespace pty
