// The screen model under any sequence of console operations with any
// arguments, the framed window's included: every store stays inside the
// 80x25 cells (the bounds sanitizer checks each index), the cursor and the
// colours stay in their ranges, operations that must not touch the cells
// leave them alone, and Ctrl-Break ends the run through the one way out.
//
// The console runs on a host of this file: keys, breaks and the end of the
// program come from the input, nothing is presented.
//
// Input: a list of operations, each a byte choosing it and the bytes of its
// arguments (16-bit numbers for positions and widths, 32-bit for WriteNumber).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "kit/console.h"
#include "kit/console_backend.h"
#include "kit/screen.h"
#include "kit/window.h"

namespace {

const uint8_t* input = nullptr;
size_t input_left = 0;
bool break_noted = false;

struct ProgramEnded {};

uint8_t Byte() {
  if (input_left == 0) return 0;
  --input_left;
  return *input++;
}
int16_t Int16() { return static_cast<int16_t>(Byte() | Byte() << 8); }
int32_t Int32() {
  return static_cast<int32_t>(static_cast<uint32_t>(Int16() & 0xFFFF) | static_cast<uint32_t>(Int16()) << 16);
}

[[noreturn]] void Fault(const char* what, int value) {
  std::fprintf(stderr, "screen model: %s (%d)\n", what, value);
  std::abort();
}

void CheckState() {
  if (Screen.cursorColumn < 1 || Screen.cursorColumn > ScreenColumns) Fault("cursor column", Screen.cursorColumn);
  if (Screen.cursorRow < 1 || Screen.cursorRow > ScreenRows) Fault("cursor row", Screen.cursorRow);
  if (Screen.foreground < 0 || Screen.foreground > 15) Fault("foreground", Screen.foreground);
  if (Screen.background < 0 || Screen.background > 7) Fault("background", Screen.background);
}

bool OnScreen(int column, int row) { return column >= 1 && column <= ScreenColumns && row >= 1 && row <= ScreenRows; }

TextScreen before;  // taken for the operations that must leave the cells alone

void ExpectCellsKept(const char* what) {
  if (std::memcmp(before.cells, Screen.cells, sizeof Screen.cells) != 0) Fault(what, 0);
}

void Operate(uint8_t op) {
  op %= 17;
  if (op == 0 || op == 10 || op == 13 || op == 14) before = Screen;
  switch (op) {
    case 0: {
      int column = Int16(), row = Int16();
      PlaceCursor(column, row);
      ExpectCellsKept("PlaceCursor changed a cell");
      if (!OnScreen(column, row) &&
          (Screen.cursorColumn != before.cursorColumn || Screen.cursorRow != before.cursorRow))
        Fault("PlaceCursor off the screen moved the cursor", column);
      break;
    }
    case 1:
      SetForeground(Int16());
      break;
    case 2:
      SetBackground(Int16());
      break;
    case 3:
      ClearScreen();
      break;
    case 4:
    case 5:
      WriteChar(Byte());
      break;
    case 6: {
      char text[64];
      size_t n = Byte() % sizeof text;
      for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(Byte());
      WriteText(std::string_view(text, n));
      break;
    }
    case 7: {
      uint8_t ch = Byte();
      WritePadded(ch, Int16() % 300);  // beyond a row, either sign
      break;
    }
    case 8:
      WriteNumber(Int32());
      break;
    case 9:
      NewLine();
      break;
    case 10: {
      int column = Int16(), row = Int16();
      uint8_t ch = Byte(), attribute = Byte();
      PutCell(column, row, ch, attribute);
      if (Screen.cursorColumn != before.cursorColumn || Screen.cursorRow != before.cursorRow)
        Fault("PutCell moved the cursor", column);
      if (OnScreen(column, row)) {
        const TextCell& cell = Screen.cells[row - 1][column - 1];
        if (cell.ch != ch || cell.attribute != attribute) Fault("PutCell stored something else", column);
      } else {
        ExpectCellsKept("PutCell off the screen changed a cell");
      }
      break;
    }
    case 11:
      GetKey();
      break;
    case 12: {
      uint8_t ch = Byte();
      uint8_t upper = UpperCase(ch);
      if (upper != ((ch >= 'a' && ch <= 'z') ? ch - 32 : ch)) Fault("UpperCase", ch);
      break;
    }
    case 13:
      StartTone(Int16());
      StopTone();
      ExpectCellsKept("a tone changed a cell");
      break;
    case 14:
      Pause(Int16());
      ExpectCellsKept("a pause changed a cell");
      break;
    case 15: {
      uint8_t left = Byte(), top = Byte(), right = Byte(), bottom = Byte(), background = Byte();
      DrawFramedWindow(left, top, right, bottom, background);
      break;
    }
    default:
      break_noted = true;  // Ctrl-Break pressed: acted on at the next text or key
      break;
  }
  CheckState();
}

}  // namespace

// The host: keys are the input's next bytes, the end of the input ends
// the keys as Ctrl-Break does.
void BackendStart() { LayStartScreen(0x07); }
void BackendFlush() {}
void BackendCellStored(int, int) {}
void BackendScrolledUp() {}
int BackendNextKeyCode() { return input_left == 0 ? BackendKeyBreak : Byte(); }
bool BackendTakeBreak() {
  bool noted = break_noted;
  break_noted = false;
  return noted;
}
void BackendDiscardKeys() {}
void BackendBell() {}
void BackendTone(int) {}
void BackendSilence() {}
void BackendPause(int) {}
int BackendOutcomeExitCode(int) { return 0; }
void BackendEnd(int exit_code, ProgramEnd how) {
  if (exit_code != ExitCodeBreak || how != ProgramEnd::ByBreak) Fault("ended with", exit_code);
  throw ProgramEnded{};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = data;
  input_left = size;
  break_noted = false;
  Screen = TextScreen{};
  StartConsole();
  CheckState();
  try {
    while (input_left > 0) Operate(Byte());
  } catch (const ProgramEnded&) {
    CheckState();
  }
  return 0;
}
