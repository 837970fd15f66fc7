// Runs a deliverable on a pseudo-terminal of 80x25, as a user's terminal
// would: keys are typed, the cursor query is answered, and a signal can be
// sent at a key wait or while the program is held at a pause (through its
// trace, as scenario::RunProgram does). Tells whether the terminal's
// settings were given back.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/pty_session.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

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
  bool exited = false;  // by exit rather than by a signal
  std::string output;   // what the terminal received, after the cursor query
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
  int trace_fd = open(trace_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  fcntl(trace_fd, F_SETPIPE_SZ, 4096);  // a pause line then holds the program until it is read

  spawn::Options start = {.program = options.program,
                          .cwd = options.cwd,
                          .clean = true,
                          .set = {{"PATH", "/usr/bin:/bin"},
                                  {"HOME", home},
                                  {"TERM", "xterm"},
                                  {"ESCDELAY", "10"},
                                  {"HERO_CONSOLE", "terminal"},
                                  {"HERO_TRACE", trace_path}},
                          .terminalColumns = 80,
                          .terminalRows = 25,
                          .err = spawn::OnFile(err_path)};
  start.set.insert(start.set.end(), options.env.begin(), options.env.end());
  PtySession session(start);
  if (!session.started()) {
    close(trace_fd);
    return run;
  }

  std::string trace;
  bool signalled = false;
  size_t typed = 0;
  Clock::time_point typing_from{};
  bool ended = scenario::WaitFor(
      [&] {
        session.Pump(0);
        // The trace one chunk at a time, so a held pause is seen before it ends.
        char chunk[4096];
        for (ssize_t n; !signalled && (n = read(trace_fd, chunk, sizeof chunk)) > 0;) {
          trace.append(chunk, static_cast<size_t>(n));
          bool at_read = options.signalAfterReads > 0 &&
                         Count(trace, "{\"event\":\"read\"") >= static_cast<size_t>(options.signalAfterReads);
          bool at_pause = options.signalAtPause > 0 &&
                          Count(trace, "{\"event\":\"pause\"") >= static_cast<size_t>(options.signalAtPause);
          if (at_read || at_pause) {
            session.Signal(options.signal);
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
          session.Type(options.typed[typed++]);
        }
        return session.Ended();
      },
      std::chrono::seconds(20));
  if (!ended) session.Signal(SIGKILL);
  run.exitCode = session.Finish(0);
  run.exited = session.process().exited();
  const termios& before = session.process().settingsBefore;
  termios after = {};
  run.settingsRestored = session.process().TerminalSettings(after) && after.c_lflag == before.c_lflag &&
                         after.c_iflag == before.c_iflag && after.c_oflag == before.c_oflag &&
                         after.c_cc[VMIN] == before.c_cc[VMIN] && after.c_cc[VTIME] == before.c_cc[VTIME];
  close(trace_fd);
  const std::string& output = session.output();
  size_t query = output.find("\x1b[6n");
  run.output = query == std::string::npos ? output : output.substr(query + 4);
  run.err = scenario::ReadFile(err_path);
  return run;
}

}  // namespace pty
