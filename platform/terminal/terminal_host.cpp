// The console in a real terminal: raw keys through termios, the screen
// model painted in escape sequences, the terminal given back as it was on
// every way out. The screen stays when the program ends.
#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "kit/screen.h"
#include "platform/base/clock.h"
#include "platform/base/cp437.h"
#include "platform/base/host_environment.h"
#include "platform/base/signals.h"
#include "platform/base/write_all.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/screen_writes.h"
#include "platform/terminal/terminal_caps.h"
#include "platform/terminal/terminal_mode.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_render.h"

namespace {

constexpr int InputFd = STDIN_FILENO;
constexpr int OutputFd = STDOUT_FILENO;
constexpr uint8_t StartAttribute = 0x07;
constexpr int CursorReportWaitMs = 150;
// Once a write was cut short, a terminal that takes nothing for this long
// is taken to have stopped reading: the program ends without it.
constexpr int StalledTerminalMs = 1000;

// ESCDELAY, in milliseconds as curses reads it, sets how long a lone ESC waits.
int EscapeDelayMs() { return HostEnv().escape_delay_ms; }

ColourMode ColourModeFromEnvironment() { return HostEnv().true_colour ? ColourMode::Vga24Bit : ColourMode::Standard16; }

// The terminal on standard output opened once more, non-blocking, so a
// write waits for room in a wait that lets the signals through without the
// shell's own descriptor changing. Standard output itself where the
// terminal cannot be opened again (another user's).
int OpenOutput() {
  int fd = ReopenStandardOutput();
  if (fd >= 0 && isatty(fd)) return fd;
  if (fd >= 0) close(fd);
  return OutputFd;
}

// The terminal on standard input opened once more, non-blocking: Ctrl-C
// (and the like) empties the terminal's input between the wait that saw a
// key and the read, and a blocking read would then wait, with the signals
// held off, for a key that may never come.
int OpenInput() {
  int fd = ReopenStandardInput();
  if (fd >= 0 && isatty(fd)) return fd;
  if (fd >= 0) close(fd);
  return InputFd;
}

class Terminal final : public Host {
 public:
  bool Start() override {
    // No entry: the ECMA-48 sequences (the program was let through on them).
    TerminalCaps caps;
    LoadTerminalCaps(nullptr, caps);
    renderer_ = TerminalRenderer(ColourModeFromEnvironment(), std::move(caps));
    escape_delay_ms_ = EscapeDelayMs();
    output_fd_ = OpenOutput();
    input_fd_ = OpenInput();
    EnterRawMode(InputFd);
    started_ = true;

    LayStartScreen(StartAttribute);
    ForgetWrites();
    MeasureSize();
    PlaceAtTerminalCursor();
    return true;
  }

  void Flush() override {
    if (!started_) return;
    if (!fits_) {
      // The notice waits for the program to wait: a run that only writes a
      // line and ends leaves that line, not the notice (see Finish).
      start_row_ = std::max(1, start_row_ - Writes.scrolledRows);
      renderer_.Absorb(Writes);
      return;
    }
    std::string out;
    renderer_.Render(Screen, Writes, out);
    if (bell_) out += '\a';
    bell_ = false;
    WriteAll(out);
  }

  // Rung with the next flush, so it sounds when the text that rang it shows.
  void Bell() override { bell_ = true; }

  int NextKeyCode() override {
    ShowNoticeIfSmall();
    for (;;) {
      int code = keys_.TakeCode();
      if (code >= 0) return code;
      int timeout_ms = -1;
      if (keys_.Unfinished()) {
        timeout_ms = static_cast<int>(last_input_ms_ + escape_delay_ms_ - MonotonicMs());
        if (timeout_ms <= 0) {
          keys_.Expire();
          continue;
        }
      } else if (input_closed_) {
        return HostKeyBreak;  // the terminal is gone: no key will ever come
      }
      WaitResult waited = WaitReadable(input_closed_ ? -1 : input_fd_, timeout_ms);
      if (waited == WaitResult::Signal) return HostKeySignal;
      TakeInput(waited);
    }
  }

  void DiscardKeys() override { keys_.Discard(); }

  PauseEnd PauseUntil(int64_t deadline_ms) override {
    ShowNoticeIfSmall();
    // Keys typed during the pause go into the buffer, as on the PC.
    for (;;) {
      int64_t remaining_ms = deadline_ms - MonotonicMs();
      if (remaining_ms <= 0) return PauseEnd::Elapsed;
      WaitResult waited = WaitReadable(input_closed_ ? -1 : input_fd_, static_cast<int>(remaining_ms));
      if (waited == WaitResult::Signal) return PauseEnd::Signal;
      TakeInput(waited);
    }
  }

  void Finish(int /*exit_code*/, bool cut_short) override {
    if (!started_) return;
    finishing_ = true;
    Flush();
    std::string out;
    // Ended by a signal (SIGTERM, SIGHUP, SIGQUIT and the like) or Ctrl-C:
    // the screen may hold a dialog anywhere, so the shell goes on below it all.
    if (!fits_) {
      LeaveAsLines(out);
    } else if (cut_short) {
      // Ctrl-C (and Ctrl-\) make the terminal drop the output it has not
      // shown yet: its cursor is then not where the renderer put it, so
      // the way below goes by an absolute address.
      renderer_.Forget();
      renderer_.LeaveBelow(Screen, out);
    } else {
      // The console's cursor as the program left it, then, when that is
      // not at a line's start, a line end so the shell starts on its own line.
      renderer_.Leave(Screen, out);
      if (Screen.cursorColumn != 1) out += "\r\n";
    }
    WriteAll(out);
    // Not TCSAFLUSH, which would wait for a terminal that stopped reading
    // with the signals held off; the output settings stay as they were.
    LeaveRawMode(TCSANOW);
    // Keys typed ahead and never read must not reach the shell.
    DropTypedAhead(InputFd);
    if (output_fd_ != OutputFd) close(output_fd_);
    output_fd_ = OutputFd;
    if (input_fd_ != InputFd) close(input_fd_);
    input_fd_ = InputFd;
    started_ = false;
  }

  void Resized() override {
    if (!started_) return;
    MeasureSize();
    if (!fits_) {
      ShowNotice();
      renderer_.Forget();
      return;
    }
    std::string out;
    // Once the whole screen was drawn the terminal beside it is cleared, as
    // at start; before, only the cells written are painted again.
    if (renderer_.FullScreenDrawn() || notice_shown_) {
      renderer_.Clear(out);
    } else {
      renderer_.Forget();
    }
    notice_shown_ = false;
    renderer_.Render(Screen, Writes, out);
    WriteAll(out);
  }

  void Suspend() override {
    if (!started_) {
      StopSelf(SIGTSTP);
      return;
    }
    // Below the screen, so the shell's word about the stopped job keeps off it.
    std::string out;
    renderer_.Restore(out, 1, ScreenRows);
    out += "\r\n";
    WriteAll(out);
    LeaveRawMode(TCSANOW);
    StopSelf(SIGTSTP);
    // Continued: the settings may have changed while stopped; take them anew.
    EnterRawMode(InputFd);
    Resized();
  }

 private:
  // Waits for room with the signals let through: a signal that ends the
  // program, or Ctrl-C, cuts the write short, and what the terminal shows
  // is then unknown, to be painted anew. After such a cut, and once the
  // program is ending, a terminal that takes nothing for a while gets no
  // more; a terminal that went away takes nothing more either.
  void WriteAll(std::string_view bytes) {
    if (stopped_reading_) return;
    bool wary = cut_ || finishing_;
    if (WriteAllUnlessEnded(output_fd_, bytes, wary ? StalledTerminalMs : -1)) return;
    if (wary) stopped_reading_ = true;
    cut_ = true;
    renderer_.Forget();
  }

  void MeasureSize() {
    winsize size = {};
    // A size the terminal does not tell is taken to be large enough.
    fits_ = ioctl(OutputFd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0 ||
            (size.ws_col >= ScreenColumns && size.ws_row >= ScreenRows);
    width_ = size.ws_col;
    height_ = size.ws_row;
    renderer_.SetSize(width_, height_);
  }

  void ShowNoticeIfSmall() {
    if (!fits_ && !notice_shown_) ShowNotice();
  }

  // A terminal too small for the screen is left with the screen's text as
  // plain lines: from where the output began, or, once the notice covered
  // the terminal, from the screen's first written row.
  void LeaveAsLines(std::string& out) {
    out = "\x1b[0m";
    int first = start_row_;
    bool ended_in_text = false;
    if (notice_shown_) {
      out += renderer_.caps().clear;
      for (first = 1; first < Screen.cursorRow && !RowWritten(first); ++first) {
      }
    }
    for (int row = first; row <= Screen.cursorRow; ++row) {
      if (row > first) out += "\r\n";
      int from = (row == first && !notice_shown_) ? start_column_ : 1;
      int last = ScreenColumns;
      while (last >= from && (!renderer_.EverWritten(last, row) || Screen.cells[row - 1][last - 1].ch == ' ')) --last;
      for (int column = from; column <= last; ++column) {
        AppendGlyphUtf8(out, renderer_.EverWritten(column, row) ? Screen.cells[row - 1][column - 1].ch : ' ');
      }
      ended_in_text = last >= from;
    }
    if (ended_in_text) out += "\r\n";
    out += renderer_.caps().show_cursor;
  }

  bool RowWritten(int row) const {
    for (int column = 1; column <= ScreenColumns; ++column) {
      if (renderer_.EverWritten(column, row)) return true;
    }
    return false;
  }

  // While the notice shows, nothing typed reaches the program: the user
  // cannot see what it would answer.
  void ShowNotice() {
    WriteAll(SizeNotice(width_, height_, renderer_.caps()));
    notice_shown_ = true;
    keys_.Discard();
  }

  // Asks the terminal where its cursor is, so that output without a clear
  // screen goes on below what the terminal showed, as in a line-mode
  // program. Bytes that are not the answer are keys typed ahead.
  void PlaceAtTerminalCursor() {
    WriteAll("\x1b[6n");
    std::string input;
    int row = 0;
    int column = 0;
    bool answered = false;
    int64_t deadline = MonotonicMs() + CursorReportWaitMs;
    while (!(answered = TakeCursorReport(input, row, column))) {
      int64_t remaining_ms = deadline - MonotonicMs();
      if (remaining_ms <= 0 || input_closed_) break;
      // A signal here waits for the program's first wait to be acted on.
      WaitResult waited = WaitReadable(input_fd_, static_cast<int>(remaining_ms));
      if (waited == WaitResult::Unreadable) input_closed_ = true;
      if (waited == WaitResult::Readable && !ReadBytes(input)) break;
    }
    if (!input.empty()) {
      keys_.Feed(input);
      last_input_ms_ = MonotonicMs();
    }
    // A reply that comes later must not turn into a key (ESC [ 1 ; 5 R is F3).
    report_pending_ = !answered;
    if (!answered || row < 1 || column < 1 || column > ScreenColumns) return;
    if (row > ScreenRows) {
      // Below the screen's rows of a taller terminal: scroll the terminal
      // so that the cursor's row is the last of the 80x25 at its top left.
      if (!fits_) return;
      std::string out;
      renderer_.RaiseRow(out, row);
      WriteAll(out);
      row = ScreenRows;
    }
    Screen.cursorColumn = column;
    Screen.cursorRow = row;
    start_column_ = column;
    start_row_ = row;
  }

  // Appends what the terminal sent; false once it has no more to send.
  bool ReadBytes(std::string& into) {
    char buffer[256];
    ssize_t n = read(input_fd_, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      return true;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    input_closed_ = true;
    return false;
  }

  void TakeInput(WaitResult waited) {
    if (waited == WaitResult::Unreadable) input_closed_ = true;
    if (waited == WaitResult::Readable) ReadInput();
  }

  void ReadInput() {
    std::string input;
    ReadBytes(input);
    int row = 0;
    int column = 0;
    if (report_pending_ && TakeCursorReport(input, row, column)) report_pending_ = false;
    if (!fits_) return;  // typed at the size notice
    if (input.empty()) return;
    keys_.Feed(input);
    last_input_ms_ = MonotonicMs();
  }

  TerminalRenderer renderer_;
  KeyDecoder keys_;
  bool started_ = false;
  bool bell_ = false;
  bool fits_ = true;
  bool notice_shown_ = false;
  bool report_pending_ = false;  // the cursor query went unanswered so far
  bool input_closed_ = false;
  bool cut_ = false;              // a write was cut short
  bool finishing_ = false;        // the program is on its way out
  bool stopped_reading_ = false;  // the terminal took nothing for StalledTerminalMs
  int output_fd_ = OutputFd;
  int input_fd_ = InputFd;
  int start_row_ = 1;  // where the cursor stood at start, moved up as the screen scrolls
  int start_column_ = 1;
  int width_ = 0;
  int height_ = 0;
  int escape_delay_ms_ = HostEnvironment().escape_delay_ms;
  int64_t last_input_ms_ = 0;
};

}  // namespace

Host& TerminalHost() {
  static Terminal terminal;
  return terminal;
}
