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
  int cursorColumn;                           // 1..80
  int cursorRow;                              // 1..25
  int foreground;                             // 0..15
  int background;                             // 0..7
};

extern TextScreen Screen;

inline uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<uint8_t>(((background & 7) << 4) | (foreground & 15));
}

// The page as a host finds it at start: blanks in attribute, the cursor at
// the top left.
inline void LayStartScreen(uint8_t attribute) {
  for (int row = 0; row < ScreenRows; ++row) {
    for (int column = 0; column < ScreenColumns; ++column) {
      Screen.cells[row][column] = {' ', attribute};
    }
  }
  Screen.cursorColumn = 1;
  Screen.cursorRow = 1;
}
