// The Windows console as the PC's text screen. The program draws in an
// 80x25 screen buffer of its own, in the VGA's colours, that starts as a
// copy of what the console showed; only the cells that changed are
// written. Keys come from the console's input with processed input off,
// so Ctrl+C is a key (the PC's Ctrl-Break) and not an event. At the end
// the last screen is copied into the console's own buffer where the
// program found it, and the console's buffer, modes and cursor are given
// back, on every way out.
#include <windows.h>

#include <algorithm>
#include <string>

#include "kit/screen.h"
#include "platform/base/clock.h"
#include "platform/base/cp437.h"
#include "platform/base/signals.h"
#include "platform/base/tell_user.h"
#include "platform/console_windows/console_host.h"
#include "platform/console_windows/console_keys.h"
#include "platform/pc/vga_palette.h"

namespace {

constexpr SHORT Columns = ScreenColumns;
constexpr SHORT Rows = ScreenRows;
constexpr int InputFd = 0;
constexpr DWORD InputMode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;  // no processing, no quick edit
// Keys held at most, like the BIOS buffer; keys typed beyond are dropped.
constexpr int KeyCapacity = 16;

// The console as the program found it, given back on every way out.
struct Found {
  bool taken = false;
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  DWORD in_mode = 0;
  CONSOLE_SCREEN_BUFFER_INFOEX info = {};
  CONSOLE_CURSOR_INFO cursor = {};
};
Found found;

// From a fault's handler too: nothing here takes a lock of the program's.
void GiveBack() {
  if (!found.taken) return;
  SetConsoleActiveScreenBuffer(found.out);
  SetConsoleMode(found.in, found.in_mode);
  SetConsoleCursorInfo(found.out, &found.cursor);
}

// The code page 437 code drawn as c, control codes' glyphs included: what
// the console showed becomes the page the program starts on.
uint8_t CodeShown(wchar_t c) {
  if (c == 0 || c == L' ') return ' ';
  for (int code = 1; code < 256; ++code)
    if (Cp437Glyphs[code] == static_cast<char32_t>(c)) return static_cast<uint8_t>(code);
  return '?';
}

CHAR_INFO CharOf(const TextCell& cell) {
  CHAR_INFO out = {};
  out.Char.UnicodeChar = static_cast<WCHAR>(Cp437Glyphs[cell.ch]);
  out.Attributes = cell.attribute;  // the PC's attribute byte is the console's
  return out;
}

struct Key {
  ConsoleKeyKind kind;
  uint8_t ch;
  uint8_t scan;
};

class Console final : public Host {
 public:
  bool Start() override {
    found.in = GetStdHandle(STD_INPUT_HANDLE);
    found.out = GetStdHandle(STD_OUTPUT_HANDLE);
    found.info.cbSize = sizeof found.info;
    if (!GetConsoleMode(found.in, &found.in_mode) || !GetConsoleScreenBufferInfoEx(found.out, &found.info) ||
        !GetConsoleCursorInfo(found.out, &found.cursor)) {
      TellUser("the console cannot be read");
      return false;
    }
    screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) {
      TellUser("the console gives no screen buffer for the program");
      return false;
    }
    TakePage();
    SizeScreen();
    found.taken = true;
    SetConsoleActiveScreenBuffer(screen_);
    SetConsoleMode(found.in, InputMode);
    CONSOLE_CURSOR_INFO cursor = {found.cursor.dwSize, TRUE};
    SetConsoleCursorInfo(screen_, &cursor);
    FlushAll();
    return true;
  }

  void Flush() override {
    if (!found.taken) return;
    for (SHORT row = 0; row < Rows; ++row) {
      SHORT first = 0;
      while (first < Columns && Same(row, first)) ++first;
      if (first == Columns) continue;
      SHORT last = Columns - 1;
      while (Same(row, last)) --last;
      CHAR_INFO cells[ScreenColumns];
      for (SHORT column = first; column <= last; ++column) {
        cells[column - first] = CharOf(Screen.cells[row][column]);
        shown_[row][column] = Screen.cells[row][column];
      }
      SMALL_RECT area = {first, row, last, row};
      WriteConsoleOutputW(screen_, cells, {static_cast<SHORT>(last - first + 1), 1}, {0, 0}, &area);
    }
    if (Screen.cursorColumn != cursor_column_ || Screen.cursorRow != cursor_row_) {
      cursor_column_ = Screen.cursorColumn;
      cursor_row_ = Screen.cursorRow;
      SetConsoleCursorPosition(screen_, {static_cast<SHORT>(cursor_column_ - 1), static_cast<SHORT>(cursor_row_ - 1)});
    }
    if (bell_) {
      DWORD written;
      WriteConsoleW(screen_, L"\a", 1, &written, nullptr);
      bell_ = false;
    }
  }

  // Rung with the next flush, so it sounds when the text that rang it shows.
  void Bell() override { bell_ = true; }

  int NextKeyCode() override {
    if (pending_scan_ >= 0) {
      int scan = pending_scan_;
      pending_scan_ = -1;
      return scan;
    }
    for (;;) {
      if (count_ > 0) {
        Key key = keys_[first_];
        first_ = (first_ + 1) % KeyCapacity;
        --count_;
        if (key.kind == ConsoleKeyKind::Break) return HostKeyBreak;
        if (key.ch != 0) return key.ch;
        pending_scan_ = key.scan;
        return 0;
      }
      if (input_broken_) return HostKeyBreak;  // no key will ever come
      WaitResult waited = WaitReadable(InputFd, -1);
      if (waited == WaitResult::Signal) return HostKeySignal;
      if (waited == WaitResult::Unreadable) input_broken_ = true;
      if (waited == WaitResult::Readable) ReadInput();
    }
  }

  void DiscardKeys() override {
    count_ = 0;
    pending_scan_ = -1;
    FlushConsoleInputBuffer(found.in);
  }

  // Keys typed during the pause go into the buffer, as on the PC; Ctrl+C ends it.
  PauseEnd PauseUntil(int64_t deadline_ms) override {
    for (;;) {
      int64_t remaining_ms = deadline_ms - MonotonicMs();
      if (remaining_ms <= 0) return PauseEnd::Elapsed;
      WaitResult waited = WaitReadable(input_broken_ ? -1 : InputFd, static_cast<int>(remaining_ms));
      if (waited == WaitResult::Signal) return PauseEnd::Signal;
      if (waited == WaitResult::Unreadable) input_broken_ = true;
      if (waited == WaitResult::Readable && ReadInput()) {
        DropBreaks();
        return PauseEnd::Break;
      }
    }
  }

  void Finish(int /*exit_code*/, bool cut_short) override {
    if (!found.taken) return;
    Flush();
    LeavePage();
    SetConsoleActiveScreenBuffer(found.out);
    CloseHandle(screen_);
    SetConsoleWindowInfo(found.out, TRUE, &found.info.srWindow);
    // The console's cursor where the program left its own; after a signal
    // or Ctrl-Break, or off a line's start, the prompt goes on a line below.
    SHORT x = static_cast<SHORT>(origin_.X + Screen.cursorColumn - 1);
    SHORT y = static_cast<SHORT>(origin_.Y + (cut_short ? Rows : Screen.cursorRow) - 1);
    y = std::min<SHORT>(y, static_cast<SHORT>(found.info.dwSize.Y - 1));
    SetConsoleCursorPosition(found.out, {cut_short ? origin_.X : x, y});
    if (cut_short || Screen.cursorColumn != 1) {
      DWORD written;
      WriteConsoleW(found.out, L"\r\n", 2, &written, nullptr);
    }
    SetConsoleMode(found.in, found.in_mode);
    SetConsoleCursorInfo(found.out, &found.cursor);
    // Keys typed ahead and never read must not reach the shell.
    FlushConsoleInputBuffer(found.in);
    found.taken = false;
  }

 private:
  bool Same(SHORT row, SHORT column) const {
    const TextCell& now = Screen.cells[row][column];
    const TextCell& then = shown_[row][column];
    return now.ch == then.ch && now.attribute == then.attribute;
  }

  // The 80x25 page at the window's top left, moved down so that the
  // console's cursor is on it, read into the model: the program starts on
  // what the user saw, as on the PC.
  void TakePage() {
    LayStartScreen(0x07);
    const CONSOLE_SCREEN_BUFFER_INFOEX& info = found.info;
    origin_ = {info.srWindow.Left, info.srWindow.Top};
    if (info.dwCursorPosition.Y >= origin_.Y + Rows) origin_.Y = static_cast<SHORT>(info.dwCursorPosition.Y - Rows + 1);
    if (info.dwCursorPosition.X >= origin_.X + Columns) origin_.X = 0;
    CHAR_INFO page[ScreenRows][ScreenColumns];
    SMALL_RECT area = {origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + Columns - 1),
                       static_cast<SHORT>(origin_.Y + Rows - 1)};
    if (ReadConsoleOutputW(found.out, &page[0][0], {Columns, Rows}, {0, 0}, &area)) {
      for (SHORT row = 0; row <= area.Bottom - area.Top; ++row)
        for (SHORT column = 0; column <= area.Right - area.Left; ++column)
          Screen.cells[row][column] = {CodeShown(page[row][column].Char.UnicodeChar),
                                       static_cast<uint8_t>(page[row][column].Attributes & 0xFF)};
    }
    SHORT x = static_cast<SHORT>(info.dwCursorPosition.X - origin_.X);
    SHORT y = static_cast<SHORT>(info.dwCursorPosition.Y - origin_.Y);
    if (x >= 0 && x < Columns && y >= 0 && y < Rows) {
      Screen.cursorColumn = x + 1;
      Screen.cursorRow = y + 1;
    }
  }

  // 80x25 cells, the window all of it, the VGA's sixteen colours.
  void SizeScreen() {
    CONSOLE_SCREEN_BUFFER_INFOEX mine = found.info;
    mine.dwSize = {Columns, Rows};
    // Right and Bottom are taken as one past the window here.
    mine.srWindow = {0, 0, Columns, Rows};
    mine.dwMaximumWindowSize = {Columns, Rows};
    mine.wAttributes = 0x07;
    mine.dwCursorPosition = {0, 0};
    for (int i = 0; i < 16; ++i) mine.ColorTable[i] = RGB(VgaPalette[i].r, VgaPalette[i].g, VgaPalette[i].b);
    if (!SetConsoleScreenBufferInfoEx(screen_, &mine)) SetConsoleScreenBufferSize(screen_, {Columns, Rows});
    SMALL_RECT window = {0, 0, Columns - 1, Rows - 1};
    SetConsoleWindowInfo(screen_, TRUE, &window);
  }

  // Everything written anew: at start, and after the console changed size.
  void FlushAll() {
    CHAR_INFO cells[ScreenRows][ScreenColumns];
    for (SHORT row = 0; row < Rows; ++row)
      for (SHORT column = 0; column < Columns; ++column) {
        cells[row][column] = CharOf(Screen.cells[row][column]);
        shown_[row][column] = Screen.cells[row][column];
      }
    SMALL_RECT area = {0, 0, Columns - 1, Rows - 1};
    WriteConsoleOutputW(screen_, &cells[0][0], {Columns, Rows}, {0, 0}, &area);
    cursor_column_ = Screen.cursorColumn;
    cursor_row_ = Screen.cursorRow;
    SetConsoleCursorPosition(screen_, {static_cast<SHORT>(cursor_column_ - 1), static_cast<SHORT>(cursor_row_ - 1)});
  }

  // The last screen into the console's own buffer, where the program found
  // the page, as far as the buffer reaches.
  void LeavePage() {
    SHORT columns = std::min<SHORT>(Columns, static_cast<SHORT>(found.info.dwSize.X - origin_.X));
    SHORT rows = std::min<SHORT>(Rows, static_cast<SHORT>(found.info.dwSize.Y - origin_.Y));
    if (columns <= 0 || rows <= 0) return;
    CHAR_INFO cells[ScreenRows][ScreenColumns];
    for (SHORT row = 0; row < Rows; ++row)
      for (SHORT column = 0; column < Columns; ++column) cells[row][column] = CharOf(Screen.cells[row][column]);
    SMALL_RECT area = {origin_.X, origin_.Y, static_cast<SHORT>(origin_.X + columns - 1),
                       static_cast<SHORT>(origin_.Y + rows - 1)};
    WriteConsoleOutputW(found.out, &cells[0][0], {Columns, Rows}, {0, 0}, &area);
  }

  // Takes what the console holds for the program; true when Ctrl+C was
  // among it (left in the buffer for a key wait, taken by a pause).
  bool ReadInput() {
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(found.in, records, 64, &got)) {
      input_broken_ = true;
      return false;
    }
    bool broke = false;
    for (DWORD i = 0; i < got; ++i) {
      // A terminal that sizes every buffer to its window (Windows Terminal)
      // has changed it: the page is painted anew where it now stands; sizing
      // it back would only bring the next such event.
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        FlushAll();
        continue;
      }
      if (records[i].EventType != KEY_EVENT) continue;
      const KEY_EVENT_RECORD& k = records[i].Event.KeyEvent;
      ConsoleKey key = PcKeyFromConsole(
          {k.wVirtualKeyCode, k.dwControlKeyState, static_cast<char16_t>(k.uChar.UnicodeChar), k.bKeyDown != 0});
      if (key.kind == ConsoleKeyKind::None) continue;
      if (key.kind == ConsoleKeyKind::Break) broke = true;
      for (WORD n = std::max<WORD>(k.wRepeatCount, 1); n > 0 && count_ < KeyCapacity; --n) {
        keys_[(first_ + count_) % KeyCapacity] = {key.kind, key.ch, key.scan};
        ++count_;
      }
    }
    return broke;
  }

  // A pause's Ctrl-Break is the pause's: the keys around it stay.
  void DropBreaks() {
    Key kept[KeyCapacity];
    int n = 0;
    for (int i = 0; i < count_; ++i) {
      const Key& key = keys_[(first_ + i) % KeyCapacity];
      if (key.kind != ConsoleKeyKind::Break) kept[n++] = key;
    }
    std::copy(kept, kept + n, keys_);
    first_ = 0;
    count_ = n;
  }

  HANDLE screen_ = INVALID_HANDLE_VALUE;
  COORD origin_ = {0, 0};
  TextCell shown_[ScreenRows][ScreenColumns] = {};
  int cursor_column_ = 0;
  int cursor_row_ = 0;
  bool bell_ = false;
  bool input_broken_ = false;
  Key keys_[KeyCapacity] = {};
  int first_ = 0;
  int count_ = 0;
  int pending_scan_ = -1;
};

bool IsConsole(DWORD which) {
  DWORD mode;
  return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool ConsoleOnStandardInput() { return IsConsole(STD_INPUT_HANDLE); }
bool ConsoleOnStandardOutput() { return IsConsole(STD_OUTPUT_HANDLE); }

bool ConsoleUsable(std::string* err) {
  if (ConsoleOnStandardInput() && ConsoleOnStandardOutput()) return true;
  *err = "standard input and output are not both the console";
  return false;
}

Host& ConsoleHost() {
  static Console console;
  return console;
}

void RestoreConsoleFromSignal() { GiveBack(); }
