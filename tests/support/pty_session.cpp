#include "tests/support/pty_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "tests/support/wait_for.h"

namespace {

constexpr std::string_view CursorQuery = "\x1b[6n";
// A wait for output polls this long at a time, then looks again.
constexpr int PumpSliceMs = 100;

}  // namespace

PtySession::PtySession(spawn::Options options, int cursor_row) : cursor_row_(cursor_row) {
  if (options.terminalColumns <= 0 || options.terminalRows <= 0) {
    options.terminalColumns = 80;
    options.terminalRows = 25;
  }
  process_ = spawn::Spawn(options);
  if (process_.terminal >= 0) reader_ = std::thread([this] { ReadTerminal(); });
}

PtySession::~PtySession() {
  stopping_ = true;
  if (reader_.joinable()) reader_.join();
}

void PtySession::ReadTerminal() {
  std::string seen;  // the output's tail, where a query may begin
  while (!stopping_) {
    pollfd pfd = {process_.terminal, POLLIN, 0};
    if (poll(&pfd, 1, PumpSliceMs) <= 0) continue;
    char buffer[65536];
    ssize_t n = read(process_.terminal, buffer, sizeof buffer);
    // EIO: the program's side of the terminal is closed.
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
    for (size_t at; (at = seen.find(CursorQuery)) != std::string::npos;) {
      seen.erase(0, at + CursorQuery.size());
      Type("\x1b[" + std::to_string(cursor_row_) + ";1R");
    }
    if (seen.size() >= CursorQuery.size()) seen.erase(0, seen.size() - CursorQuery.size() + 1);
    std::lock_guard<std::mutex> hold(lock_);
    taken_.append(buffer, static_cast<size_t>(n));
    arrived_.notify_all();
  }
  std::lock_guard<std::mutex> hold(lock_);
  closed_ = true;
  arrived_.notify_all();
}

bool PtySession::Pump(int timeout_ms) {
  if (process_.terminal < 0) return false;
  std::unique_lock<std::mutex> hold(lock_);
  arrived_.wait_for(hold, std::chrono::milliseconds(std::max(timeout_ms, 0)),
                    [&] { return !taken_.empty() || closed_; });
  // The end is told at the next call when this one brought something, so
  // it is looked at first.
  if (taken_.empty()) return !closed_;
  output_ += taken_;
  taken_.clear();
  return true;
}

bool PtySession::ReadUntil(const std::function<bool(const std::string&)>& done, int patience_ms) {
  // Pump waits in poll for the output; the program's end stops the wait too.
  scenario::WaitFor([&] { return done(output_) || !Pump(PumpSliceMs); }, std::chrono::milliseconds(patience_ms),
                    std::chrono::milliseconds(0));
  return done(output_);
}

bool PtySession::ReadUntil(std::string_view text, int patience_ms) {
  return ReadUntil([&](const std::string& out) { return out.find(text) != std::string::npos; }, patience_ms);
}

bool PtySession::Type(std::string_view bytes) {
  return process_.terminal >= 0 &&
         write(process_.terminal, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

void PtySession::Resize(int columns, int rows) {
  winsize size = {};
  size.ws_col = static_cast<unsigned short>(columns);
  size.ws_row = static_cast<unsigned short>(rows);
  ioctl(process_.terminal, TIOCSWINSZ, &size);
}

int PtySession::Finish(int patience_ms) {
  scenario::WaitFor([&] { return !Pump(std::min(patience_ms, PumpSliceMs)); }, std::chrono::milliseconds(patience_ms),
                    std::chrono::milliseconds(0));
  // One still running by then is stuck: ended, so the test fails, not hangs.
  if (!process_.TryWait()) process_.Signal(SIGKILL);
  return process_.Wait();
}
