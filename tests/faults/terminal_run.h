// Runs a deliverable on a pseudo-terminal of 80x25, as a user's terminal
// would: keys are typed, the cursor query is answered, and a signal can be
// sent at a key wait or while the program is held at a pause (through its
// trace, as scenario::RunProgram does). Tells whether the terminal's
// settings were given back. Typing goes by the program's key waits, never
// by the clock: each entry once the program has taken every key typed
// before and waits for the next.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "tests/platform/terminal/vt_screen.h"
#include "tests/support/pty_session.h"
#include "tests/support/scenario.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace pty {

struct Options {
  std::string program;
  std::string cwd;
  std::vector<std::pair<std::string, std::string>> env;
  // Typed one after another, each once the program waits for a key with
  // the keys of those before taken.
  std::vector<std::string> typed;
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

// How many keys typed bytes give the program: the codes its key waits
// hand out, an extended key two. The terminal itself takes Ctrl-C and
// Ctrl-\ as signals.
inline size_t KeyCodes(std::string bytes) {
  std::erase(bytes, '\x03');
  std::erase(bytes, '\x1c');
  KeyDecoder decoder;
  decoder.Feed(bytes);
  decoder.Expire();  // the next entry waits for the program, beyond the escape delay
  size_t codes = 0;
  while (decoder.TakeCode() >= 0) ++codes;
  return codes;
}

// The rows of text in a trace line's screen, as the glyphs they show.
inline std::vector<std::u32string> ScreenText(std::string_view line) {
  std::vector<std::u32string> rows;
  size_t at = line.find("\"text\":[");
  if (at == std::string_view::npos) return rows;
  at += 8;
  while (at < line.size() && line[at] == '"') {
    std::string row;
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\') ++at;
      if (at < line.size()) row += line[at];
    }
    ++at;  // the closing quote
    std::u32string glyphs;
    for (size_t i = 0; i < row.size();) {
      auto b = static_cast<unsigned char>(row[i]);
      size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
      char32_t c = length == 1 ? b : b & (0x7F >> length);
      for (size_t k = 1; k < length && i + k < row.size(); ++k) c = (c << 6) | (row[i + k] & 0x3F);
      glyphs += c;
      i += length;
    }
    rows.push_back(glyphs);
    if (at < line.size() && line[at] == ',') ++at;
  }
  return rows;
}

// Whether the terminal shows the screen: everything the program drew for
// it has been read off the terminal.
inline bool Shows(const std::string& output, const std::vector<std::u32string>& screen) {
  size_t query = output.find("\x1b[6n");
  if (query == std::string::npos || screen.empty()) return false;
  std::string drawn = output.substr(query + 4);
  std::erase(drawn, '\a');
  vt::Terminal terminal(80, static_cast<int>(screen.size()));
  terminal.Feed(drawn);
  for (size_t row = 0; row < screen.size(); ++row) {
    for (size_t column = 0; column < screen[row].size(); ++column) {
      if (terminal.At(static_cast<int>(column) + 1, static_cast<int>(row) + 1).glyph != screen[row][column])
        return false;
    }
  }
  return true;
}

inline Run RunOnTerminal(const Options& options) {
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

  std::string trace;  // what came of the trace and is not yet a whole line
  size_t reads = 0;
  size_t pauses = 0;
  size_t keys_taken = 0;
  size_t keys_due = 0;                 // the keys of the entries typed so far
  bool waiting = false;                // at a key wait, with every key typed so far taken
  std::vector<std::u32string> screen;  // the screen at that wait
  bool signalled = false;
  size_t typed = 0;
  bool ended = scenario::WaitFor(
      [&] {
        session.Pump(0);
        // The trace one chunk at a time, so a held pause is seen before it ends.
        char chunk[4096];
        for (ssize_t n; (n = read(trace_fd, chunk, sizeof chunk)) > 0;) {
          trace.append(chunk, static_cast<size_t>(n));
          for (size_t end; (end = trace.find('\n')) != std::string::npos; trace.erase(0, end + 1)) {
            std::string_view line(trace.data(), end);
            if (line.starts_with("{\"event\":\"key\"")) ++keys_taken;
            if (line.starts_with("{\"event\":\"pause\"")) ++pauses;
            if (line.starts_with("{\"event\":\"read\"")) {
              ++reads;
              if (keys_taken >= keys_due) {
                waiting = true;
                screen = ScreenText(line);
              }
            }
            bool at_read = options.signalAfterReads > 0 && reads >= static_cast<size_t>(options.signalAfterReads);
            bool at_pause = options.signalAtPause > 0 && pauses >= static_cast<size_t>(options.signalAtPause);
            if (!signalled && (at_read || at_pause)) {
              session.Signal(options.signal);
              signalled = true;
            }
          }
        }
        // A Ctrl-C makes the terminal drop the output not yet read, so the
        // screen of the wait must have been read off it first.
        if (waiting && typed < options.typed.size() &&
            (options.typed[typed].find_first_of("\x03\x1c") == std::string::npos || Shows(session.output(), screen))) {
          size_t codes = KeyCodes(options.typed[typed]);
          session.Type(options.typed[typed++]);
          keys_due += codes;
          // Bytes that give no key bring no new wait: the program still waits.
          waiting = codes == 0;
        }
        return session.Ended();
      },
      std::chrono::seconds(20));
  if (!ended) session.Signal(SIGKILL);
  // The program's last output may still be on its way when it has ended:
  // read on until its side of the terminal closes.
  run.exitCode = session.Finish();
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
