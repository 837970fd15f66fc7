// The script console: keys are bytes on standard input, time is virtual
// unless HERO_REALTIME=1, and the final screen goes to standard output.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "kit/console_host.h"
#include "kit/screen.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/signals.h"

namespace {

constexpr uint8_t DefaultScreenAttribute = 0x07;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// HERO_SCREEN_ATTR: two hex digits; anything else leaves the default.
uint8_t StartAttribute() {
  const char* text = std::getenv("HERO_SCREEN_ATTR");
  if (!text || std::strlen(text) != 2 || HexDigit(text[0]) < 0 || HexDigit(text[1]) < 0) return DefaultScreenAttribute;
  return static_cast<uint8_t>(HexDigit(text[0]) * 16 + HexDigit(text[1]));
}

// HERO_CURSOR: "column,row" within the screen; anything else gives 1,1.
void StartCursor(int& column, int& row) {
  column = 1;
  row = 1;
  const char* text = std::getenv("HERO_CURSOR");
  int c = 0, r = 0;
  char extra = 0;
  if (text && std::sscanf(text, "%d,%d%c", &c, &r, &extra) == 2 && c >= 1 && c <= ScreenColumns && r >= 1 &&
      r <= ScreenRows) {
    column = c;
    row = r;
  }
}

int64_t MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

class Script final : public Host {
 public:
  void Start() override {
    realtime_ = [] {
      const char* v = std::getenv("HERO_REALTIME");
      return v && std::strcmp(v, "1") == 0;
    }();
    uint8_t attribute = StartAttribute();
    for (auto& row : Screen.cells)
      for (TextCell& cell : row) cell = {' ', attribute};
    StartCursor(Screen.cursorColumn, Screen.cursorRow);
  }

  void Flush() override {}

  int NextKeyCode() override {
    if (pending_scan_ >= 0) {
      int scan = pending_scan_;
      pending_scan_ = -1;
      return scan;
    }
    int c = NextByte();
    if (c != 0) return c < 0 ? HostKeyBreak : c;
    int scan = NextByte();
    if (scan <= 0) return HostKeyBreak;  // 0, 0 is Ctrl-Break; so is input ending after a 0
    pending_scan_ = scan;
    return 0;
  }

  void DiscardKeys() override {
    pending_scan_ = -1;
    start_ = end_ = 0;
  }

  void Pause(int ms) override {
    if (!realtime_) {
      // Virtual time; signals still get their chance here.
      WaitReadable(-1, 0);
      ActOnSignals();
      return;
    }
    int64_t deadline = MonotonicMs() + ms;
    for (int64_t left = ms; left > 0; left = deadline - MonotonicMs()) {
      WaitReadable(-1, static_cast<int>(left));
      ActOnSignals();
    }
  }

  void Finish(int) override {
    std::string out;
    for (const auto& row : Screen.cells) {
      std::string line;
      for (const TextCell& cell : row) AppendGlyphUtf8(line, cell.ch);
      line.erase(line.find_last_not_of(' ') + 1);
      out += line;
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }

 private:
  // The next byte of standard input, -1 at its end. A Ctrl-Break noted
  // while waiting ends the wait as a break.
  int NextByte() {
    while (start_ == end_) {
      if (!WaitReadable(STDIN_FILENO, -1)) {
        ActOnSignals();
        if (HostTakeBreak()) return -2;
        continue;
      }
      ssize_t n = read(STDIN_FILENO, buffer_, sizeof buffer_);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) return -1;
      start_ = 0;
      end_ = static_cast<int>(n);
    }
    return buffer_[start_++];
  }

  bool realtime_ = false;
  int pending_scan_ = -1;
  unsigned char buffer_[512];
  int start_ = 0, end_ = 0;
};

}  // namespace

Host& ScriptHost() {
  static Script host;
  return host;
}
