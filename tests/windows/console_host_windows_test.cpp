// INSTALL and HEROCFG on the console host, driven as a user would drive
// them: each program in a console of its own (no window), keys typed into
// that console as key events, its cells read back at every key wait, and
// the screens held against the script console's golden files. The driver
// keeps step with the program's key waits as the trace tells them, never
// with a picture: a screen is read once the program waits for a key, and
// the next key is typed only then.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "kit/screen.h"
#include "platform/base/cp437.h"
#include "platform/base/utf8.h"
#include "platform/pc/pc_keys.h"
#include "tests/support/drive_world.h"
#include "tests/support/golden.h"
#include "tests/support/scenario.h"
#include "tests/support/scenario_trace.h"
#include "tests/support/start_windows.h"

namespace {

using scenario::Ext;

const std::string Enter = "\r";
const std::string Esc = "\x1b";

// The key event a user's key press gives for a PC code (or 0 and a scan).
KEY_EVENT_RECORD KeyFor(uint8_t ch, uint8_t scan) {
  KEY_EVENT_RECORD k = {};
  k.bKeyDown = TRUE;
  k.wRepeatCount = 1;
  struct Special {
    uint8_t scan;
    WORD vk;
  };
  static constexpr Special Specials[] = {
      {ScanUp, VK_UP},         {ScanDown, VK_DOWN},     {ScanLeft, VK_LEFT},    {ScanRight, VK_RIGHT},
      {ScanHome, VK_HOME},     {ScanEnd, VK_END},       {ScanPageUp, VK_PRIOR}, {ScanPageDown, VK_NEXT},
      {ScanInsert, VK_INSERT}, {ScanDelete, VK_DELETE}, {ScanF11, VK_F11},      {ScanF12, VK_F12},
  };
  if (ch == 0) {
    if (scan >= ScanF1 && scan < ScanF1 + 10) k.wVirtualKeyCode = static_cast<WORD>(VK_F1 + scan - ScanF1);
    for (const Special& s : Specials)
      if (s.scan == scan) k.wVirtualKeyCode = s.vk;
    if (k.wVirtualKeyCode == 0) ADD_FAILURE() << "no key of the console gives scan code " << int(scan);
    return k;
  }
  k.uChar.UnicodeChar = static_cast<WCHAR>(ch < 0x20 ? ch : Cp437Glyphs[ch]);
  if (ch == 13) k.wVirtualKeyCode = VK_RETURN;
  if (ch == 27) k.wVirtualKeyCode = VK_ESCAPE;
  if (ch == 8) k.wVirtualKeyCode = VK_BACK;
  if (ch == 9) k.wVirtualKeyCode = VK_TAB;
  if (ch == ' ') k.wVirtualKeyCode = VK_SPACE;
  if (ch >= 'a' && ch <= 'z') k.wVirtualKeyCode = static_cast<WORD>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') {
    k.wVirtualKeyCode = ch;
    k.dwControlKeyState = SHIFT_PRESSED;
  }
  if (ch >= '0' && ch <= '9') k.wVirtualKeyCode = ch;
  return k;
}

// One key: the PC codes at codes[at] (two for an extended key or a
// Ctrl-Break) typed as a press and a release; how many codes it took.
size_t TypeKey(HANDLE input, const std::string& codes, size_t at) {
  auto ch = static_cast<uint8_t>(codes[at]);
  KEY_EVENT_RECORD press;
  size_t taken = 1;
  if (ch == 0 && at + 1 < codes.size() && codes[at + 1] == 0) {
    press = {};
    press.bKeyDown = TRUE;
    press.wRepeatCount = 1;
    press.wVirtualKeyCode = 'C';
    press.dwControlKeyState = LEFT_CTRL_PRESSED;
    press.uChar.UnicodeChar = 3;
    taken = 2;
  } else if (ch == 0) {
    press = KeyFor(0, static_cast<uint8_t>(codes.at(at + 1)));
    taken = 2;
  } else {
    press = KeyFor(ch, 0);
  }
  INPUT_RECORD records[2] = {};
  records[0].EventType = records[1].EventType = KEY_EVENT;
  records[0].Event.KeyEvent = press;
  records[1].Event.KeyEvent = press;
  records[1].Event.KeyEvent.bKeyDown = FALSE;
  DWORD written = 0;
  WriteConsoleInputW(input, records, 2, &written);
  return taken;
}

// The cells and cursor the console shows now, as the trace writes a screen.
void ReadConsoleScreen(scenario::Screen& screen) {
  HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(output, INVALID_HANDLE_VALUE) << "no console to read";
  CHAR_INFO cells[ScreenRows][ScreenColumns] = {};
  SMALL_RECT area = {0, 0, ScreenColumns - 1, ScreenRows - 1};
  ReadConsoleOutputW(output, &cells[0][0], {ScreenColumns, ScreenRows}, {0, 0}, &area);
  CONSOLE_SCREEN_BUFFER_INFO info = {};
  GetConsoleScreenBufferInfo(output, &info);
  CloseHandle(output);
  constexpr char Digits[] = "0123456789ABCDEF";
  screen.text.assign(ScreenRows, "");
  screen.cells.assign(ScreenRows, "");
  for (int row = 0; row < ScreenRows; ++row)
    for (int column = 0; column < ScreenColumns; ++column) {
      const CHAR_INFO& cell = cells[row][column];
      char32_t glyph = cell.Char.UnicodeChar == 0 ? U' ' : cell.Char.UnicodeChar;
      AppendUtf8(screen.text[row], glyph);
      uint8_t code = glyph == U' ' ? ' ' : CodeOfGlyph(glyph);
      for (int c = 1; code == 0 && c < 32; ++c)
        if (Cp437Glyphs[c] == glyph) code = static_cast<uint8_t>(c);
      for (uint8_t byte : {code, static_cast<uint8_t>(cell.Attributes & 0xFF)}) {
        screen.cells[row] += Digits[byte >> 4];
        screen.cells[row] += Digits[byte & 15];
      }
    }
  screen.cursorColumn = info.dwCursorPosition.X + 1;
  screen.cursorRow = info.dwCursorPosition.Y + 1;
}

// The trace as it comes through a named pipe with a small buffer: a
// program writing a screen's line (far longer than the buffer) waits
// until the line is read, so once its start has come the program is held
// at that line, its screen flushed and the key not yet taken.
class TracePipe {
 public:
  explicit TracePipe(const std::wstring& name) {
    pipe_ = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                             4096, 4096, 0, nullptr);
    event_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  }
  ~TracePipe() {
    CloseHandle(pipe_);
    CloseHandle(event_);
  }
  TracePipe(const TracePipe&) = delete;
  TracePipe& operator=(const TracePipe&) = delete;

  // Waits for the program to open the pipe; false when it ended first.
  bool Connect(HANDLE process) {
    OVERLAPPED o = {};
    o.hEvent = event_;
    if (ConnectNamedPipe(pipe_, &o) || GetLastError() == ERROR_PIPE_CONNECTED) return true;
    HANDLE both[2] = {event_, process};
    return WaitForMultipleObjects(2, both, FALSE, 60'000) == WAIT_OBJECT_0;
  }

  // Reads on until the start of the next read event; false at the trace's
  // end (the program closed it) or when nothing came for a minute.
  bool NextRead() {
    for (;;) {
      size_t at = text_.find(ReadEvent, searched_);
      if (at != std::string::npos) {
        searched_ = at + 1;
        return true;
      }
      if (text_.size() >= ReadEvent.size()) searched_ = std::max(searched_, text_.size() - ReadEvent.size() + 1);
      if (!ReadSome()) return false;
    }
  }

  // The rest of the trace, to its end.
  const std::string& All() {
    while (ReadSome()) {
    }
    return text_;
  }

 private:
  static constexpr std::string_view ReadEvent = "{\"event\":\"read\"";

  bool ReadSome() {
    char chunk[4096];
    OVERLAPPED o = {};
    o.hEvent = event_;
    DWORD got = 0;
    if (!ReadFile(pipe_, chunk, sizeof chunk, &got, &o)) {
      if (GetLastError() != ERROR_IO_PENDING) return false;
      if (WaitForSingleObject(event_, 60'000) != WAIT_OBJECT_0) {
        CancelIo(pipe_);
        return false;
      }
      if (!GetOverlappedResult(pipe_, &o, &got, FALSE)) return false;
    }
    text_.append(chunk, got);
    return got > 0;
  }

  HANDLE pipe_;
  HANDLE event_;
  std::string text_;
  size_t searched_ = 0;
};

struct ConsoleRun {
  scenario::Run run;
  scenario::Screen left;  // what the console shows once the program has ended
};

// The program's run in a console of its own: the trace's events with the
// screens the console showed at each key wait; the exit screen's cells as
// the console was left, its cursor the program's.
ConsoleRun RunInConsole(const std::string& program, const std::string& keys, const std::string& cwd,
                        std::vector<std::pair<std::string, std::string>> env) {
  static int runs = 0;
  std::string pipe_name =
      "\\\\.\\pipe\\hero-trace-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
  TracePipe trace(scenario::Wide(pipe_name));
  scenario::TempDir work;
  env.emplace_back("HERO_TRACE", pipe_name);
  env.emplace_back("HOME", work.Sub("home"));
  std::wstring command = scenario::Quoted(scenario::Wide(program));
  std::wstring environment = scenario::EnvironmentBlock(env);
  std::wstring folder = scenario::Wide(cwd);
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION child = {};
  ConsoleRun result;
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT,
                      environment.data(), folder.c_str(), &start, &child)) {
    ADD_FAILURE() << "cannot start " << program << ": error " << GetLastError();
    return result;
  }
  CloseHandle(child.hThread);
  FreeConsole();
  bool attached = false;
  for (int tries = 0; tries < 1000 && !(attached = AttachConsole(child.dwProcessId)); ++tries) Sleep(1);
  EXPECT_TRUE(attached) << "cannot attach to the program's console: error " << GetLastError();
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);

  std::vector<scenario::Screen> shown;  // at each key wait
  size_t typed = 0;
  bool scan_due = false;  // an extended key's second code is read next, without a key typed
  if (trace.Connect(child.hProcess)) {
    while (trace.NextRead()) {
      scenario::Screen screen;
      ReadConsoleScreen(screen);
      shown.push_back(screen);
      if (scan_due) {
        scan_due = false;
      } else if (typed < keys.size()) {
        size_t taken = TypeKey(input, keys, typed);
        scan_due = taken == 2 && keys[typed + 1] != 0;
        typed += taken;
      }
    }
  }
  std::string text = trace.All();
  if (WaitForSingleObject(child.hProcess, 60'000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << program << " did not end";
    TerminateProcess(child.hProcess, 1);
    WaitForSingleObject(child.hProcess, INFINITE);
  }
  DWORD exit_code = 0;
  GetExitCodeProcess(child.hProcess, &exit_code);
  CloseHandle(child.hProcess);
  ReadConsoleScreen(result.left);
  CloseHandle(input);
  FreeConsole();

  scenario::Run& run = result.run;
  run.exitCode = static_cast<int>(exit_code);
  scenario::ReadTrace(text, run);
  size_t read = 0;
  for (scenario::Event& e : run.trace) {
    if (!e.screen || (e.event != "read" && e.event != "exit")) continue;
    scenario::Screen console = e.event == "exit" ? result.left : read < shown.size() ? shown[read] : scenario::Screen{};
    if (e.event == "read") ++read;
    // The colours are the program's state, not the console's; where the
    // console's cursor is left is the prompt's place, told apart below.
    console.foreground = e.screen->foreground;
    console.background = e.screen->background;
    if (e.event == "exit") {
      console.cursorColumn = e.screen->cursorColumn;
      console.cursorRow = e.screen->cursorRow;
    }
    e.screen = console;
  }
  return result;
}

class ConsoleHost : public ::testing::Test {
 protected:
  scenario::DriveWorld world;
  void SetUp() override { world.MakeKit({100000, 768, 150000, 60000, 50000, 2048, 2048, 2048, 80000, 36265}); }
  ConsoleRun Install(const std::string& keys) {
    return RunInConsole(INSTALL_BINARY, keys, world.kit, world.Settings());
  }
};

TEST_F(ConsoleHost, InstallerShowsTheGoldenScreensAndLeavesTheLastOne) {
  ConsoleRun console = Install(Enter + Enter + Enter + " ");
  EXPECT_EQ(console.run.exitCode, 0);
  scenario::ExpectGoldenScreens("installer/default_installation", console.run);
  // The prompt goes on at the start of the line below the program's cursor.
  const scenario::Screen& last = console.run.FinalScreen();
  EXPECT_EQ(console.left.cursorColumn, 1);
  EXPECT_EQ(console.left.cursorRow, last.cursorRow + (last.cursorColumn != 1));
  for (const std::string& name : scenario::GameFiles)
    EXPECT_TRUE(std::filesystem::exists(world.c + "/HERO/" + name)) << name;
}

// Rows of the script console's tables, typed as key presses: the same
// screens as the bytes gave.
TEST_F(ConsoleHost, KeysOfTheConsoleAreThePcsCodes) {
  struct Row {
    std::string golden;
    std::string keys;
  };
  const std::vector<Row> rows = {
      {"installer/drive_prompt/letters_echoed_until_a_drive", "xgc" + Enter + Esc},
      {"installer/drive_prompt/extended_key", Ext(68) + Enter + Esc},
      {"installer/directory_editor/backspace", Enter + "x" + "\x08\x08" + "ab\x08" + Enter + Esc},
      {"installer/directory_editor/esc_shown_as_arrow", Enter + "x" + "a" + Esc + "b" + Enter + Esc},
      {"installer/directory_editor/extended_key_as_blank_and_letter", Enter + "x" + "a" + Ext(72) + Enter + Esc},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.golden);
    scenario::ExpectGoldenScreens(row.golden, Install(row.keys).run);
  }
}

TEST_F(ConsoleHost, CtrlCIsCtrlBreak) {
  ConsoleRun console = Install(scenario::Break());
  EXPECT_EQ(console.run.exitCode, 255);
  scenario::ExpectGoldenScreens("installer/ctrl_break/break_at_the_drive_prompt", console.run);
  // Cut short: the prompt goes on below the whole screen.
  EXPECT_EQ(console.left.cursorColumn, 1);
  EXPECT_EQ(console.left.cursorRow, ScreenRows + 1);
}

TEST(ConsoleHostSetup, HerocfgWithoutAChip) {
  scenario::TempDir folder;
  std::string data(1000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 37 + 11) & 0xFF);
  scenario::WriteFile(folder.path + "/SHAPES.BIN", data);
  scenario::Run run = RunInConsole(HEROCFG_BINARY, Enter + Ext(72) + Esc + Enter + Enter + Ext(59) + Enter, folder.path,
                                   {{"HERO_FM", "absent"}})
                          .run;
  EXPECT_EQ(run.exitCode, 0);
  scenario::ExpectGoldenScreens("herocfg/without_a_chip", run);
}

}  // namespace
