/*
 * Runs a program on a pseudo-terminal of 80 by 25 and types to it in step with the trace it
 * writes. Output is read only to keep the terminal drained, to count its bytes and to answer the
 * cursor query; the progress of the program is taken from the trace file. Each wait therefore
 * alternates between scanning the trace and pumping the terminal. Finish comes last, since it
 * reaps the child.
 */
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_table.h"

namespace {

constexpr int64_t Patience_ns = 30'000'000'000;
constexpr std::string_view CursorQuery = "\x1b[6n";

}  // namespace

PtySession::PtySession(const std::string& program, const std::string& cwd,
                       const std::vector<std::pair<std::string, std::string>>& env, const std::string& trace_path,
                       const std::vector<std::string>& arguments)
    : trace_path_(trace_path) {
  static int sessions = 0;
  number_ = ++sessions;
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers are taken once args is complete, because a vector that grows moves its strings.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  winsize size = {};
  size.ws_row = 25;
  size.ws_col = 80;
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) return;
  // Otherwise the program would inherit the master side of its own terminal across the exec.
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  pid_ = fork();
  if (pid_ == 0) {
    // Makes the slave the controlling terminal and standard input, output and error of the child.
    login_tty(slave);
    if (chdir(cwd.c_str()) != 0) _exit(126);
    for (const char* name :
         {"HERO_CONSOLE", "HERO_TRACE", "HERO_REALTIME", "COLORTERM", "HERO_SCREEN_ATTR", "HERO_CURSOR"})
      unsetenv(name);
    setenv("TERM", "xterm-256color", 1);
    if (!trace_path.empty()) setenv("HERO_TRACE", trace_path.c_str(), 1);
    // Set last, so the caller's values win over the TERM above and may bring back names just
    // removed.
    for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // While the parent held the slave open, reading the master would not report that the program had
  // closed its side, and Pump would not return false.
  close(slave);
}

PtySession::~PtySession() {
  // After Finish the pid is reaped and may belong to another process, so it must not be signalled
  // again.
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) close(master_);
}

bool PtySession::Pump(int timeout_ms) {
  pollfd pfd = {master_, POLLIN, 0};
  // A time-out also gives true: it means no output yet, not the end.
  if (poll(&pfd, 1, timeout_ms) <= 0) return true;
  char buffer[65536];
  ssize_t n = read(master_, buffer, sizeof buffer);
  if (n <= 0) return false;  // EIO: the program's side of the terminal is closed
  bytes_ += n;
  if (const char* dump = std::getenv("HERO_BENCH_DUMP")) {
    // For a look at the bytes themselves: appended to that file.
    std::string path = std::string(dump) + "." + std::to_string(number_);
    if (FILE* out = std::fopen(path.c_str(), "a")) {
      std::fwrite(buffer, 1, static_cast<size_t>(n), out);
      std::fclose(out);
    }
  }
  output_tail_.append(buffer, static_cast<size_t>(n));
  // The program asks where the cursor is at start: at the top left.
  for (size_t at; (at = output_tail_.find(CursorQuery)) != std::string::npos;) {
    output_tail_.erase(0, at + CursorQuery.size());
    Send("\x1b[1;1R");
  }
  // A query may be split between two reads, "\x1b[" in one and "6n" in the next. Keeping the last
  // 4 bytes is enough to join them, and the tail stays small.
  if (output_tail_.size() > CursorQuery.size()) output_tail_.erase(0, output_tail_.size() - CursorQuery.size());
  return true;
}

void PtySession::Send(const std::string& bytes) {
  if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) std::perror("pty write");
}

// Counts the read and key events of the lines the trace has gained since
// the last look; a line not yet complete waits for the next.
void PtySession::ScanTrace() {
  FILE* file = std::fopen(trace_path_.c_str(), "r");
  if (!file) return;
  std::fseek(file, trace_offset_, SEEK_SET);
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    trace_offset_ += static_cast<long>(n);
    trace_tail_.append(buffer, n);
  }
  std::fclose(file);
  size_t line_start = 0;
  for (size_t end; (end = trace_tail_.find('\n', line_start)) != std::string::npos; line_start = end + 1) {
    // The lengths 15 and 14 are those of the literals and must change with them.
    if (trace_tail_.compare(line_start, 15, "{\"event\":\"read\"") == 0) ++reads_;
    if (trace_tail_.compare(line_start, 14, "{\"event\":\"key\"") == 0) ++keys_;
  }
  trace_tail_.erase(0, line_start);
}

bool PtySession::AwaitRead(int count) {
  int64_t started = NowNs();
  for (;;) {
    ScanTrace();
    if (reads_ >= count) return true;
    // Pumping while waiting keeps the program from blocking on a full terminal and answers its
    // cursor query; its 1 ms time-out paces the loop.
    if (!Pump(1) || NowNs() - started > Patience_ns) return false;
  }
}

bool PtySession::Type(char key) {
  // For the third key typed_ is 2, so three read events must be traced before it is sent, and
  // three key events before Type returns.
  if (!AwaitRead(typed_ + 1)) return false;
  Send(std::string(1, key));
  ++typed_;
  int64_t started = NowNs();
  for (;;) {
    ScanTrace();
    if (keys_ >= typed_) return true;
    if (!Pump(1) || NowNs() - started > Patience_ns) return false;
  }
}

int PtySession::Finish() {
  int64_t started = NowNs();
  while (Pump(100)) {
    if (NowNs() - started > Patience_ns) break;
  }
  int status = 0;
  waitpid(pid_, &status, 0);
  ended_ = true;
  // An exit code is passed on as it is, 127 if the exec failed; death by signal 9 gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
