// The screen model behind the console: what the PC's text page would hold.
// The console routines change it; hosts present it and trace it.
#pragma once
#include <cstdint>

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

struct TextCell {
  uint8_t ch;
  uint8_t attribute;  // background * 16 + foreground; bit 7 blinks
};

struct TextScreen {
  TextCell cells[ScreenRows][ScreenColumns];  // [row - 1][column - 1]
  // Set for a cell each time it is stored (a scroll carries the marks along
  // with the cells); the terminal host clears them as it presents the
  // cells, and never paints a cell that was not written.
  bool written[ScreenRows][ScreenColumns];
  // Rows scrolled up since the terminal host last looked (at most 25): it
  // scrolls the terminal with the model, so what the terminal showed moves
  // along.
  int scrolledRows;
  int cursorColumn;  // 1..80
  int cursorRow;     // 1..25
  int foreground;    // 0..15
  int background;    // 0..7
};

extern TextScreen Screen;

inline uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
}

// The page as a host finds it at start: blanks in attribute, none written
// yet, nothing scrolled, the cursor at the top left.
inline void LayStartScreen(uint8_t attribute) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      Screen.cells[row][column] = {' ', attribute};
      Screen.written[row][column] = false;
    }
  }
  Screen.scrolledRows = 0;
  Screen.cursorColumn = 1;
  Screen.cursorRow = 1;
}
