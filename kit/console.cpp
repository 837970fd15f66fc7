/*
 * Applies the PC's text output rules to the shared Screen model and leaves presentation, keys,
 * sound and time to the backend. Characters pass through Output, which handles control codes,
 * wrapping and scrolling, and the backend is told of each stored cell and each scroll.
 * StartConsole must come first, since the backend lays out the Screen from which the starting
 * colours are read. Ctrl-Break is polled after text is written and when a key is read, so those
 * calls may end the program instead of returning.
 */
#include "kit/console.h"

#include "kit/console_backend.h"
#include "kit/screen.h"

namespace {

uint8_t CurrentAttribute() { return MakeAttribute(Screen.foreground, Screen.background); }

// Takes positions from 1 and does not check them; callers must keep them within the screen.
void StoreCell(int column, int row, uint8_t ch, uint8_t attribute) {
  Screen.cells[row - 1][column - 1] = {ch, attribute};
  BackendCellStored(column, row);
}

void ScrollUp() {
  for (int row = 1; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) Screen.cells[row - 1][column] = Screen.cells[row][column];
  }
  // Reported before the bottom row is blanked, so the cells stored next refer to the rows as they
  // stand after the move.
  BackendScrolledUp();
  // The new row takes the current colours, as the BIOS scroll does.
  for (int column = 1; column <= ScreenColumns; ++column) StoreCell(column, ScreenRows, ' ', CurrentAttribute());
}

void LineFeed() {
  if (Screen.cursorRow == ScreenRows) {
    ScrollUp();
  } else {
    ++Screen.cursorRow;
  }
}

// One character through the console's output rules, without the break check.
void Output(uint8_t ch) {
  switch (ch) {
    case 7:
      BackendBell();
      return;
    case 8:
      if (Screen.cursorColumn > 1) --Screen.cursorColumn;
      return;
    case 10:
      LineFeed();
      return;
    case 13:
      Screen.cursorColumn = 1;
      return;
    default:
      break;
  }
  StoreCell(Screen.cursorColumn, Screen.cursorRow, ch, CurrentAttribute());
  // Column 80 wraps at once, not at the next character, so writing at column 80 of row 25 scrolls
  // the screen.
  if (Screen.cursorColumn < ScreenColumns) {
    ++Screen.cursorColumn;
  } else {
    Screen.cursorColumn = 1;
    LineFeed();
  }
}

void OutputText(std::string_view text) {
  for (char c : text) Output(static_cast<uint8_t>(c));
}

[[noreturn]] void EndByBreak() {
  BackendDiscardKeys();
  // OutputText rather than WriteText, whose break check could lead back into this function.
  OutputText("^C\r\n");
  BackendEnd(ExitCodeBreak, ProgramEnd::ByBreak);
}

// Ctrl-Break is acted on after text is written and when a key is read.
void CheckBreak() {
  if (BackendTakeBreak()) EndByBreak();
}

}  // namespace

void StartConsole() {
  BackendStart();
  // The colours are the ones of the cell under the cursor, blink cleared.
  uint8_t attribute = Screen.cells[Screen.cursorRow - 1][Screen.cursorColumn - 1].attribute;
  // The low four bits are the foreground and the next three the background: 0x9E gives 14 and 1,
  // with the top bit dropped.
  Screen.foreground = attribute & 15;
  Screen.background = (attribute >> 4) & 7;
}

void EndProgram(int exit_code) { BackendEnd(exit_code, ProgramEnd::Finished); }

int OutcomeExitCode(int outcome) { return BackendOutcomeExitCode(outcome); }

// A position off the screen is ignored and the cursor stays where it was.
void PlaceCursor(int column, int row) {
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
  Screen.cursorColumn = column;
  Screen.cursorRow = row;
}

void SetForeground(int colour) { Screen.foreground = colour & 15; }

void SetBackground(int colour) { Screen.background = colour & 7; }

void ClearScreen() {
  for (int row = 1; row <= ScreenRows; ++row) {
    for (int column = 1; column <= ScreenColumns; ++column) StoreCell(column, row, ' ', CurrentAttribute());
  }
  Screen.cursorColumn = 1;
  Screen.cursorRow = 1;
}

void WriteChar(uint8_t ch) {
  Output(ch);
  CheckBreak();
}

void WriteText(std::string_view text) {
  OutputText(text);
  CheckBreak();
}

// Right-aligns ch in width columns: width 5 writes four blanks, then ch. A width of 1 or less
// still writes ch.
void WritePadded(uint8_t ch, int width) {
  for (int i = 1; i < width; ++i) Output(' ');
  Output(ch);
  CheckBreak();
}

void WriteNumber(int32_t value) {
  char digits[12];
  int count = 0;
  // Work in 64 bits so the most negative value has a magnitude too.
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // Digits are collected lowest first, 305 as 5, 0, 3, and written backwards. Testing at the end
  // gives 0 its one digit.
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude > 0);
  if (value < 0) Output('-');
  while (count > 0) Output(static_cast<uint8_t>(digits[--count]));
  CheckBreak();
}

void NewLine() {
  Output(13);
  Output(10);
  CheckBreak();
}

// Leaves the cursor alone and never wraps or scrolls, so it can fill the bottom right cell.
void PutCell(int column, int row, uint8_t ch, uint8_t attribute) {
  if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
  StoreCell(column, row, ch, attribute);
}

uint8_t GetKey() {
  CheckBreak();
  // Brings the screen up to date before the wait, so the prompt is visible while the program
  // blocks.
  BackendFlush();
  int code = BackendNextKeyCode();
  if (code == BackendKeyBreak) EndByBreak();
  return static_cast<uint8_t>(code);
}

uint8_t UpperCase(uint8_t ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<uint8_t>(ch - 'a' + 'A') : ch; }

void StartTone(int hz) {
  // A lower value is ignored altogether, so a tone already sounding goes on.
  if (hz < 19) return;
  BackendFlush();
  BackendTone(hz);
}

void StopTone() {
  BackendFlush();
  BackendSilence();
}

void Pause(int ms) {
  BackendFlush();
  BackendPause(ms);
}
