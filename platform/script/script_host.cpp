// The script console: keys are bytes on standard input, time is virtual
// unless HERO_REALTIME=1, and the final screen goes to standard output.
#include "platform/script/script_host.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/screen.h"
#include "platform/base/clock.h"
#include "platform/base/cp437.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/write_all.h"

namespace {

// HERO_SCREEN_ATTR: two hex digits; anything else leaves the default.
uint8_t StartAttribute() { return static_cast<uint8_t>(HostEnv().screen_attribute); }

// HERO_CURSOR: "column,row" within the screen; anything else gives 1,1.
void StartCursor(int& column, int& row) {
  const HostEnvironment& settings = HostEnv();
  bool fits = settings.cursor_column >= 1 && settings.cursor_column <= ScreenColumns && settings.cursor_row >= 1 &&
              settings.cursor_row <= ScreenRows;
  column = fits ? settings.cursor_column : 1;
  row = fits ? settings.cursor_row : 1;
}

// What NextByte gives beside a byte.
constexpr int InputEnded = -1;
constexpr int SignalArrived = -2;

class Script final : public Host {
 public:
  bool Start() override {
    realtime_ = HostEnv().time == TimeChoice::Real;
    LayStartScreen(StartAttribute());
    StartCursor(Screen.cursorColumn, Screen.cursorRow);
    return true;
  }

  void Flush() override {}

  int NextKeyCode() override {
    if (pending_scan_ >= 0) {
      int scan = pending_scan_;
      pending_scan_ = -1;
      return scan;
    }
    if (!zero_read_) {
      int c = NextByte();
      if (c == SignalArrived) return HostKeySignal;
      if (c != 0) return c == InputEnded ? HostKeyBreak : c;
      zero_read_ = true;
    }
    int scan = NextByte();
    if (scan == SignalArrived) return HostKeySignal;
    zero_read_ = false;
    if (scan == 0 || scan == InputEnded) return HostKeyBreak;  // 0, 0 is Ctrl-Break; so is input ending after a 0
    pending_scan_ = scan;
    return 0;
  }

  void DiscardKeys() override {
    pending_scan_ = -1;
    zero_read_ = false;
    start_ = end_ = 0;
  }

  PauseEnd PauseUntil(int64_t deadline_ms) override {
    // Virtual time still gives signals their chance.
    int left_ms = 0;
    if (realtime_) left_ms = static_cast<int>(std::max<int64_t>(0, deadline_ms - MonotonicMs()));
    for (;;) {
      WaitResult waited = WaitReadable(-1, left_ms);
      if (waited == WaitResult::Signal) return PauseEnd::Signal;
      if (!realtime_ || MonotonicMs() >= deadline_ms) return PauseEnd::Elapsed;
      left_ms = static_cast<int>(deadline_ms - MonotonicMs());
    }
  }

  void Finish(int, bool) override {
    std::string out;
    for (const auto& row : Screen.cells) {
      std::string line;
      for (const TextCell& cell : row) AppendGlyphUtf8(line, cell.ch);
      line.erase(line.find_last_not_of(' ') + 1);
      out += line;
      out += '\n';
    }
    // A reader that went away takes the screen with it; the ending goes on.
    WriteAllUnlessEnded(STDOUT_FILENO, out);
  }

 private:
  // The next byte of standard input, InputEnded at its end (or when it
  // cannot be read at all), SignalArrived when a signal cut the wait short.
  int NextByte() {
    while (start_ == end_) {
      WaitResult waited = WaitReadable(STDIN_FILENO, -1);
      if (waited == WaitResult::Signal) return SignalArrived;
      if (waited == WaitResult::Unreadable) return InputEnded;
      ssize_t n = read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return InputEnded;
      start_ = 0;
      end_ = static_cast<int>(n);
    }
    return buffer_[start_++];
  }

  bool realtime_ = false;
  int pending_scan_ = -1;
  bool zero_read_ = false;  // a 0 came; its scan code has not yet
  unsigned char buffer_[512];
  int start_ = 0, end_ = 0;
};

}  // namespace

Host& ScriptHost() {
  static Script host;
  return host;
}
