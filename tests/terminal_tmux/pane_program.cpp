/*
 * Runs a program in a tmux pane through a generated shell script and follows it from outside by
 * files in the pane's folder: its pid, exit code, terminal settings and trace. The constructor
 * writes the script and gives the pane one command line, whose shell fills the files in a fixed
 * order. The Await methods poll those files, while the trace is read piecemeal into whole lines
 * that the event and key lookups search. PaneShows stands apart: it captures the pane until it
 * agrees with a screen model or patience runs out.
 */
#include "tests/terminal_tmux/pane_program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/support/wait_for.h"

namespace tmux {
namespace {

// Generous: ctest runs many panes at once.
constexpr auto EventPatience = std::chrono::seconds(30);
constexpr auto ScreenPatience = std::chrono::seconds(5);
constexpr auto PollInterval = std::chrono::milliseconds(5);

// Single-quotes text for sh. A quote inside closes the string, adds an escaped quote and opens it
// again: it's becomes 'it'\''s'.
std::string Quote(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The shell creates a redirected file before the command writes to it, so a file counts as
// complete only once it ends in a newline.
bool HasWholeLine(const std::string& text) { return !text.empty() && text.back() == '\n'; }

std::string DescribeCell(const PaneCell& cell) {
  std::ostringstream out;
  out << "'" << cell.glyph << "' fg " << cell.foreground << " bg " << cell.background;
  if (cell.bold) out << " bold";
  if (cell.blink) out << " blink";
  if (cell.rgb) out << " rgb";
  return out.str();
}

// What differs between the pane and the model, empty when nothing.
std::string Differences(const PaneGrid& grid, const scenario::Screen& expected, bool truecolor, bool erased_tails) {
  std::ostringstream out;
  int shown = 0;
  // Counts every difference but prints the first 12 only; the total feeds the "more cells" line at
  // the end.
  auto note = [&](int column, int row, const std::string& want, const PaneCell& got) {
    if (++shown <= 12)
      out << "  (" << column << "," << row << ") want " << want << ", pane " << DescribeCell(got) << "\n";
  };
  // A model of fewer rows (the pane scrolled at the end) leaves the rest blank.
  const int model_rows = static_cast<int>(expected.text.size());
  for (int row = 1; row <= grid.rows; ++row) {
    std::vector<std::string> glyphs = row <= model_rows
                                          ? scenario::Glyphs(expected.text.at(static_cast<size_t>(row - 1)))
                                          : std::vector<std::string>();
    for (int column = 1; column <= grid.columns; ++column) {
      const PaneCell& got = grid.At(column, row);
      if (row > model_rows || column > 80) {
        // Beside and below the screen of a larger pane: nothing of the program's.
        if (got.glyph != " " || got.background != Default) note(column, row, "the pane's own blank", got);
        continue;
      }
      // Attribute 0x9F, for example, splits into foreground 15, background 1 and blink: the top
      // bit is blink, not a bright background.
      uint8_t attribute = expected.Attribute(column, row);
      int foreground = attribute & 15;
      int background = (attribute >> 4) & 7;
      bool blink = (attribute & 0x80) != 0;
      const std::string& glyph = glyphs.at(static_cast<size_t>(column - 1));
      // With erased_tails, a blank in the pane's default background passes where the model has a
      // coloured one, but only if the model's row is blank from here through column 80. A blank
      // with text further right must still match.
      if (erased_tails && glyph == " " && got.glyph == " " && got.background == Default) {
        bool tail = true;
        for (int k = column; k <= 80 && tail; ++k) tail = glyphs.at(static_cast<size_t>(k - 1)) == " ";
        if (tail) continue;
      }
      // A blank shows its background only; the rest of a blank's colours cannot be seen.
      bool differs = glyph == " "
                         ? got.glyph != glyph || got.background != background
                         : got.glyph != glyph || got.foreground != foreground || got.background != background ||
                               got.blink != blink || got.bold || got.rgb != truecolor;
      if (differs) {
        std::ostringstream want;
        want << "'" << glyph << "' fg " << foreground << " bg " << background << (blink ? " blink" : "")
             << (truecolor ? " rgb" : "");
        note(column, row, want.str(), got);
      }
    }
  }
  if (shown > 12) out << "  ... " << shown - 12 << " more cells\n";
  if (grid.cursorColumn != expected.cursorColumn || grid.cursorRow != expected.cursorRow || !grid.cursorVisible) {
    out << "  cursor: want (" << expected.cursorColumn << "," << expected.cursorRow << ") shown, pane ("
        << grid.cursorColumn << "," << grid.cursorRow << ")" << (grid.cursorVisible ? " shown" : " hidden") << "\n";
  }
  return out.str();
}

}  // namespace

PaneProgram::PaneProgram(Pane& pane, const Launch& launch) : pane_(pane), program_(launch.program) {
  const std::string& dir = pane.folder();
  trace_path_ = dir + "/trace.jsonl";
  std::string script = "#!/bin/sh\n" + launch.prelude + "\n";
  script += "cd " + Quote(launch.cwd) + " || exit 126\n";
  // As a child, the program leaves the script's shell alive as its parent; otherwise exec puts it
  // in that shell's place.
  script += launch.asChild ? "" : "exec ";
  // The inner sh writes its own pid to the path passed as $0, then execs env, which execs the
  // program. Exec keeps the pid, so the file names the program itself and not a shell around it.
  script += "sh -c 'echo $$ > \"$0\"; exec \"$@\"' " + Quote(dir + "/pid") + " env HERO_CONSOLE=terminal " +
            Quote("HERO_TRACE=" + trace_path_);
  // Appended piece by piece: GCC 12 at -O3 sees an overlap in " " + string that is not there.
  for (const auto& [name, value] : launch.env) {
    script += ' ';
    script += Quote(name + "=" + value);
  }
  script += ' ';
  script += Quote(launch.program);
  script += '\n';
  scenario::WriteFile(dir + "/launch", script);
  chmod((dir + "/launch").c_str(), 0755);
  // The order matters: $? must be read right after ./launch, and `after` is written last, so a
  // whole line in it means that rc is complete too.
  std::string line = "stty -g > before; ./launch; echo $? > rc; stty -g > after";
  // Catches a line of input that reaches the shell once the program is gone. It runs after `after`
  // is written, so AwaitEnd does not wait for it.
  if (launch.readAfter) line += "; IFS= read -r line; echo \"$line\" > leak";
  pane.Line(line);
}

PaneProgram::~PaneProgram() {
  // Closing the pane hangs its terminal up, which ends a program that still
  // reads it; one that does not would be left behind.
  std::string pid = File("pid");
  // Nothing to kill when no pid was written or the shell has already gone past the program.
  if (!HasWholeLine(pid) || HasWholeLine(File("after"))) return;
  // The pid may since belong to another process, so it is killed only if its executable is still
  // the launched program. The link in /proc holds a resolved path, hence canonical on the other
  // side.
  std::error_code error;
  std::filesystem::path running =
      std::filesystem::read_symlink("/proc/" + pid.substr(0, pid.size() - 1) + "/exe", error);
  if (!error && running == std::filesystem::canonical(program_, error)) kill(std::stoi(pid), SIGKILL);
}

std::string PaneProgram::File(const std::string& name) const { return scenario::ReadFile(pane_.folder() + "/" + name); }

// Goes on from trace_offset_, so repeated polls read only what was added. A trace file that cannot
// be opened yet leaves everything as it was.
void PaneProgram::ReadTrace() {
  int fd = open(trace_path_.c_str(), O_RDONLY);
  if (fd < 0) return;
  char buffer[65536];
  for (;;) {
    ssize_t n = pread(fd, buffer, sizeof buffer, trace_offset_);
    if (n <= 0) break;
    trace_offset_ += n;
    partial_.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  // A poll can catch a line half written. Only text up to the last newline moves to trace_; the
  // rest waits in partial_ for the next call.
  size_t end = partial_.rfind('\n');
  if (end == std::string::npos) return;
  trace_.append(partial_, 0, end + 1);
  partial_.erase(0, end + 1);
}

// Counts a mark only at the start of a line, so the same characters within an event are not taken
// for another one. The mark's closing quote keeps "key" from matching a longer name.
int PaneProgram::Count(const std::string& event) const {
  std::string mark = "{\"event\":\"" + event + "\"";
  int n = 0;
  for (size_t at = trace_.find(mark); at != std::string::npos; at = trace_.find(mark, at + 1))
    if (at == 0 || trace_[at - 1] == '\n') ++n;
  return n;
}

::testing::AssertionResult PaneProgram::AwaitEvent(const std::string& event, int count) {
  bool ended = false;
  scenario::WaitFor(
      [&] {
        ReadTrace();
        if (Count(event) >= count) return true;
        // Stops early once the program is over, since no further events can come, and lets the
        // failure message tell an end from a timeout.
        ended = HasWholeLine(File("after"));
        return ended;
      },
      EventPatience, PollInterval);
  // The program's end may come with the last of its trace.
  ReadTrace();
  if (Count(event) >= count) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (ended ? "the program ended" : "timed out") << " with " << Count(event)
                                       << " \"" << event << "\" events in its trace, waiting for " << count
                                       << "; the pane shows:\n"
                                       << pane_.Capture().Text();
}

::testing::AssertionResult PaneProgram::AwaitFile(const std::string& name) {
  if (scenario::WaitFor([&] { return HasWholeLine(File(name)); }, EventPatience, PollInterval))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no " << name << " from the shell; the pane shows:\n"
                                       << pane_.Capture().Text();
}

::testing::AssertionResult PaneProgram::AwaitEnd() { return AwaitFile("after"); }

// -1 when rc is empty. Call it after AwaitEnd, which waits for the file written after rc.
int PaneProgram::ExitCode() const {
  std::string rc = File("rc");
  return rc.empty() ? -1 : std::stoi(rc);
}

std::string PaneProgram::SettingsBefore() const { return File("before"); }
std::string PaneProgram::SettingsAfter() const { return File("after"); }

std::string PaneProgram::Leaked() const {
  std::string line = File("leak");
  if (HasWholeLine(line)) line.pop_back();
  return line;
}

// Blocks until the pid file has its whole line; -1 if that never comes.
pid_t PaneProgram::Pid() {
  if (!AwaitFile("pid")) return -1;
  return static_cast<pid_t>(std::stol(File("pid")));
}

std::vector<int> PaneProgram::Keys() {
  ReadTrace();
  std::vector<int> keys;
  // Relies on code directly following event in the trace line. Four characters are cut out and
  // stoi stops at the first non-digit, so "13}" gives 13.
  const std::string mark = "{\"event\":\"key\",\"code\":";
  for (size_t at = trace_.find(mark); at != std::string::npos; at = trace_.find(mark, at + 1))
    keys.push_back(std::stoi(trace_.substr(at + mark.size(), 4)));
  return keys;
}

::testing::AssertionResult PaneShows(Pane& pane, const scenario::Screen& expected, bool truecolor, bool erasedTails) {
  // Both live outside the lambda so that a failure reports the last capture compared, not a newer
  // one.
  PaneGrid grid;
  std::string differences;
  if (scenario::WaitFor(
          [&] {
            grid = pane.Capture();
            differences = Differences(grid, expected, truecolor, erasedTails);
            return differences.empty();
          },
          ScreenPatience, PollInterval))
    return ::testing::AssertionSuccess();
  std::string want;
  for (int row = 1; row <= 25; ++row) want += expected.Row(row) + "\n";
  return ::testing::AssertionFailure() << "the pane differs from the screen model:\n"
                                       << differences << "model:\n"
                                       << want << "pane:\n"
                                       << grid.Text();
}

}  // namespace tmux
