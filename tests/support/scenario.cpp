#include "tests/support/scenario.h"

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
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/program/trace_reader.h"
#include "tests/support/spawn.h"
#include "tests/support/wait_for.h"

namespace scenario {
namespace {

// The screen with its cells in the trace's own hex, four digits a cell.
Screen ScreenFrom(const TracedScreen& traced) {
  constexpr char Digits[] = "0123456789ABCDEF";
  Screen s;
  s.text.assign(traced.text.begin(), traced.text.end());
  for (const auto& row : traced.cells) {
    std::string hex;
    for (const TextCell& cell : row)
      for (uint8_t byte : {cell.ch, cell.attribute}) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 15];
      }
    s.cells.push_back(hex);
  }
  s.cursorColumn = traced.cursorColumn;
  s.cursorRow = traced.cursorRow;
  s.foreground = traced.foreground;
  s.background = traced.background;
  return s;
}

// An event of the trace, read by the one trace reader; a line that begins
// as an event but is none fails the run's test.
Event EventFrom(const std::string& line) {
  TraceEvent traced;
  if (!ParseTraceEvent(line, traced)) throw std::runtime_error("trace: not an event: " + line.substr(0, 200));
  Event e;
  e.event = traced.event;
  e.code = traced.code;
  e.hz = traced.hz;
  e.ms = traced.ms;
  if (traced.screen) e.screen = ScreenFrom(*traced.screen);
  return e;
}

int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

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

std::vector<std::string> Glyphs(const std::string& row) {
  std::vector<std::string> out;
  for (size_t i = 0; i < row.size();) {
    unsigned char c = static_cast<unsigned char>(row[i]);
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(row.substr(i, n));
    i += n;
  }
  return out;
}

uint8_t Screen::Char(int column, int row) const {
  const std::string& r = cells.at(row - 1);
  size_t at = static_cast<size_t>(column - 1) * 4;
  return static_cast<uint8_t>(HexValue(r.at(at)) * 16 + HexValue(r.at(at + 1)));
}

uint8_t Screen::Attribute(int column, int row) const {
  const std::string& r = cells.at(row - 1);
  size_t at = static_cast<size_t>(column - 1) * 4 + 2;
  return static_cast<uint8_t>(HexValue(r.at(at)) * 16 + HexValue(r.at(at + 1)));
}

std::string Screen::Row(int row) const {
  std::string r = text.at(row - 1);
  r.erase(r.find_last_not_of(' ') + 1);
  return r;
}

std::string Screen::Text(int column, int row, int count) const {
  std::vector<std::string> glyphs = Glyphs(text.at(row - 1));
  std::string out;
  for (int i = column - 1; i < column - 1 + count && i < static_cast<int>(glyphs.size()); ++i) out += glyphs[i];
  return out;
}

std::vector<Screen> Run::ReadScreens() const {
  std::vector<Screen> found;
  for (const Event& e : trace)
    if (e.event == "read" && e.screen) found.push_back(*e.screen);
  return found;
}

const Screen& Run::FinalScreen() const {
  for (auto it = trace.rbegin(); it != trace.rend(); ++it)
    if (it->event == "exit" && it->screen) return *it->screen;
  throw std::runtime_error("trace has no exit event; stderr: " + err);
}

std::vector<int> Run::Keys() const {
  std::vector<int> found;
  for (const Event& e : trace)
    if (e.event == "key") found.push_back(e.code);
  return found;
}

std::vector<std::string> Run::Sounds() const {
  std::vector<std::string> found;
  for (const Event& e : trace) {
    if (e.event == "tone") found.push_back("tone " + std::to_string(e.hz));
    if (e.event == "silence") found.push_back("silence");
    if (e.event == "pause") found.push_back("pause " + std::to_string(e.ms));
  }
  return found;
}

int Run::Count(const std::string& event) const {
  int n = 0;
  for (const Event& e : trace) n += e.event == event;
  return n;
}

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
  std::istringstream in(trace);
  std::string line;
  // A line without its end was cut off by a SIGKILL: no event either.
  while (std::getline(in, line))
    if (line.rfind("{\"event\":", 0) != 0 || in.eof()) {
      if (!line.empty()) run.strayTraceLines.push_back(line);
    } else {
      run.trace.push_back(EventFrom(line));
    }
  return run;
}

std::string Ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }
std::string Break() { return std::string(2, '\0'); }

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

std::string ReadFile(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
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

void WriteFile(const std::string& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace scenario
